// GamePanelControl.h — what the colouring screen's source files share and nobody else needs.
#pragma once

#include <string>

#include "app/BasePanel.h"
#include "content/ObjectsFullName.h"

namespace Tintora1 {

class GlobalControl;

// The pooled templates of the screen: number labels and palette buttons.
inline const std::string TextDigitalTemplate{ObjectsFullName::text_Digital};
inline const std::string BtnColorTemplate{ObjectsFullName::btn_Color};

// The panel's global control: the one handed over by the stack, or during the creation
// hook (which runs before the stack hands it over) the current instance.
GlobalControl* GameControl(const BasePanel& panel);

} // namespace Tintora1
