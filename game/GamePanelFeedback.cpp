// GamePanel: the answer to a tap that colours nothing.
//
// A tap on the board that finds no uncoloured region of the selected colour is usually a
// tap on the wrong number or on a region already done; silence there reads as a broken
// screen. Pans and pinches never get here: only a release that counts as a tap fills.
#include "app/services/GlobalControl.h"
#include "content/ObjectsFullName.h"
#include "game/GamePanel.h"
#include "model/Part.h"
#include "model/TextureInfo.h"

namespace Tintora1 {

void GamePanel::MissedTap(Vec2 pixel) {
    if (!currentTextureInfo || pixel.x < 0 || pixel.y < 0 || pixel.x >= BoardSize || pixel.y >= BoardSize)
        return;
    const Part* tapped = nullptr;
    bool coloured = false;
    if (IsPureVector()) {
        if (pixels_RecolorPng.size() == static_cast<size_t>(BoardSize) * BoardSize) {
            const plat::Color32 key =
                pixels_RecolorPng[static_cast<size_t>(pixel.y) * BoardSize + static_cast<size_t>(pixel.x)];
            for (const Part& part : currentTextureInfo->PartsList)
                if (part.ColorIndex == key) {
                    tapped = &part;
                    break;
                }
        }
        coloured = tapped && tapped->isColored;
    } else {
        for (const Part& part : currentTextureInfo->PartsList)
            if (!part.isColored && RegionMatches(part, pixel.x, pixel.y)) {
                tapped = &part;
                break;
            }
        // Coloured regions are the painted pixels of the colouring layer.
        const size_t at = (static_cast<size_t>(pixel.x) + static_cast<size_t>(pixel.y) * BoardSize) * 4;
        coloured = !tapped && at + 3 < pixels_Coloring.size() && pixels_Coloring[at + 3] != 0;
    }
    if (!tapped && !coloured)
        return;
    ++missCount_;

    plat::Ref<plat::GameObject> label;
    if (tapped && !coloured) {
        auto found = dict_NumberText.find(tapped);
        if (found != dict_NumberText.end())
            label = found->second;
    }
    // A second miss during a pulse starts it again from the resting state.
    if (missFeedback_)
        stopRoutine(missFeedback_);
    if (plat::GameObject* button = selectedColorBtnObject.get())
        button->transform().setLocalScale({SelectedBtnScale, SelectedBtnScale});
    for (auto& [part, object] : dict_NumberText)
        if (plat::GameObject* o = object.get())
            if (plat::Text* text = o->getComponent<plat::Text>())
                if (text->color32() == MissFlashColor)
                    text->setColor(labelRestColor_);
    missFeedback_ = startRoutine(MissFeedback(selectedColorBtnObject, label), "MissFeedback");
    GlobalControl* gc = globalControl ? globalControl : GlobalControl::Instance();
    if (gc && gc->audioManager)
        gc->audioManager->PlayEffect(std::string(ObjectsFullName::audioClip_Miss));
}

plat::Routine GamePanel::MissFeedback(plat::Ref<plat::GameObject> button, plat::Ref<plat::GameObject> label) {
    plat::Text* text = label ? label->getComponent<plat::Text>() : nullptr;
    if (text) {
        labelRestColor_ = text->color();
        text->setColor32(MissFlashColor);
    }
    if (button)
        button->transform().setLocalScale({MissPulseScale, MissPulseScale});
    co_await plat::waitSeconds(MissPulseSeconds);
    // The button may have been used up or deselected meanwhile: only the selected one rests at 1.3.
    if (button) {
        const float rest = button.get() == selectedColorBtnObject.get() ? SelectedBtnScale : 1.0f;
        button->transform().setLocalScale({rest, rest});
    }
    co_await plat::waitSeconds(MissFlashSeconds - MissPulseSeconds);
    if (label)
        if (plat::Text* t = label->getComponent<plat::Text>())
            t->setColor(labelRestColor_);
    missFeedback_ = {};
}

} // namespace Tintora1
