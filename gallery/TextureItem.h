// TextureItem.h — the gallery's tile of one catalogue picture in one album.
//
// Made by the catalogue parser (through the factory, TextureItem::Factory) with the picture's
// names and flags and the two parents it can be shown in, then given its layout positions;
// the catalogue and the completed screen see it as its CatalogueTile. It lives
// as long as the album map and owns at most one tile object at a time, borrowed from the
// object pool ("SelectionPrefabs/item_Texture") while the tile is visible in one
// presentation and given back when it leaves the screen (Album::CheckTextureItem decides).
//
// A shown tile asks for its line drawing, its saved progress and, when the picture was
// started, its coloured layer; every answer arrives in a later frame and is dropped when
// the tile object is gone by then. A click opens the colouring screen or, for a finished
// work, the completed screen through the two hooks the gallery screen installs, or the
// unlock popup for a locked picture. The saved record handed to a hook is forgotten, so the
// next show reads it again from storage.
//
// A Component without an object, so that answers and the selection state hold it by a
// handle (plat::Ref) that knows when the tile is gone.
//
// Sections: hooks and layout constants; construction and positions; show and hide; clicks
// and unlocking; loader answers; state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ImageRes.h"
#include "app/SelectionHooks.h"
#include "app/services/TextureItemFactory.h"
#include "content/CatalogueTile.h"
#include "content/SelectionPanelEnum.h"
#include "content/StyleSort.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace Tintora1 {

class TextureInfo;
class HistoricalObject;

class TextureItem : public UnlockableTile, public CatalogueTile {
public:
    // What a tile hands to the gallery screen when it opens a picture: the picture data, its
    // saved record and the line drawing shown on the tile.
    using PanelHook = std::function<void(std::shared_ptr<TextureInfo>, std::shared_ptr<HistoricalObject>,
                                         std::shared_ptr<plat::Texture>)>;
    // Opens the colouring screen (SelectionPanel::PlayGame).
    static inline PanelHook playGame;
    // Opens the completed-picture screen (SelectionPanel::ShowCompletedPanel).
    static inline PanelHook showCompletedPanel;

    // Tile sizes, gaps and margins of the two presentations, local units.
    static constexpr int main_Size = 400, main_Spacing = 30, main_Padding = 20;
    static constexpr int all_Size = 500, all_Spacing = 20, all_Padding = 30;
    // Size of a recommended tile in the All presentation, local units.
    static constexpr int recommend_Size = 400;
    // Anchors of a tile in its parent: Main left edge, vertical middle; All top left.
    static constexpr plat::Vec2f main_anchors{0, 0.5f};
    static constexpr plat::Vec2f all_anchors{0, 1};

    // isLock becomes islock AND the global control's adverts flag now; the "new" icon is
    // decided from the stored first-launch and first-seen dates (see the .cpp).
    TextureItem(std::string albumName, std::string textureInfoFolderName, std::string textureInfoName,
                bool islock, bool isNew, bool isPureVector, bool isLoad, plat::GameObject* main_Parent,
                plat::GameObject* all_Parent, StyleSort styleSort);

    // Stores the four positions (parents' local units), then releases any Main tile object.
    void SetTextureItemPosition(plat::Vec2f mainAnchored, plat::Vec3f mainLocal, plat::Vec2f allAnchored,
                                plat::Vec3f allLocal) override;

    // Stored positions, in the parent's local units.
    plat::Vec2f Main_AnchoredPosition() const { return main_AnchoredPosition; }
    void Main_AnchoredPosition(plat::Vec2f v) { main_AnchoredPosition = v; }
    plat::Vec3f Main_LocalPosition() const { return main_LocalPosition; }
    void Main_LocalPosition(plat::Vec3f v) { main_LocalPosition = v; }
    plat::Vec2f All_AnchoredPosition() const { return all_AnchoredPosition; }
    void All_AnchoredPosition(plat::Vec2f v) { all_AnchoredPosition = v; }
    plat::Vec3f All_LocalPosition() const { return all_LocalPosition; }
    void All_LocalPosition(plat::Vec3f v) { all_LocalPosition = v; }

    // Materialises the tile in that presentation: a pooled tile object in the presentation's
    // parent, 400 × 400 (500 × 500 for a normal tile in All), the album-jump button for
    // style Recommend only, the lock badge, and the requests for the line drawing and the
    // saved progress. Nothing happens while any tile object of this tile exists.
    void TextureItemShow(SelectionPanelEnum panelEnum, Style style);
    // Releases the tile object of that presentation: textures cleared, bindings removed,
    // object back to the pool. The saved record, the picture data and isCompleted stay.
    void TextureItemHide(SelectionPanelEnum panelEnum);

    // The tile's click: once the line drawing, the saved record and the coloured layer (or
    // the knowledge that there is none) are on the tile, a finished work opens the completed
    // screen, any other the colouring screen. A click that comes earlier (the coloured layer
    // of a work in progress takes a while to decode after a return to the gallery) is kept
    // and acted on when the last of them arrives; a later click on another tile, or the tile
    // leaving the screen, drops it.
    void TextureItemClick();
    // Whether a click waits for the tile's images or record.
    bool IsClickPending() const;
    // Whether a tile's picture data is being loaded to open it (the loading indicator shows).
    static bool IsOpening() { return opening; }
    // The back key while a picture loads: the open is given up (its answer, when it comes,
    // opens nothing) and the loading indicator goes away. False when nothing was loading.
    static bool CancelOpen();
    // Opens the colouring screen (or the unlock popup for a locked picture), loading the
    // picture data on first use. Needs the same three things as the click.
    void PlayGame();
    // Opens the completed-picture screen, loading the picture data on first use.
    void ShowCompletedPanel();
    // Records the picture as unlocked (stored once), hides the lock badge and plays.
    void UnlockItem() override;
    // The album-jump button: event ScrollViewRoll with page styleSort + 2 and the album name.
    void OnBtnClick();
    // Forgets the saved record (and the picture data's saved colouring); the next show
    // reads the record again.
    void ClearHistoricalObject() override;
    // Refreshes the progress badge, the finished mark and the "new" icon (tile object only).
    void ShowColoringProgress();

    // --- loader answers (each checks that the tile object still exists) ---
    void LoadLineDarftCallBack(const std::string& error, std::shared_ptr<plat::Texture> texture);
    // None or empty: a picture never started gets a fresh record.
    void LoadHistoricalObjectCallBack(const std::optional<std::string>& json);
    void LoadHistoricalColoringCallBack(std::shared_ptr<plat::Texture> texture);
    // The line drawing for the unlock popup.
    void showADWindowCallBack(const std::string& error, std::shared_ptr<plat::Texture> texture);
    // A downloaded finished-picture image: broadcast (SetCompleteTextureEvent) and kept as the
    // global control's CompleteTexture, whatever the error.
    void LoadCompleteTexture(const std::string& error, std::shared_ptr<plat::Texture> texture);

    // Whether textureInfoName is in the stored unlocked-pictures list.
    bool IsUnlocked() const;
    // The tile object, null while the tile is released.
    plat::GameObject* TileObject() const { return item_Texture.get(); }

    // A factory of these tiles, for the catalogue parser.
    static std::shared_ptr<TextureItemFactory> Factory();

    // --- state, in the catalogue's terms (names and catalogue flags: CatalogueTile) ---
    plat::Ref<plat::GameObject> main_Parent; // content of the album's Main strip
    float main_rectXMin = -200, main_rectXMax = 200, main_rectYMin = -200, main_rectYMax = 200;
    bool main_IsTextureItemShow = false;
    plat::Ref<plat::GameObject> all_Parent; // content of the album's All page
    float all_rectXMin = -250, all_rectXMax = 250, all_rectYMin = -250, all_rectYMax = 250;
    bool all_IsTextureItemShow = false;
    bool isShowNewImg = false;                          // the "new" icon shows
    std::shared_ptr<TextureInfo> textureInfo;           // loaded on first play
    std::shared_ptr<HistoricalObject> historicalObject; // saved progress, none until read
    plat::Ref<plat::GameObject> item_Texture;           // the materialised tile object
    bool isLineDarftLoaded = false;
    bool isHistoricalColoringLoaded = false;
    // Why the line drawing did not come (empty while none failed): a tap then says so.
    std::string lineDraftError;
    bool isCompleted = false; // progress is "100%"
    StyleSort styleSort = StyleSort::MengMei;
    std::shared_ptr<ImageRes> imageRes;

private:
    plat::Vec2f main_AnchoredPosition, all_AnchoredPosition;
    plat::Vec3f main_LocalPosition, all_LocalPosition;

    // Whether the line drawing, the saved record and the coloured layer are all on the tile.
    bool IsReadyToOpen() const;
    // Acts on a waiting click once everything it needs is on the tile.
    void RunPendingClick();
    // The tile whose click waits; at most one, the latest tap wins.
    static inline plat::Ref<TextureItem> pendingClick;
    // The open under way: its number (a cancelled or superseded answer carries an older one).
    static inline uint64_t openTicket = 0;
    static inline bool opening = false;

    // Whether the lock stands: locked, not unlocked, and first-day mode off.
    bool IsLockedNow() const;
    using TextureAnswer = void (TextureItem::*)(const std::string&, std::shared_ptr<plat::Texture>);

    // Requests the line drawing (built in, cache, server), answered to `answer`.
    void RequestLineDraft(TextureAnswer answer);
    // Requests the coloured layer of the saved work.
    void RequestHistoricalColoring();
    // Loads the picture data on first use, then hands everything to *hook (read when the
    // data is there); `what` names the hook in log lines. withLoading: the loading indicator
    // shows and is hidden again when nothing opens.
    void OpenWithHook(const PanelHook* hook, const char* what, bool withLoading);
    void HandOver(const PanelHook* hook, const char* what, bool withLoading);
    // An open that cannot go on: the loading indicator goes away again.
    static void AbandonOpen(bool withLoading);
};

} // namespace Tintora1
