// HelpScroll.h — a horizontally paged help view whose page texts are localised on creation.
//
// Each child of the content is a page; the first text label in a page holds a
// localisation key, replaced by its text when the view is created. A drag moves one
// page when it went at least a fifth of a page, then the view slides there (a tenth of
// the remaining distance per frame, snapping within a tenth of a page).
#pragma once

#include "platform/ui.h"

namespace Tintora1 {

class HelpScroll : public plat::ScrollRect {
public:
    // Back to page 0 at once.
    void Show();

    int CurrentPage() const { return currentPage; }
    void CurrentPage(int page) { currentPage = page; }

    void onBeginDrag(plat::PointerEventData& e) override;
    void onEndDrag(plat::PointerEventData& e) override;

    // Registers the component type "HelpScroll" for templates.
    static void Register();

    bool isSlide = false;
    float lastHorizontalNormalizedPosition = 0;

protected:
    void start() override;
    void lateUpdate() override;

private:
    int currentPage = 0;

    int pageCount() const;
};

} // namespace Tintora1
