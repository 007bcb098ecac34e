// LocalizedLabels.h — labels of a layout that carry their text key as design-time text.
#pragma once

#include "platform/scene.h"

namespace Tintora1 {

// Replaces the text of every label under root (root included, inactive ones too), which is
// a localisation key with white space around it, by that key's text in the player's
// language. Without a global control the keys stay (logged).
void LocalizeLabels(plat::GameObject& root);

} // namespace Tintora1
