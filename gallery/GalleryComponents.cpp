/*
 * Forwards one call to the static Register function of six component types, in a fixed order, and
 * keeps no state of its own.
 */
#include "gallery/GalleryComponents.h"

#include "app/WatchVideoPopup.h"
#include "gallery/DragUI.h"
#include "gallery/HelpScroll.h"
#include "gallery/ScrollView.h"
#include "gallery/VHScrollRect.h"
#include "gallery/special.h"

namespace Tintora1 {

void RegisterGalleryComponents() {
    VHScrollRect::Register();
    ScrollView::Register();
    HelpScroll::Register();
    DragUI::Register();
    WatchVideoPopup::Register();
    special::Register();
}

} // namespace Tintora1
