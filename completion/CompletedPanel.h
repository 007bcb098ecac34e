// CompletedPanel.h — the completed-picture screen.
//
// A panel of the panel stack, made once from "UIPanelPrefabs/CompletedPanel" and reused
// for every finished picture. On entry it replays the colouring of the selected picture:
// from the blank drawing it paints one region every second frame, in the order the
// player coloured them (the progress record's list). A record that disagrees with the
// picture is reconciled first and saved again after the replay.
//
// From the screen the player can replay, save the picture into the phone's gallery,
// share it, go on to the album's next unfinished picture (CompletedPanelNextPicture.cpp),
// or go back. Saving and sharing wait for the replay, then read the picture's
// rectangle back from the rendered screen (CompletedPanelSharing.cpp). Sharing shows the
// overlay "GamePanelCanvas/CompletedPanel" (its own template) for one frame so that the
// shared image carries the information panel. "Save timelapse" encodes the replay off
// screen as an animated WebP (Timelapse.h) a frame per app frame under a progress bar;
// the back key cancels it, and no file exists until the whole animation is written.
//
// Raster pictures: the coloured layer is a TexWidth x TexHeight RGBA buffer, pixel (x, y)
// (rows counted upwards) at byte 4 · (x + y · TexWidth). Pure-vector pictures draw their
// shapes in meshes of ten.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BasePanel.h"
#include "platform/datetime.h"
#include "platform/ui.h"

namespace Tintora1 {

class Album;
class TextureInfo;
class HistoricalObject;
class Part;

class CompletedPanel : public BasePanel {
public:
    // Registers the component type "CompletedPanel" for templates.
    static void Register();

    // Resource path of the overlay template, placed under the scene object "GamePanelCanvas".
    static constexpr const char* OverlayTemplate = "GamePanelCanvas/CompletedPanel";
    static constexpr int32_t ShapesPerGroup = 10;
    // The album folder under the phone's gallery folder.
    static constexpr const char* GalleryAlbum = "填色画册";
    // The desktop's folder for saved and shared pictures, inside the user's pictures folder.
    static constexpr const char* DesktopAlbum = "Tintora";
    static constexpr const char* ShareFileName = "shareImage.png";
    static constexpr const char* UtilsClass = "com.webelinx.androidutils.Utils";
    // The timelapse handed to the share sheet on Android (overwritten each time).
    static constexpr const char* TimelapseShareFileName = "timelapse.webp";

    void OnEnter() override;
    void OnPause() override;
    void OnResume() override;
    void OnExit() override;
    void RecyclingResources() override;
    void GoBack() override;

    // Prepares the selected picture from blank and (re)starts the replay.
    void DisplayProcess();
    // Starts a save into the phone's gallery (private data directory off Android).
    void SaveAsPicture();
    // Starts a share of the picture through the system's share sheet.
    void Share();
    // Starts encoding the replay as an animated WebP: saved next to saved pictures on the
    // desktop, handed to the share sheet on Android. Ignored while one is being encoded.
    void SaveTimelapse();
    // Drops a timelapse being encoded; nothing is written.
    void CancelTimelapse();
    // Whether a timelapse is being encoded.
    bool IsEncodingTimelapse() const;
    // Goes on to the album's other available picture with the least progress that is not
    // finished: loads it and opens the colouring screen. The screen takes no input while
    // the picture is chosen and loaded; with no such picture, or when loading fails
    // (logged), it goes back to the gallery.
    void NextPicture();
    // Leaves this screen for the colouring screen with the given selection.
    void PlayGame(std::shared_ptr<TextureInfo> textureInfo,
                  std::shared_ptr<HistoricalObject> historicalObject,
                  std::shared_ptr<plat::Texture> lineDarft);

    // The phone gallery's folder (absolute path); empty off Android. Bridge failures throw
    // std::runtime_error.
    std::string ReturnGalleryFolder();
    // The user's pictures folder + "/" + DesktopAlbum, created when missing; throws when
    // there is none or it cannot be made.
    static std::string DesktopFolder();
    // Asks Android to index a newly written file; nothing elsewhere. Throws like above.
    void RefreshGalleryFolder(const std::string& path);
    // Opens the share sheet for the PNG at an absolute path; nothing off Android.
    void ShareScreenshot(const std::string& destination);
    // The same for any file, of the given MIME type.
    void ShareFile(const std::string& destination, const std::string& mimeType);

    // The date part of a saved picture's file name: year, month, day, "_", hour, minute,
    // second, decimal without leading zeros ("202435_789" for 2024-03-05 07:08:09).
    static std::string DateFileName(const plat::DateTime& when);

    // Whether a replay routine runs.
    bool IsReplaying() const;

    // --- state (fields in the order the screen's design lists them) ---
    plat::Ref<plat::RawImage> rawImg_LineDraft;
    plat::Ref<plat::RawImage> rawImg_Coloring;
    plat::Ref<plat::RawImage> rawImg_ColoringDi;
    plat::Ref<plat::Text> text_Message;
    std::shared_ptr<TextureInfo> selected_TextureInfo;
    std::shared_ptr<HistoricalObject> selected_HistoricalObject;
    std::vector<uint8_t> pixels_coloring;
    plat::Ref<plat::MeshFilter> meshFilter_LineDraft;
    std::vector<plat::Ref<plat::MeshFilter>> list_meshFilter;
    bool isDisplayed = false;
    plat::RoutineHandle DisplayProcessRoutine;
    plat::Ref<plat::GameObject> gamePanelCanvas_CompletedPanel;
    plat::Ref<plat::GameObject> panel_Info;
    plat::Ref<plat::GameObject> panel_TimelapseProgress;
    plat::Ref<plat::UiImage> img_TimelapseProgress;
    plat::RoutineHandle TimelapseRoutine;

    // How long leaving waits for the resave to be written before it goes anyway (logged).
    static constexpr double LeaveWaitSeconds = 5.0;
    // The resave handed to the store's worker (0 when none is pending).
    uint64_t SaveTicket() const { return saveTicket_; }

protected:
    void awake() override;

private:
    // The replay routine; the record has been reconciled with the picture already.
    plat::Routine DisplayProcessCoroutine(bool isResave);
    // Waits (bounded) for the resave to be written, then leaves the screen.
    plat::Routine LeaveAfterSave();
    // Drops the ticket of the resave (and what the worker remembers of it once ended).
    void ForgetSave();
    // Makes the record's ids agree with the picture's regions; true when they disagreed
    // in number (the record is saved again after the replay).
    bool ReconcileHistory();
    // Prepares the pure-vector meshes; false (logged) when the drawing cannot be shown.
    bool PreparePureVector(TextureInfo& info);
    void PrepareRaster(TextureInfo& info);
    void PaintRegion(const Part& part);
    void RefillGroup(size_t group);
    void StopReplay();
    void ApplyBannerRule();
    void WireButtons();
    void LocaliseLabel(plat::GameObject* root, const char* path);
    // Shows a localised message; "{0}" in its text becomes `argument`.
    void ShowMessage(const std::string& key, const std::string& argument = {});
    void HideMessage();

    // Capture of rawImg_LineDraft's on-screen rectangle, RGB; null when nothing can be read.
    std::shared_ptr<plat::Texture> Capture() const;
    plat::Routine SaveAsPictureRoutine();
    plat::Routine ShareRoutine();
    void SetOverlayShown(bool shown);
    plat::Routine SaveTimelapseRoutine();
    void SetTimelapseProgress(std::optional<float> progress);

    // Input of the screen's group, without touching its opacity.
    void SetInput(bool on);
    // Input back on, then back to the gallery: how every failed next picture ends.
    void GiveUpNextPicture();
    // With the progress store's answer for the candidates of the shown picture's album:
    // picks the record to go on with and starts loading it, or gives up.
    void ChooseNextPicture(const HistoricalObject& shown, const std::shared_ptr<Album>& album,
                           const std::vector<std::string>& candidates,
                           const std::map<std::string, std::optional<std::string>>& documents);
    // Loads the chosen picture's line drawing and texture info, then PlayGame.
    plat::Routine NextPictureRoutine(std::shared_ptr<HistoricalObject> record);

    std::shared_ptr<plat::Texture> coloringTexture_;
    uint64_t saveTicket_ = 0; // the pending resave, see SaveTicket
    bool leaving_ = false;    // back was pressed; the screen goes once the resave is written
};

} // namespace Tintora1
