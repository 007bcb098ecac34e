// SelectionPanelEnum.h — the gallery's two presentations.
//
// Kept with the catalogue because an album's on-screen flags and views are kept per
// presentation, and the album lives below the gallery.
#pragma once

namespace Tintora1 {

enum class SelectionPanelEnum { Main = 0, All = 1 };

} // namespace Tintora1
