// LocalizedLabels.h — labels of a layout that carry their text key as design-time text.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"
#include "platform/ui.h"

namespace Tintora1 {

// A label's text with the surrounding white space (spaces, tabs, line breaks) removed: the
// localisation key it was written with.
std::string TrimmedTextKey(std::string_view text);

// Replaces the label's text, a localisation key with white space around it, by that key's
// text in the player's language. Without a global control the key stays.
void LocalizeLabel(plat::Text& label);

// LocalizeLabel for every label under root (root included, inactive ones too). Without a
// global control the keys stay (logged).
void LocalizeLabels(plat::GameObject& root);

} // namespace Tintora1
