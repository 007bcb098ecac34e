/*
 * Decides which tiles of an album are shown in its strip (Main) or page (All), and fills the
 * featured page with its special entries. AlbumShow sets the flag for one presentation and enables
 * its scroll view; while that flag is set, AlbumChildrenScrollDragEvent passes both tile maps to
 * CheckTextureItem, which shows or hides each tile. AlbumHide releases the tiles and clears the
 * flag again. The two presentations keep separate flags, scroll views and tile rectangles, so one
 * can be hidden while the other stays up.
 */
#include "gallery/AlbumTiles.h"

#include <string>

#include "app/services/GlobalControl.h"
#include "content/ObjectsFullName.h"
#include "gallery/TextureItem.h"
#include "gallery/special.h"
#include "platform/log.h"

namespace Tintora1 {

namespace {

constexpr int specialCount = 4;
// Special entry i sits at (540, -240 - 420 i) from the top left of the featured page.
constexpr float specialX = 540, specialFirstY = -240, specialStride = 420;

bool within(float v, float min, float max) {
    return min <= v && v <= max;
}

} // namespace

namespace {

// A strip (or page) ticks only while its album is on screen there.
void setStripTicking(const plat::Ref<plat::ScrollRect>& strip, bool on) {
    if (plat::ScrollRect* s = strip.get())
        s->setEnabled(on);
}

} // namespace

void AlbumShow(Album& album, SelectionPanelEnum panelEnum) {
    const bool all = panelEnum == SelectionPanelEnum::All;
    (all ? album.isAlubmShow_All : album.isAlubmShow_Main) = true;
    setStripTicking(all ? album.All_Scroll_AlbumChildren : album.Main_Scroll_AlbumChildren, true);
}

void AlbumHide(Album& album, SelectionPanelEnum panelEnum) {
    // A reference, so clearing it below writes to the album's own flag. A second hide in a row
    // returns early without touching the tiles.
    bool& shown = panelEnum == SelectionPanelEnum::All ? album.isAlubmShow_All : album.isAlubmShow_Main;
    if (!shown)
        return;
    for (auto& [name, tile] : album.Dict_TextureItem)
        if (tile)
            tile->TextureItemHide(panelEnum);
    for (auto& [name, tile] : album.Dict_TextureItemRecommend)
        if (tile)
            tile->TextureItemHide(panelEnum);
    shown = false;
    setStripTicking(panelEnum == SelectionPanelEnum::All ? album.All_Scroll_AlbumChildren
                                                         : album.Main_Scroll_AlbumChildren,
                    false);
}

void AlbumChildrenScrollDragEvent(Album& album, SelectionPanelEnum panelEnum) {
    const bool shown = panelEnum == SelectionPanelEnum::All ? album.isAlubmShow_All : album.isAlubmShow_Main;
    if (!shown)
        return;
    CheckTextureItem(album, panelEnum, album.Dict_TextureItemRecommend, Style::Recommend);
    CheckTextureItem(album, panelEnum, album.Dict_TextureItem, Style::normal);
}

void CheckTextureItem(Album& album, SelectionPanelEnum panelEnum, TextureItemDict& tiles, Style style) {
    const bool main = panelEnum == SelectionPanelEnum::Main;
    plat::ScrollRect* scroll =
        (main ? album.Main_Scroll_AlbumChildren : album.All_Scroll_AlbumChildren).get();
    plat::RectTransform* viewport = scroll ? scroll->viewport() : nullptr;
    // Without a viewport nothing can be judged, so the tiles keep their present state.
    if (!viewport)
        return;
    const plat::Rectf v = viewport->rect();
    const bool horizontal = scroll->horizontal();
    for (auto& [name, tile] : tiles) {
        if (!tile)
            continue;
        plat::GameObject* parent = (main ? tile->main_Parent : tile->all_Parent).get();
        // A tile with no parent in this presentation has no position to convert, so it is
        // released.
        if (!parent) {
            tile->TextureItemHide(panelEnum);
            continue;
        }
        const plat::Vec3f local = main ? tile->Main_LocalPosition() : tile->All_LocalPosition();
        // The stored position is local to the tile's parent, so it goes through world and screen
        // space to reach the viewport's own units, where scrolling is already included.
        const plat::Vec2f world = parent->transform().localToWorld({local.x, local.y});
        const std::optional<plat::Vec2f> p =
            viewport->screenPointToLocal(plat::RectTransform::worldToScreen(world));
        bool visible = false;
        if (p && horizontal) {
            const float xMin = main ? tile->main_rectXMin : tile->all_rectXMin;
            const float xMax = main ? tile->main_rectXMax : tile->all_rectXMax;
            // Both ends count as inside. With a viewport from -500 to 500 and tile edges at -200
            // and 200, p.x = 650 puts the left edge at 450, so the tile shows; at 750 the edges
            // are 550 and 950, so it hides.
            visible = within(xMin + p->x, v.x, v.xMax()) || within(xMax + p->x, v.x, v.xMax());
        } else if (p) {
            const float yMin = main ? tile->main_rectYMin : tile->all_rectYMin;
            const float yMax = main ? tile->main_rectYMax : tile->all_rectYMax;
            // Halving doubles the reach: for a viewport from -900 to 900, an edge counts up to
            // 1800 either way, so tiles appear before they scroll into view.
            visible = within((yMin + p->y) / 2, v.y, v.yMax()) || within((yMax + p->y) / 2, v.y, v.yMax());
        }
        // Called on every check, not only when visibility changes.
        if (visible)
            tile->TextureItemShow(panelEnum, style);
        else
            tile->TextureItemHide(panelEnum);
    }
}

void CreateSelected(Album& album) {
    GlobalControl* gc = GlobalControl::Instance();
    plat::ScrollRect* page = album.All_Scroll_AlbumChildren.get();
    plat::RectTransform* content = page ? page->content() : nullptr;
    if (!gc || !content) {
        plat::logError("Album::CreateSelected(" + album.albumName +
                       "): no All page to put the special entries in");
        return;
    }
    // Existing entries are not looked for, so each call adds another set. If the pool runs out
    // midway, those already placed stay.
    for (int i = 0; i < specialCount; ++i) {
        plat::GameObject* entry = gc->Spawn(std::string(ObjectsFullName::special), &content->gameObject());
        if (!entry) {
            plat::logError("Album::CreateSelected(" + album.albumName + "): the pool gave no special entry");
            return;
        }
        plat::RectTransform& rect = entry->transform();
        rect.setAnchorMin({0, 1});
        rect.setAnchorMax({0, 1});
        // Measured from the top left anchor set just above; the last entry, i = 3, lands at y =
        // -240 - 1260 = -1500.
        rect.setAnchoredPosition({specialX, specialFirstY - specialStride * static_cast<float>(i)});
        if (special* s = entry->getComponent<special>())
            s->Init(i, album.All_Scroll.get());
        else
            plat::logError("Album::CreateSelected: " + std::string(ObjectsFullName::special) +
                           " has no special component");
    }
}

} // namespace Tintora1
