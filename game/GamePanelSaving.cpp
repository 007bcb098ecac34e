// GamePanel: leaving and saving. Progress is saved as the player colours (shortly after a
// burst of fills), when the app goes to the background or loses focus, on quit, when the
// screen is left and when the picture is finished. Each save captures the board at a frame's
// end, drawn offscreen from the board alone at scale 1 (so no number label, grey highlight
// or anything on top of the board is in it), and hands the capture and the progress document
// to the store's worker, which scales, encodes and writes them (image first) off the main
// thread. Leaving waits, bounded, for the last save to be written.
#include <cmath>
#include <cstring>
#include <set>

#include "app/EventCenter.h"
#include "app/PanelKit.h"
#include "app/services/GlobalControl.h"
#include "game/GamePanel.h"
#include "game/GamePanelControl.h"
#include "model/TextureInfo.h"
#include "platform/log.h"
#include "platform/render/ui_renderer.h"
#include "progress/HistoricalManager.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

constexpr plat::ColorF opaqueWhite{1, 1, 1, 1};
constexpr plat::Color32 opaqueWhite32{255, 255, 255, 255};
// How long the failed-save message stays up.
constexpr double saveMessageSeconds = 3.0;

double now() {
    return plat::Time::realtimeSinceStartup();
}

// Whether the subtree draws only bilinear textures (no mesh with triangles): such a board
// drawn at half scale, each destination pixel centred between four texels, gives what the
// full-size capture halved gives, within rounding. Meshes would lose the averaging of their
// edges, so a board with any is captured at full size.
bool drawnByBilinearTexturesOnly(const plat::GameObject& o) {
    if (!o.activeSelf())
        return true;
    const auto* filter = o.getComponent<plat::MeshFilter>();
    const auto* meshRenderer = o.getComponent<plat::MeshRenderer>();
    if (filter && meshRenderer && meshRenderer->enabled() && !filter->mesh().indices.empty())
        return false;
    for (const auto& component : o.components())
        if (const auto* raw = dynamic_cast<const plat::RawImage*>(component.get()))
            if (raw->enabled() && raw->texture() && !raw->texture()->bilinear())
                return false;
    for (size_t i = 0; i < o.childCount(); ++i)
        if (const plat::GameObject* child = o.child(i); child && !drawnByBilinearTexturesOnly(*child))
            return false;
    return true;
}

ProgressSaver* saverOf(GlobalControl* gc) {
    return gc && gc->historicalManager ? &gc->historicalManager->Saver() : nullptr;
}

} // namespace

void GamePanel::GoBack() {
    if (!IsOnTop() || leaving_)
        return;
    GlobalControl* gc = Control();
    if (gc) {
        plat::GameObject* loading =
            gc->gameFieldManager ? gc->gameFieldManager->LoadingItemObject() : nullptr;
        if (loading && loading->activeInHierarchy())
            return;
    }
    auto pop = WhileAlive(*this, [](GamePanel& panel) {
        if (GlobalControl* control = panel.Control())
            control->PopPanel();
    });
    // The screen stays until the save is written; a second back press must not pop twice.
    leaving_ = true;
    if (IsPureVector()) {
        if (plat::GameObject* overlayBoard = gamePanelCanvas_GamePanel_ColoringBoard.get())
            overlayBoard->setActive(false);
        startRoutine(SaveAsync(pop), "SaveAsync");
    } else {
        if (rawImg_Prompt)
            rawImg_Prompt->gameObject().setActive(false);
        if (plat::GameObject* board = coloringBoard.get()) {
            board->transform().setLocalScale({1, 1});
            board->transform().setLocalPosition({0, 0, 0});
        }
        if (plat::GameObject* overlayBoard = gamePanelCanvas_GamePanel_ColoringBoard.get())
            overlayBoard->setActive(false);
        startRoutine(Save(pop), "Save");
    }
    EventCenter::Broadcast(EventDefine::UpDateAudio);
}

plat::Routine GamePanel::Save(std::function<void()> callBack) {
    std::shared_ptr<HistoricalObject> record = currentHistoricalObject;
    if (!record)
        co_return;
    if (record->List_HistoricalColoring.empty()) {
        callBack();
        co_return;
    }
    SaveNow();
    // Wait for the capture this asked for (or one already asked for) to be handed over.
    while (captureQueued_)
        co_await plat::endOfFrame();
    plat::WaitAwaiter written = plat::waitUntil([this, record, started = now()] {
        ProgressSaver* saver = saverOf(Control());
        if (!saver || saveTicket_ == 0 || ProgressSaver::ended(saver->state(saveTicket_)))
            return true;
        if (now() - started < LeaveWaitSeconds)
            return false;
        plat::logError("GamePanel: the save of " + record->TextureInfoName + " is still unwritten after " +
                       std::to_string(static_cast<int>(LeaveWaitSeconds)) +
                       " s; leaving without waiting for it");
        return true;
    });
    co_await written;
    callBack();
}

// Pure-vector pictures save the same way: the capture itself shows uncoloured shapes white.
plat::Routine GamePanel::SaveAsync(std::function<void()> callBack) {
    return Save(std::move(callBack));
}

void GamePanel::MarkUnsaved() {
    const double t = now();
    if (!unsavedChanges_)
        firstUnsavedAt_ = t;
    unsavedChanges_ = true;
    lastUnsavedAt_ = t;
}

void GamePanel::SaveNow() {
    if (!unsavedChanges_ || captureQueued_ || !boardReady_ || !currentHistoricalObject)
        return;
    if (currentHistoricalObject->List_HistoricalColoring.empty()) {
        // A record without a coloured region is never written.
        unsavedChanges_ = false;
        return;
    }
    captureQueued_ = static_cast<bool>(startRoutine(CaptureAndHandOver(), "CaptureAndHandOver"));
}

plat::Routine GamePanel::CaptureAndHandOver() {
    co_await plat::endOfFrame();
    captureQueued_ = false;
    const std::shared_ptr<HistoricalObject> record = currentHistoricalObject;
    GlobalControl* gc = Control();
    if (!record || !boardReady_ || !gc || !gc->historicalManager)
        co_return;
    bool halfSize = false;
    std::optional<plat::Image> image = CaptureCleanBoard(&halfSize);
    if (!image) {
        plat::logError("GamePanel: the board of " + record->TextureInfoName +
                       " could not be captured; the save is tried again later");
        const double t = now();
        firstUnsavedAt_ = t + SaveRetrySeconds - AutoSaveLatestSeconds;
        lastUnsavedAt_ = t + SaveRetrySeconds - AutoSaveQuietSeconds;
        co_return;
    }
    record->UpdateStorageTime();
    saveTicket_ = gc->historicalManager->SaveInBackground(
        record->TextureInfoName, record->ToJson(), std::move(*image),
        halfSize ? ProgressSaver::Board::HalfCapture : ProgressSaver::Board::Capture);
    unsavedChanges_ = false;
}

std::optional<plat::Image> GamePanel::CaptureCleanBoard(bool* halfSize) {
    plat::GameObject* board = coloringBoard.get();
    plat::Renderer* renderer = plat::Renderer::current();
    if (!board || !renderer)
        return std::nullopt;
    plat::RectTransform& t = board->transform();
    const plat::Vec2f scale = t.localScale();
    const plat::Vec2f position = t.anchoredPosition();
    t.setLocalScale({1, 1});
    t.setAnchoredPosition({0, 0});
    // The screen composes a raster board's layers into one texture; the capture draws them
    // one by one from the colours alone: the board image under them, the line art over them.
    std::vector<plat::GameObject*> layersShown;
    plat::UiImage* boardImage = board->getComponent<plat::UiImage>();
    const plat::ColorF boardImageShown = boardImage ? boardImage->color() : plat::ColorF{};
    if (!IsPureVector())
        ShowBoardImage(true);
    if (!IsPureVector() && linesInTexture_) {
        auto showForCapture = [&layersShown](plat::GameObject* o) {
            if (o && !o->activeSelf()) {
                o->setActive(true);
                layersShown.push_back(o);
            }
        };
        if (meshLineArt_) {
            for (auto& holder : list_meshFilter)
                if (holder)
                    showForCapture(&holder->gameObject());
        } else {
            // The colouring texture holds the drawing as both images would draw it.
            if (rawImg_LineDraft)
                showForCapture(&rawImg_LineDraft->gameObject());
            if (rawImg_LineDraft1)
                showForCapture(&rawImg_LineDraft1->gameObject());
        }
    }
    // A raster board of textures is drawn at the saved size, a quarter of the pixels to draw
    // and read back, instead of at full size for the worker to halve.
    const bool half = HalfSizeCaptureEnabled && !IsPureVector() && drawnByBilinearTexturesOnly(*board);
    if (halfSize)
        *halfSize = half;
    plat::PixelRect halfRect;
    if (half) {
        const plat::PixelRect full = plat::screenPixelRect(board->transform());
        // Halving samples the full capture at 2x - 1/2 (rows alike), the average of pixels
        // 2x - 1 and 2x: the board moves by half a saved pixel so that the GPU's bilinear
        // sampling lands at the same place.
        t.setLocalScale({0.5f, 0.5f});
        const plat::Vec2f at0 = plat::RectTransform::worldToScreen(t.worldCorners()[0]);
        t.setAnchoredPosition({1, 1});
        const plat::Vec2f at1 = plat::RectTransform::worldToScreen(t.worldCorners()[0]);
        const plat::Vec2f perUnit{at1.x - at0.x, at1.y - at0.y};
        const plat::Vec2f target{std::floor(at0.x) + 0.5f, std::floor(at0.y) + 0.5f};
        t.setAnchoredPosition({perUnit.x != 0 ? (target.x - at0.x) / perUnit.x : 0,
                               perUnit.y != 0 ? (target.y - at0.y) / perUnit.y : 0});
        halfRect = {static_cast<int>(std::floor(at0.x)), static_cast<int>(std::floor(at0.y)), full.width / 2,
                    full.height / 2};
    }

    // Pure-vector pictures mark the selected colour's shapes grey in the meshes themselves:
    // every uncoloured shape is drawn white for the capture and put back after it.
    std::vector<std::pair<Part*, plat::ColorF>> changed;
    std::set<size_t> groups;
    if (IsPureVector() && currentTextureInfo) {
        for (Part& part : currentTextureInfo->PartsList) {
            if (part.isColored || !part.Geom || plat::toColor32(part.Geom->color) == opaqueWhite32)
                continue;
            changed.emplace_back(&part, part.Geom->color);
            part.Geom->color = opaqueWhite;
            groups.insert(static_cast<size_t>(part.GeomIndex / ShapesPerGroup));
        }
        for (size_t g : groups)
            RefillGroup(g);
    }

    // Raster pictures show the highlight through the colouring layer's texture: the capture
    // draws that layer from the colouring buffer alone.
    std::shared_ptr<plat::Texture> shownColouring;
    if (!IsPureVector() && rawImg_Coloring && coloringTexture_ &&
        pixels_Coloring.size() == coloringTexture_->data().size()) {
        if (!saveColouring_ || saveColouring_->width() != coloringTexture_->width() ||
            saveColouring_->height() != coloringTexture_->height()) {
            saveColouring_ =
                std::make_shared<plat::Texture>(coloringTexture_->width(), coloringTexture_->height());
            saveColouring_->loadRawData(pixels_Coloring);
            saveColouring_->apply();
        } else {
            // Only the rows filled since the last save go to the GPU again: a whole 4 MiB
            // upload would cost the frame more than the capture's drawing.
            std::span<uint8_t> kept = saveColouring_->data();
            const size_t row = static_cast<size_t>(saveColouring_->width()) * 4;
            int first = -1, last = -1;
            for (int y = 0; y < saveColouring_->height(); ++y) {
                const size_t at = static_cast<size_t>(y) * row;
                if (std::memcmp(kept.data() + at, pixels_Coloring.data() + at, row) == 0)
                    continue;
                std::memcpy(kept.data() + at, pixels_Coloring.data() + at, row);
                first = first < 0 ? y : first;
                last = y;
            }
            if (first >= 0)
                saveColouring_->apply({0, first, saveColouring_->width(), last - first + 1});
        }
        shownColouring = rawImg_Coloring->texture();
        rawImg_Coloring->setTexture(saveColouring_);
    }

    const plat::PixelRect rect = half ? halfRect : plat::screenPixelRect(board->transform());
    const plat::GameObject* highlight = rawImg_Prompt ? &rawImg_Prompt->gameObject() : nullptr;
    plat::Image image;
    const bool ok =
        !rect.empty() && plat::renderSubtree(
                             *renderer, *board, rect, {0, 0, 0, 255},
                             [highlight](const plat::GameObject& o) { return &o == highlight; }, image);

    if (shownColouring)
        rawImg_Coloring->setTexture(shownColouring);
    for (plat::GameObject* o : layersShown)
        o->setActive(false);
    if (boardImage)
        boardImage->setColor(boardImageShown);
    t.setLocalScale(scale);
    t.setAnchoredPosition(position);
    for (auto& [part, color] : changed)
        part->Geom->color = color;
    for (size_t g : groups)
        RefillGroup(g);
    if (!ok)
        return std::nullopt;
    return image;
}

void GamePanel::TickSaving() {
    const double t = now();
    if (saveMessageUntil_ >= 0 && t >= saveMessageUntil_) {
        ShowSaveMessage(false);
        saveMessageUntil_ = -1;
    }
    ProgressSaver* saver = saverOf(Control());
    if (saver && saveTicket_ != 0) {
        const ProgressSaver::State state = saver->state(saveTicket_);
        if (state == ProgressSaver::State::Failed) {
            ShowSaveMessage(true);
            saveMessageUntil_ = t + saveMessageSeconds;
            // Try again later, or at the next fill, pause or leave, whichever comes first.
            if (!unsavedChanges_) {
                unsavedChanges_ = true;
                firstUnsavedAt_ = t + SaveRetrySeconds - AutoSaveLatestSeconds;
                lastUnsavedAt_ = t + SaveRetrySeconds - AutoSaveQuietSeconds;
            }
        }
        if (ProgressSaver::ended(state) || state == ProgressSaver::State::Unknown) {
            saver->forget(saveTicket_);
            saveTicket_ = 0;
        }
    }
    if (!AutoSaveEnabled || !unsavedChanges_ || captureQueued_ || leaving_)
        return;
    if (t - lastUnsavedAt_ >= AutoSaveQuietSeconds || t - firstUnsavedAt_ >= AutoSaveLatestSeconds)
        SaveNow();
}

void GamePanel::ShowSaveMessage(bool shown) {
    plat::GameObject* background = FindOverlay("img_SaveMessageBg");
    if (!background)
        return;
    if (shown) {
        if (plat::GameObject* label = background->findChild("text_SaveMessage"))
            if (plat::Text* text = label->getComponent<plat::Text>()) {
                GlobalControl* gc = Control();
                const std::string key = "gamepanel_text_message_savefailed";
                text->setText(gc ? gc->GetLocalizationContent(key) : key);
            }
        background->setAsLastSibling();
    }
    background->setActive(shown);
}

void GamePanel::onApplicationQuit() {
    SaveNow();
}

void GamePanel::onApplicationPause(bool paused) {
    if (paused)
        SaveNow();
}

} // namespace Tintora1
