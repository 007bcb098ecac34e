#include "gallery/GalleryComponents.h"

#include "app/WatchVideoPopup.h"
#include "app/services/JsonParserManager.h"
#include "gallery/DragUI.h"
#include "gallery/HelpScroll.h"
#include "gallery/ScrollView.h"
#include "gallery/TextureItem.h"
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
    JsonParserManager::SetTextureItemFactory(TextureItem::Factory());
}

} // namespace Tintora1
