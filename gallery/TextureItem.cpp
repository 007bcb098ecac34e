/*
 * Puts a catalogue picture on screen as a pooled tile and carries a tap through to the colouring
 * screen, the completed screen or the unlock popup. Showing the tile starts requests whose answers
 * fill it and set readiness flags; a tap that comes too early waits in one static slot shared by
 * the tiles, and the answer that completes the set replays it. Opening loads the picture data
 * once, then hands it over with the saved record and the line drawing. A static ticket number
 * makes cancelled or overtaken loads harmless. Hiding resets the flags, because they describe the
 * tile object and not the picture.
 */
#include "gallery/TextureItem.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/PanelKit.h"
#include "app/Toast.h"
#include "app/WatchVideoPopup.h"
#include "app/services/GlobalControl.h"
#include "content/ContentAddress.h"
#include "gallery/TileView.h"
#include "model/TextureInfo.h"
#include "platform/datetime.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

class TileFactory final : public TextureItemFactory {
public:
    // The spec and the constructor name the folder before the picture, whereas CatalogueTile's
    // constructor takes the picture first. All of them are strings, so the compiler would not
    // notice a swap.
    TileHandle Create(const TextureItemSpec& s) override {
        return std::make_shared<TextureItem>(s.albumName, s.textureInfoFolderName, s.textureInfoName,
                                             s.islock, s.isNew, s.isPureVector, s.isLoad, s.main_Parent,
                                             s.all_Parent, s.styleSort);
    }
};

// The "new" icon shows for a picture flagged new whose first-seen date lies at least one
// whole day away from the app's first launch, during the first day after it was first seen.
// Pictures already there at the first launch never show it.
bool decideShowNewImg(bool isNew, const std::string& textureInfoName) {
    GlobalControl* gc = GlobalControl::Instance();
    if (!isNew || !gc)
        return false;
    const plat::DateTime firstLaunch = gc->GetApplicationFirstLaunchDate();
    const plat::DateTime firstSeen = gc->GetTextureItemDate(textureInfoName);
    // A picture first seen on the launch day gives 0 and is refused here; one first seen three
    // days later passes and then depends on today's date.
    if (plat::wholeDaysBetween(firstLaunch, firstSeen) == 0)
        return false;
    return plat::wholeDaysBetween(plat::DateTime::now(), firstSeen) <= 0;
}

// A failure of the transport itself (no route, refused, timed out, name not resolved) means
// the picture needs a network that is not there; anything else (an HTTP status, a damaged
// archive, an unreadable document) is a picture that failed to load.
bool isNetworkError(const std::string& error) {
    // These tests come first because such texts can also contain a network word: "HTTP 504 Gateway
    // Timeout" holds "Timeout", yet a server did answer, so it counts as a failed load.
    if (error.rfind("HTTP ", 0) == 0 || error.find("Unzip") != std::string::npos ||
        error.find("PNG") != std::string::npos)
        return false;
    // The search is case-sensitive, hence the two spellings for a timeout. A text that matches
    // none of the words, an empty one included, is reported as a failed load.
    for (const char* word : {"connect", "resolve", "timed out", "Timeout", "too slow", "network"})
        if (error.find(word) != std::string::npos)
            return true;
    return false;
}

void tellLoadFailed(const std::string& error) {
    if (GlobalControl* gc = GlobalControl::Instance())
        Toast::Show(*gc, isNetworkError(error) ? Toast::pictureNeedsNetwork : Toast::pictureLoadFailed);
}

// The broadcast has to come before the move, which leaves the local pointer null. A null texture
// is published too and replaces the image kept before.
void publishCompleteTexture(std::shared_ptr<plat::Texture> texture) {
    EventCenter::Broadcast(EventDefine::SetCompleteTextureEvent, texture);
    if (GlobalControl* gc = GlobalControl::Instance())
        gc->CompleteTexture = std::move(texture);
}

std::shared_ptr<plat::Sprite> sortSprite(const std::shared_ptr<ImageRes>& imageRes, StyleSort styleSort) {
    // A negative enum value turns into a huge index, so the single upper bound check below rejects
    // values on both sides of the range.
    const auto index = static_cast<size_t>(styleSort);
    if (!imageRes || index >= imageRes->Sprite_Sort.size())
        return nullptr;
    return imageRes->Sprite_Sort[index];
}

} // namespace

TextureItem::TextureItem(std::string albumName, std::string textureInfoFolderName,
                         std::string textureInfoName, bool islock, bool isNew, bool isPureVector, bool isLoad,
                         plat::GameObject* main_Parent, plat::GameObject* all_Parent, StyleSort styleSort)
    : CatalogueTile(std::move(albumName), std::move(textureInfoName), std::move(textureInfoFolderName), isNew,
                    isPureVector, isLoad),
      main_Parent(main_Parent), all_Parent(all_Parent), styleSort(styleSort) {
    // Without a global control the tile counts as unlocked and has no sprites yet; TextureItemShow
    // asks for the sprites again.
    GlobalControl* gc = GlobalControl::Instance();
    // Tiles are made once the advert configuration is known: with adverts off nothing locks.
    isLock = islock && gc && gc->isAds;
    // The member is read through this-> because the parameter of the same name has already been
    // moved from and hides it.
    isShowNewImg = decideShowNewImg(isNew, this->textureInfoName);
    if (gc)
        imageRes = gc->imageRes;
}

std::shared_ptr<TextureItemFactory> TextureItem::Factory() {
    return std::make_shared<TileFactory>();
}

void TextureItem::SetTextureItemPosition(plat::Vec2f mainAnchored, plat::Vec3f mainLocal,
                                         plat::Vec2f allAnchored, plat::Vec3f allLocal) {
    main_AnchoredPosition = mainAnchored;
    main_LocalPosition = mainLocal;
    all_AnchoredPosition = allAnchored;
    all_LocalPosition = allLocal;
    // Positions are read only when a tile object is spawned, so a visible Main tile is released
    // here and takes its new place at the next show.
    TextureItemHide(SelectionPanelEnum::Main);
}

bool TextureItem::IsUnlocked() const {
    const std::vector<std::string> unlocked = GlobalControl::UnlockedImages();
    return std::find(unlocked.begin(), unlocked.end(), textureInfoName) != unlocked.end();
}

// isLock keeps the state decided at construction. The first-day flag and the stored list are read
// on each call, so an unlock takes effect without changing isLock.
bool TextureItem::IsLockedNow() const {
    GlobalControl* gc = GlobalControl::Instance();
    return isLock && !(gc && gc->IsFirstDay()) && !IsUnlocked();
}

// The three parts arrive in no fixed order, so each answer sets its own part and this test decides
// whether the last one is in.
bool TextureItem::IsReadyToOpen() const {
    return isLineDarftLoaded && historicalObject && isHistoricalColoringLoaded;
}

// --- show and hide ---

void TextureItem::TextureItemShow(SelectionPanelEnum panelEnum, Style style) {
    const bool main = panelEnum == SelectionPanelEnum::Main;
    bool& shown = main ? main_IsTextureItemShow : all_IsTextureItemShow;
    // Checking item_Texture as well keeps the two presentations apart: a tile visible in Main must
    // be hidden there before it can be shown in All.
    if (shown || item_Texture)
        return;
    GlobalControl* gc = GlobalControl::Instance();
    plat::GameObject* parent = (main ? main_Parent : all_Parent).get();
    if (!gc || !parent) {
        plat::logError("TextureItem " + textureInfoName + ": no " + (gc ? "parent" : "GlobalControl") +
                       " to show the tile in");
        return;
    }
    // Main ignores the style and uses 400; in All a normal tile gets 500 and any other style 400.
    const float size = static_cast<float>(main                     ? main_Size
                                          : style == Style::normal ? all_Size
                                                                   : recommend_Size);
    plat::GameObject* tile = TileView::Spawn(*gc, parent, main ? main_anchors : all_anchors, size,
                                             main ? main_AnchoredPosition : all_AnchoredPosition);
    if (!tile) {
        plat::logError("TextureItem " + textureInfoName + ": the pool gave no tile object");
        return;
    }
    // Both are set before any request goes out, since the answers use item_Texture to tell whether
    // there is still a tile to fill.
    shown = true;
    item_Texture = tile;
    const TileView view(tile);

    // The album-jump button belongs to recommended tiles only.
    view.SetActive(TileView::sortButton, false);
    if (!imageRes)
        imageRes = gc->imageRes;
    // Without a label of its own the badge would keep whatever album the pooled object showed
    // last; no badge is better than a wrong one.
    const std::shared_ptr<plat::Sprite> badge = sortSprite(imageRes, styleSort);
    if (!badge && style == Style::Recommend)
        plat::logWarning("TextureItem " + textureInfoName + ": no album badge for style " +
                         std::to_string(static_cast<int>(styleSort)));
    view.SetSprite(TileView::sortImage, badge);
    if (plat::Button* sort = view.SortButton()) {
        // The object comes from a pool, so old listeners are removed first; otherwise one tap
        // could also act for the picture shown on it before.
        sort->removeAllListeners();
        BindClick(*sort, *this, &TextureItem::OnBtnClick);
    }
    view.SetActive(TileView::sortButton, style == Style::Recommend && badge);

    if (plat::Button* button = view.TileButton()) {
        button->removeAllListeners();
        BindClick(*button, *this, &TextureItem::TextureItemClick);
    }

    view.SetActive(TileView::lineDraft, true);
    RequestLineDraft(&TextureItem::LoadLineDarftCallBack);

    // The badge is set before the record is looked at, because UnlockItem below may hide it again
    // for a picture already started.
    view.SetActive(TileView::lockButton, IsLockedNow());

    // Hiding keeps the record, so a returning tile can skip reading it and needs only its coloured
    // layer again.
    if (historicalObject) {
        RequestHistoricalColoring();
        ShowColoringProgress();
        // A picture with saved colouring is unlocked for good. UnlockItem ends in PlayGame, which
        // returns at its readiness check here because the images were only just requested, so
        // nothing opens by itself.
        if (!historicalObject->List_HistoricalColoring.empty() && !gc->IsFirstDay())
            UnlockItem();
    } else {
        // Until the record is read the tile shows no progress (the pooled object may still
        // carry another picture's badge).
        ShowColoringProgress();
        gc->LoadHistoricalObject(textureInfoName,
                                 WhileAlive(*this, &TextureItem::LoadHistoricalObjectCallBack));
    }
}

// Hiding a presentation that is not shown changes nothing, so a call for Main leaves a tile
// visible in All alone.
void TextureItem::TextureItemHide(SelectionPanelEnum panelEnum) {
    bool& shown = panelEnum == SelectionPanelEnum::Main ? main_IsTextureItemShow : all_IsTextureItemShow;
    if (!shown)
        return;
    plat::GameObject* tile = item_Texture.get();
    // The next tile object starts without images, so flags left set would let a tap open the
    // picture before its drawing is back.
    isLineDarftLoaded = false;
    isHistoricalColoringLoaded = false;
    // The handle can be empty if the scene destroyed the object; the state below must still be
    // reset, or the tile could not be shown again.
    if (tile)
        TileView(tile).Release(GlobalControl::Instance());
    item_Texture.reset();
    shown = false;
    // Without this a late answer to a later show could open a picture whose tap belonged to an
    // earlier one.
    if (pendingClick.get() == this)
        pendingClick.reset();
}

// --- requests ---

void TextureItem::RequestLineDraft(TextureAnswer answer) {
    // The caller picks the member that receives the answer, so the same drawing can go to the tile
    // or to the unlock popup.
    GlobalControl* gc = GlobalControl::Instance();
    if (!gc)
        return;
    gc->LoadLineDarft(ContentAddress::LocalLineDraft(textureInfoFolderName, textureInfoName),
                      ContentAddress::LineDraft(textureInfoFolderName, textureInfoName),
                      WhileAlive(*this, answer));
}

void TextureItem::RequestHistoricalColoring() {
    GlobalControl* gc = GlobalControl::Instance();
    if (!gc)
        return;
    gc->LoadHistoricalColoring(textureInfoName,
                               WhileAlive(*this, &TextureItem::LoadHistoricalColoringCallBack));
}

// --- answers ---

void TextureItem::LoadLineDarftCallBack(const std::string& error, std::shared_ptr<plat::Texture> texture) {
    if (!error.empty() || !texture) {
        plat::logError("TextureItem " + textureInfoFolderName + "/" + textureInfoName +
                       ": no line drawing: " + (error.empty() ? "empty answer" : error));
        // The reason is kept until a drawing reaches the tile, so that later taps can report it
        // instead of waiting for an answer that has already failed.
        lineDraftError = error.empty() ? "empty answer" : error;
        // A tap that was waiting for this drawing is dropped and answered with a message now;
        // other tiles' waiting taps are left alone.
        if (pendingClick.get() == this) {
            pendingClick.reset();
            tellLoadFailed(lineDraftError);
        }
        return;
    }
    plat::GameObject* tile = item_Texture.get();
    // Two shows in quick succession can bring two answers; the first fills the tile and the second
    // is dropped.
    if (!tile || isLineDarftLoaded)
        return;
    lineDraftError.clear();
    TileView(tile).SetTexture(TileView::lineDraft, std::move(texture));
    isLineDarftLoaded = true;
    RunPendingClick();
}

void TextureItem::LoadHistoricalObjectCallBack(const std::optional<std::string>& json) {
    // A record is asked for only when none is held; a second one comes from an earlier show
    // whose answer was late and says the same.
    if (historicalObject)
        return;
    GlobalControl* gc = GlobalControl::Instance();
    std::shared_ptr<HistoricalObject> record;
    if (json && !json->empty() && gc) {
        record = gc->ParseHistoricalObject(*json);
        if (!record)
            plat::logError("TextureItem " + textureInfoName +
                           ": the saved progress cannot be read; the picture starts afresh");
    }
    // A missing answer, an empty one and one that cannot be parsed all end here, so the picture
    // stays playable with a new record.
    if (!record) {
        historicalObject = std::make_shared<HistoricalObject>(albumName, textureInfoName,
                                                              textureInfoFolderName, isPureVector, isLoad);
        // Nothing was saved, so there is no coloured layer to wait for.
        if (item_Texture)
            isHistoricalColoringLoaded = true;
        isCompleted = false;
        ShowColoringProgress();
        RunPendingClick();
        return;
    }
    // The catalogue's flag wins over the one stored in the record.
    if (record->IsPureVector != isPureVector)
        record->SetIsPureVector(isPureVector);
    historicalObject = record;
    // The unlock runs before the coloured layer is requested, so its closing PlayGame call
    // normally stops at the readiness check and only the stored list and the badge change.
    if (!record->List_HistoricalColoring.empty() && gc && !gc->IsFirstDay())
        UnlockItem();
    // Only the exact text "100%" counts as finished; "99%" or a record without progress gives
    // false.
    isCompleted = record->ColoringProgress == "100%";
    ShowColoringProgress();
    // A waiting tap is not run here, since the coloured layer is still to come; its answer does
    // that.
    RequestHistoricalColoring();
}

void TextureItem::LoadHistoricalColoringCallBack(std::shared_ptr<plat::Texture> texture) {
    plat::GameObject* tile = item_Texture.get();
    if (!tile || isHistoricalColoringLoaded)
        return;
    TileView(tile).SetTexture(TileView::historicalColoring, std::move(texture));
    // A null texture also counts as loaded, so a record without a coloured layer does not block
    // the tile.
    isHistoricalColoringLoaded = true;
    RunPendingClick();
}

void TextureItem::showADWindowCallBack(const std::string& error, std::shared_ptr<plat::Texture> texture) {
    if (!error.empty() || !texture) {
        plat::logError("TextureItem " + textureInfoName +
                       ": no line drawing for the unlock popup: " + (error.empty() ? "empty answer" : error));
        return;
    }
    GlobalControl* gc = GlobalControl::Instance();
    // The popup's picture is left alone if the tile went off screen before the drawing came.
    if (!item_Texture || !gc)
        return;
    if (WatchVideoPopup* popup = gc->GetWatchVideoPopup())
        if (plat::RawImage* image = popup->image.get())
            image->setTexture(std::move(texture));
}

// The error text is ignored: a failed download publishes a null texture, which listeners must be
// ready to receive.
void TextureItem::LoadCompleteTexture(const std::string&, std::shared_ptr<plat::Texture> texture) {
    publishCompleteTexture(std::move(texture));
}

void TextureItem::ShowColoringProgress() {
    plat::GameObject* tile = item_Texture.get();
    if (!tile)
        return;
    // With no record the progress is empty. A finished picture that is also flagged new shows the
    // finished mark alone, as the last argument excludes the icon.
    const std::optional<std::string> progress =
        historicalObject ? historicalObject->ColoringProgress : std::optional<std::string>();
    TileView(tile).ShowBadge(progress, isCompleted, !isCompleted && isShowNewImg);
}

// --- clicks ---

void TextureItem::TextureItemClick() {
    if (!IsReadyToOpen()) {
        // An error counts only while the tile is not ready. The tap is answered at once and not
        // kept, because no answer would ever replay it.
        if (!lineDraftError.empty() && item_Texture) {
            // Nothing will come for this tile now (offline, or a broken download): say so.
            tellLoadFailed(lineDraftError);
            return;
        }
        // The player saw the tap land on the tile: it acts as soon as the tile can open.
        pendingClick = item_Texture ? plat::Ref<TextureItem>(this) : plat::Ref<TextureItem>();
        return;
    }
    if (pendingClick.get() == this)
        pendingClick.reset();
    if (isCompleted)
        ShowCompletedPanel();
    else
        PlayGame();
}

bool TextureItem::IsClickPending() const {
    return pendingClick.get() == this;
}

void TextureItem::RunPendingClick() {
    // Each answer may call this. If the drawing comes first and the coloured layer second, the
    // first call returns here with the tap still waiting and the second goes on.
    if (pendingClick.get() != this || !item_Texture || !IsReadyToOpen())
        return;
    // The slot is emptied before acting, so the same tap cannot run twice.
    pendingClick.reset();
    TextureItemClick();
}

void TextureItem::PlayGame() {
    GlobalControl* gc = GlobalControl::Instance();
    // UnlockItem calls this method without checking readiness, so this test is what keeps an
    // automatic unlock from opening a screen.
    if (!IsReadyToOpen() || !gc)
        return;

    // The finished-picture image, for the completion at the end of play.
    if (isLoad) {
        gc->SetSelectedCompleteTexture(
            ContentAddress::LocalCompleteTexture(textureInfoFolderName, textureInfoName));
    } else {
        const plat::Ref<TextureItem> self(this);
        gc->ServerLoadCompleteTexture(
            ContentAddress::CompleteTexture(textureInfoFolderName, textureInfoName),
            [self](const std::string& error, std::shared_ptr<plat::Texture> texture) {
                // The image is published even if the tile is gone by then, since the screen that
                // needs it can outlive the tile.
                if (TextureItem* item = self.get())
                    item->LoadCompleteTexture(error, std::move(texture));
                else
                    publishCompleteTexture(std::move(texture));
            });
    }

    // A locked picture ends in this branch with the popup showing. UnlockItem later stores the
    // name and calls PlayGame again, and the lock no longer holds then.
    if (IsLockedNow()) {
        gc->InitRewardVideo();
        gc->SetselectedTextureItem(this);
        // The answer arrives in a later frame, so the popup may appear before its picture does.
        RequestLineDraft(&TextureItem::showADWindowCallBack);
        WatchVideoPopup* popup = gc->GetWatchVideoPopup();
        if (!popup) {
            plat::logError("TextureItem " + textureInfoName + ": locked, but there is no unlock popup");
            return;
        }
        if (plat::Animator* animator = popup->animator.get())
            animator->play(WatchVideoPopup::showState);
        else
            plat::logWarning("TextureItem " + textureInfoName + ": the unlock popup has no animator");
        popup->isShowing = true;
        return;
    }

    if (LoadingItem* loading = gc->GetLoadingItem())
        loading->ShowLoading();
    // The address of the hook is passed, not a copy, so the hook installed at the moment the data
    // arrives is the one called. From here on, each path that opens nothing must hide the loading
    // indicator.
    OpenWithHook(&playGame, "playGame", true);
}

void TextureItem::ShowCompletedPanel() {
    OpenWithHook(&showCompletedPanel, "showCompletedPanel", false);
}

void TextureItem::OpenWithHook(const PanelHook* hook, const char* what, bool withLoading) {
    GlobalControl* gc = GlobalControl::Instance();
    if (!gc) {
        AbandonOpen(withLoading);
        return;
    }
    // Picture data loaded by an earlier open is reused, so this path hands over at once and takes
    // no ticket.
    if (textureInfo) {
        HandOver(hook, what, withLoading);
        return;
    }
    const plat::Ref<TextureItem> self(this);
    // If this open gets number 5 and the back key raises the counter to 6, the answer still
    // carries 5 and is dropped. A newer open overtakes it in the same way.
    const uint64_t ticket = ++openTicket;
    // Only an open with the loading indicator can be cancelled by the back key; the completed
    // screen opens without one and leaves this false.
    opening = withLoading;
    gc->LoadPicture(textureInfoFolderName, textureInfoName, isPureVector,
                    [self, hook, what, withLoading, ticket,
                     name = textureInfoName](const std::string& error, std::shared_ptr<TextureInfo> picture) {
                        // The indicator is not touched here: the cancel has already hidden it, or
                        // a newer open is now using it.
                        if (ticket != openTicket) {
                            plat::logInfo("TextureItem " + name + ": the open was cancelled; nothing opens");
                            return;
                        }
                        if (!picture) {
                            plat::logError("TextureItem " + name + ": picture data: " + error);
                            tellLoadFailed(error);
                        }
                        TextureItem* item = self.get();
                        // A tile hidden during the load opens nothing, as its drawing went back
                        // with the tile object. The tile itself may also be destroyed, so it is
                        // reached through the handle only.
                        if (!picture || !item || !item->item_Texture)
                            return AbandonOpen(withLoading);
                        item->textureInfo = std::move(picture);
                        item->HandOver(hook, what, withLoading);
                    });
}

void TextureItem::HandOver(const PanelHook* hook, const char* what, bool withLoading) {
    opening = false;
    // Calling an empty std::function would throw, so a hook not installed yet ends the open with a
    // log line.
    if (!hook || !*hook) {
        plat::logError(std::string("TextureItem ") + textureInfoName + ": no " + what +
                       " hook; nothing opens");
        return AbandonOpen(withLoading);
    }
    // ClearHistoricalObject can run while the data loads, and the screens would then get no
    // record.
    if (!historicalObject) {
        plat::logError("TextureItem " + textureInfoName +
                       ": the saved progress was dropped meanwhile; nothing opens");
        return AbandonOpen(withLoading);
    }
    plat::GameObject* tile = item_Texture.get();
    std::shared_ptr<plat::Texture> lineDraft = tile ? TileView(tile).Texture(TileView::lineDraft) : nullptr;
    // Forgotten at once, so that the next show reads the progress made on the next screen.
    std::shared_ptr<HistoricalObject> record = std::move(historicalObject);
    historicalObject.reset();
    (*hook)(textureInfo, std::move(record), std::move(lineDraft));
}

bool TextureItem::CancelOpen() {
    if (!opening)
        return false;
    // The running load is not stopped; raising the number makes its answer stale.
    ++openTicket;
    // True is right for each case that gets here, because opening is set only for opens that show
    // the indicator.
    AbandonOpen(true);
    plat::logInfo("TextureItem: the picture being loaded was cancelled with the back key");
    return true;
}

void TextureItem::AbandonOpen(bool withLoading) {
    opening = false;
    if (!withLoading)
        return;
    if (GlobalControl* gc = GlobalControl::Instance())
        if (LoadingItem* loading = gc->GetLoadingItem())
            loading->HideLoading();
}

void TextureItem::UnlockItem() {
    std::vector<std::string> unlocked = GlobalControl::UnlockedImages();
    // The check keeps the name from being listed twice when a started picture is shown again and
    // again.
    if (std::find(unlocked.begin(), unlocked.end(), textureInfoName) == unlocked.end())
        unlocked.push_back(textureInfoName);
    GlobalControl::SetUnlockedImages(unlocked);
    if (plat::GameObject* tile = item_Texture.get())
        TileView(tile).SetActive(TileView::lockButton, false);
    // The list is stored before this call, so that the lock check in PlayGame sees the picture as
    // unlocked and does not bring up the popup again.
    PlayGame();
}

void TextureItem::OnBtnClick() {
    // A style value of 0 asks for page 2, and a value of 3 for page 5.
    EventCenter::Broadcast(EventDefine::ScrollViewRoll, static_cast<int>(styleSort) + 2, albumName);
}

// A tile still on screen falls back to its bare line drawing. No new request is made here, so it
// cannot open again until a later show brings the record and the coloured layer.
void TextureItem::ClearHistoricalObject() {
    historicalObject.reset();
    if (plat::GameObject* tile = item_Texture.get()) {
        const TileView view(tile);
        view.SetActive(TileView::lineDraft, true);
        view.SetTexture(TileView::historicalColoring, nullptr);
    }
    if (textureInfo)
        textureInfo->ClearHistoricalColored();
    isHistoricalColoringLoaded = false;
    isCompleted = false;
}

} // namespace Tintora1
