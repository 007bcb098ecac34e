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

} // namespace Tintora1
