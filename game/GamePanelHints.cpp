// GamePanel: hints and completion — flying the board to a region of the selected colour,
// the sequence that ends a finished picture and opens the completed screen — and the
// record button.
#include <algorithm>
#include <cmath>

#include "app/PanelKit.h"
#include "app/services/GlobalControl.h"
#include "game/GamePanel.h"
#include "game/GamePanelControl.h"
#include "game/RecordingPanel.h"
#include "model/TextureInfo.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

// Runs the screen's animated sequences and its record button. FindPart spends a hint to fly the
// board to an uncoloured region of the selected colour; ColoringCompletedRoutine flies it home,
// plays the effect, saves, and swaps this panel for the completed one. Both are routines that lock
// input, then move position and scale together by stepTowards once a frame, looking the board up
// again after each wait because it may be gone. The record button is a two-press toggle whose
// timer tells the dialog whether enough time passed between the presses.
constexpr float screenShare = 0.8f;
constexpr float animationFrames = 30.0f;
constexpr float recordingSeconds = 3.0f;

float lengthOf(plat::Vec2f v) {
    return v.length();
}

// One frame of a constant-speed move of value towards goal, along the direction from start.
plat::Vec2f stepTowards(plat::Vec2f value, plat::Vec2f start, plat::Vec2f goal, float speed, float dt) {
    // Returns the goal itself once a step would reach or pass it, so the callers' loops can end on
    // exact equality. With a step of 20 towards 100, a value of 85 lands on 100 instead of 105.
    if (lengthOf(goal - value) <= speed * dt)
        return goal;
    const plat::Vec2f dir = goal - start;
    const float len = lengthOf(dir);
    // dir / len is the unit direction; the zero check avoids dividing by zero when start and goal
    // coincide.
    return len == 0 ? goal : value + dir * (speed * dt / len);
}

void setInput(BasePanel& panel, bool on) {
    if (plat::CanvasGroup* group = panel.canvasGroup.get()) {
        group->setBlocksRaycasts(on);
        group->setInteractable(on);
    }
}

} // namespace

void GamePanel::FindPartBtnClick() {
    startRoutine(FindPart(), "FindPart");
}

// Checks the hint stock first, then the selection, so pressing without a selected colour costs
// nothing. The flight ends by itself when both position and scale equal their targets.
plat::Routine GamePanel::FindPart() {
    GlobalControl* gc = Control();
    if (!currentHistoricalObject || !gc)
        co_return;
    // With no hints left the press never flies the board: it does nothing on the first day, opens
    // the tip when ads are on, and otherwise adds one hint for a later press to use.
    if (currentHistoricalObject->NumberOfPrompts < 1) {
        if (gc->IsFirstDay())
            co_return;
        if (gc->isAds) {
            if (plat::GameObject* tip = FindOverlay("panel_Tip"))
                tip->setActive(true);
        } else {
            AddPromptProps();
        }
        co_return;
    }
    if (selectedColorId == 0 || selectedColor == plat::Color32{0, 0, 0, 0})
        co_return;
    currentHistoricalObject->SetNumberOfPrompts(currentHistoricalObject->NumberOfPrompts - 1);
    MarkUnsaved();
    const int32_t left = currentHistoricalObject->NumberOfPrompts;
    // "+" stands for an empty stock: the next press takes the branch above.
    if (text_NumberOfPrompts)
        text_NumberOfPrompts->setText(left == 0 ? "+" : std::to_string(left));

    // The loop has no break, so the last uncoloured region in the list is the target.
    Part* targetPart = nullptr;
    if (auto list = dict_DigitalPart.find(selectedColorId); list != dict_DigitalPart.end())
        for (Part* part : list->second)
            if (!part->isColored)
                targetPart = part;
    plat::GameObject* board = coloringBoard.get();
    if (!targetPart || !board)
        co_return;
    setInput(*this, false);

    const plat::Vec2f screen = engine().screenSize();
    // The region's longer side is made to fill 80% of the matching screen side: 216 wide on a 1080
    // wide screen gives 1080 * 0.8 / 216 = 4.
    float scaleFactor = targetPart->PartHeight < targetPart->PartWidth
                            ? screen.x * screenShare / static_cast<float>(targetPart->PartWidth)
                            : screen.y * screenShare / static_cast<float>(targetPart->PartHeight);
    // Written as a negation so that NaN also ends up as 1. A scale of at least 1 keeps clamper
    // from going negative, which std::clamp below relies on.
    if (!(scaleFactor >= 1))
        scaleFactor = 1;
    scaleFactor = std::min(scaleFactor, scaleMax);
    plat::RectTransform& t = board->transform();
    const plat::Vec2f lastPos = t.anchoredPosition();
    const float boardWidth = t.size().x, boardHeight = t.size().y;
    // How far the enlarged board may shift either way, the same limit as ClampBoardPosition: a
    // 1000 wide board at scale 3 may move 1000.
    const float clamper = boardWidth * (scaleFactor - 1) * 0.5f;
    // The region's centre measured from the board's centre, in unscaled board units.
    const plat::Vec2f c{
        static_cast<float>(targetPart->PartStartPoint.x + targetPart->PartWidth / 2) - boardWidth * 0.5f,
        static_cast<float>(targetPart->PartStartPoint.y + targetPart->PartHeight / 2) - boardHeight * 0.5f};
    // Shifting by the scaled opposite of c centres the region. On a 1000 wide board at scale 3, a
    // centre at 750 gives c = 250 and a shift of -750; a centre at 950 would need -1350 and is
    // clamped to -1000, so it stays off centre.
    const plat::Vec2f tempPos = c * -scaleFactor;
    const plat::Vec2f targetPos{std::clamp(tempPos.x, -clamper, clamper),
                                std::clamp(tempPos.y, -clamper, clamper)};
    // The floor keeps a zero frame time from dividing the speeds below by zero.
    const float dt0 = std::max(engine().deltaTime(), 1e-4f);
    // Speed that covers the distance in about 30 frames of the current length: 600 units at 1/60 s
    // is 1200 per second, or 20 a frame. The scale speed is derived alike, so both arrive
    // together.
    const float posSpeed = lengthOf(lastPos - targetPos) / (dt0 * animationFrames);
    const plat::Vec2f lastScale = t.localScale();
    const plat::Vec2f targetScale{scaleFactor, scaleFactor};
    const float scaleSpeed = lengthOf(lastScale - targetScale) / (dt0 * animationFrames);
    while (true) {
        plat::GameObject* b = coloringBoard.get();
        // Leaves the loop rather than the routine, so input is still switched back on below.
        if (!b)
            break;
        plat::RectTransform& bt = b->transform();
        if (bt.anchoredPosition() == targetPos && bt.localScale() == targetScale)
            break;
        const float dt = engine().deltaTime();
        bt.setAnchoredPosition(stepTowards(bt.anchoredPosition(), lastPos, targetPos, posSpeed, dt));
        bt.setLocalScale(stepTowards(bt.localScale(), lastScale, targetScale, scaleSpeed, dt));
        co_await plat::endOfFrame();
    }
    setInput(*this, true);
}

void GamePanel::AddPromptProps() {
    if (!currentHistoricalObject)
        return;
    currentHistoricalObject->SetNumberOfPrompts(currentHistoricalObject->NumberOfPrompts + 1);
    MarkUnsaved();
    if (text_NumberOfPrompts)
        text_NumberOfPrompts->setText(std::to_string(currentHistoricalObject->NumberOfPrompts));
}

void GamePanel::ColoringCompleted() {
    // DoColor calls this after any tap that leaves the progress full, so a repeat during the
    // sequence must not start a second one.
    if (isRoutineRunning(completion_))
        return;
    // The finished picture is saved at this frame's end, before the effect's heavy frames.
    SaveNow();
    completion_ = startRoutine(ColoringCompletedRoutine(), "ColoringCompleted");
}

// Input stays locked to the end of this routine, since the panel is about to be replaced. The save
// comes last and is handed the step that switches panels.
plat::Routine GamePanel::ColoringCompletedRoutine() {
    GlobalControl* gc = Control();
    if (gc)
        gc->ShowInt(std::nullopt);
    setInput(*this, false);
    co_await plat::endOfFrame();

    if (plat::GameObject* board = coloringBoard.get()) {
        plat::RectTransform& t = board->transform();
        const plat::Vec2f lastPos = t.anchoredPosition();
        const plat::Vec2f lastScale = t.localScale();
        const float dt0 = std::max(engine().deltaTime(), 1e-4f);
        // The goal is position 0 and scale 1, the same resting state as ResetZoom, so the distance
        // is simply the current offset.
        const float posSpeed = lengthOf(lastPos) / (dt0 * animationFrames);
        const float scaleSpeed = lengthOf(lastScale - plat::Vec2f{1, 1}) / (dt0 * animationFrames);
        while (true) {
            plat::GameObject* b = coloringBoard.get();
            if (!b)
                co_return;
            plat::RectTransform& bt = b->transform();
            if (bt.anchoredPosition() == plat::Vec2f{0, 0} && bt.localScale() == plat::Vec2f{1, 1})
                break;
            const float dt = engine().deltaTime();
            bt.setAnchoredPosition(stepTowards(bt.anchoredPosition(), lastPos, {0, 0}, posSpeed, dt));
            bt.setLocalScale(stepTowards(bt.localScale(), lastScale, {1, 1}, scaleSpeed, dt));
            co_await plat::endOfFrame();
        }
        co_await plat::waitSeconds(0.15);
    }

    plat::GameObject* effects = FindOverlay("effects_Completed");
    plat::ParticleEffect* particles = nullptr;
    if (effects) {
        effects->setActive(true);
        // The leading space is part of the child's name.
        if (plat::GameObject* burst = effects->findChild(" effects"))
            particles = burst->getComponent<plat::ParticleEffect>();
        if (particles)
            particles->play();
    }
    co_await plat::waitSeconds(3.0);
    if (particles)
        particles->stop();
    if (effects)
        effects->setActive(false);

    auto done = WhileAlive(*this, [](GamePanel& panel) {
        GlobalControl* control = panel.Control();
        if (!control)
            return;
        // The picture, record and line draft are held here before PopPanel, so they can be
        // selected again afterwards without reading the popped panel.
        const std::shared_ptr<TextureInfo> info = panel.currentTextureInfo;
        const std::shared_ptr<HistoricalObject> record = panel.currentHistoricalObject;
        const std::shared_ptr<plat::Texture> lineDraft = control->GetSelectedLineDarft();
        control->PopPanel();
        control->SetSelectedTextureInfo(info);
        control->SetSelectedHistoricalObject(record);
        control->SetSelectedLineDarft(lineDraft);
        control->PushPanel(PanelType::CompletedPanel);
    });
    if (IsPureVector())
        startRoutine(SaveAsync(done), "SaveAsync");
    else
        startRoutine(Save(done), "Save");
}

// The first press clears the flag and starts the timer; the second opens the dialog with whatever
// the flag has become, so 2 seconds gives false and 4 gives true.
void GamePanel::LiZhiBtnClick() {
    if (isRecording) {
        // Second press: the dialog says whether the time since the first press was long enough.
        RecordingPanel* dialog = nullptr;
        GlobalControl* gc = Control();
        plat::GameObject* canvas = engine().find("GamePanelCanvas");
        if (gc && canvas) {
            if (plat::GameObject* go = gc->Spawn(std::string(ObjectsFullName::recordingPanel), canvas)) {
                go->setAsLastSibling(); // over the screen's overlay
                dialog = go->getComponent<RecordingPanel>();
            }
        }
        // Without this, a timer left from a short recording could fire during the next one and
        // mark it long enough too early.
        stopRoutine(std::string_view("yieldChickTime"));
        if (dialog)
            dialog->_Init(isTimeSatisfy);
        else
            plat::logError("GamePanel: no record dialog " + std::string(ObjectsFullName::recordingPanel) +
                           (canvas ? "" : " (the scene has no GamePanelCanvas)"));
    } else {
        isTimeSatisfy = false;
        startRoutine(yieldChickTime(), "yieldChickTime");
    }
    // Recording shows the off-sprite, idle the on-sprite.
    if (plat::GameObject* button = FindOverlay("btn_LuZhi"))
        if (plat::GameObject* icon = button->child(0))
            if (plat::UiImage* image = icon->getComponent<plat::UiImage>()) {
                auto asset = dict_BtnImagesAsset.find("btn_Recording");
                if (asset != dict_BtnImagesAsset.end())
                    image->setSprite(isRecording ? asset->second.sprite_on : asset->second.sprite_off);
            }
    // Flipped last, because the branches and the sprite choice above read the state being left.
    isRecording = !isRecording;
}

// Looks only at the canvas's direct children, where LiZhiBtnClick spawns the dialog, and passes
// over inactive ones.
void GamePanel::CloseRecordingDialog() {
    plat::GameObject* canvas = engine().find("GamePanelCanvas");
    if (!canvas)
        return;
    for (size_t i = 0; i < canvas->childCount(); ++i) {
        plat::GameObject* child = canvas->child(i);
        if (RecordingPanel* dialog = child->activeSelf() ? child->getComponent<RecordingPanel>() : nullptr)
            dialog->Back();
    }
}

plat::Routine GamePanel::yieldChickTime() {
    co_await plat::waitSeconds(recordingSeconds);
    isTimeSatisfy = true;
}

} // namespace Tintora1
