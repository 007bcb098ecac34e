// GamePanel: creation, entry and the lifecycle of the colouring screen.
#include "game/GamePanel.h"

#include "app/LocalizedLabels.h"
#include "app/MeshHolders.h"
#include "app/PanelKit.h"

#include <cmath>

#include "app/AppPrefs.h"
#include "app/EventCenter.h"
#include "app/services/GlobalControl.h"
#include "content/ContentAddress.h"
#include "game/GamePanelControl.h"
#include "model/TextureInfo.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

// Preference key that marks the help panel as already shown; start tests only whether it exists,
// not its value.
constexpr const char* helpShowKey = "HelpShow";

constexpr const char* who = "GamePanel";

template <class T> T* componentAt(plat::GameObject* root, const char* path) {
    return ComponentAt<T>(root, path, who);
}

} // namespace

GamePanel::GamePanel() = default;

void GamePanel::Register() {
    plat::ComponentRegistry::add<GamePanel>("GamePanel");
    plat::ComponentRegistry::add<MeshCollider>("MeshCollider");
}

void GamePanel::awake() {
    BasePanel::awake();

    // The overlay lives on the scene's overlay canvas, above the panels and below the
    // loading indicator; it is built from its own template the first time.
    plat::GameObject* overlay = BuildOverlay("GamePanel", OverlayTemplate);
    // Stored before anything else is looked up, because WireButtons and FindOverlay reach the
    // overlay through this member.
    gamePanelCanvas_GamePanel = overlay;
    // The overlay's fixed labels carry localisation keys; the rest are filled in by code.
    if (overlay)
        for (plat::Text* label : overlay->getComponentsInChildren<plat::Text>(true))
            if (TrimmedTextKey(label->text()).starts_with("gamepanel_text_"))
                LocalizeLabel(*label);

    // Panel and overlay each have a node at this same path. The picture layers below come from the
    // panel's board, while the counters, palette and buttons come from the overlay.
    plat::GameObject* board = gameObject().findChild("mask_ColoringBoard/ColoringBoard");
    if (!board)
        plat::logError("GamePanel: the panel has no mask_ColoringBoard/ColoringBoard");
    coloringBoard = board;
    gamePanelCanvas_GamePanel_ColoringBoard =
        overlay ? overlay->findChild("mask_ColoringBoard/ColoringBoard") : nullptr;
    if (overlay && !gamePanelCanvas_GamePanel_ColoringBoard)
        plat::logError("GamePanel: the overlay has no mask_ColoringBoard/ColoringBoard");

    rawImg_Coloring = componentAt<plat::RawImage>(board, "rawImg_Coloring");
    rawImg_CompleteImg = componentAt<plat::RawImage>(board, "rawImg_Coloring/rawImg_CompleteImg");
    rawImg_Prompt = componentAt<plat::RawImage>(board, "rawImg_Prompt");
    rawImg_LineDraft = componentAt<plat::RawImage>(board, "rawImg_LineDraft");
    rawImg_LineDraft1 = componentAt<plat::RawImage>(board, "rawImg_LineDraft1");
    meshFilter_LineDraft =
        componentAt<plat::MeshFilter>(board, "container_MeshFilter_LineDraft/meshFilter_LineDraft");
    // The list starts with the template's own mesh filter as its first entry; RecyclingResources
    // passes both the filter and the list on for release.
    list_meshFilter.clear();
    list_meshFilter.push_back(meshFilter_LineDraft);

    text_ColoringProgress = componentAt<plat::Text>(overlay, "img_ColoringProgressBg/text_ColoringProgress");
    img_ColoringProgress = componentAt<plat::UiImage>(overlay, "img_ColoringProgressBg/img_ColoringProgress");
    text_NumberOfPrompts =
        componentAt<plat::Text>(overlay, "btn_FindPart/img_NumberOfPromptsBg/text_NumberOfPrompts");
    text_RemaingPart = componentAt<plat::Text>(overlay, "img_RemainingPartBg/text_RemaingPart");
    plat::Ref<plat::ScrollRect> scroll = componentAt<plat::ScrollRect>(overlay, "scroll_ColorBtn");
    scroll_ColorBtn = scroll;
    container_btn_Color = scroll && scroll->content() ? &scroll->content()->gameObject() : nullptr;
    if (scroll && !container_btn_Color)
        plat::logError("GamePanel: the palette scroll_ColorBtn has no content");

    // Needs the overlay set above; without one it returns and binds nothing.
    WireButtons();

    // The touch circle: which offsets within the disc of radius r count as near the tap.
    const int r = touchCircleRadius, side = 2 * r + 1;
    // The mask is a square stored row by row, with the tap at its centre. For a radius of 2 the
    // side is 5: cell (0,2) lies exactly 2 away and counts, while corner (0,0) lies about 2.83
    // away and does not.
    touchCircle.assign(static_cast<size_t>(side * side), 0);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            touchCircle[static_cast<size_t>(i * side + j)] =
                std::sqrt(static_cast<float>((j - r) * (j - r) + (i - r) * (i - r))) <= static_cast<float>(r);

    // Both textures are made once and shared with their images. Between pictures
    // RecyclingResources wipes them instead of replacing them, so the images keep their binding.
    coloringTexture_ = std::make_shared<plat::Texture>(BoardSize, BoardSize, plat::TextureFormat::RGBA32);
    promptTexture_ = std::make_shared<plat::Texture>(BoardSize, BoardSize, plat::TextureFormat::RGBA32);
    if (rawImg_Coloring)
        rawImg_Coloring->setTexture(coloringTexture_);
    if (rawImg_Prompt) {
        rawImg_Prompt->setTexture(promptTexture_);
        // The colouring layer's texture carries the highlight; this image only switches it.
        plat::ColorF c = rawImg_Prompt->color();
        c.a = 0;
        rawImg_Prompt->setColor(c);
    }

    if (const plat::UiImage* image = board ? board->getComponent<plat::UiImage>() : nullptr)
        boardImageColor_ = image->color();
    InitColoringBoard();

    // Added once for the panel's whole life, not on each entry; onDestroy takes it off again with
    // a callback built from the same object and method.
    EventCenter::AddListener(
        EventDefine::SetCompleteTextureEvent,
        CallBack<std::shared_ptr<plat::Texture>>(this, &GamePanel::SetCompleteTextureEvent));
}

void GamePanel::onDestroy() {
    // The worker is joined first, so that it cannot go on using the panel's members while they are
    // being destroyed.
    JoinDrawingWorker();
    // The panel normally lives for the run; when the whole app is torn down (a new global
    // control, a test) nothing may call into it afterwards.
    const CallBack<std::shared_ptr<plat::Texture>> listener(this, &GamePanel::SetCompleteTextureEvent);
    // The count only tells that somebody listens, not that this panel does. Removal can therefore
    // still throw, and the catch turns that into a warning so that teardown carries on.
    if (EventCenter::ListenerCount(EventDefine::SetCompleteTextureEvent) > 0) {
        try {
            EventCenter::RemoveListener(EventDefine::SetCompleteTextureEvent, listener);
        } catch (const EventCenterError& e) {
            plat::logWarning(std::string("GamePanel: ") + e.what());
        }
    }
}

void GamePanel::WireButtons() {
    plat::GameObject* overlay = gamePanelCanvas_GamePanel.get();
    if (!overlay)
        return;
    BindButton(overlay, "btn_GoBack", *this, &GamePanel::GoBack, who);
    BindButton(overlay, "btn_Audio", *this, &GamePanel::AudioBtnClick, who);
    BindButton(overlay, "btn_FindPart", *this, &GamePanel::FindPartBtnClick, who);
    BindButton(overlay, "btn_LuZhi", *this, &GamePanel::LiZhiBtnClick, who);
    BindButton(
        overlay, "panel_Tip/bg/btn_ShowVideo", *this,
        [](GamePanel& panel) {
            // The overlay is looked up again at the time of the click instead of being captured,
            // so the handler copes with an overlay that has gone since. The offer closes even if
            // there is no control to show a video.
            if (plat::GameObject* overlayObject = panel.gamePanelCanvas_GamePanel.get())
                if (plat::GameObject* tip = overlayObject->findChild("panel_Tip"))
                    tip->setActive(false);
            if (GlobalControl* gc = panel.Control()) {
                // The control is told which panel is asking before the video is requested, so the
                // panel is already known when the request starts.
                gc->SetGamePanel(&panel);
                gc->ShowRewardVideo(std::string("AddPromptProps"));
            }
        },
        who);
    // The help panel and the no-hints offer close with a tap on their close buttons.
    for (const char* panelName : {"panel_Help", "panel_Tip"}) {
        // The handler is bound to the popup itself, not to the GamePanel, since closing needs
        // nothing but that object. The button's path is relative to the popup.
        if (plat::GameObject* panel = overlay->findChild(panelName))
            BindButton(
                panel, "btn_Close", *panel, [](plat::GameObject& shown) { shown.setActive(false); }, who);
        else
            plat::logError(std::string(who) + ": no " + panelName + " under " + overlay->path());
    }
}

void GamePanel::start() {
    plat::Prefs& prefs = AppPrefs();
    if (prefs.hasKey(helpShowKey))
        return;
    if (plat::GameObject* help = FindOverlay("panel_Help"))
        help->setActive(true);
    // Written even when the help panel was not found, so the attempt is made once per set of
    // preferences.
    prefs.setInt(helpShowKey, 1);
}

// Gives null both when the overlay is gone and when the path has no match, so callers need a
// single test.
plat::GameObject* GamePanel::FindOverlay(const char* path) const {
    plat::GameObject* overlay = gamePanelCanvas_GamePanel.get();
    return overlay ? overlay->findChild(path) : nullptr;
}

void GamePanel::OnEnter() {
    BasePanel::OnEnter();
    // These flags belong to one visit. The panel object is reused for the next picture, so they
    // are reset before InitGame starts.
    leaving_ = false;
    unsavedChanges_ = false;
    captureQueued_ = false;
    if (plat::GameObject* overlay = gamePanelCanvas_GamePanel.get())
        overlay->setActive(true);
    // A set-up left from an earlier entry is stopped first; otherwise two routines would build on
    // the same board.
    stopRoutine(initGame_);
    initGame_ = startRoutine(InitGame(), "InitGame");
    ApplyBannerRule();
    if (GlobalControl* gc = Control()) {
        gc->InitIntAds();
        gc->InitRewardVideo();
        // Has to be filled before ShowAudioSprite at the end, which looks up btn_Audio in this map
        // and changes nothing if the entry is missing.
        dict_BtnImagesAsset = gc->BtnImages();
    }
    ShowAudioSprite();
}

void GamePanel::ApplyBannerRule() {
    if (GlobalControl* gc = Control())
        gc->AddScreenBannerAds();
}

void GamePanel::ShowAudioSprite() {
    GlobalControl* gc = Control();
    plat::GameObject* button = FindOverlay("btn_Audio");
    plat::UiImage* image = button ? button->getComponent<plat::UiImage>() : nullptr;
    auto asset = dict_BtnImagesAsset.find("btn_Audio");
    if (!gc || !image || asset == dict_BtnImagesAsset.end())
        return;
    image->setSprite(gc->GetIsAudioOn() ? asset->second.sprite_on : asset->second.sprite_off);
}

// The switch comes first, because ShowAudioSprite reads the audio state back from the control to
// choose the sprite.
void GamePanel::AudioBtnClick() {
    if (GlobalControl* gc = Control())
        gc->SetAudioSwitch();
    ShowAudioSprite();
}

void GamePanel::SetCompleteTextureEvent(std::shared_ptr<plat::Texture> texture) {
    // The parameter is empty after this move, so the image below is given the member.
    completeTexture = std::move(texture);
    if (rawImg_CompleteImg)
        rawImg_CompleteImg->setTexture(completeTexture);
}

void GamePanel::OnPause() {
    BasePanel::OnPause();
    CloseRecordingDialog();
    // The overlay lives on another canvas, not under the panel, so hiding the panel would leave it
    // on screen. Pause, resume, entry and exit each switch it explicitly.
    if (plat::GameObject* overlay = gamePanelCanvas_GamePanel.get())
        overlay->setActive(false);
    if (GlobalControl* gc = Control())
        gc->RemoveBannerAds();
}

// Only the overlay and the banner come back. InitGame is not started again, so the picture in
// progress stays as it was.
void GamePanel::OnResume() {
    BasePanel::OnResume();
    if (plat::GameObject* overlay = gamePanelCanvas_GamePanel.get())
        overlay->setActive(true);
    ApplyBannerRule();
}

void GamePanel::OnExit() {
    BasePanel::OnExit();
    CloseRecordingDialog();
    completeTexture.reset();
    GlobalControl* gc = Control();
    // The control holds its own reference to the finished picture, so dropping the member alone
    // would keep the texture alive.
    if (gc)
        gc->CompleteTexture.reset();
    if (plat::GameObject* overlay = gamePanelCanvas_GamePanel.get())
        overlay->setActive(false);
    if (!gc)
        return;
    gc->RemoveBannerAds();
    if (plat::packageId() == ContentAddress::overseasPackageId) {
        // Under the overseas package id only some exits lead to ShowInt: a random value of 0.12
        // does, 0.55 does not. Under other ids each exit that has a control does.
        if (plat::randomValue() < 0.3f)
            gc->ShowInt(std::nullopt);
    } else {
        gc->ShowInt(std::nullopt);
    }
}

void GamePanel::RecyclingResources() {
    // A set-up still running must not go on building on a released board.
    stopRoutine(initGame_);
    boardReady_ = false;
    // Read now because currentTextureInfo is reset further down, and IsPureVector answers false
    // once it is gone. The later test would then treat a vector picture as a pixel one.
    const bool pureVector = IsPureVector();
    if (rawImg_LineDraft)
        rawImg_LineDraft->setTexture(nullptr);
    if (rawImg_LineDraft1)
        rawImg_LineDraft1->setTexture(nullptr);

    ReleaseMeshHolders(engine(), meshFilter_LineDraft, list_meshFilter);
    vectorPattern_ = -1;

    // Pure vector pictures skip this clearing, and the ClearParts call below as well.
    if (currentTextureInfo && !pureVector) {
        ClearBuffer(pixels_Coloring, pixels_Coloring.size(), coloringBlank_);
        ClearBuffer(pixels_Prompt, pixels_Prompt.size(), promptBlank_);
    }
    if (coloringTexture_) {
        // Wiped to full transparency so that the next picture does not start over the colours of
        // the last one.
        coloringTexture_->fill({0, 0, 0, 0});
        coloringTexture_->setOpaque(false);
        coloringTexture_->apply();
    }
    // These flags describe what was drawn into the texture just wiped, so they are reset together
    // with it; a stale one would claim content that is no longer there.
    highlightInTexture_ = false;
    linesInTexture_ = false;
    meshLineArt_ = false;
    lineArtPending_ = false;
    lineArt_.reset();
    boardUnder_.reset();
    ShowBoardImage(true);
    if (promptTexture_) {
        promptTexture_->fill({0, 0, 0, 0});
        promptTexture_->apply();
    }
    promptTextureStale_ = false;
    // The selected button may still be scaled. It is put back to normal size before it returns to
    // the pool, where its next user would otherwise inherit the scale.
    if (plat::GameObject* button = selectedColorBtnObject.get())
        button->transform().setLocalScale({1, 1});

    GlobalControl* gc = Control();
    ForgetLabels();
    if (gc) {
        // Number labels and palette buttons are returned by template name, all at once. The maps
        // and lists cleared further down must not be used to reach them after this.
        gc->UnSpawnAll(std::string(TextDigitalTemplate));
        gc->UnSpawnAll(std::string(BtnColorTemplate));
    }
    // Must come before the reset below, which gives up the pointer needed for this call.
    if (currentTextureInfo && !pureVector)
        currentTextureInfo->ClearParts();
    currentTextureInfo.reset();
    currentHistoricalObject.reset();
    completeTexture.reset();
    dict_DigitalPart.clear();
    dict_colorBtn.clear();
    listBtn_color.clear();
    regionMasks_.clear();
    pixels_RecolorPng.clear();
    // clear alone keeps the vector's capacity; this asks for the memory itself to be given back.
    pixels_RecolorPng.shrink_to_fit();
    if (gc) {
        // The control keeps the selection separately, so it is cleared too; otherwise it would
        // still name the released picture.
        gc->SetSelectedTextureInfo(nullptr);
        gc->SetSelectedHistoricalObject(nullptr);
        gc->SetSelectedLineDarft(nullptr);
    }
}

// Also false when no picture is set, so a false answer alone does not prove that a pixel picture
// is loaded.
bool GamePanel::IsPureVector() const {
    return currentTextureInfo && currentTextureInfo->IsPureVector;
}

} // namespace Tintora1
