/*
 * Lends a pooled tile object to one saved record while that record is on screen. Showing spawns
 * the object, resets what its last user left on it and requests two textures; the answers arrive
 * separately and each raises its own loaded flag. A click counts only when both flags are up, and
 * then loads the picture data once and passes it on through the static hook. Hiding clears the
 * flags and returns the object, while the record and the picture data stay with this item.
 */
#include "gallery/HistoricalTextureItem.h"

#include <utility>

#include "app/PanelKit.h"
#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "content/ContentAddress.h"
#include "gallery/TextureItem.h"
#include "gallery/TileView.h"
#include "model/TextureInfo.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

HistoricalTextureItem::HistoricalTextureItem(std::shared_ptr<HistoricalObject> historicalObject,
                                             plat::GameObject* parent, plat::Vec2f anchoredPosition,
                                             plat::Vec3f localPosition)
    : parent(parent), anchoredPosition(anchoredPosition), localPosition(localPosition),
      historicalObject(std::move(historicalObject)) {}

void HistoricalTextureItem::TextureItemShow() {
    if (isTextureItemShow || item_Texture)
        return;
    GlobalControl* gc = GlobalControl::Instance();
    plat::GameObject* grid = parent.get();
    if (!gc || !grid || !historicalObject) {
        plat::logError(std::string("HistoricalTextureItem: no ") +
                       (!gc     ? "GlobalControl"
                        : !grid ? "parent"
                                : "saved record") +
                       " to show the tile with");
        return;
    }
    plat::GameObject* tile = TileView::Spawn(*gc, grid, anchors, static_cast<float>(size), anchoredPosition);
    if (!tile) {
        plat::logError("HistoricalTextureItem " + historicalObject->TextureInfoName +
                       ": the pool gave no tile object");
        return;
    }
    // The tile is recorded before the loads are requested, because both answers drop their texture
    // when item_Texture is empty.
    isTextureItemShow = true;
    item_Texture = tile;
    const TileView view(tile);

    // A saved work has no album-jump button, lock badge or "new" icon, whatever the pooled
    // object showed for its last tile.
    view.SetActive(TileView::sortButton, false);
    view.SetActive(TileView::lockButton, false);
    if (plat::Button* button = view.TileButton()) {
        // A pooled button may still carry the listener of its previous tile; without this, one
        // click could also open that tile's work.
        button->removeAllListeners();
        BindClick(*button, *this, &HistoricalTextureItem::HistoricalTextureItemClick);
    }

    const std::string& folder = historicalObject->TextureInfoFolderName;
    const std::string& name = historicalObject->TextureInfoName;
    // Both requests are bound through WhileAlive rather than to a bare this, since an answer may
    // come after this item has been destroyed.
    gc->LoadLineDarft(ContentAddress::LocalLineDraft(folder, name), ContentAddress::LineDraft(folder, name),
                      WhileAlive(*this, &HistoricalTextureItem::LoadLineDarftCallBack));
    gc->LoadHistoricalColoring(name,
                               WhileAlive(*this, &HistoricalTextureItem::LoadHistoricalColoringCallBack));
    ShowColoringProgress();
}

// Resets the state even if the tile object has already been destroyed; only the release is skipped
// then. textureInfo is kept, so a tile that is shown again opens without loading its picture data
// a second time.
void HistoricalTextureItem::TextureItemHide() {
    if (!isTextureItemShow)
        return;
    plat::GameObject* tile = item_Texture.get();
    isLineDarftLoaded = false;
    isHistoricalColoringLoaded = false;
    if (tile)
        TileView(tile).Release(GlobalControl::Instance());
    item_Texture.reset();
    isTextureItemShow = false;
}

void HistoricalTextureItem::LoadLineDarftCallBack(const std::string& error,
                                                  std::shared_ptr<plat::Texture> texture) {
    if (!error.empty() || !texture) {
        plat::logError("HistoricalTextureItem " +
                       (historicalObject ? historicalObject->TextureInfoName : "") +
                       ": no line drawing: " + (error.empty() ? "empty answer" : error));
        return;
    }
    plat::GameObject* tile = item_Texture.get();
    // Hiding and showing again before the first answer leaves two requests open. The first answer
    // to arrive fills the tile and the later one is dropped here.
    if (!tile || isLineDarftLoaded)
        return;
    TileView(tile).SetTexture(TileView::lineDraft, std::move(texture));
    isLineDarftLoaded = true;
}

void HistoricalTextureItem::LoadHistoricalColoringCallBack(std::shared_ptr<plat::Texture> texture) {
    plat::GameObject* tile = item_Texture.get();
    if (!tile || isHistoricalColoringLoaded)
        return;
    const TileView view(tile);
    // A pure-vector work's coloured layer is the whole picture; the line drawing under it
    // only shows while there is no layer.
    const bool pureVector = historicalObject && historicalObject->IsPureVector;
    // This test has to come before the texture is moved away on the next step. A pure-vector work
    // with a layer hides the line drawing; with a null texture, or for any other work, the drawing
    // stays visible.
    view.SetActive(TileView::lineDraft, !(pureVector && texture));
    view.SetTexture(TileView::historicalColoring, std::move(texture));
    // A null texture counts as loaded too, so a work without a coloured layer can still be
    // clicked.
    isHistoricalColoringLoaded = true;
}

void HistoricalTextureItem::ShowColoringProgress() {
    plat::GameObject* tile = item_Texture.get();
    if (!tile)
        return;
    const std::optional<std::string> progress =
        historicalObject ? historicalObject->ColoringProgress : std::optional<std::string>();
    // Only the exact text "100%" makes the second argument true; "99%" or a record without
    // progress gives false.
    TileView(tile).ShowBadge(progress, progress == "100%", false);
}

void HistoricalTextureItem::AlignWithAlbumTile() {
    GlobalControl* gc = GlobalControl::Instance();
    if (!gc || !historicalObject)
        return;
    std::shared_ptr<Album>* album = gc->GetAlbumDict().find(historicalObject->AlbumName);
    if (!album || !*album)
        return;
    std::shared_ptr<TextureItem>* tile = (*album)->Dict_TextureItem.find(historicalObject->TextureInfoName);
    // The record is written only when the two values differ, so an ordinary click doesn't change
    // it.
    if (tile && *tile && (*tile)->isPureVector != historicalObject->IsPureVector)
        historicalObject->SetIsPureVector((*tile)->isPureVector);
}

void HistoricalTextureItem::HistoricalTextureItemClick() {
    GlobalControl* gc = GlobalControl::Instance();
    if (!isLineDarftLoaded || !historicalObject || !isHistoricalColoringLoaded || !gc)
        return;
    // From the second successful click on, the picture data is already here and the loader isn't
    // asked again.
    if (textureInfo) {
        HandOver();
        return;
    }
    // Has to run before LoadPicture, which is given the record's IsPureVector.
    AlignWithAlbumTile();
    const plat::Ref<HistoricalTextureItem> self(this);
    const std::string& name = historicalObject->TextureInfoName;
    // The lambda captures name by value, which copies the string although name is a reference
    // here, so the error message doesn't depend on the record still existing.
    gc->LoadPicture(historicalObject->TextureInfoFolderName, name, historicalObject->IsPureVector,
                    [self, name](const std::string& error, std::shared_ptr<TextureInfo> picture) {
                        if (!picture) {
                            plat::logError("HistoricalTextureItem " + name + ": picture data: " + error);
                            return;
                        }
                        HistoricalTextureItem* item = self.get();
                        // If the tile was hidden while the data was loading, the answer is
                        // discarded and nothing opens; textureInfo stays empty and the next click
                        // loads again.
                        if (!item || !item->item_Texture)
                            return;
                        item->textureInfo = std::move(picture);
                        item->HandOver();
                    });
}

void HistoricalTextureItem::HandOver() {
    if (!historicalTextureItemClick) {
        plat::logError("HistoricalTextureItem: no historicalTextureItemClick hook; nothing opens");
        return;
    }
    plat::GameObject* tile = item_Texture.get();
    const TileView view(tile);
    // Without a tile object the hook still runs, with null for both textures, so an installed hook
    // has to accept null there.
    historicalTextureItemClick(textureInfo, historicalObject,
                               tile ? view.Texture(TileView::lineDraft) : nullptr,
                               tile ? view.Texture(TileView::historicalColoring) : nullptr);
}

} // namespace Tintora1
