/*
 * Treats the text a label was designed with as a localisation key and replaces it with the text
 * for that key. Localise a label once only: afterwards it holds the translation, and a second pass
 * would look that up as a key.
 */
#include "app/LocalizedLabels.h"

#include "app/services/GlobalControl.h"
#include "platform/log.h"

namespace Tintora1 {

std::string TrimmedTextKey(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    // Blank text must return here, because substr throws when it starts at npos.
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(space);
    // For "  Play\n", first is 2 and last is 5, so four characters are kept.
    return std::string(text.substr(first, last - first + 1));
}

void LocalizeLabel(plat::Text& label) {
    const GlobalControl* gc = GlobalControl::Instance();
    if (gc && gc->localizationManager)
        label.setText(gc->GetLocalizationContent(TrimmedTextKey(label.text())));
}

void LocalizeLabels(plat::GameObject& root) {
    const GlobalControl* gc = GlobalControl::Instance();
    // Checked once before the loop, so a missing manager gives one warning; LocalizeLabel itself
    // skips silently.
    if (!gc || !gc->localizationManager) {
        plat::logWarning("LocalizeLabels " + root.path() + ": no localisation; the labels keep their keys");
        return;
    }
    for (plat::Text* label : root.getComponentsInChildren<plat::Text>(true))
        LocalizeLabel(*label);
}

} // namespace Tintora1
