// SelectionPanel: set-up, lifecycle, back key, audio, routines and handing a picture over.
#include "gallery/SelectionPanel.h"
#include "app/PanelKit.h"
#include "gallery/ImportPicture.h"

#include <nlohmann/json.hpp>

#include "app/ColorBlindHelp.h"
#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/LocalizedLabels.h"
#include "app/WatchVideoPopup.h"
#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "content/ObjectsFullName.h"
#include "gallery/AlbumTiles.h"
#include "gallery/HistoricalTextureItem.h"
#include "gallery/TextureItem.h"
#include "gallery/VHScrollRect.h"
#include "platform/android.h"
#include "platform/log.h"

namespace Tintora1 {

namespace {

constexpr const char* watchVideoPopupTemplate = "SelectionPrefabs/WatchVideoPopup";

constexpr const char* who = "SelectionPanel";

// Both helpers only add this screen's name to the shared lookups, so that the calls in awake stay
// short.
template <class T> T* componentAt(plat::GameObject* parent, const char* path) {
    return ComponentAt<T>(parent, path, who);
}

plat::GameObject* childAt(plat::GameObject* parent, const char* path) {
    return ChildAt(parent, path, who);
}

} // namespace

void SelectionPanel::Register() {
    plat::ComponentRegistry::add<SelectionPanel>("SelectionPanel");
}

// Each reference is optional in the template. One that is absent stays empty here, and awake then
// fills it from the object tree or from the screens it creates.
void SelectionPanel::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    BasePanel::readProperties(p, ctx);
    if (p.contains("privacyPolicyMgr"))
        privacyPolicyMgr = ctx.object(p["privacyPolicyMgr"]);
    if (p.contains("opinionMgr"))
        opinionMgr = ctx.object(p["opinionMgr"]);
    if (p.contains("btn_yinsi"))
        btn_yinsi = ctx.component<plat::Button>(p["btn_yinsi"]);
    if (p.contains("btn_yiJian"))
        btn_yiJian = ctx.component<plat::Button>(p["btn_yiJian"]);
}

// Covers exactly the four references that readProperties takes from the template. The others are
// looked up in awake, so a new template property needs a line in both methods.
void SelectionPanel::remapReferences(const plat::ReferenceMap& map) {
    BasePanel::remapReferences(map);
    map.remap(privacyPolicyMgr);
    map.remap(opinionMgr);
    map.remap(btn_yinsi);
    map.remap(btn_yiJian);
}

// Finds the objects first and binds to them afterwards; the order matters where one step uses the
// result of another, as with the tab strip given to the pager. The album data is not touched here:
// start loads it.
void SelectionPanel::awake() {
    BasePanel::awake();
    imageRes = ImageRes::Load();
    plat::GameObject* root = &gameObject();
    // Binds a button at a path to one of this screen's actions.
    auto bind = [&](plat::GameObject* parent, const char* path, void (SelectionPanel::*action)()) {
        BindButton(parent, path, *this, action, who);
    };
    // One callback serves both containers. Each is told its own presentation through SetAsParent,
    // and the pass receives a SelectionPanelEnum to tell Main from All.
    const VHScrollRect::DragEvent visibilityPass =
        WhileAlive(*this, &SelectionPanel::AlbumParentScrollDragEvent);

    // The Main presentation: a vertical list of album rows.
    panel_Main = childAt(root, "panel_Main");
    panel_Main_Scroll_AlbumParent = componentAt<VHScrollRect>(panel_Main.get(), "scroll_AlbumParent");
    if (VHScrollRect* list = panel_Main_Scroll_AlbumParent.get()) {
        list->SetAsParent(SelectionPanelEnum::Main, false);
        list->InjectScroll_ParentDragEvent(visibilityPass);
    }

    // The selected-work panel of the my-works tab.
    panel_SelectedHistoricalPanel = childAt(root, "panel_SelectedHistorical");
    plat::GameObject* selected = panel_SelectedHistoricalPanel.get();
    bind(selected, "btn_Delete", &SelectionPanel::HistoricalObject_Delete);
    bind(selected, "btn_Continue", &SelectionPanel::HistoricalObject_Continue);
    bind(selected, "btn_Share", &SelectionPanel::HistoricalObject_Share);
    bind(selected, "btn_Cancel", &SelectionPanel::HistoricalObject_Cancel);
    btn_Continue = childAt(selected, "btn_Continue");
    btn_Share = childAt(selected, "btn_Share");
    // Objects are found by these exact strings, unusual spellings included, so renaming an object
    // in the template needs the same change here.
    selected_LineDarft = componentAt<plat::RawImage>(selected, "Picture/rawImg_LineDarft");
    selected_Coloring = componentAt<plat::RawImage>(selected, "Picture/rwaImg_Coloring");

    // The All presentation: banner strip, tab strip, my-works tab buttons and the pager.
    panel_All = childAt(root, "panel_All");
    plat::GameObject* all = panel_All.get();
    bind(all, "btn_GoBack", &SelectionPanel::GoPanelMain);
    panel_All_Btn_Scroll = componentAt<plat::ScrollRect>(all, "btn_Scroll");
    panel_All_Scroll_AlbumParent = componentAt<VHScrollRect>(all, "scroll_AlbumParent");
    if (VHScrollRect* pager = panel_All_Scroll_AlbumParent.get()) {
        pager->SetAsParent(SelectionPanelEnum::All, true);
        // The tab strip must already have been looked up at this point, because the pager is
        // handed the pointer itself.
        pager->SetBtn_Scroll(panel_All_Btn_Scroll.get());
        pager->InjectScroll_ParentDragEvent(visibilityPass);
    }
    panel_All_Scroll_HistoricalAlbum = componentAt<plat::ScrollRect>(all, "scroll_HistoricalAlbum");
    // Both images of a tab, current and not current, lead to the same action, so a press works
    // whichever of the two is showing.
    bind(all, "btn_Container/btn_AlbumBg_on", &SelectionPanel::HideHistoricalAlbum);
    bind(all, "btn_Container/btn_Album_off", &SelectionPanel::HideHistoricalAlbum);
    bind(all, "btn_Container/btn_HistoricalAlbumBg_on", &SelectionPanel::ShowHistoricalAlbum);
    bind(all, "btn_Container/btn_HistoricalAlbum_off", &SelectionPanel::ShowHistoricalAlbum);
    btn_AlbumBg_on = childAt(all, "btn_Container/btn_AlbumBg_on");
    btn_Album_off = childAt(all, "btn_Container/btn_Album_off");
    btn_HistoricalAlbumBg_on = childAt(all, "btn_Container/btn_HistoricalAlbumBg_on");
    btn_HistoricalAlbum_off = childAt(all, "btn_Container/btn_HistoricalAlbum_off");
    btn_Album_TuKu = childAt(all, "btn_Container/btn_Album_TuKu");
    btn_Album_ZouPing = childAt(all, "btn_Container/btn_Album_ZouPing");
    panel_All_Scroll_Up_View = componentAt<plat::ScrollRect>(all, "Scroll_Up_View");
    styleBg = childAt(all, "styleBg");

    // The screen's own buttons.
    btn_Audio = childAt(root, "btn_Audio");
    btn_Back = childAt(root, "btn_Back");
    btn_Moregame = childAt(root, "btn_Moregame");
    bind(root, "btn_Audio", &SelectionPanel::AudioBtnClick);
    btn_ColorBlind = childAt(root, "btn_ColorBlind");
    if (plat::GameObject* button = btn_ColorBlind.get())
        LocalizeLabels(*button);
    bind(root, "btn_ColorBlind", &SelectionPanel::ColorBlindBtnClick);
    // The setting outlives the screen, so the button takes its colour from the stored state at
    // creation and not only after a press.
    ShowColorBlindState();
    bind(root, "btn_Back", &SelectionPanel::BackFromSpecial);

    // Tiles hand picked pictures back through these hooks.
    TextureItem::playGame = WhileAlive(*this, &SelectionPanel::PlayGame);
    // The hooks are static members shared by all tiles, so a panel created later would take them
    // over from this one.
    TextureItem::showCompletedPanel = WhileAlive(*this, &SelectionPanel::ShowCompletedPanel);
    HistoricalTextureItem::historicalTextureItemClick =
        WhileAlive(*this, &SelectionPanel::HistoricalTextureItemClick);

    // The listeners are registered with a plain this pointer. They have to be removed before the
    // panel goes away, which is why onDestroy calls StopListening.
    try {
        EventCenter::AddListener(EventDefine::ScrollViewRoll,
                                 CallBack<int, std::string>(this, &SelectionPanel::ScrollViewRoll));
        EventCenter::AddListener(EventDefine::UpDateAudio, CallBack<>(this, &SelectionPanel::UpdateAudion));
        listening_ = true;
    } catch (const EventCenterError& e) {
        plat::logError(std::string("SelectionPanel: ") + e.what());
    }

    // Privacy and feedback.
    if (!btn_yinsi)
        btn_yinsi = componentAt<plat::Button>(root, "btn_yinsi");
    // A button assigned in the template wins; the search by name is only the fallback. Clicks are
    // bound after both lookups, so either source gets the same handler.
    if (!btn_yiJian)
        btn_yiJian = componentAt<plat::Button>(root, "btn_yiJian");
    if (plat::Button* b = btn_yinsi.get())
        BindClick(*b, *this, &SelectionPanel::OnShowPrivacyPolicy);
    if (plat::Button* b = btn_yiJian.get())
        BindClick(*b, *this, &SelectionPanel::OnShowOpinionClick);

    // The unlock popup lives on this screen, above its content, and registers itself.
    GlobalControl* gc = GlobalControl::Instance();
    // Skipped when the global control already knows a popup, so a second panel does not create
    // another one.
    if (gc && !gc->GetWatchVideoPopup()) {
        if (plat::GameObject* popup = engine().instantiateTemplate(watchVideoPopupTemplate, root))
            popup->setName("WatchVideoPopup");
        else
            plat::logError("SelectionPanel: no unlock popup (" + std::string(watchVideoPopupTemplate) + ")");
    }

    // The privacy notice and the feedback screen go last, over everything else; the notice
    // shows at once until the player has accepted it.
    screens_ = Tintora1::CreatePrivacyScreens(engine(), root);
    // A screen assigned in the template is kept and the created one fills an empty reference. The
    // Tintora1:: prefix is needed because the members privacyPolicyMgr and opinionMgr hide the
    // types of the same name.
    if (!privacyPolicyMgr)
        if (Tintora1::privacyPolicyMgr* screen = screens_.privacy.get())
            privacyPolicyMgr = &screen->gameObject();
    if (!opinionMgr)
        if (Tintora1::opinionMgr* screen = screens_.opinion.get())
            opinionMgr = &screen->gameObject();
}

// Without the global control nothing is loaded: dict_BtnImagesAsset stays empty and the catalogue
// is not requested.
void SelectionPanel::start() {
    GlobalControl* gc = Control();
    if (!gc) {
        plat::logError("SelectionPanel: no GlobalControl; the gallery stays empty");
        return;
    }
    // Has to come before UpdateAudion, which looks up the "btn_Audio" record in this table.
    dict_BtnImagesAsset = gc->BtnImages();
    UpdateAudion();
    LoadAlbumData();
}

void SelectionPanel::onDestroy() {
    StopListening();
}

// Can be called more than once: OnExit and onDestroy both do so, and the second call finds the
// flag cleared and returns.
void SelectionPanel::StopListening() {
    if (!listening_)
        return;
    // Cleared before the removal, so that a removal that throws is not tried again by the next
    // call.
    listening_ = false;
    try {
        // The callbacks are built anew from the same object and methods as in awake; they have to
        // stay the same pairs, or the entry to remove would not be the one that was added.
        EventCenter::RemoveListener(EventDefine::ScrollViewRoll,
                                    CallBack<int, std::string>(this, &SelectionPanel::ScrollViewRoll));
        EventCenter::RemoveListener(EventDefine::UpDateAudio,
                                    CallBack<>(this, &SelectionPanel::UpdateAudion));
    } catch (const EventCenterError& e) {
        // The table was cleared under us (a test, the end of a run): nothing is left to remove.
        plat::logWarning(std::string("SelectionPanel: ") + e.what());
    }
}

// --- lifecycle ---

void SelectionPanel::OnEnter() {
    BasePanel::OnEnter();
    // Safe to call whether or not a sweep is running, since the restart stops the old one first.
    RestartSweep();
    isUpdateAlbumShow = true;
    // The flags are set as if Main were showing. When the album map exists, GoPanelAll at the end
    // switches to All; while dict_Album is null they stay as set here.
    isPanelMainShow = true;
    isHistoricalAlbumShow = false;
    isPanelAllShow = false;
    // Entered again while the my-works tab was current: the gallery tab shows again.
    if (plat::ScrollRect* grid = panel_All_Scroll_HistoricalAlbum.get();
        grid && grid->gameObject().activeSelf())
        HideHistoricalAlbum();
    LoadHistoricalAlbum();
    if (GlobalControl* gc = Control())
        gc->PlayBackgroundSound(std::string(ObjectsFullName::audioClip_Background));
    // A later entry (the splash pushes the gallery once more) has no first frame to end in
    // All: show it now, so that the presentation flags match what is on screen.
    if (dict_Album)
        GoPanelAll(Album::featuredName);
}

void SelectionPanel::OnPause() {
    BasePanel::OnPause();
    // A covered screen neither sweeps nor updates its albums. OnResume turns both on again.
    StopSweep();
    isUpdateAlbumShow = false;
}

void SelectionPanel::OnResume() {
    BasePanel::OnResume();
    RestartSweep();
    // Asks for a banner at once on return, without waiting for the countdown in jishiBanner, and
    // leaves that countdown as it is.
    if (GlobalControl* gc = Control())
        gc->AddBannerAds();
    isUpdateAlbumShow = true;
    // Works may have been added or changed while another screen was on top, so the saved list is
    // read again.
    LoadHistoricalAlbum();
}

void SelectionPanel::OnExit() {
    BasePanel::OnExit();
    StopSweep();
    isUpdateAlbumShow = false;
    // The step that OnPause does not have: a paused panel goes on listening for events, one that
    // has exited does not.
    StopListening();
}

void SelectionPanel::RecyclingResources() {
    if (dict_Album)
        for (auto& [name, album] : *dict_Album)
            if (album) {
                // An album can have tiles in both presentations, so each is hidden separately.
                AlbumHide(*album, SelectionPanelEnum::Main);
                AlbumHide(*album, SelectionPanelEnum::All);
            }
    ReleaseHistoricalTiles();
    selectedHistoricalTextureItem_TextureInfo.reset();
    selectedHistoricalTextureItem_HistoricalObject.reset();
    selectedHistoricalTextureItem_LineDarft.reset();
    // The image components hold the textures too. Resetting the shared pointers alone would leave
    // the pictures referenced.
    if (plat::RawImage* image = selected_LineDarft.get())
        image->setTexture(nullptr);
    if (plat::RawImage* image = selected_Coloring.get())
        image->setTexture(nullptr);
    // Comes last because the unload only concerns assets that nothing refers to; everything above
    // drops such references.
    plat::unloadUnusedAssets();
}

// --- back key ---

void SelectionPanel::GoBack() {
    // The checks run from the most specific to the most general, and each one that applies uses up
    // the key press. Quitting is reached only when none of them returned.
    GlobalControl* gc = Control();
    if (!gc)
        return;
    // Tested before IsOnTop, so an open popup is closed even while another panel covers this one.
    if (WatchVideoPopup* popup = gc->GetWatchVideoPopup(); popup && popup->isShowing) {
        popup->CloseButtonClick();
        return;
    }
    if (!IsOnTop())
        return;
    // The key is used up as long as the loading item is visible, so the app cannot quit in the
    // middle of a preparation.
    if (LoadingItem* loading = gc->GetLoadingItem(); loading && loading->gameObject().activeInHierarchy()) {
        // A picture still loading (a slow or stalled server) is given up; any other preparation
        // is waited for.
        TextureItem::CancelOpen();
        return;
    }
    // One press closes one overlay. With the feedback screen over the selected work, the first
    // press closes the former and the second the latter.
    if (CloseTopOverlay())
        return;
    // An import under way is cancelled by the back key (its own watcher); the app stays.
    if (CurrentImport().running)
        return;
    // A special entry has its own way back, to the featured page; only the root quits.
    if (plat::GameObject* back = btn_Back.get(); back && back->activeInHierarchy()) {
        BackFromSpecial();
        return;
    }
    plat::AndroidBridge& bridge = plat::androidBridge();
    if (bridge.available()) {
        // The host activity asks the player and ends the app; without an activity the host's
        // own exit does.
        try {
            // Returns only when the call went through. A null activity and a Java exception both
            // fall out of the try block to the warning and DoExit below, so the press still ends
            // in an exit.
            if (plat::JavaRef activity = bridge.currentActivity()) {
                bridge.call(activity, "QuitGame", {}, plat::JavaType::voidType());
                return;
            }
        } catch (const plat::JavaException&) {
            // Logged by the bridge; the host's own exit still ends the app.
        }
        plat::logWarning("SelectionPanel: QuitGame did not reach the host activity; exiting through DoExit");
        gc->DoExit();
        return;
    }
    gc->DoExit();
    // No host here to end the app: the desktop program ends its run loop instead.
    engine().requestQuit();
}

// The tests follow the drawing order from top to bottom and stop at the first overlay that shows.
// A new overlay belongs at the place that matches its depth, otherwise the key would close
// something hidden beneath it.
bool SelectionPanel::CloseTopOverlay() {
    // Drawn last, on top: the privacy notice, then the feedback screen, then the selected work.
    if (Tintora1::privacyPolicyMgr* privacy = screens_.privacy.get();
        privacy && privacy->gameObject().activeSelf()) {
        privacy->OnGoBackClick();
        return true;
    }
    if (Tintora1::opinionMgr* opinion = screens_.opinion.get();
        opinion && opinion->gameObject().activeSelf()) {
        opinion->onBackClick();
        return true;
    }
    // The delete question is answered with cancel, so the back key does not delete a picture.
    if (IsMyPicturesConfirmShowing()) {
        MyPicturesDeleteCancel();
        return true;
    }
    if (plat::GameObject* panel = panel_SelectedHistoricalPanel.get(); panel && panel->activeSelf()) {
        HistoricalObject_Cancel();
        return true;
    }
    return false;
}

// --- audio ---

void SelectionPanel::AudioBtnClick() {
    if (GlobalControl* gc = Control())
        gc->SetAudioSwitch();
    // Redraws directly, so the icon is right after a press even if no UpDateAudio event arrives.
    UpdateAudion();
}

void SelectionPanel::ColorBlindBtnClick() {
    SetColorBlindHelp(!IsColorBlindHelpOn());
    // Reads the setting back instead of passing the new value, so the button shows what was really
    // stored.
    ShowColorBlindState();
}

void SelectionPanel::ShowColorBlindState() {
    plat::GameObject* button = btn_ColorBlind.get();
    if (plat::UiImage* image = button ? button->getComponent<plat::UiImage>() : nullptr)
        image->setColor32(IsColorBlindHelpOn() ? ColorBlindOnColor : ColorBlindOffColor);
}

// Called from three places: at start, after a press on the audio button, and as the UpDateAudio
// listener. It takes no argument and reads the switch from the global control, so repeated calls
// do no harm.
void SelectionPanel::UpdateAudion() {
    GlobalControl* gc = Control();
    plat::GameObject* button = btn_Audio.get();
    plat::UiImage* image = button ? button->getComponent<plat::UiImage>() : nullptr;
    if (!gc || !image)
        return;
    // When the record or its sprite is missing, the button keeps the image it has instead of going
    // blank.
    if (std::shared_ptr<plat::Sprite> sprite = RecordSprite("btn_Audio", gc->GetIsAudioOn()))
        image->setSprite(std::move(sprite));
}

// Callers have to expect null: for an unknown record, for the player's own album, and for a record
// whose sprite for this state is not set. Only an unexpected missing record is logged.
std::shared_ptr<plat::Sprite> SelectionPanel::RecordSprite(const std::string& recordName, bool on) const {
    auto it = dict_BtnImagesAsset.find(recordName);
    if (it == dict_BtnImagesAsset.end()) {
        if (recordName == MyPicturesAlbumName)
            return nullptr; // drawn as the generic tab with its localised name
        plat::logWarning("SelectionPanel: no button images \"" + recordName + "\"");
        return nullptr;
    }
    return on ? it->second.sprite_on : it->second.sprite_off;
}

// --- adverts ---

void SelectionPanel::ShowRewardVideo() {
    if (GlobalControl* gc = Control())
        gc->ShowRewardVideo(std::string("1"));
}

// A banner asked for here does not touch bannerTime, so the regular refresh still comes at its own
// time.
void SelectionPanel::AddBannerAds() {
    if (GlobalControl* gc = Control())
        gc->AddBannerAds();
}

void SelectionPanel::ShowInt() {
    if (GlobalControl* gc = Control())
        gc->ShowInt(std::nullopt);
}

// --- routines ---

plat::Routine SelectionPanel::UnloadSweep() {
    // The first sweep runs as soon as the routine starts and the next ones follow after each wait.
    // The loop has no end of its own; StopSweep is what ends it.
    while (true) {
        plat::unloadUnusedAssets();
        co_await plat::waitSeconds(sweepSeconds);
    }
}

void SelectionPanel::RestartSweep() {
    // Stopping first keeps at most one sweep alive, because sweepRoutine can hold only one handle
    // and an overwritten one could no longer be stopped.
    StopSweep();
    sweepRoutine = startRoutine(UnloadSweep(), "UnloadSweep");
}

void SelectionPanel::StopSweep() {
    if (sweepRoutine)
        stopRoutine(sweepRoutine);
    // The handle is emptied so that a second stop does nothing.
    sweepRoutine = {};
}

plat::Routine SelectionPanel::jishiBanner() {
    // Counts in steps of one second: from 30 the value reaches 0 after the thirtieth wait, and
    // then a refresh is due. bannerTime is a member, so a routine started anew goes on from the
    // value the last one left.
    while (true) {
        co_await plat::waitSeconds(1.0);
        --bannerTime;
        if (bannerTime <= 0) {
            // Reset before the control is looked up, so a missing global control costs one refresh
            // and the next try comes a full period later.
            bannerTime = bannerRefreshSeconds;
            if (GlobalControl* gc = Control())
                gc->AddBannerAds();
        }
    }
}

// --- handing a picture over ---

void SelectionPanel::PlayGame(std::shared_ptr<TextureInfo> textureInfo,
                              std::shared_ptr<HistoricalObject> historicalObject,
                              std::shared_ptr<plat::Texture> lineDarft) {
    // Differs from ShowCompletedPanel only in the screen it pushes; the arguments go through
    // HandOver in the same way.
    HandOver(PanelType::GamePanel, std::move(textureInfo), std::move(historicalObject), std::move(lineDarft));
}

void SelectionPanel::ShowCompletedPanel(std::shared_ptr<TextureInfo> textureInfo,
                                        std::shared_ptr<HistoricalObject> historicalObject,
                                        std::shared_ptr<plat::Texture> lineDarft) {
    HandOver(PanelType::CompletedPanel, std::move(textureInfo), std::move(historicalObject),
             std::move(lineDarft));
}

// Passes the picture on through the global control, since PushPanel takes nothing but the panel
// type. Without a control neither the selection changes nor a screen opens.
void SelectionPanel::HandOver(PanelType screen, std::shared_ptr<TextureInfo> textureInfo,
                              std::shared_ptr<HistoricalObject> historicalObject,
                              std::shared_ptr<plat::Texture> lineDarft) {
    GlobalControl* gc = Control();
    if (!gc)
        return;
    // All three are set on each hand-over, null ones included, so no part of an earlier picture's
    // selection is left beside the new one.
    gc->SetSelectedTextureInfo(std::move(textureInfo));
    gc->SetSelectedHistoricalObject(std::move(historicalObject));
    gc->SetSelectedLineDarft(std::move(lineDarft));
    // Pushed last, so that the selection is complete before the new screen can read it.
    gc->PushPanel(screen);
}

} // namespace Tintora1
