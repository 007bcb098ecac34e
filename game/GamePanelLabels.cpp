// GamePanel: which number labels a frame walks. A picture at the region limit has 20,000
// labels; at the whole-board view most are too small to read (Text::draw skips them) and
// zoomed in most are off the screen (the renderer clips them), but the renderer learns
// either only after working out each label's place on the screen, every frame. The board
// knows both from one matrix: labels that cannot show have their text switched off, and
// the choice is made again only when the board moves, zooms or the screen changes size.
#include <algorithm>
#include <cmath>

#include "game/GamePanel.h"
#include "platform/render.h"

namespace Tintora1 {

namespace {

// The vertical scale of a matrix, as Text::draw measures a label's font on the screen.
float verticalScale(const plat::Affine2& m) {
    return std::sqrt(m.c * m.c + m.d * m.d);
}

// A label switches on a little before Text::draw would first show it, so rounding never
// hides one that it would draw.
constexpr float readableSlack = 1.02f;

plat::GameObject* labelContainer(plat::GameObject* overlayBoard) {
    return overlayBoard ? overlayBoard->findChild("container_text_Digital") : nullptr;
}

} // namespace

void GamePanel::TrackLabels() {
    labelViews_.clear();
    labelsShownFor_ = {0, 0, 0, 0, 0, 0};
    plat::GameObject* container = labelContainer(gamePanelCanvas_GamePanel_ColoringBoard.get());
    if (!container)
        return;
    const plat::Affine2 toContainer = container->transform().worldMatrix().inverse();
    const float containerScale = verticalScale(container->transform().worldMatrix());
    labelViews_.reserve(dict_NumberText.size());
    for (auto& [part, ref] : dict_NumberText) {
        plat::GameObject* label = ref.get();
        plat::Text* text = label ? label->getComponent<plat::Text>() : nullptr;
        if (!text)
            continue;
        text->setEnabled(true);
        const plat::Rectf box = label->transform().worldBounds();
        LabelView view;
        view.label = ref;
        view.centre = toContainer.apply({box.x + box.width / 2, box.y + box.height / 2});
        const plat::Vec2f half = toContainer.applyVector({box.width / 2, box.height / 2});
        view.reach = std::hypot(half.x, half.y);
        // The label's own scale under the container's: its font shows at fontSize * that
        // * the container's screen scale pixels.
        const float own =
            containerScale > 0 ? verticalScale(label->transform().worldMatrix()) / containerScale : 0;
        const float pixelsAtScaleOne = static_cast<float>(text->fontSize()) * own;
        view.readableAt = text->minPixelSize() <= 0 ? 0
                          : pixelsAtScaleOne > 0    ? text->minPixelSize() / pixelsAtScaleOne
                                                    : INFINITY;
        labelViews_.push_back(view);
    }
    ShowReachableLabels(true);
}

void GamePanel::ShowReachableLabels(bool force) {
    if (labelViews_.empty())
        return;
    plat::GameObject* container = labelContainer(gamePanelCanvas_GamePanel_ColoringBoard.get());
    const plat::Renderer* renderer = plat::Renderer::current();
    if (!container)
        return;
    const plat::Affine2 m = container->transform().worldMatrix();
    const plat::Vec2f screen =
        renderer ? plat::Vec2f{static_cast<float>(renderer->width()), static_cast<float>(renderer->height())}
                 : plat::Vec2f{0, 0};
    auto same = [](const plat::Affine2& x, const plat::Affine2& y) {
        return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
    };
    if (!force && same(m, labelsShownFor_) && screen == labelsScreen_)
        return;
    labelsShownFor_ = m;
    labelsScreen_ = screen;

    const float scale = verticalScale(m) * readableSlack;
    // The screen in the container's units (no renderer: nothing is known to be off it).
    float x0 = -INFINITY, x1 = INFINITY, y0 = -INFINITY, y1 = INFINITY;
    if (renderer) {
        const plat::Affine2 inverse = m.inverse();
        const plat::Vec2f corners[4] = {inverse.apply({0, 0}), inverse.apply({screen.x, 0}),
                                        inverse.apply({0, screen.y}), inverse.apply(screen)};
        x0 = y0 = INFINITY;
        x1 = y1 = -INFINITY;
        for (const plat::Vec2f& c : corners) {
            x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
        }
    }
    size_t shown = 0;
    for (LabelView& view : labelViews_) {
        const bool on = scale >= view.readableAt && view.centre.x + view.reach >= x0 &&
                        view.centre.x - view.reach <= x1 && view.centre.y + view.reach >= y0 &&
                        view.centre.y - view.reach <= y1;
        shown += on ? 1 : 0;
        if (on == view.shown)
            continue;
        view.shown = on;
        if (plat::GameObject* label = view.label.get())
            if (plat::Text* text = label->getComponent<plat::Text>())
                text->setEnabled(on);
    }
    // With none to show (a whole board of small regions), a see-through group keeps the
    // frame from walking the labels at all.
    HideAllLabels(*container, shown == 0);
}

void GamePanel::HideAllLabels(plat::GameObject& container, bool hidden) {
    plat::CanvasGroup* group = container.getComponent<plat::CanvasGroup>();
    if (!group && !hidden)
        return;
    if (!group) {
        group = container.addComponent<plat::CanvasGroup>();
        group->setAlpha(0);
        group->setBlocksRaycasts(false);
    }
    group->setEnabled(hidden);
}

void GamePanel::ForgetLabels() {
    // Pooled labels go back with their text on, as the next picture (or any other user of
    // the pool) expects them.
    for (LabelView& view : labelViews_)
        if (plat::GameObject* label = view.label.get())
            if (plat::Text* text = label->getComponent<plat::Text>())
                text->setEnabled(true);
    labelViews_.clear();
    if (plat::GameObject* container = labelContainer(gamePanelCanvas_GamePanel_ColoringBoard.get()))
        HideAllLabels(*container, false);
}

} // namespace Tintora1
