/*
 * Builds a fixed scene of plain shapes and text under one canvas object, using only engine calls
 * and constants written here. Two helpers cover the repeated patterns: one makes an object that
 * spans its parent, the other a centred line of text. The builder creates each parent before its
 * children, because a child is attached by passing the parent's pointer to createObject. Nothing
 * is returned or kept, and the options are ignored.
 */
#include "main/engine_scene.h"

#include "platform/log.h"
#include "platform/ui.h"

namespace Tintora1 {

using namespace plat;

namespace {

// The anchors sit on the parent's opposite corners and the size delta is zero, so the object takes
// its extent from the parent rather than from a size of its own.
GameObject* stretched(Engine& engine, const char* name, GameObject* parent) {
    GameObject* o = engine.createObject(name, parent);
    o->transform().setAnchorMin({0, 0});
    o->transform().setAnchorMax({1, 1});
    o->transform().setSizeDelta({0, 0});
    return o;
}

// The box is 1000 wide and 1.6 times the font size high, so size 150 gives a height of 240. The
// text component is returned so that a caller can still adjust the box.
Text* label(Engine& engine, const char* name, GameObject* parent, const char* text, int size, Vec2f pos,
            Color32 color) {
    GameObject* o = engine.createObject(name, parent);
    o->transform().setSizeDelta({1000, size * 1.6f});
    o->transform().setAnchoredPosition(pos);
    auto* t = o->addComponent<Text>();
    t->setText(text);
    t->setFontSize(size);
    t->setAlignment(TextAnchor::MiddleCenter);
    t->setColor32(color);
    return t;
}

} // namespace

void buildEngineScene(Engine& engine, const Options&) {
    GameObject* root = engine.createObject("Canvas");
    root->addComponent<Canvas>();

    GameObject* bg = stretched(engine, "img_Background", root);
    bg->addComponent<UiImage>()->setColor32({250, 244, 235, 255});

    GameObject* stripe = engine.createObject("img_Stripe", root);
    stripe->transform().setSizeDelta({1400, 260});
    // The same position as the title, so the tilted stripe and the text share a centre.
    stripe->transform().setAnchoredPosition({0, 420});
    stripe->transform().setLocalRotation(-8);
    stripe->addComponent<UiImage>()->setColor32({255, 196, 120, 255});

    label(engine, "text_Title", root, "Tintora", 150, {0, 420}, {60, 40, 90, 255});
    label(engine, "text_Subtitle", root, "填色 · colour by number", 56, {0, 200}, {110, 90, 120, 255});

    GameObject* btn = engine.createObject("btn_Start", root);
    btn->transform().setSizeDelta({520, 160});
    btn->transform().setAnchoredPosition({0, -300});
    auto* img = btn->addComponent<UiImage>();
    img->setColor32({92, 170, 120, 255});
    auto* button = btn->addComponent<Button>();
    button->addListener([] { logInfo("engine scene: Start pressed"); });
    Text* caption = label(engine, "text_Start", btn, "Start", 72, {0, 0}, {255, 255, 255, 255});
    // Replaces the 1000 × 115.2 box that label() made for size 72 with the button's own size.
    caption->transform().setSizeDelta({520, 160});

    // Colour swatches: a row laid out by a layout group.
    GameObject* row = engine.createObject("panel_Swatches", root);
    // Five swatches of 120 with four gaps of 30 need 720 of the 900 units.
    row->transform().setSizeDelta({900, 120});
    row->transform().setAnchoredPosition({0, -620});
    auto* layout = row->addComponent<HorizontalLayoutGroup>();
    layout->setSpacing(30);
    layout->setChildAlignment(TextAnchor::MiddleCenter);
    const Color32 swatches[] = {{230, 80, 70, 255},
                                {250, 190, 60, 255},
                                {90, 180, 110, 255},
                                {70, 140, 220, 255},
                                {160, 90, 190, 255}};
    int i = 0;
    for (Color32 c : swatches) {
        GameObject* s = engine.createObject("img_Swatch" + std::to_string(i++), row);
        s->transform().setSizeDelta({120, 120});
        auto* si = s->addComponent<UiImage>();
        si->setColor32(c);
        // i was already incremented for the name, so 3 means the third swatch, img_Swatch2; it
        // alone becomes a radial fill at 70 %.
        if (i == 3) {
            si->setType(ImageType::Filled);
            si->setFillMethod(FillMethod::Radial360);
            si->setFillAmount(0.7f);
        }
    }
}

} // namespace Tintora1
