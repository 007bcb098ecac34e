// GamePanel.h — the colouring screen.
//
// A panel of the panel stack, made once from "UIPanelPrefabs/GamePanel" and reused for
// every picture. It shows one board twice:
//   - the board ("mask_ColoringBoard/ColoringBoard" under the panel): a 1024-unit square,
//     pivot at its centre, one unit per board pixel. It draws the picture — for raster
//     pictures the highlight layer, the colouring layer and the line art (image or SVG
//     mesh) in that order; for pure-vector pictures the SVG shapes in meshes of ten — and
//     its collider turns a tap into a board pixel;
//   - the overlay ("GamePanelCanvas/GamePanel", a template of its own placed under the
//     scene's overlay canvas): buttons, texts, the palette and a copy of the board that
//     carries the number labels. The overlay's board and labels are not ray-cast
//     targets, so taps on a number reach the board underneath.
// Board pixels: x from the left, y from the bottom, 0..1023; RGBA buffers hold pixel
// (x, y) at byte (x + y · 1024) · 4.
//
// The work is split by concern: GamePanel.cpp (creation, entry, lifecycle),
// GamePanelSetup.cpp (InitGame, InitColoringBoard), GamePanelPalette.cpp (SelectColor,
// JumpColorBtnClick), GamePanelFilling.cpp (DoColor, GetTouchPart),
// GamePanelNavigation.cpp (pointer handlers, pinch, the per-frame mirror),
// GamePanelHints.cpp (FindPart, AddPromptProps, the completion sequence) and
// GamePanelSaving.cpp (GoBack, Save, SaveAsync, the save on quit).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/BtnImagesAsset.h"
#include "app/SelectionHooks.h"
#include "game/BtnColorData.h"
#include "game/MeshCollider.h"
#include "game/RegionMask.h"
#include "model/Part.h"
#include "platform/svg.h"
#include "platform/ui.h"

namespace Tintora1 {

class TextureInfo;
class HistoricalObject;

class GamePanel : public HintRewardPanel,
                  public plat::PointerDownHandler,
                  public plat::PointerUpHandler,
                  public plat::DragHandler,
                  public plat::ScrollHandler {
public:
    GamePanel();
    GamePanel(const GamePanel&) = delete;

    // Registers the component type "GamePanel" for templates.
    static void Register();

    // Resource path of the overlay template, placed under the scene object "GamePanelCanvas".
    static constexpr const char* OverlayTemplate = "GamePanelCanvas/GamePanel";
    // Side of the board and of its textures, board pixels.
    static constexpr int32_t BoardSize = plat::Board::size;
    // Colour that marks the selected colour's uncoloured regions.
    static constexpr plat::Color32 PromptColor{100, 100, 100, 255};
    static constexpr float SelectedBtnScale = 1.3f;
    static constexpr int32_t ShapesPerGroup = 10;

    void OnEnter() override;
    void OnPause() override;
    void OnResume() override;
    void OnExit() override;
    void RecyclingResources() override;
    void GoBack() override;

    // The set-up routine: turns the selection into a playable board over a few frames.
    plat::Routine InitGame();
    // Gives the board its collider: a quad with texture coordinates 0..1 (v upwards).
    void InitColoringBoard();
    // A finished-picture image arrived (from the gallery or a tile).
    void SetCompleteTextureEvent(std::shared_ptr<plat::Texture> texture);
    // The sound button: toggles sound and shows the matching sprite.
    void AudioBtnClick();

    // Selects a colour: enlarges its button and marks its uncoloured regions grey.
    void SelectColor(int32_t colorId, plat::Color32 color, plat::GameObject* btnColorObject);
    // number 0: select the lowest colour left. number > 0: that colour was used up; select
    // the next larger one (or wrap to the smallest, scrolling the palette back) and drop it.
    void JumpColorBtnClick(int32_t number);
    // Share of a colour's regions that are coloured (0..1; 0 for a number without regions).
    float ColorProgress(int32_t colorId) const;
    // Sets the ring around a colour's palette button ("img_ColorProgress") to ColorProgress.
    void UpdateColorProgress(int32_t colorId);
    // A tap that coloured nothing: on a region of another number or an already coloured
    // one, the selected colour's button pulses once, the region's number flashes and, with
    // the sound on, a soft click plays. A tap beside every region stays silent.
    void MissedTap(Vec2 pixel);
    // Taps answered by MissedTap so far (a pulse each).
    int32_t MissCount() const { return missCount_; }
    // Number labels: dark on white regions; on the grey of the selected colour's regions white
    // with a thin dark ring (about 6:1 against PromptColor, where the dark colour is under 2:1).
    static constexpr plat::Color32 LabelColor{60, 60, 60, 255};
    static constexpr plat::Color32 HighlightLabelColor{255, 255, 255, 255};
    static constexpr plat::Color32 HighlightLabelOutline{30, 30, 30, 255};
    static constexpr float HighlightLabelOutlineWidth = 0.035f; // font sizes
    // Colour-blind help: the light part of a highlight pattern (the dark part is PromptColor).
    static constexpr plat::Color32 PatternGapColor{200, 200, 200, 255};
    // Texels of white beside the pure-vector pattern texture's board (see PatternGroup).
    static constexpr int32_t PatternWhiteColumns = 2;
    static constexpr float MissPulseScale = 1.5f;
    static constexpr double MissPulseSeconds = 0.12;
    static constexpr double MissFlashSeconds = 0.3;
    static constexpr plat::Color32 MissFlashColor{229, 57, 53, 255};

    // Fills the region under the pointer (the last touch, or the mouse), if it is an
    // uncoloured region of the selected colour or one lies within the touch circle.
    void DoColor();
    // The uncoloured region of the selected colour at or near a board pixel; null for none.
    Part* GetTouchPart(Vec2 pixelsPos);
    // The board pixel hit by a ray through a screen point (pixels from the bottom-left);
    // none when it misses the board.
    std::optional<Vec2> BoardPixelAt(plat::Vec2f screen) const;

    // Hint routine and completion belong to the hints part of the screen; these are the
    // entry points the buttons and filling call.
    // The hint button: spends a hint and flies the board to a region of the selected colour.
    void FindPartBtnClick();
    plat::Routine FindPart();
    // One more hint (after a rewarded advert, or at once when adverts are off).
    void AddPromptProps() override;
    // The record button: the first press starts timing, the second shows the record dialog.
    void LiZhiBtnClick();
    plat::Routine yieldChickTime();
    // Hides a record dialog left open when the screen is left (it lives on the shared canvas).
    void CloseRecordingDialog();
    // Starts the completion sequence once; later calls while it runs do nothing.
    void ColoringCompleted();

    // Saving when the screen is left or the picture finished: when something changed since
    // the last save, the board is captured at the end of the frame and handed to the store's
    // worker with the document; then, once the last save has been written (or a bounded wait
    // ran out, logged), callBack. Save for raster pictures, SaveAsync for pure-vector ones.
    plat::Routine Save(std::function<void()> callBack);
    plat::Routine SaveAsync(std::function<void()> callBack);

    // Saving as the player colours: a fill (or a hint) marks the record unsaved; the save
    // follows once fills pause for AutoSaveQuietSeconds, and never later than
    // AutoSaveLatestSeconds after the first unsaved fill. Going to the background, losing
    // focus and quitting save at once. The saved image is drawn offscreen from the board
    // alone, so it never holds numbers, the grey highlight or anything over the board.
    // From this many regions on, the board's set-up spreads its steps over frames; from
    // this many regions or bytes of SVG on, the drawing is tessellated on a worker thread.
    static constexpr size_t SpreadSetUpRegions = 2000;
    static constexpr size_t WorkerSvgBytes = 256 * 1024;
    static constexpr double AutoSaveQuietSeconds = 0.3;
    static constexpr double AutoSaveLatestSeconds = 0.6;
    // A failed save is tried again after this long (or at the next fill, leave or pause).
    static constexpr double SaveRetrySeconds = 5.0;
    // How long leaving waits for the worker to write the last save.
    static constexpr double LeaveWaitSeconds = 5.0;
    // Off only in the benchmark that measures what saving costs a frame.
    static inline bool AutoSaveEnabled = true;
    // Off only where a save's image is compared with one captured at full size and halved.
    static inline bool HalfSizeCaptureEnabled = true;
    // Something changed since the last save was handed over.
    bool HasUnsavedProgress() const { return unsavedChanges_; }
    // The ticket of the last save handed to the worker (0 when none), see ProgressSaver.
    uint64_t LastSaveTicket() const { return saveTicket_; }
    // Captures the board now-ish (at this frame's end) and hands the save over, when
    // something is unsaved.
    void SaveNow();
    // The record changed (a fill, a hint): it is saved soon.
    void MarkUnsaved();

    void onPointerDown(plat::PointerEventData& eventData) override;
    void onPointerUp(plat::PointerEventData& eventData) override;
    void onDrag(plat::PointerEventData& eventData) override;
    // The wheel over the board, or with Ctrl anywhere on the screen, zooms about the cursor.
    void onScroll(plat::PointerEventData& eventData) override;
    // Zooms the board by `factor` keeping the board point under `screen` (screen pixels)
    // where it is; the scale stays within 1..scaleMax and the board covers its viewport.
    void ZoomAbout(plat::Vec2f screen, float factor);
    // Back to the whole board (scale 1, centred).
    void ResetZoom();

    // --- state (fields in the order the screen's design lists them) ---
    plat::Ref<plat::GameObject> coloringBoard;
    plat::Ref<plat::RawImage> rawImg_Coloring;
    plat::Ref<plat::RawImage> rawImg_CompleteImg;
    plat::Ref<plat::RawImage> rawImg_Prompt;
    plat::Ref<plat::RawImage> rawImg_LineDraft;
    plat::Ref<plat::RawImage> rawImg_LineDraft1;
    plat::Ref<plat::MeshFilter> meshFilter_LineDraft;
    std::vector<plat::Ref<plat::MeshFilter>> list_meshFilter;
    plat::Ref<plat::GameObject> gamePanelCanvas_GamePanel;
    plat::Ref<plat::GameObject> gamePanelCanvas_GamePanel_ColoringBoard;
    plat::Ref<plat::Text> text_ColoringProgress;
    plat::Ref<plat::UiImage> img_ColoringProgress;
    plat::Ref<plat::GameObject> container_btn_Color;
    plat::Ref<plat::Text> text_NumberOfPrompts;
    plat::Ref<plat::Text> text_RemaingPart;
    std::vector<uint8_t> pixels_Coloring;
    std::vector<uint8_t> pixels_Prompt;
    std::vector<plat::Color32> pixels_RecolorPng;
    std::shared_ptr<TextureInfo> currentTextureInfo;
    std::shared_ptr<HistoricalObject> currentHistoricalObject;
    std::shared_ptr<plat::Texture> completeTexture;
    // Colour number -> its uncoloured regions at set-up (regions of currentTextureInfo).
    std::map<int32_t, std::vector<Part*>> dict_DigitalPart;
    // Region -> its number label.
    std::map<const Part*, plat::Ref<plat::GameObject>> dict_NumberText;
    BtnImagesTable dict_BtnImagesAsset;
    int32_t selectedColorId = 0;
    plat::Color32 selectedColor{0, 0, 0, 0};
    int32_t coloredPartCount = 0;
    plat::Ref<plat::GameObject> selectedColorBtnObject;
    int32_t remainPartCount = 0;
    bool oneFingerDrag = false;
    plat::Vec2f pointerDownPos;
    plat::Vec2f oneFingerDragOffset;
    bool twoFingerDrag = false;
    plat::Vec2f twoFingerDragOffset;
    static constexpr float zoomSpeed = 0.01f;
    static constexpr float scaleMax = 15.0f;
    int32_t touchCircleRadius = 10;
    std::vector<uint8_t> touchCircle; // (2r + 1)² cells, row-major, 1 = inside the circle
    bool isRecording = false;
    bool isTimeSatisfy = false;
    std::vector<int32_t> listBtn_color;
    std::map<int32_t, BtnColorData> dict_colorBtn;

    // Whether the last set-up finished (false while it runs and after it was abandoned).
    bool IsBoardReady() const { return boardReady_; }
    // Waits for a drawing still being tessellated off the main thread, one left behind by a
    // screen closed meanwhile too.
    void WaitForDrawingWorker() { JoinDrawingWorker(); }
    // The traced line art of a raster picture is still being tessellated; the line drawing
    // shows the lines at every zoom meanwhile.
    bool LineArtPending() const { return lineArtPending_; }
    // The colouring and highlight textures (kept for the panel's life). The highlight
    // texture is brought up to pixels_Prompt when asked for: the board shows the highlight
    // through the colouring texture, and the highlight image itself draws nothing.
    const std::shared_ptr<plat::Texture>& ColoringTexture() const { return coloringTexture_; }
    const std::shared_ptr<plat::Texture>& PromptTexture() const;

protected:
    void awake() override;
    void lateUpdate() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void onApplicationQuit() override;
    void onApplicationPause(bool paused) override;

private:
    // Gives a region's number label the look of its state: highlighted (its colour is the
    // selected one) or not.
    void StyleLabel(const Part& part);
    // Set-up pieces (GamePanelSetup.cpp).
    bool BuildDrawingLayers(bool& waitFrame);
    bool DecodeRecolorMap();
    void RestoreProgress();
    void ShowBoard();
    void BuildLabelsAndPalette();
    static float SamplingStepFor(const TextureInfo& info);
    // A drawing tessellated off the main thread. The worker holds its own copy of the SVG
    // text and this job, so a screen left meanwhile only waits for it at the next picture
    // (or when the panel goes).
    struct DrawingJob {
        std::atomic<bool> done{false};
        std::optional<std::vector<plat::SvgGeometryPtr>> geometry;
        std::string why;
    };
    std::jthread drawingWorker_; // joined when the panel goes, too
    void JoinDrawingWorker();
    // Reads and tessellates the SVG text on the worker into `job`, frames going on meanwhile.
    plat::Routine TessellateOnWorker(std::string svg, float step, std::shared_ptr<DrawingJob> job);
    // The raster board's traced line art, tessellated on the worker once the board is playable.
    plat::Routine TessellateLineArt();
    void FillLineArtMesh();
    // Leaves a picture that cannot be shown: the indicator goes, the reason is logged, the
    // screen pops so that the player is back where they came from.
    void AbandonSetUp(const std::string& reason);

    // Shared by set-up, palette and filling.
    bool IsPureVector() const;
    void RefillGroup(size_t group);
    void RefillAllGroups();
    void UploadColoring(std::optional<plat::PixelRect> changed = std::nullopt);
    void UploadPrompt();
    // Colour-blind help on pure-vector pictures: a mesh shape takes one colour, so the
    // highlighted shapes take the pattern from a texture over the board instead (board
    // pixels, plus a white column that every other shape samples, leaving its colour as it
    // is). PreparePatternTexture draws the pattern (-1: none); PatternGroup gives a group's
    // mesh its texture coordinates.
    void PreparePatternTexture(int pattern);
    void PatternGroup(size_t group, plat::MeshFilter& holder);
    // The alpha a line-drawing texel shows with when both line-art images draw it, the
    // second over the first at its own alpha; false when their tints do not allow one image
    // (or one composition) to show what both do.
    bool FoldedLineAlphas(std::array<uint8_t, 256>& alphas) const;
    // The line drawing with those alphas, so one image draws what both showed.
    static std::shared_ptr<plat::Texture> FoldLineArt(const plat::Texture& lineDraft,
                                                      const std::array<uint8_t, 256>& alphas);
    void ShowProgress();
    bool RegionMatches(const Part& part, int32_t x, int32_t y) const;
    void ShowRemainingCount();
    plat::GameObject* FindOverlay(const char* path) const;
    void ShowAudioSprite();
    void ApplyBannerRule();
    void WireButtons();

    std::shared_ptr<plat::Texture> coloringTexture_;
    std::shared_ptr<plat::Texture> promptTexture_;
    // pixels_Prompt has changed since promptTexture_ last took it.
    mutable bool promptTextureStale_ = false;
    std::shared_ptr<plat::Texture> patternTexture_; // pure-vector highlight pattern
    int vectorPattern_ = -1;                        // the pattern it holds; -1 none
    // Paints a fill's spans (in the selected colour, already in pixels_Coloring) onto the
    // colouring texture and marks their rectangle for upload.
    void PaintColoringTexture(std::span<const PixelSpan> spans, plat::PixelRect touched);
    // Whether the colouring texture holds the highlight under the colours (see UploadColoring).
    bool highlightInTexture_ = false;
    // Nothing has been painted into pixels_Coloring (pixels_Prompt) since it was last
    // cleared: composing the texture need not read it, clearing it need not write it.
    bool coloringBlank_ = false;
    bool promptBlank_ = false;
    // `buffer` as `bytes` zero bytes, written only when it may hold anything else.
    static void ClearBuffer(std::vector<uint8_t>& buffer, size_t bytes, bool& blank);
    // The board's own plain colour, composed under the colours so that the colouring texture
    // is opaque and its quad drawn without blending over a board image that is not drawn at
    // all; none when the board image is not one plain opaque colour.
    std::optional<plat::Color32> boardUnder_;
    // The line drawing, composed into the colouring texture at the alphas both line-art
    // images would show it with (lineAlphas_) instead of drawn as full-board layers of its
    // own; null when there is none.
    std::shared_ptr<plat::Texture> lineArt_;
    std::array<uint8_t, 256> lineAlphas_{};
    // Whether the line art is an SVG mesh too. The mesh is drawn only zoomed in past the
    // line drawing's own resolution: up to a texel per screen pixel the composed line
    // drawing is as sharp, and a board of 20,000 line-art triangles costs more than the rest
    // of the frame.
    bool meshLineArt_ = false;
    // The traced line art is still being tessellated (TessellateLineArt); the texture draws the lines.
    bool lineArtPending_ = false;
    // Whether the colouring texture holds the line drawing now.
    bool linesInTexture_ = false;
    // Whether it should: there is a line drawing, and no mesh or no zoom past its resolution.
    bool LinesInTextureWanted() const;
    // The board image's colour as the template gives it (hidden while the texture is opaque).
    plat::ColorF boardImageColor_{1, 1, 1, 1};
    // Shows the board image (true) or leaves its drawing out (false; it still takes taps).
    void ShowBoardImage(bool shown);
    // Whether the highlight layer is switched on (its image stays active; the colouring
    // texture draws what it shows).
    bool HighlightShown() const;
    std::string ProgressText() const;
    // Canvas point: a screen point in the local units of the scene's "Canvas" rect.
    plat::Vec2f CanvasPoint(plat::Vec2f screen) const;
    // Clamps a board position so that the scaled board keeps covering its viewport.
    plat::Vec2f ClampBoardPosition(plat::Vec2f position) const;
    bool IsBoard(const plat::Ref<plat::GameObject>& hit) const;
    // Set when the current gesture's second finger came down; cleared by the next gesture's
    // first press. Unlike twoFingerDrag it outlives the first release.
    bool pinchGesture_ = false;
    // Desktop keys: + and - zoom, 0 resets, arrows pan, H spends a hint; a double-click
    // zooms in on its point.
    void DesktopKeys();

    // A raster region's mask, made the first time a tap or a fill asks for it: most regions
    // of a picture are never touched before the screen is left.
    const RegionMask& MaskOf(const Part& part) const;
    mutable std::unordered_map<const Part*, RegionMask> regionMasks_;

    // Number labels too small to read, or off the screen, have their text switched off, so
    // that a frame walks only the labels it may show (GamePanelLabels.cpp). Text::draw
    // still decides for the labels left on; these only skip what it would skip anyway.
    struct LabelView {
        plat::Ref<plat::GameObject> label;
        plat::Vec2f centre;   // in the label container's units
        float reach = 0;      // how far its box may stretch from the centre, same units
        float readableAt = 0; // the container's screen scale from which its number is readable
        bool shown = true;
    };
    std::vector<LabelView> labelViews_;
    plat::Affine2 labelsShownFor_{0, 0, 0, 0, 0, 0}; // the container matrix they were chosen for
    plat::Vec2f labelsScreen_{0, 0};
    // Records the labels of the board (after set-up) and chooses which are shown.
    void TrackLabels();
    // Chooses again when the board moved, was zoomed or the screen changed size; cheap when not.
    void ShowReachableLabels(bool force = false);
    // Switches every tracked label's text back on and forgets them (the screen is left).
    void ForgetLabels();
    void HideAllLabels(plat::GameObject& container, bool hidden);
    float progressFill_ = 0;      // what the progress bar shows, 0..1
    int32_t progressPercent_ = 0; // what the progress text shows
    plat::Routine ColoringCompletedRoutine();

    // Saving (GamePanelSaving.cpp).
    void TickSaving();
    plat::Routine CaptureAndHandOver();
    plat::Routine WaitForLastSave(std::function<void()> callBack);
    // The board for a save; *halfSize tells whether it was drawn at the saved (half) size.
    std::optional<plat::Image> CaptureCleanBoard(bool* halfSize = nullptr);
    void ShowSaveMessage(bool shown);
    bool unsavedChanges_ = false;
    double firstUnsavedAt_ = 0, lastUnsavedAt_ = 0; // real time, seconds
    bool captureQueued_ = false;                    // a capture waits for this frame's end
    bool leaving_ = false;                          // back was pressed; the screen pops after the save
    uint64_t saveTicket_ = 0;
    double saveMessageUntil_ = -1;
    std::shared_ptr<plat::Texture> saveColouring_; // the colours alone, drawn for a save's capture

    plat::Ref<plat::ScrollRect> scroll_ColorBtn; // the palette's scroll list
    plat::RoutineHandle initGame_;
    plat::RoutineHandle completion_;
    bool boardReady_ = false;
    plat::Routine MissFeedback(plat::Ref<plat::GameObject> button, plat::Ref<plat::GameObject> label);
    plat::RoutineHandle missFeedback_;
    int32_t missCount_ = 0;
    plat::ColorF labelRestColor_{1, 1, 1, 1}; // a flashed number's colour before the flash
};

} // namespace Tintora1
