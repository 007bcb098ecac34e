/*
 * Sets up a featured entry's pictures and turns a press on it into a jump to an album page. awake
 * binds the click once, and Init can then run for each reuse, storing the index, the panel and the
 * header that OnClick relies on. A press before a valid Init, or after the panel is gone, is
 * logged and changes nothing.
 */
#include "gallery/special.h"

#include "app/EventCenter.h"
#include "app/PanelKit.h"
#include "app/services/GlobalControl.h"
#include "content/Album.h"
#include "platform/log.h"

namespace Tintora1 {

namespace {

std::shared_ptr<plat::Sprite> spriteAt(const std::vector<std::shared_ptr<plat::Sprite>>& list, int index) {
    // An index outside the list gives null, which setImage takes as "keep the current picture", so
    // a short sprite list does no harm.
    return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : nullptr;
}

void setImage(plat::GameObject* object, std::shared_ptr<plat::Sprite> sprite) {
    plat::UiImage* image = object ? object->getComponent<plat::UiImage>() : nullptr;
    if (image && sprite)
        image->setSprite(std::move(sprite));
}

void setActive(plat::GameObject* root, const char* name, bool active) {
    if (plat::GameObject* o = root ? root->findChild(name) : nullptr)
        o->setActive(active);
    else
        plat::logWarning(std::string("special: the gallery has no ") + name);
}

} // namespace

void special::Register() {
    plat::ComponentRegistry::add<special>("special");
}

void special::awake() {
    // Pooled entries are set up again by Init but woken once, so one binding serves every use.
    if (auto* button = gameObject().getComponent<plat::Button>())
        BindClick(*button, *this, &special::OnClick);
}

void special::Init(int index, plat::GameObject* panel) {
    GlobalControl* gc = GlobalControl::Instance();
    // The control's shared images come first; a separate load happens only when there is no
    // control or it holds none.
    imageRes = gc && gc->imageRes ? gc->imageRes : ImageRes::Load();
    // Stored before the check on purpose of the later test: an invalid index stays in place, and
    // OnClick refuses it through validIndex.
    Index = index;
    All_Panel = panel;
    styleObj = panel ? panel->findChild("styleBg") : nullptr;
    if (!validIndex()) {
        plat::logError("special::Init: no entry " + std::to_string(index) + " (there are four)");
        return;
    }
    if (!styleObj)
        plat::logWarning("special::Init: the All panel has no styleBg");
    if (!imageRes)
        return;
    setImage(&gameObject(), spriteAt(imageRes->Sprite_ScrollSpecial, Index));
    setImage(gameObject().findChild("name"), spriteAt(imageRes->Sprite_SpecialName, Index));
}

void special::OnClick() {
    plat::GameObject* panel = All_Panel.get();
    if (!validIndex() || !panel) {
        plat::logError("special::OnClick: the entry was not set up; nothing happens");
        return;
    }
    // The header is optional: without it the buttons still change and the jump is still sent.
    if (plat::GameObject* header = styleObj.get()) {
        header->setActive(true);
        if (imageRes)
            setImage(header, spriteAt(imageRes->Sprite_StyleBg, Index));
    }
    // The three buttons are searched for from the panel's parent, so the panel must still be
    // attached to the gallery.
    plat::GameObject* root = panel->parent();
    setActive(root, "btn_Audio", false);
    setActive(root, "btn_Moregame", false);
    setActive(root, "btn_Back", true);
    // validIndex has already bounded Index, so the cast and the array access hold. Entry 2, for
    // example, sends page 5.
    EventCenter::Broadcast(EventDefine::ScrollViewRoll, targetPages[static_cast<size_t>(Index)],
                           std::string(Album::featuredName));
}

void special::remapReferences(const plat::ReferenceMap& map) {
    plat::Behaviour::remapReferences(map);
    map.remap(All_Panel);
    map.remap(styleObj);
}

} // namespace Tintora1
