// LoadingItem.h — the loading indicator shown while a picture is prepared for play.
//
// An overlay object (the scene's "GamePanelCanvas/item_Loading") with a child image
// "img_Loading" that turns 1 degree clockwise every frame while the indicator shows.
// The gallery and the colouring screen ignore the back key while it is showing.
#pragma once

#include "platform/scene.h"

namespace Tintora1 {

class LoadingItem : public plat::Behaviour {
public:
    LoadingItem() = default;
    // A copy (a cloned template) spins nothing yet.
    LoadingItem(const LoadingItem& other);

    // Registers the component type "LoadingItem" for templates.
    static void Register();

    // Shows the overlay and starts turning the image; a second call keeps one spin.
    void ShowLoading();
    // Stops turning and hides the overlay; harmless when already hidden.
    void HideLoading();
    // Whether the spin routine runs.
    bool IsSpinning() const { return isRoutineRunning(spin_); }

    plat::Ref<plat::GameObject> img_Loading; // the child "img_Loading"

    void remapReferences(const plat::ReferenceMap& map) override;

protected:
    void awake() override;

private:
    plat::RoutineHandle spin_;

    // The image, found again when the indicator was built inactive (awake not yet run).
    plat::GameObject* image();
};

} // namespace Tintora1
