#include "app/LocalizedLabels.h"

#include <string_view>

#include "app/GlobalControl.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace Tintora1 {

namespace {

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

} // namespace

void LocalizeLabels(plat::GameObject& root) {
    const GlobalControl* gc = GlobalControl::Instance();
    if (!gc || !gc->localizationManager) {
        plat::logWarning("LocalizeLabels " + root.path() + ": no localisation; the labels keep their keys");
        return;
    }
    for (plat::Text* label : root.getComponentsInChildren<plat::Text>(true))
        label->setText(gc->GetLocalizationContent(trimmed(label->text())));
}

} // namespace Tintora1
