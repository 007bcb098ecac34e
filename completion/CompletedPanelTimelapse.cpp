// CompletedPanel: saving the replay as an animated WebP timelapse.
//
// The frames are drawn off screen from the progress record's order (the replay on screen
// is not waited for), one per app frame so that the screen stays live and the back key
// can stop it. The file is written in one atomic step at the end: a cancelled or failed
// encoding leaves nothing behind.
#include <exception>
#include <optional>

#include "app/services/GlobalControl.h"
#include "completion/CompletedPanel.h"
#include "completion/Timelapse.h"
#include "model/TextureInfo.h"
#include "platform/android.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

void CompletedPanel::SaveTimelapse() {
    if (IsEncodingTimelapse())
        return;
    TimelapseRoutine = startRoutine(SaveTimelapseRoutine(), "SaveTimelapse");
}

bool CompletedPanel::IsEncodingTimelapse() const {
    return TimelapseRoutine && isRoutineRunning(TimelapseRoutine);
}

void CompletedPanel::CancelTimelapse() {
    if (!IsEncodingTimelapse()) {
        TimelapseRoutine = {};
        return;
    }
    // Stopping the routine drops the encoder with everything it held.
    stopRoutine(TimelapseRoutine);
    TimelapseRoutine = {};
    SetTimelapseProgress(std::nullopt);
    HideMessage();
    plat::logInfo("CompletedPanel: timelapse cancelled");
}

void CompletedPanel::SetTimelapseProgress(std::optional<float> progress) {
    if (plat::GameObject* bar = panel_TimelapseProgress.get())
        bar->setActive(progress.has_value());
    if (plat::UiImage* fill = img_TimelapseProgress.get())
        fill->setFillAmount(progress.value_or(0.0f));
}

plat::Routine CompletedPanel::SaveTimelapseRoutine() {
    // The routine holds the picture itself: the panel's fields change with the next entry,
    // which stops this routine first (RecyclingResources).
    const std::shared_ptr<TextureInfo> info = selected_TextureInfo;
    const std::shared_ptr<HistoricalObject> record = selected_HistoricalObject;
    co_await plat::endOfFrame();
    if (!info || !record) {
        plat::logError("CompletedPanel: no picture to make a timelapse of");
        TimelapseRoutine = {};
        co_return;
    }
    ShowMessage("completedpanel_text_message_savingtimelapse");
    SetTimelapseProgress(0.0f);
    const plat::Texture* lineDraft =
        !info->IsPureVector && rawImg_LineDraft ? rawImg_LineDraft->texture().get() : nullptr;
    std::string error;
    std::unique_ptr<Timelapse> timelapse =
        Timelapse::Create(*info, record->List_HistoricalColoring, lineDraft, error);
    bool ok = timelapse != nullptr;
    while (ok && !timelapse->AllFramesAdded()) {
        ok = timelapse->AddNextFrame(error);
        SetTimelapseProgress(timelapse->Progress());
        co_await plat::endOfFrame();
    }
    std::vector<uint8_t> webp;
    ok = ok && timelapse->Finish(webp, error);
    timelapse.reset();

    std::string fullPath;
    const bool android = plat::androidBridge().available();
    if (ok) {
        // The desktop keeps it beside the saved pictures; Android shares a fixed file.
        try {
            fullPath = android ? plat::fs::dataRoot() + "/" + TimelapseShareFileName
                               : DesktopFolder() + "/" + DateFileName(plat::DateTime::now()) + ".webp";
            ok = plat::fs::writeFile(fullPath, webp, error);
        } catch (const std::exception& e) {
            error = e.what();
            ok = false;
        }
    }
    if (ok && android) {
        try {
            ShareFile(fullPath, "image/webp");
        } catch (const std::exception& e) {
            error = std::string("the share sheet cannot be opened: ") + e.what();
            ok = false;
        }
    }
    SetTimelapseProgress(std::nullopt);
    if (ok)
        plat::logInfo("CompletedPanel: saved the timelapse (" + std::to_string(webp.size()) + " bytes) to " +
                      fullPath);
    else
        plat::logError("CompletedPanel: saving the timelapse failed: " + error);
    // From here on the back key leaves the screen again.
    TimelapseRoutine = {};
    ShowMessage(ok ? "completedpanel_text_message_timelapsesaved"
                   : "completedpanel_text_message_timelapsefailed");
    co_await plat::waitSeconds(1);
    HideMessage();
}

} // namespace Tintora1
