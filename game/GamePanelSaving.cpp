// GamePanel: leaving and saving — the progress document and an image of the board as
// shown at scale 1, captured from the screen at the end of a frame.
#include <cmath>

#include "app/EventCenter.h"
#include "app/GlobalControl.h"
#include "game/GamePanel.h"
#include "game/GamePanelControl.h"
#include "model/TextureInfo.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

constexpr plat::ColorF opaqueWhite{1, 1, 1, 1};

// The board's on-screen rectangle in whole pixels, read back from this frame's drawing.
std::shared_ptr<plat::Texture> captureBoard(plat::GameObject* board) {
    if (!board)
        return nullptr;
    const std::array<plat::Vec2f, 4> corners = board->transform().worldCorners();
    const plat::Vec2f pos = plat::RectTransform::worldToScreen(corners[0]);
    const plat::Vec2f size{corners[2].x - corners[0].x, corners[1].y - corners[0].y};
    const plat::PixelRect rect{static_cast<int>(pos.x), static_cast<int>(pos.y), static_cast<int>(size.x),
                               static_cast<int>(size.y)};
    if (rect.empty() || !plat::Renderer::current())
        return nullptr;
    return plat::Texture::captureScreen(rect, plat::TextureFormat::RGB24);
}

} // namespace

void GamePanel::GoBack() {
    if (!IsOnTop())
        return;
    GlobalControl* gc = GameControl(*this);
    if (gc) {
        plat::GameObject* loading =
            gc->gameFieldManager ? gc->gameFieldManager->LoadingItemObject() : nullptr;
        if (loading && loading->activeInHierarchy())
            return;
    }
    const plat::Ref<GamePanel> self(this);
    auto pop = [self] {
        if (self)
            if (GlobalControl* control = GameControl(*self))
                control->PopPanel();
    };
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
    GlobalControl* gc = GameControl(*this);
    record->UpdateStorageTime();
    if (gc)
        gc->SaveHistoricalObject(record->TextureInfoName, record->ToJson());
    co_await plat::endOfFrame();
    std::shared_ptr<plat::Texture> image = captureBoard(coloringBoard.get());
    if (image && gc)
        gc->SaveHistoricalColoring(record->TextureInfoName, *image);
    callBack();
}

plat::Routine GamePanel::SaveAsync(std::function<void()> callBack) {
    std::shared_ptr<HistoricalObject> record = currentHistoricalObject;
    std::shared_ptr<TextureInfo> info = currentTextureInfo;
    if (!record)
        co_return;
    if (record->List_HistoricalColoring.empty() || !info) {
        callBack();
        co_return;
    }
    GlobalControl* gc = GameControl(*this);
    record->UpdateStorageTime();
    if (gc)
        gc->SaveHistoricalObject(record->TextureInfoName, record->ToJson());
    plat::GameObject* board = coloringBoard.get();
    const plat::Vec2f tempScale = board ? board->transform().localScale() : plat::Vec2f{1, 1};
    const plat::Vec2f tempVector = board ? board->transform().anchoredPosition() : plat::Vec2f{};
    if (board) {
        board->transform().setLocalScale({1, 1});
        board->transform().setAnchoredPosition({0, 0});
    }
    plat::GameObject* overlayBoard = gamePanelCanvas_GamePanel_ColoringBoard.get();
    plat::GameObject* labels = overlayBoard ? overlayBoard->findChild("container_text_Digital") : nullptr;
    if (labels)
        labels->setActive(false);
    std::vector<std::pair<Part*, plat::Color32>> tempDict;
    for (Part& part : info->PartsList) {
        if (part.isColored || !part.Geom)
            continue;
        tempDict.emplace_back(&part, plat::toColor32(part.Geom->color));
        part.Geom->color = opaqueWhite;
    }
    RefillAllGroups();
    co_await plat::endOfFrame();

    std::shared_ptr<plat::Texture> image = captureBoard(coloringBoard.get());
    if (plat::GameObject* b = coloringBoard.get()) {
        b->transform().setLocalScale(tempScale);
        b->transform().setAnchoredPosition(tempVector);
    }
    if (labels)
        labels->setActive(true);
    for (auto& [part, color] : tempDict)
        if (part->Geom)
            part->Geom->color = plat::toColorF(color);
    RefillAllGroups();
    if (image && gc)
        gc->SaveHistoricalColoring(record->TextureInfoName, *image);
    callBack();
}

void GamePanel::onApplicationQuit() {
    if (!currentHistoricalObject || !gameObject().activeInHierarchy())
        return;
    if (IsPureVector())
        startRoutine(SaveAsync([] {}), "SaveAsync");
    else
        startRoutine(Save([] {}), "Save");
}

} // namespace Tintora1
