/*
 * Shows and hides an overlay whose child image is turned by a coroutine, one step per frame.
 * ShowLoading starts the routine and HideLoading stops it through the handle in spin_. Both reach
 * the child through image(), which looks it up on first need.
 */
#include "app/LoadingItem.h"

#include "platform/log.h"

namespace Tintora1 {

namespace {

// Degrees per frame; negative turns clockwise on the screen.
constexpr float spinStep = -1.0f;

plat::Routine spin(plat::Ref<plat::GameObject> image) {
    while (true) {
        co_await plat::nextFrame();
        // The reference is read again after each wait, since the image may have been destroyed in
        // between; the routine then ends by itself.
        plat::GameObject* target = image.get();
        if (!target) {
            co_return;
        }
        plat::RectTransform& rect = target->transform();
        rect.setLocalRotation(rect.localRotation() + spinStep);
    }
}

} // namespace

// spin_ is left at its default, so the copy holds no handle to the original's routine. img_Loading
// is copied as it is and left to remapReferences.
LoadingItem::LoadingItem(const LoadingItem& other) : plat::Behaviour(other), img_Loading(other.img_Loading) {}

void LoadingItem::Register() {
    plat::ComponentRegistry::add<LoadingItem>("LoadingItem");
}

void LoadingItem::awake() {
    image();
}

void LoadingItem::remapReferences(const plat::ReferenceMap& map) {
    map.remap(img_Loading);
}

plat::GameObject* LoadingItem::image() {
    if (!img_Loading) {
        img_Loading = gameObject().findChild("img_Loading");
        if (!img_Loading) {
            plat::logError("LoadingItem " + gameObject().path() + " has no child img_Loading");
        }
    }
    return img_Loading.get();
}

void LoadingItem::ShowLoading() {
    gameObject().setActive(true);
    plat::GameObject* target = image();
    if (target) {
        target->setActive(true);
    }
    if (IsSpinning()) {
        return;
    }
    // Without an image the routine gets an empty reference and ends after its first wait.
    spin_ = startRoutine(spin(img_Loading), "spin");
}

void LoadingItem::HideLoading() {
    if (spin_) {
        stopRoutine(spin_);
        spin_ = {};
    }
    if (plat::GameObject* target = image()) {
        target->setActive(false);
    }
    gameObject().setActive(false);
}

} // namespace Tintora1
