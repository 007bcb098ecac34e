// SelectionPanel.h — the gallery: the picture-selection screen at the bottom of the panel stack.
//
// Made once from "UIPanelPrefabs/SelectionPanel" when the app starts and kept for the run.
// It shows every album of the catalogue three times: a row of the Main presentation
// ("panel_Main", a vertical list of horizontal tile strips), a page of the All presentation
// ("panel_All", a horizontal pager of vertical two-column pages) and a button of All's tab
// strip; index i of the album map, of the rows, of the pages and of List_StyleBtn is the
// same album. Rows, pages, tabs, banners and tiles are pooled objects; tiles exist only for
// albums on screen (the visibility passes of the scroll views, every frame).
//
// Loading: the built-in catalogue first (views, no tiles), then the advert configuration,
// whose answer (or failure) decides whether adverts and picture locks are on before any
// tile is made; then the built-in picture lists, the recommendation list, and the server's
// catalogue and picture lists on top. A tile hands a picked picture back through the
// TextureItem hooks, and the screen pushes the colouring or the completed screen.
//
// Work split by concern: SelectionPanel.cpp (set-up, lifecycle, back key, audio, routines,
// hand-over), SelectionPanelLoading.cpp (catalogue, advert configuration, server answers),
// SelectionPanelViews.cpp (album views, presentations, pager jumps, tabs, visibility pass),
// SelectionPanelWorks.cpp (the my-works tab and the privacy and feedback buttons).
//
// My-works tab: every saved record, newest first, as a two-column grid of saved-work tiles
// ("scroll_HistoricalAlbum" over the pager). The list is read again on every entry, return
// and delete; like album tiles, saved-work tiles hold a pooled object only while on screen
// (a visibility pass in the screen's late step). A tile opens the selected-work panel
// ("panel_SelectedHistorical"): delete, continue colouring, share (finished works) or cancel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/BasePanel.h"
#include "app/BtnImagesAsset.h"
#include "app/ImageRes.h"
#include "app/PanelType.h"
#include "app/PrivacyScreens.h"
#include "content/AlbumDict.h"
#include "content/SelectionPanelEnum.h"
#include "platform/ui.h"

namespace Tintora1 {

class Album;
class TextureInfo;
class HistoricalObject;
class HistoricalTextureItem;
class VHScrollRect;
class GlobalControl;

class SelectionPanel : public BasePanel {
public:
    SelectionPanel() = default;
    SelectionPanel(const SelectionPanel&) = delete;

    // Registers the component type "SelectionPanel" for templates.
    static void Register();

    // Seconds between two banner refreshes while adverts are on.
    static constexpr int bannerRefreshSeconds = 30;
    // Seconds between two sweeps of unreferenced assets while the screen is on top.
    static constexpr double sweepSeconds = 5.0;

    // --- advert configuration ---
    // The member of "isHasAd" that says whether adverts are on for a store flavour and
    // variant: "huaweiAds"/"oppoAds"/"vivoAds" for variant 0, the same with "1" for any
    // other variant; none for any other flavour (the adverts flag is then left alone).
    static std::optional<std::string> AdsStateKey(std::string_view flavour, int variant);
    // The build's store flavour and variant (build settings).
    static std::string_view BuildAdsFlavour();
    static int BuildAdsVariant();
    // What the advert configuration document says.
    struct AdsState {
        std::optional<bool> isAds; // none when the flavour has no member
        bool isFirstDay = false;
    };
    // Reads the document for the flavour's key; none with the reason when the body is not
    // a JSON object whose "isHasAd" object holds the members as booleans.
    static std::optional<AdsState> ReadAdsState(std::string_view json, const std::optional<std::string>& key,
                                                std::string& why);

    // --- panel lifecycle ---
    void OnEnter() override;
    void OnPause() override;
    void OnResume() override;
    void OnExit() override;
    // Releases every tile and the selected-work pictures, and unloads unused assets.
    void RecyclingResources() override;
    // Back key: closes the unlock popup when it is open and does nothing else; ignored while
    // the screen is covered; while a tile's picture loads it cancels that load; in a special
    // entry it does what the entry's back arrow does; otherwise asks the host activity to quit ("QuitGame",
    // or DoExit without an activity). Off Android there is no host to end the app: DoExit, then the engine is
    // asked to end the run.
    void GoBack() override;
    // The back key closes an open overlay (privacy notice, feedback screen, selected work)
    // before it may quit; answers whether one was closed.
    bool CloseTopOverlay();

    // --- handing a picture over (the tiles' hooks) ---
    void PlayGame(std::shared_ptr<TextureInfo> textureInfo,
                  std::shared_ptr<HistoricalObject> historicalObject,
                  std::shared_ptr<plat::Texture> lineDarft);
    void ShowCompletedPanel(std::shared_ptr<TextureInfo> textureInfo,
                            std::shared_ptr<HistoricalObject> historicalObject,
                            std::shared_ptr<plat::Texture> lineDarft);

    // --- audio ---
    void AudioBtnClick();
    // "btn_ColorBlind": toggles the colour-blind help (kept in the preferences) and shows it.
    void ColorBlindBtnClick();
    void ShowColorBlindState();
    static constexpr plat::Color32 ColorBlindOnColor{255, 140, 66, 255};
    static constexpr plat::Color32 ColorBlindOffColor{184, 175, 163, 255};
    // Listener of UpDateAudio: shows the audio switch's state on "btn_Audio".
    void UpdateAudion();

    // --- adverts, for binding to controls (nothing in the app calls them) ---
    void ShowRewardVideo();
    void AddBannerAds();
    void ShowInt();

    // --- catalogue (SelectionPanelLoading.cpp) ---
    // Built-in catalogue, album views, then the advert configuration request.
    void LoadAlbumData();
    void LoadServerAlbumDataCallBack(const std::string& error, const std::string& albumData);
    void LoadServerTextureItemCallBack(const std::string& error, const std::string& imagesData, Album* album);

    // --- album views and navigation (SelectionPanelViews.cpp) ---
    // Puts the albums in gallery order, builds the views of albums that have none, and
    // returns the pager to the featured album.
    void InjectAlbumScroll();
    // Gallery order: "精选", then "推荐", then every other album in its previous order, and
    // the player's own "我的图片" last. The map stays the same object (the global control
    // shares it).
    void arryAlbum();
    // Switches to All on that album's page (the first page when there is no such album).
    void GoPanelAll(const std::string& albumName);
    void GoPanelMain();
    // Listener of ScrollViewRoll: jumps the pager to page `style` at once and highlights its tab.
    void ScrollViewRoll(int style, std::string AlbumName);
    // A tab button was pressed: highlight it, slide the pager to the album's page.
    void TabBtnClick(const std::string& albumName, plat::GameObject* button);
    // "btn_Back": undoes a special entry (header hidden, audio button back) and returns to page 0.
    void BackFromSpecial();
    // The album visibility pass of one presentation, run by its container every idle frame.
    void AlbumParentScrollDragEvent(SelectionPanelEnum panelEnum);

    // --- my-works tab, privacy and feedback (SelectionPanelWorks.cpp) ---
    // Grid layout, local units of the grid's content: tile i sits at
    // (firstTile + (i mod 2) * tileStride, -(firstTile + (i div 2) * tileStride)) from its
    // top-left corner; the content is rows * tileStride + gridMargin high.
    static constexpr int firstTile = 280, tileStride = 520, gridMargin = 40;
    // The anchored position of tile i, and the content height for n works.
    static plat::Vec2f HistoricalTilePosition(size_t i);
    static float HistoricalContentHeight(size_t n);
    // Newest StorageTime first; records whose time does not read as a date and time go
    // last; equal times (and the unreadable ones among themselves) keep the store's order.
    static void SortNewestFirst(std::vector<std::shared_ptr<HistoricalObject>>& records);

    // The my-works tab becomes current: the grid shows over the pager.
    void ShowHistoricalAlbum();
    // The gallery tab becomes current: every saved-work tile is released, the grid hidden.
    void HideHistoricalAlbum();
    // A saved-work tile was picked: opens the selected-work panel with its picture.
    void HistoricalTextureItemClick(std::shared_ptr<TextureInfo> textureInfo,
                                    std::shared_ptr<HistoricalObject> historicalObject,
                                    std::shared_ptr<plat::Texture> lineDarft,
                                    std::shared_ptr<plat::Texture> coloring);
    // The selected-work panel's actions: delete both files of the work and read the list
    // again; continue colouring; open the completed screen; close the panel.
    void HistoricalObject_Delete();
    void HistoricalObject_Continue();
    void HistoricalObject_Share();
    void HistoricalObject_Cancel();
    // Drops the tiles and asks the store for every saved record (answered in a later frame).
    void LoadHistoricalAlbum();
    // The store's answer: one tile per record in sorted order, no tile object yet. Ignored
    // while the screen is covered and when a newer request is under way.
    void LoadHistoricalAlbumCallBack(std::vector<std::shared_ptr<HistoricalObject>> historicalObjects);
    // The my-works visibility pass: tiles on screen get their objects, the others give them back.
    void HistoricalScrollDragEvent();
    // A finished-picture download's answer: published as it came, error or not.
    static void LoadCompleteTexture(const std::string& error, std::shared_ptr<plat::Texture> texture);
    // The privacy notice and the feedback screen.
    void OnShowPrivacyPolicy();
    void OnShowOpinionClick();
    // The two overlays, built at creation.
    const PrivacyScreens& Screens() const { return screens_; }

    // --- My pictures: the player's imported pictures (SelectionPanelMyPictures.cpp) ---
    // The album's name (its key in the album map; its tab shows the localised name).
    static constexpr const char* MyPicturesAlbumName = "我的图片";
    // Adds the album to the map (before the views are built); its tiles come later.
    void AddMyPicturesAlbum();
    // A tile for every stored imported picture that has none yet, then the page's controls.
    void LoadMyPictures();
    // The add button: the system image picker on Android; on the desktop a note, for a few
    // seconds, that files come by dropping them on the window.
    void MyPicturesAddClick();
    // A tile's delete button: asks first; the answer deletes the picture's files and its tile.
    void MyPicturesDeleteClick(const std::string& name);
    void MyPicturesDeleteConfirm();
    void MyPicturesDeleteCancel();
    bool IsMyPicturesConfirmShowing() const;
    // Every frame: the progress bar of the import under way, and tiles for finished ones.
    void UpdateMyPictures();
    Album* MyPicturesAlbum() const;
    plat::GameObject* MyPicturesAddButton() const { return myPictures_Add.get(); }
    plat::GameObject* MyPicturesProgressBar() const { return myPictures_Progress.get(); }
    const plat::UiImage* MyPicturesProgressFill() const { return myPictures_ProgressFill.get(); }
    plat::GameObject* MyPicturesDeleteButton(const std::string& name) const;
    plat::GameObject* MyPicturesConfirm() const { return myPictures_Confirm.get(); }
    // What the note in the progress bar's place says now; empty while none shows.
    std::string MyPicturesNote() const { return myPictures_NoteFrames > 0 ? Localised(myPictures_Note) : ""; }

    // The tab button of an album's page, null when the album has none.
    plat::GameObject* TabButtonOf(const std::string& albumName) const;
    // The highlighted tab button, null when none was highlighted yet.
    plat::GameObject* HighlightedTab() const { return lastClickBtn.get(); }
    // Whether the banner refresh routine runs, and the sweep.
    bool IsBannerRefreshRunning() const { return isRoutineRunning(bannerRoutine); }
    bool IsSweepRunning() const { return isRoutineRunning(sweepRoutine); }

    void readProperties(const nlohmann::json& properties, plat::TemplateContext& ctx) override;
    void remapReferences(const plat::ReferenceMap& map) override;

    // --- state, in the screen's terms ---
    plat::Ref<plat::GameObject> privacyPolicyMgr; // the privacy screen (assigned in the layout)
    plat::Ref<plat::GameObject> opinionMgr;       // the feedback screen (assigned in the layout)
    plat::Ref<plat::Button> btn_yiJian, btn_yinsi;
    plat::Ref<plat::GameObject> panel_Main;
    plat::Ref<VHScrollRect> panel_Main_Scroll_AlbumParent;
    bool isPanelMainShow = false;
    plat::Ref<plat::ScrollRect> panel_All_Scroll_HistoricalAlbum;
    bool isHistoricalAlbumShow = false;
    plat::Ref<plat::GameObject> panel_SelectedHistoricalPanel;
    std::shared_ptr<TextureInfo> selectedHistoricalTextureItem_TextureInfo;
    std::shared_ptr<HistoricalObject> selectedHistoricalTextureItem_HistoricalObject;
    std::shared_ptr<plat::Texture> selectedHistoricalTextureItem_LineDarft;
    plat::Ref<plat::GameObject> panel_All;
    plat::Ref<VHScrollRect> panel_All_Scroll_AlbumParent;
    bool isPanelAllShow = false;
    plat::Ref<plat::ScrollRect> panel_All_Btn_Scroll;
    plat::Ref<plat::ScrollRect> panel_All_Scroll_Up_View;
    plat::Ref<plat::GameObject> lastClickBtn; // the highlighted tab button
    std::string lastClickBtn_AlbumName;       // whose images that button shows
    AlbumDict* dict_Album = nullptr;          // the global control's album map
    std::shared_ptr<ImageRes> imageRes;
    std::vector<std::shared_ptr<HistoricalTextureItem>> list_HistoricalTextureItem;
    BtnImagesTable dict_BtnImagesAsset;
    plat::RoutineHandle sweepRoutine;
    bool isUpdateAlbumShow = false;
    std::vector<plat::Ref<plat::GameObject>> List_StyleBtn; // tab buttons; index = pager page
    int bannerTime = bannerRefreshSeconds;

protected:
    // Creation: finds the objects, binds the buttons, installs the tiles' hooks and listens.
    void awake() override;
    // First frame: button images, the audio button, then the catalogue.
    void start() override;
    // After the frame's updates: the my-works visibility pass.
    void lateUpdate() override;
    void onDestroy() override;

private:
    // Makes the three the current selection and pushes the screen that shows them.
    void HandOver(PanelType screen, std::shared_ptr<TextureInfo> textureInfo,
                  std::shared_ptr<HistoricalObject> historicalObject,
                  std::shared_ptr<plat::Texture> lineDarft);
    // Routines: the unreferenced-asset sweep (at most one runs) and the banner refresh.
    plat::Routine UnloadSweep();
    plat::Routine jishiBanner();
    void RestartSweep();
    void StopSweep();
    void StopListening();

    // The advert configuration's answer, then the tiles (built-in picture lists, recommendations).
    void LoadAdsStateCallBack(const std::string& error, const std::string& body);
    void ApplyAdsState(const std::string& error, const std::string& body);

    // Builds the Main row, the All page and the tab of one album that has none.
    void BuildAlbumViews(const std::shared_ptr<Album>& album);
    // Puts rows, pages and tabs (and List_StyleBtn) into the album map's order.
    void MatchViewOrder();
    void ShowBanners();
    // The sprite of a button record, none when the record or its sprite is missing.
    std::shared_ptr<plat::Sprite> RecordSprite(const std::string& recordName, bool on) const;
    // Sets a tab button's image to a record's sprite and sizes it natively.
    void SetTabImage(plat::GameObject* button, const std::string& recordName, bool on) const;
    // Reverts the highlighted tab to the off image of the album whose images it shows.
    void RevertHighlightedTab();
    // While a special entry is open, its header shows the style of the page the pager is on.
    void StyleHeaderFollowPage(int page);
    // The VHScrollRect of an album's strip or page.
    static VHScrollRect* StripOf(const Album& album, SelectionPanelEnum panelEnum);
    // The my-works tab's button and image states (the tab is current or not).
    void ShowWorksTabButtons(bool worksCurrent);
    // Every album tile of a picture forgets its saved progress and gives back its tile object,
    // so that its next show reads the progress again.
    void ClearAlbumTilesOf(const std::string& textureInfoName);
    // Releases every saved-work tile and drops the list.
    void ReleaseHistoricalTiles();
    // Closes the selected-work panel.
    void HideSelectedHistoricalPanel();

    plat::Ref<plat::GameObject> btn_Audio, btn_Back, btn_Moregame, styleBg;
    plat::Ref<plat::GameObject> btn_ColorBlind;
    // The my-works tab buttons under "btn_Container": gallery tab current / not current,
    // my-works tab current / not current, and the two label images.
    plat::Ref<plat::GameObject> btn_AlbumBg_on, btn_Album_off, btn_HistoricalAlbumBg_on,
        btn_HistoricalAlbum_off;
    plat::Ref<plat::GameObject> btn_Album_TuKu, btn_Album_ZouPing;
    plat::Ref<plat::GameObject> btn_Continue, btn_Share;
    PrivacyScreens screens_;
    uint64_t historicalRequest_ = 0; // the my-works request whose answer is awaited
    plat::Ref<plat::RawImage> selected_LineDarft, selected_Coloring; // the selected-work panel's pictures
    std::vector<std::pair<std::string, plat::Ref<plat::GameObject>>> albumTabs_; // album name → its tab
    plat::RoutineHandle bannerRoutine;
    bool listening_ = false;

    // My pictures: tiles are made once the advert configuration has answered, as all tiles.
    bool tilesAllowed_ = false;
    std::string Localised(const std::string& key) const;
    void BuildMyPicturesControls();
    // A Main row's name: the album's image, or for My pictures its name written.
    void ShowRowName(plat::GameObject& nameImage, const std::string& albumName) const;
    plat::Ref<plat::GameObject> myPictures_Add, myPictures_Progress, myPictures_Empty, myPictures_Confirm;
    plat::Ref<plat::UiImage> myPictures_ProgressFill;
    plat::Ref<plat::Text> myPictures_ProgressText;
    std::vector<std::pair<std::string, plat::Ref<plat::GameObject>>> myPictures_Delete; // picture → button
    std::string myPictures_Deleting; // the picture the confirmation asks about
    uint64_t myPictures_Seen = 0;    // CurrentImport().finished when last looked
    bool myPictures_Running = false;
    // A note in the progress bar's place (the desktop's "drop a file", a failed import) and
    // the frames it still shows.
    std::string myPictures_Note;
    int myPictures_NoteFrames = 0;
    uint64_t myPictures_Failed = ~uint64_t{0}; // CurrentImport().failed when last looked; none yet
    // The album visibility pass's view of a container: its rows or pages in layout order.
    struct AlbumViewOrder {
        struct View {
            plat::Ref<plat::GameObject> object;
            std::weak_ptr<Album> album;
        };
        std::vector<View> views;
        bool stale = true;
        size_t albumCount = 0, childCount = 0;
    };
    AlbumViewOrder mainViewOrder_, allViewOrder_;
    std::vector<std::weak_ptr<Album>> shownMain_, shownAll_; // on screen at the last pass
    // The server's picture lists still to answer, and whether every one so far was merged
    // whole: only then does the album map know every picture there is.
    int serverListsAwaited_ = 0;
    bool serverListsWhole_ = false;
};

} // namespace Tintora1
