// PanelType.h — the app's screens, as the panel stack names them.
#pragma once

#include <cstdint>
#include <string>

namespace Tintora1 {

enum class PanelType : int32_t {
    None = 0,
    SplashPanel = 1,
    SelectionPanel = 2, // the gallery
    GamePanel = 3,      // the colouring screen
    CompletedPanel = 4, // the completed-picture screen
};

// The enumerator's name ("GamePanel"); empty for a value outside the enumeration.
std::string PanelTypeName(PanelType panelType);

// The resource path of a type's panel template: "UIPanelPrefabs/" + its name.
std::string PanelTemplatePath(PanelType panelType);

} // namespace Tintora1
