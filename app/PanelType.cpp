/*
 * Maps a panel type to its name and builds the template path from that name, so renaming a case
 * here also changes which template is looked up.
 */
#include "app/PanelType.h"

namespace Tintora1 {

std::string PanelTypeName(PanelType panelType) {
    switch (panelType) {
    case PanelType::None:
        return "None";
    case PanelType::SplashPanel:
        return "SplashPanel";
    case PanelType::SelectionPanel:
        return "SelectionPanel";
    case PanelType::GamePanel:
        return "GamePanel";
    case PanelType::CompletedPanel:
        return "CompletedPanel";
    }
    return {};
}

std::string PanelTemplatePath(PanelType panelType) {
    // A value outside the enumeration has an empty name and gives just "UIPanelPrefabs/".
    return "UIPanelPrefabs/" + PanelTypeName(panelType);
}

} // namespace Tintora1
