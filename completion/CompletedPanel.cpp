// CompletedPanel: creation, lifecycle and the replay of the colouring.
#include "completion/CompletedPanel.h"

#include <algorithm>
#include <cmath>

#include "app/LocalizedLabels.h"
#include "app/MeshHolders.h"
#include "app/PanelKit.h"
#include "app/services/GlobalControl.h"
#include "content/ContentAddress.h"
#include "model/Part.h"
#include "model/PartPixels.h"
#include "model/TextureInfo.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/svg.h"
#include "progress/HistoricalManager.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

// Shows a finished picture and replays its colouring region by region in the order of the stored
// history. DisplayProcess fetches the selected picture and record, prepares meshes or a pixel
// buffer, reconciles the history with the picture's parts and starts the replay routine. That
// routine paints through PaintRegion and, when the history had a different length, saves the
// record again at the end. The ticket of that save ties the routine to GoBack, which keeps the
// screen open until the write ends or a time limit passes. Starting, leaving and releasing all
// stop a running replay first.
constexpr plat::ColorF opaqueWhite{1, 1, 1, 1};

constexpr const char* who = "CompletedPanel";

template <class T> T* componentAt(plat::GameObject* root, const char* path) {
    return ComponentAt<T>(root, path, who);
}

// A raw image without a texture would draw as a plain white square over the picture, so
// the line drawing and the underlay are drawn only while they have an image.
void ShowImage(const plat::Ref<plat::RawImage>& image, std::shared_ptr<plat::Texture> texture) {
    if (!image)
        return;
    // The test must come before the move on the next line, which empties the pointer.
    image->gameObject().setActive(texture != nullptr);
    image->setTexture(std::move(texture));
}

} // namespace

void CompletedPanel::Register() {
    plat::ComponentRegistry::add<CompletedPanel>("CompletedPanel");
}

void CompletedPanel::awake() {
    BasePanel::awake();
    plat::GameObject& self = gameObject();

    rawImg_LineDraft = componentAt<plat::RawImage>(&self, "Picture/rawImg_LineDraft");
    rawImg_Coloring = componentAt<plat::RawImage>(&self, "Picture/rawImg_Coloring");
    // The underlay is a child of the colouring image, so a missing parent is passed on as a null
    // root.
    rawImg_ColoringDi = componentAt<plat::RawImage>(
        rawImg_Coloring ? &rawImg_Coloring->gameObject() : nullptr, "rawImg_ColoringDi");

    // The share overlay sits on the scene's overlay canvas; it is built from its own
    // template the first time and stays hidden except for the one frame of a share capture.
    plat::GameObject* overlay = BuildOverlay("CompletedPanel", OverlayTemplate);
    gamePanelCanvas_CompletedPanel = overlay;
    panel_Info = overlay ? overlay->findChild("Picture/panel_Info") : nullptr;
    if (overlay && !panel_Info)
        plat::logError("CompletedPanel: the overlay has no Picture/panel_Info");
    if (plat::GameObject* info = panel_Info.get()) {
        // The panel carries two info icons, and the package id decides which one is shown; exactly
        // one is switched on when both exist.
        const bool overseas = plat::packageId() == ContentAddress::overseasPackageId;
        if (plat::GameObject* icon = info->findChild("background/img_InfoIcon"))
            icon->setActive(!overseas);
        if (plat::GameObject* icon = info->findChild("background/img_InfoIcon1"))
            icon->setActive(overseas);
    }
    SetOverlayShown(false);

    text_Message = componentAt<plat::Text>(&self, "text_Message");
    WireButtons();
    LocaliseLabel(&self, "btn_NextPicture/text_NextPicture");
    LocaliseLabel(panel_Info.get(), "background/text_Info");
    LocaliseLabel(&self, "btn_SaveTimelapse/text_SaveTimelapse");
    panel_TimelapseProgress = self.findChild("panel_TimelapseProgress");
    img_TimelapseProgress =
        componentAt<plat::UiImage>(&self, "panel_TimelapseProgress/img_TimelapseProgress");
    SetTimelapseProgress(std::nullopt);

    meshFilter_LineDraft =
        componentAt<plat::MeshFilter>(&self, "Picture/container_MeshFilter_LineDraft/meshFilter_LineDraft");
    // The list index is the group index. It starts with the scene's own holder as group 0, and
    // PreparePureVector adds more when the picture has more groups.
    list_meshFilter.assign(1, meshFilter_LineDraft);
}

void CompletedPanel::WireButtons() {
    auto wire = [&](const char* path, void (CompletedPanel::*action)()) {
        BindButton(&gameObject(), path, *this, action, who);
    };
    wire("btn_SaveAsPicture", &CompletedPanel::SaveAsPicture);
    wire("btn_Share", &CompletedPanel::Share);
    wire("btn_NextPicture", &CompletedPanel::NextPicture);
    wire("btn_GoBack", &CompletedPanel::GoBack);
    // Two buttons lead back, and both take the same path, so the save wait applies to either.
    wire("btn_GoBack (1)", &CompletedPanel::GoBack);
    wire("btn_ToReplay", &CompletedPanel::DisplayProcess);
    wire("btn_SaveTimelapse", &CompletedPanel::SaveTimelapse);
}

void CompletedPanel::LocaliseLabel(plat::GameObject* root, const char* path) {
    plat::Text* label = componentAt<plat::Text>(root, path);
    if (label)
        LocalizeLabel(*label);
}

void CompletedPanel::ApplyBannerRule() {
    if (GlobalControl* gc = Control())
        gc->AddScreenBannerAds();
}

// Every entry starts a fresh replay, whereas OnResume only brings the banner back. The banner call
// here is matched by the removal in OnPause and OnExit.
void CompletedPanel::OnEnter() {
    BasePanel::OnEnter();
    DisplayProcess();
    HideMessage();
    ApplyBannerRule();
}

void CompletedPanel::OnPause() {
    BasePanel::OnPause();
    if (GlobalControl* gc = Control())
        gc->RemoveBannerAds();
}

void CompletedPanel::OnResume() {
    BasePanel::OnResume();
    ApplyBannerRule();
}

void CompletedPanel::OnExit() {
    BasePanel::OnExit();
    // The worker writes the resave whether or not the screen waited for it.
    leaving_ = false;
    // The ticket must not survive the visit, or the next GoBack would wait on a save of an earlier
    // picture.
    ForgetSave();
    if (GlobalControl* gc = Control())
        gc->RemoveBannerAds();
}

// The cases are ordered: a panel that is not on top ignores the press, a running encode is
// cancelled and the screen stays, and only then does leaving begin. With no save outstanding the
// panel is popped at once.
void CompletedPanel::GoBack() {
    if (!IsOnTop())
        return;
    // Back while a timelapse encodes only stops the encoding.
    if (IsEncodingTimelapse()) {
        CancelTimelapse();
        return;
    }
    // A replay stopped here never reaches its resave, so the ticket stays 0 unless an earlier
    // replay on this visit queued one.
    StopReplay();
    GlobalControl* gc = Control();
    ProgressSaver* saver = gc && gc->historicalManager ? &gc->historicalManager->Saver() : nullptr;
    if (!saver || saveTicket_ == 0 || ProgressSaver::ended(saver->state(saveTicket_))) {
        ForgetSave();
        if (gc)
            gc->PopPanel();
        return;
    }
    // The screen stays until its resave is written (bounded); a second back press waits too.
    if (!leaving_) {
        // The flag lets only one waiting routine start, so repeated presses cannot pop more than
        // one panel.
        leaving_ = true;
        startRoutine(LeaveAfterSave(), "LeaveAfterSave");
    }
}

plat::Routine CompletedPanel::LeaveAfterSave() {
    const double started = plat::Time::realtimeSinceStartup();
    // The name is copied before waiting because the record may be released meanwhile, and the
    // timeout message still needs it.
    const std::string name = selected_HistoricalObject ? selected_HistoricalObject->TextureInfoName : "";
    // The awaiter is a named local: with GCC 12 a lambda temporary inside co_await was freed
    // wrongly (an invalid free when the routine ended).
    plat::WaitAwaiter written = plat::waitUntil([this, started, name] {
        // The control, the saver and the ticket are read anew at each check, so the wait also ends
        // if one of them goes away.
        GlobalControl* gc = Control();
        ProgressSaver* saver = gc && gc->historicalManager ? &gc->historicalManager->Saver() : nullptr;
        if (!saver || saveTicket_ == 0 || ProgressSaver::ended(saver->state(saveTicket_)))
            return true;
        // Real time bounds the wait, so a write that never finishes cannot hold the player on this
        // screen.
        if (plat::Time::realtimeSinceStartup() - started < LeaveWaitSeconds)
            return false;
        plat::logError("CompletedPanel: the resave of " + name + " is still unwritten after " +
                       std::to_string(static_cast<int>(LeaveWaitSeconds)) +
                       " s; leaving without waiting for it");
        return true;
    });
    co_await written;
    leaving_ = false;
    ForgetSave();
    if (GlobalControl* gc = Control())
        gc->PopPanel();
}

// Drops the panel's ticket in every case, but tells the saver to forget it only once the save has
// ended. After a timeout the write is still pending, so the saver keeps its entry.
void CompletedPanel::ForgetSave() {
    GlobalControl* gc = Control();
    if (saveTicket_ != 0 && gc && gc->historicalManager) {
        ProgressSaver& saver = gc->historicalManager->Saver();
        if (ProgressSaver::ended(saver.state(saveTicket_)))
            saver.forget(saveTicket_);
    }
    saveTicket_ = 0;
}

// Both tests are needed: the handle may be empty, or it may name a routine that has already
// stopped.
bool CompletedPanel::IsReplaying() const {
    return DisplayProcessRoutine && isRoutineRunning(DisplayProcessRoutine);
}

// Clears the handle too, so calling this with no replay running does nothing.
void CompletedPanel::StopReplay() {
    if (DisplayProcessRoutine)
        stopRoutine(DisplayProcessRoutine);
    DisplayProcessRoutine = {};
}

void CompletedPanel::RecyclingResources() {
    // A replay must not go on painting into released buffers, nor a timelapse drawing them.
    StopReplay();
    CancelTimelapse();
    ShowImage(rawImg_LineDraft, nullptr);
    if (rawImg_Coloring)
        rawImg_Coloring->setTexture(nullptr);
    ShowImage(rawImg_ColoringDi, nullptr);
    coloringTexture_.reset();
    // Clearing the selection also makes a late underlay answer fail its picture comparison in
    // PrepareRaster.
    selected_TextureInfo.reset();
    selected_HistoricalObject.reset();
    pixels_coloring.clear();
    // clear alone keeps the capacity; this asks for the memory back, about 4 MB for a 1024 by 1024
    // picture.
    pixels_coloring.shrink_to_fit();

    ReleaseMeshHolders(engine(), meshFilter_LineDraft, list_meshFilter);

    // Textures are shared handles: dropping the last holder above releases them, which is
    // the unloading the engine has to offer.
    if (GlobalControl* gc = Control())
        gc->GameFieldManagerClear();
}

// Serves both entry and the replay button. isDisplayed stays false until the routine finishes, and
// also when the selection or the vector preparation fails.
void CompletedPanel::DisplayProcess() {
    isDisplayed = false;
    GlobalControl* gc = Control();
    selected_TextureInfo = gc ? gc->GetSelectedTextureInfo() : nullptr;
    selected_HistoricalObject = gc ? gc->GetSelectedHistoricalObject() : nullptr;
    // Must precede both the early return and the preparation, which rebuilds the buffers a running
    // replay paints into.
    StopReplay();
    if (!selected_TextureInfo || !selected_HistoricalObject) {
        plat::logError("CompletedPanel: no picture or no progress record selected; nothing to replay");
        return;
    }
    TextureInfo& info = *selected_TextureInfo;
    if (info.IsPureVector) {
        if (!PreparePureVector(info))
            return;
    } else {
        PrepareRaster(info);
    }
    // History is reconciled before the routine starts, because the routine replays its own copy of
    // it.
    const bool isResave = ReconcileHistory();
    DisplayProcessRoutine = startRoutine(DisplayProcessCoroutine(isResave), "DisplayProcess");
}

bool CompletedPanel::PreparePureVector(TextureInfo& info) {
    if (rawImg_Coloring)
        rawImg_Coloring->setTexture(nullptr);
    std::string why;
    if (!info.BindSvgGeometry(0.1f, why)) {
        plat::logError("CompletedPanel: pure-vector picture " + info.Name + ": " + why);
        return false;
    }
    // Shapes keep their colour between replays, so all are set back to white before the meshes are
    // filled below.
    for (Part& part : info.PartsList)
        if (part.Geom)
            part.Geom->color = opaqueWhite;

    const size_t groups = info.List_PureVectorGeometrys->size();
    plat::MeshFilter* first = meshFilter_LineDraft.get();
    // Holders are added only when their number differs from the group count, so replaying the same
    // picture reuses them.
    if (first && groups > 0 && list_meshFilter.size() != groups &&
        !AddMeshHolders(engine(), *first, groups, list_meshFilter)) {
        plat::logError("CompletedPanel: a mesh holder cannot be copied");
        return false;
    }
    // Colours live in the meshes, so every group is filled again after the whitening above.
    for (size_t g = 0; g < groups; ++g)
        RefillGroup(g);
    return true;
}

void CompletedPanel::PrepareRaster(TextureInfo& info) {
    GlobalControl* gc = Control();
    // Negative sizes become 0; cast to size_t they would ask for an enormous buffer.
    const int32_t w = std::max(info.TexWidth, 0), h = std::max(info.TexHeight, 0);
    // Four zero bytes per pixel start the board fully transparent. The factors are widened before
    // multiplying, so the product does not overflow 32 bits.
    pixels_coloring.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    ShowImage(rawImg_LineDraft, gc ? gc->GetSelectedLineDarft() : nullptr);
    if (w > 0 && h > 0) {
        coloringTexture_ = std::make_shared<plat::Texture>(w, h, plat::TextureFormat::RGBA32);
    } else {
        plat::logError("CompletedPanel: raster picture " + info.Name + " has no size");
        coloringTexture_.reset();
    }
    if (rawImg_Coloring)
        rawImg_Coloring->setTexture(coloringTexture_);
    // Takes the previous underlay away until the load below answers.
    ShowImage(rawImg_ColoringDi, nullptr);
    if (gc) {
        const plat::Ref<CompletedPanel> self(this);
        // Holding the picture keeps its address from being reused, so the pointer comparison in
        // the callback cannot mistake a newer picture for this one.
        const std::shared_ptr<TextureInfo> picture = selected_TextureInfo;
        gc->LoadHistoricalColoring(selected_HistoricalObject->TextureInfoName,
                                   [self, picture](std::shared_ptr<plat::Texture> image) {
                                       // An answer for a picture the screen no longer shows is dropped.
                                       if (!self || self->selected_TextureInfo != picture ||
                                           !self->rawImg_ColoringDi)
                                           return;
                                       ShowImage(self->rawImg_ColoringDi, std::move(image));
                                   });
    }
    // A failure is only logged and the replay goes on; PaintRegion skips parts that have no
    // decoded pixels.
    if (!info.ParseParts())
        plat::logError("CompletedPanel: the regions of " + info.Name + " cannot all be decoded");
}

// Edits the record's history in place and reports whether its length had differed. Parts 1, 2, 3
// with history 2 give 2, 1, 3 and true. Equal lengths leave the history untouched and return
// false, without comparing ids.
bool CompletedPanel::ReconcileHistory() {
    std::vector<int32_t>& history = selected_HistoricalObject->List_HistoricalColoring;
    const std::vector<Part>& parts = selected_TextureInfo->PartsList;
    // Taken before the edits, which can make the two sizes equal.
    const bool isResave = history.size() != parts.size();
    if (history.size() < parts.size()) {
        for (const Part& part : parts)
            if (std::find(history.begin(), history.end(), part.PartId) == history.end())
                history.push_back(part.PartId);
    } else if (history.size() > parts.size()) {
        std::vector<int32_t> unknown;
        // One entry is noted per occurrence, so the loop below, which erases one match at a time,
        // removes repeated unknown ids completely. Repeats of a known id stay.
        for (int32_t id : history)
            if (!selected_TextureInfo->ContainsPartId(id))
                unknown.push_back(id);
        if (!unknown.empty()) {
            plat::logWarning("历史记录与当前textureinfo存在不匹配");
            for (int32_t id : unknown) {
                auto it = std::find(history.begin(), history.end(), id);
                if (it != history.end())
                    history.erase(it);
            }
        }
    }
    return isResave;
}

// Replays the history, then queues the resave if one is due. Stopping it early skips the resave,
// and isDisplayed stays false.
plat::Routine CompletedPanel::DisplayProcessCoroutine(bool isResave) {
    // The routine keeps its own hold on the picture and record: the panel's fields may be
    // replaced by a later DisplayProcess, which stops this routine first.
    const std::shared_ptr<TextureInfo> info = selected_TextureInfo;
    const std::shared_ptr<HistoricalObject> record = selected_HistoricalObject;
    co_await plat::endOfFrame();
    const std::vector<int32_t> history = record->List_HistoricalColoring;
    for (int32_t id : history) {
        auto part = std::find_if(info->PartsList.begin(), info->PartsList.end(),
                                 [id](const Part& p) { return p.PartId == id; });
        // Ids without a matching part are skipped without waiting, so they do not slow the replay.
        if (part == info->PartsList.end())
            continue;
        // Each region found waits twice, before and after painting, so 200 regions take 400 waits
        // plus the two outside the loop.
        co_await plat::endOfFrame();
        PaintRegion(*part);
        co_await plat::endOfFrame();
    }
    co_await plat::endOfFrame();
    if (isResave) {
        plat::logInfo("重新保存历史记录");
        // The time is updated before either ToJson call, so the saved document carries it.
        record->UpdateStorageTime();
        if (GlobalControl* gc = Control()) {
            // Halving, encoding and writing go to the store's worker (image first, then the
            // document, so that a document never names progress whose image is not on disk).
            const std::shared_ptr<plat::Texture>& shown =
                rawImg_Coloring ? rawImg_Coloring->texture() : std::shared_ptr<plat::Texture>();
            // The image is saved only if it can be read as four-byte pixels. A pure-vector picture
            // has no colouring texture, so only its document is saved.
            if (shown && shown->readable() && shown->format() == plat::TextureFormat::RGBA32 &&
                gc->historicalManager) {
                plat::Image board;
                board.width = shown->width();
                board.height = shown->height();
                board.channels = 4;
                const std::span<const uint8_t> pixels = shown->data();
                // The pixels are copied so that the worker has its own board, whatever a later
                // replay does to the texture.
                board.pixels.assign(pixels.begin(), pixels.end());
                // GoBack and LeaveAfterSave follow the write through this ticket; the branch below
                // sets none, so leaving does not wait for it.
                saveTicket_ = gc->historicalManager->SaveInBackground(record->TextureInfoName,
                                                                      record->ToJson(), std::move(board),
                                                                      ProgressSaver::Board::TexturePixels);
            } else {
                gc->SaveHistoricalObject(record->TextureInfoName, record->ToJson());
            }
        }
    }
    isDisplayed = true;
    // The empty handle makes IsReplaying false from here on.
    DisplayProcessRoutine = {};
}

// A vector part is recoloured and its whole group's mesh refilled; a raster part is painted into
// the pixel buffer, which is then uploaded whole.
void CompletedPanel::PaintRegion(const Part& part) {
    const TextureInfo& info = *selected_TextureInfo;
    if (info.IsPureVector) {
        if (!part.Geom)
            return;
        part.Geom->color = plat::toColorF(part.PartColor);
        // Integer division finds the group: with ten shapes per group, index 23 lies in group 2. A
        // negative index is treated as 0.
        RefillGroup(static_cast<size_t>(std::max(part.GeomIndex, 0) / ShapesPerGroup));
        return;
    }
    if (!part.PixelsVectors)
        return;
    PaintPart(part, pixels_coloring, info.TexWidth, info.TexHeight, part.PartColor);
    // The upload needs buffer and texture of equal size; a picture without a size has no texture
    // and skips it.
    if (coloringTexture_ && coloringTexture_->data().size() == pixels_coloring.size()) {
        coloringTexture_->loadRawData(pixels_coloring);
        coloringTexture_->apply();
    }
}

void CompletedPanel::RefillGroup(size_t group) {
    if (!selected_TextureInfo || !selected_TextureInfo->List_PureVectorGeometrys)
        return;
    const auto& groups = *selected_TextureInfo->List_PureVectorGeometrys;
    // Both lists are checked because there can be fewer holders than groups when the first holder
    // is missing.
    if (group >= groups.size() || group >= list_meshFilter.size())
        return;
    if (plat::MeshFilter* holder = list_meshFilter[group].get())
        plat::fillSvgMesh(holder->mesh(), groups[group], 1);
}

// Without a control object the key itself is shown instead of its translation.
void CompletedPanel::ShowMessage(const std::string& key, const std::string& argument) {
    plat::Text* text = text_Message.get();
    if (!text)
        return;
    GlobalControl* gc = Control();
    std::string message = gc ? gc->GetLocalizationContent(key) : key;
    // Replaces the first placeholder only: "Saved to {0}" with "Photos" becomes "Saved to Photos".
    // A text without one drops the argument.
    if (auto at = message.find("{0}"); at != std::string::npos)
        message.replace(at, 3, argument);
    text->setText(message);
    text->gameObject().setActive(true);
}

void CompletedPanel::HideMessage() {
    if (plat::Text* text = text_Message.get())
        text->gameObject().setActive(false);
}

// Switches the overlay and its info panel together, since the panel has its own active state and
// must be on as well to appear.
void CompletedPanel::SetOverlayShown(bool shown) {
    if (plat::GameObject* overlay = gamePanelCanvas_CompletedPanel.get())
        overlay->setActive(shown);
    if (plat::GameObject* info = panel_Info.get())
        info->setActive(shown);
}

} // namespace Tintora1
