// GalleryComponents.h — makes the gallery's parts known to the rest of the app.
#pragma once

namespace Tintora1 {

// Registers the gallery's component types for templates (VHScrollRect, ScrollView,
// HelpScroll, DragUI, WatchVideoPopup, special). Safe to call more than once.
void RegisterGalleryComponents();

} // namespace Tintora1
