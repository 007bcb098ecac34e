// SelectionPanel: the my-works tab (its grid of saved works, the tab buttons, the
// selected-work panel and its four actions) and the privacy and feedback buttons.
#include "app/PanelKit.h"
#include "gallery/SelectionPanel.h"

#include <algorithm>
#include <utility>

#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "content/ContentAddress.h"
#include "content/ObjectsFullName.h"
#include "gallery/HistoricalTextureItem.h"
#include "gallery/TextureItem.h"
#include "model/TextureInfo.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

// Compared as exact text with a record's progress: "100%" counts as finished, while "99%" or a
// bare "100" leaves the work open to be continued.
constexpr const char* finishedProgress = "100%";

// Both ends count as inside, so a value exactly on the viewport's edge passes. Needs low <= high;
// with the two swapped nothing passes.
bool within(float low, float high, float value) {
    return low <= value && value <= high;
}

// An unset or lost reference is skipped, so callers can switch optional parts of the panel without
// checking each one.
void setActive(const plat::Ref<plat::GameObject>& object, bool active) {
    if (plat::GameObject* o = object.get())
        o->setActive(active);
}

} // namespace

// --- layout and order ---

plat::Vec2f SelectionPanel::HistoricalTilePosition(size_t i) {
    // Two columns, filled left to right and then downward; y falls as rows go down. Tile 3 has
    // column 1 and row 1, so it sits at (tileStride + firstTile, -tileStride - firstTile).
    const auto column = static_cast<float>(i % 2), row = static_cast<float>(i / 2);
    return {column * tileStride + firstTile, -row * tileStride - firstTile};
}

// The row count is rounded up so that a last, half-filled row gets its space: 5 tiles give 5 / 2 +
// 5 % 2 = 3 rows. With no tiles only gridMargin remains.
float SelectionPanel::HistoricalContentHeight(size_t n) {
    return static_cast<float>((n / 2 + n % 2) * tileStride + gridMargin);
}

void SelectionPanel::SortNewestFirst(std::vector<std::shared_ptr<HistoricalObject>>& records) {
    // Each time is read once; a record without a readable one sorts after every dated one.
    std::vector<std::pair<std::optional<plat::DateTime>, std::shared_ptr<HistoricalObject>>> keyed;
    keyed.reserve(records.size());
    for (std::shared_ptr<HistoricalObject>& record : records) {
        // Stays empty for a null record and for one without a storage time. Such entries are kept
        // here; the caller skips the null ones later.
        std::optional<plat::DateTime> time;
        if (record && record->StorageTime)
            time = plat::DateTime::parse(*record->StorageTime);
        // The time has to be read before this line, because the move leaves the slot in records
        // null.
        keyed.emplace_back(time, std::move(record));
    }
    // A dated entry goes before an undated one, two undated ones compare as equal, and the stable
    // sort then keeps their incoming order. Times of day 3, none, day 5 come out as day 5, day 3,
    // none.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first && (!b.first || *a.first > *b.first);
    });
    // The slots hold only moved-from pointers by now, so they are dropped before the sorted
    // records go back in.
    records.clear();
    for (auto& [time, record] : keyed)
        records.push_back(std::move(record));
}

// --- the list ---

void SelectionPanel::ReleaseHistoricalTiles() {
    // Tiles are hidden while the list still holds them; once it is cleared, the panel has no other
    // way to reach them.
    for (const auto& item : list_HistoricalTextureItem)
        if (item)
            item->TextureItemHide();
    list_HistoricalTextureItem.clear();
}

// Empties the grid at once and refills it only when the answer arrives in
// LoadHistoricalAlbumCallBack. Without a GlobalControl the grid simply stays empty.
void SelectionPanel::LoadHistoricalAlbum() {
    ReleaseHistoricalTiles();
    GlobalControl* gc = Control();
    if (!gc)
        return;
    // Only the latest request counts: an older answer may still list a work deleted since.
    const uint64_t request = ++historicalRequest_;
    gc->LoadAllHistorical(WhileAlive(
        *this, [request](SelectionPanel& panel, std::vector<std::shared_ptr<HistoricalObject>> records) {
            // Two quick loads take, say, numbers 1 and 2. If answer 1 comes in last, 1 no longer
            // equals historicalRequest_ and its records are dropped.
            if (request == panel.historicalRequest_)
                panel.LoadHistoricalAlbumCallBack(std::move(records));
        }));
}

void SelectionPanel::LoadHistoricalAlbumCallBack(
    std::vector<std::shared_ptr<HistoricalObject>> historicalObjects) {
    // Tested before anything is released or built, so an answer that finds the gallery covered
    // changes nothing.
    if (!IsOnTop()) {
        plat::logInfo("SelectionPanel: the saved works arrived while the gallery is covered; "
                      "they are read again when it returns");
        return;
    }
    GlobalControl* gc = Control();
    plat::ScrollRect* grid = panel_All_Scroll_HistoricalAlbum.get();
    plat::RectTransform* content = grid ? grid->content() : nullptr;
    if (!gc || !content) {
        plat::logError("SelectionPanel: no my-works grid content; the saved works are not listed");
        return;
    }
    // Released again although LoadHistoricalAlbum did so already: this method appends to the list
    // and takes each tile's place from its size, so it must start from an empty one.
    ReleaseHistoricalTiles();
    SortNewestFirst(historicalObjects);
    const std::string tileTemplate(ObjectsFullName::item_Texture);
    for (std::shared_ptr<HistoricalObject>& record : historicalObjects) {
        if (!record)
            continue;
        // The place comes from the number of tiles listed so far, not from the record's index, so
        // a null record leaves no gap: for A, null, B the tiles take places 0 and 1.
        const plat::Vec2f anchored = HistoricalTilePosition(list_HistoricalTextureItem.size());
        // A pooled tile placed once gives the position in the content's space; the
        // visibility pass needs no live object after that.
        plat::GameObject* probe = gc->Spawn(tileTemplate, &content->gameObject());
        if (!probe) {
            plat::logError("SelectionPanel: no tile object (" + tileTemplate +
                           ") to place saved works with; " +
                           std::to_string(list_HistoricalTextureItem.size()) + " of " +
                           std::to_string(historicalObjects.size()) + " listed");
            // Later records would need the same template, so the loop ends here. Tiles already
            // listed stay, and the height below is worked out for those alone.
            break;
        }
        plat::RectTransform& rect = probe->transform();
        rect.setAnchorMin(HistoricalTextureItem::anchors);
        rect.setAnchorMax(HistoricalTextureItem::anchors);
        rect.setAnchoredPosition(anchored);
        // The local position depends on the anchors and the anchored position together, so it is
        // read after all three are set and before the probe goes back to the pool.
        const plat::Vec3f local = rect.localPosition();
        gc->UnSpawn(probe);
        list_HistoricalTextureItem.push_back(std::make_shared<HistoricalTextureItem>(
            std::move(record), &content->gameObject(), anchored, local));
    }
    // Counts the listed tiles rather than the records, so skipped or unplaced works add no empty
    // space to scroll through.
    content->setSizeWithCurrentAnchors(plat::Axis::Vertical,
                                       HistoricalContentHeight(list_HistoricalTextureItem.size()));
}

void SelectionPanel::lateUpdate() {
    // Run from here and not from a drag callback, which is also how freshly listed tiles appear:
    // building the list shows none of them itself.
    HistoricalScrollDragEvent();
    UpdateMyPictures();
}

void SelectionPanel::HistoricalScrollDragEvent() {
    // Two separate conditions: the first is off while the selected-work panel is open, the second
    // while the my-works tab is closed. In either case tiles stay as they were left.
    if (!isUpdateAlbumShow || !isHistoricalAlbumShow)
        return;
    plat::ScrollRect* grid = panel_All_Scroll_HistoricalAlbum.get();
    plat::RectTransform* viewport = grid ? grid->viewport() : nullptr;
    if (!viewport)
        return;
    const plat::Rectf v = viewport->rect();
    // Copied: a tile's show may answer at once and reach code that rebuilds the list.
    const std::vector<std::shared_ptr<HistoricalTextureItem>> items = list_HistoricalTextureItem;
    for (const std::shared_ptr<HistoricalTextureItem>& item : items) {
        if (!item)
            continue;
        plat::GameObject* parent = item->parent.get();
        if (!parent) {
            item->TextureItemHide();
            continue;
        }
        // The stored position is relative to the scrolled content, so converting it through the
        // parent each time takes in the current scroll offset.
        const plat::Vec2f world =
            parent->transform().localToWorld({item->localPosition.x, item->localPosition.y});
        const std::optional<plat::Vec2f> p =
            viewport->screenPointToLocal(plat::RectTransform::worldToScreen(world));
        // Halving a tile's edges has the effect of a viewport twice as tall about its local
        // origin, so tiles show before they scroll in. With a viewport from -800 to 800, a tile
        // edge at 1500 becomes 750 and passes, while one at 1700 becomes 850 and fails. A position
        // that cannot be converted counts as off screen.
        const bool onScreen = p && (within(v.y, v.yMax(), (p->y + item->rectYMin) / 2) ||
                                    within(v.y, v.yMax(), (p->y + item->rectYMax) / 2));
        // Called on every pass for every tile with a parent, not just when its state changes, so
        // show and hide must both bear being repeated.
        if (onScreen)
            item->TextureItemShow();
        else
            item->TextureItemHide();
    }
}

// --- the two tabs ---

void SelectionPanel::ShowWorksTabButtons(bool worksCurrent) {
    // Each tab has two button objects, and exactly one of each pair is switched on. With the works
    // tab current these are btn_Album_off and btn_HistoricalAlbumBg_on.
    setActive(btn_Album_off, worksCurrent);
    setActive(btn_AlbumBg_on, !worksCurrent);
    setActive(btn_HistoricalAlbumBg_on, worksCurrent);
    setActive(btn_HistoricalAlbum_off, !worksCurrent);
    SetTabImage(btn_Album_TuKu.get(), "btn_TuKu", !worksCurrent);
    SetTabImage(btn_Album_ZouPing.get(), "btn_ZuoPing", worksCurrent);
}

void SelectionPanel::ShowHistoricalAlbum() {
    // Only opens the tab; no records are requested here. The flag lets the next visibility pass
    // show the tiles already listed.
    isHistoricalAlbumShow = true;
    if (plat::ScrollRect* grid = panel_All_Scroll_HistoricalAlbum.get())
        grid->gameObject().setActive(true);
    ShowWorksTabButtons(true);
}

void SelectionPanel::HideHistoricalAlbum() {
    // Tiles must be hidden here, because once the flag below is false the visibility pass returns
    // early and would leave them as they are. The list itself is kept, so reopening the tab needs
    // no new load.
    for (const auto& item : list_HistoricalTextureItem)
        if (item)
            item->TextureItemHide();
    isHistoricalAlbumShow = false;
    if (plat::ScrollRect* grid = panel_All_Scroll_HistoricalAlbum.get())
        grid->gameObject().setActive(false);
    ShowWorksTabButtons(false);
}

// --- the selected-work panel ---

void SelectionPanel::HistoricalTextureItemClick(std::shared_ptr<TextureInfo> textureInfo,
                                                std::shared_ptr<HistoricalObject> historicalObject,
                                                std::shared_ptr<plat::Texture> lineDarft,
                                                std::shared_ptr<plat::Texture> coloring) {
    plat::GameObject* selectedPanel = panel_SelectedHistoricalPanel.get();
    if (!selectedPanel || !textureInfo || !historicalObject) {
        plat::logError(
            std::string("SelectionPanel: a saved work was picked, but ") +
            (!selectedPanel ? "there is no selected-work panel" : "its picture or record is missing") +
            "; nothing opens");
        return;
    }
    // Stops the visibility passes of both the albums and the saved works while the panel is open.
    // Cancelling and deleting switch them on again, so a new way of closing the panel has to
    // consider this flag too.
    isUpdateAlbumShow = false;
    selectedPanel->setActive(true);

    // Both answers are taken before the moves below, which leave the parameters null.
    const bool pureVector = textureInfo->IsPureVector;
    const bool finished = historicalObject->ColoringProgress == finishedProgress;
    selectedHistoricalTextureItem_TextureInfo = std::move(textureInfo);
    selectedHistoricalTextureItem_HistoricalObject = std::move(historicalObject);
    selectedHistoricalTextureItem_LineDarft = std::move(lineDarft);

    // A pure-vector work's coloured layer is the whole picture; a raster work's layer lies
    // over its line drawing.
    if (plat::RawImage* image = selected_LineDarft.get()) {
        image->gameObject().setActive(!pureVector);
        image->setTexture(selectedHistoricalTextureItem_LineDarft);
    }
    if (plat::RawImage* image = selected_Coloring.get())
        image->setTexture(std::move(coloring));
    // Exactly one of the two is offered: a finished work can be shared, an unfinished one
    // continued.
    setActive(btn_Continue, !finished);
    setActive(btn_Share, finished);
}

void SelectionPanel::HideSelectedHistoricalPanel() {
    // The selection members and isUpdateAlbumShow are left alone. Share relies on this: it hides
    // the panel first and reads the selection afterwards.
    setActive(panel_SelectedHistoricalPanel, false);
}

void SelectionPanel::ClearAlbumTilesOf(const std::string& textureInfoName) {
    if (!dict_Album)
        return;
    // A picture has one saved record whichever album shows it, so every tile of it forgets
    // the record; a tile on screen is released so that its next show reads it again.
    for (auto& [albumName, album] : *dict_Album) {
        if (!album)
            continue;
        // An album keeps its tiles in two dictionaries and the picture may be in either or both,
        // so both are searched. The tile is hidden for both presentations because it may be
        // showing in either.
        for (TextureItemDict* tiles : {&album->Dict_TextureItem, &album->Dict_TextureItemRecommend}) {
            std::shared_ptr<TextureItem>* tile = tiles->find(textureInfoName);
            if (!tile || !*tile)
                continue;
            (*tile)->ClearHistoricalObject();
            (*tile)->TextureItemHide(SelectionPanelEnum::Main);
            (*tile)->TextureItemHide(SelectionPanelEnum::All);
        }
    }
}

void SelectionPanel::HistoricalObject_Delete() {
    GlobalControl* gc = Control();
    // Held by value, so the record and its name stay valid through the reload and the tile
    // clearing below, whatever happens to the member meanwhile.
    const std::shared_ptr<HistoricalObject> record = selectedHistoricalTextureItem_HistoricalObject;
    if (gc && record) {
        // A failed delete is logged but does not stop the rest: the list is read again either way
        // and shows what is really left.
        if (!gc->DeleteHistoricalObject(record->TextureInfoName))
            plat::logError("SelectionPanel: the saved work " + record->TextureInfoName +
                           " could not be deleted completely");
        ReleaseHistoricalTiles();
        LoadHistoricalAlbum();
        ClearAlbumTilesOf(record->TextureInfoName);
    } else {
        plat::logWarning("SelectionPanel: delete without a selected work; the panel closes");
    }
    HideSelectedHistoricalPanel();
    // Reached from both branches, so the visibility passes resume even when nothing was selected.
    isUpdateAlbumShow = true;
}

void SelectionPanel::HistoricalObject_Continue() {
    GlobalControl* gc = Control();
    const std::shared_ptr<HistoricalObject> record = selectedHistoricalTextureItem_HistoricalObject;
    if (!gc || !record || !selectedHistoricalTextureItem_TextureInfo) {
        plat::logWarning("SelectionPanel: continue without a selected work; the panel closes");
        HideSelectedHistoricalPanel();
        isUpdateAlbumShow = true;
        return;
    }
    ClearAlbumTilesOf(record->TextureInfoName);
    HideSelectedHistoricalPanel();
    if (LoadingItem* loading = gc->GetLoadingItem())
        loading->ShowLoading();

    // The finished-picture image, for the completion at the end of play.
    const std::string& folder = record->TextureInfoFolderName;
    // Both references point into the record, which the local shared pointer keeps alive until the
    // method ends.
    const std::string& name = record->TextureInfoName;
    // The local image is chosen directly by its address; the other one is requested and delivered
    // to LoadCompleteTexture. PlayGame below does not depend on that answer having come.
    if (record->IsLoad)
        gc->SetSelectedCompleteTexture(ContentAddress::LocalCompleteTexture(folder, name));
    else
        gc->ServerLoadCompleteTexture(ContentAddress::CompleteTexture(folder, name),
                                      &SelectionPanel::LoadCompleteTexture);

    PlayGame(selectedHistoricalTextureItem_TextureInfo, record, selectedHistoricalTextureItem_LineDarft);
}

void SelectionPanel::LoadCompleteTexture(const std::string&, std::shared_ptr<plat::Texture> texture) {
    // The colouring screen may already be open and waits for the event; a failed download
    // publishes what it brought (none).
    try {
        // The event gets the texture before the store below moves it away. An EventCenterError is
        // caught so that the store still happens, and a screen that missed the event can find the
        // image in GlobalControl.
        EventCenter::Broadcast(EventDefine::SetCompleteTextureEvent, texture);
    } catch (const EventCenterError& e) {
        plat::logError(std::string("SelectionPanel::LoadCompleteTexture: ") + e.what());
    }
    // Fetched through Instance() because this callback is passed without a panel and so cannot use
    // one.
    if (GlobalControl* gc = GlobalControl::Instance())
        gc->CompleteTexture = std::move(texture);
}

void SelectionPanel::HistoricalObject_Share() {
    HideSelectedHistoricalPanel();
    // Checked after hiding, so the panel closes either way; without a selection the visibility
    // passes are resumed, as there is no completed panel to open.
    if (!selectedHistoricalTextureItem_HistoricalObject || !selectedHistoricalTextureItem_TextureInfo) {
        plat::logWarning("SelectionPanel: share without a selected work; the panel closes");
        isUpdateAlbumShow = true;
        return;
    }
    ShowCompletedPanel(selectedHistoricalTextureItem_TextureInfo,
                       selectedHistoricalTextureItem_HistoricalObject,
                       selectedHistoricalTextureItem_LineDarft);
}

void SelectionPanel::HistoricalObject_Cancel() {
    // The selected work stays in the members until the next pick replaces it; only the panel
    // closes and the tiles follow the scroll again.
    HideSelectedHistoricalPanel();
    isUpdateAlbumShow = true;
}

// --- privacy and feedback ---

void SelectionPanel::OnShowPrivacyPolicy() {
    // The screen is laid over whatever is open: the gallery's own panels and its visibility passes
    // are not touched.
    if (plat::GameObject* screen = privacyPolicyMgr.get())
        screen->setActive(true);
    else
        plat::logError("SelectionPanel: there is no privacy screen to show");
}

void SelectionPanel::OnShowOpinionClick() {
    if (plat::GameObject* screen = opinionMgr.get())
        screen->setActive(true);
    else
        plat::logError("SelectionPanel: there is no feedback screen to show");
}

} // namespace Tintora1
