// special.h — one of the four entries of the featured album's page.
//
// Pressing an entry shows its style header above the pager, swaps the gallery's audio
// and more-games buttons for the back button, and asks the gallery to jump to the
// entry's album page (event ScrollViewRoll with the page and the featured album's name).
// The entry takes pointer-down and pointer-exit events so that they stop here.
#pragma once

#include <array>
#include <memory>

#include "app/ImageRes.h"
#include "platform/ui.h"

namespace Tintora1 {

class special : public plat::Behaviour, public plat::PointerDownHandler, public plat::PointerExitHandler {
public:
    // Pager page each entry leads to, by Index.
    static constexpr std::array<int, 4> targetPages{2, 4, 5, 7};

    // Sets the entry up as number index (0..3) of the featured album, whose All
    // presentation panel is All_Panel (it holds the "styleBg" header).
    void Init(int index, plat::GameObject* All_Panel);
    // Shows the style header and jumps the gallery to the entry's page.
    void OnClick();

    void onPointerDown(plat::PointerEventData&) override {}
    void onPointerExit(plat::PointerEventData&) override {}
    void remapReferences(const plat::ReferenceMap& map) override;

    // Registers the component type "special" for templates.
    static void Register();

    int Index = 0;
    std::shared_ptr<ImageRes> imageRes;
    plat::Ref<plat::GameObject> All_Panel;
    plat::Ref<plat::GameObject> styleObj; // "styleBg" under All_Panel

protected:
    void awake() override;

private:
    bool validIndex() const { return Index >= 0 && Index < static_cast<int>(targetPages.size()); }
};

} // namespace Tintora1
