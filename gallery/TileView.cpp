/*
 * Borrows tile objects from the pool, sets up their named parts and hands them back blank. Spawn
 * and Release both send a null texture through SetTexture, so a tile begins and ends its use with
 * both picture layers invisible; in between, its owner fills in textures, sprites and the badge.
 * The view's only state is the object pointer, and parts are looked up by path on each call, so a
 * view can be built around a tile whenever one is needed.
 */
#include "gallery/TileView.h"

#include <charconv>

#include "app/services/GlobalControl.h"
#include "content/ObjectsFullName.h"

namespace Tintora1 {

plat::GameObject* TileView::Spawn(GlobalControl& globalControl, plat::GameObject* parent, plat::Vec2f anchors,
                                  float size, plat::Vec2f anchoredPosition) {
    plat::GameObject* tile = globalControl.Spawn(std::string(ObjectsFullName::item_Texture), parent);
    if (!tile)
        return nullptr;
    plat::RectTransform& rect = tile->transform();
    // Equal minimum and maximum anchors pin the tile to one point of the parent, so the size delta
    // below is its full size, not an addition to a stretched span.
    rect.setAnchorMin(anchors);
    rect.setAnchorMax(anchors);
    rect.setSizeDelta({size, size});
    rect.setAnchoredPosition(anchoredPosition);
    // A raw image without a texture draws an opaque white quad. A pooled object made for the
    // first time has never been through Release, so both layers are cleared here too: until
    // its images arrive a tile shows its plain background, then its line drawing on it.
    const TileView view(tile);
    view.SetTexture(lineDraft, nullptr);
    view.SetTexture(historicalColoring, nullptr);
    return tile;
}

void TileView::Release(GlobalControl* globalControl) {
    if (!tile_)
        return;
    SetTexture(lineDraft, nullptr);
    SetTexture(historicalColoring, nullptr);
    SetActive(lockButton, false);
    // Listeners go before the object returns to the pool; one left behind would run the old
    // owner's action for the next tile.
    if (plat::Button* b = TileButton())
        b->removeAllListeners();
    if (plat::Button* b = SortButton())
        b->removeAllListeners();
    // Without a control the tile is blanked but not returned. tile_ keeps its value either way, so
    // don't use the view after this call.
    if (globalControl)
        globalControl->UnSpawn(tile_);
}

void TileView::SetActive(const char* path, bool active) const {
    if (plat::GameObject* o = tile_ ? tile_->findChild(path) : nullptr)
        o->setActive(active);
}

void TileView::SetTexture(const char* path, std::shared_ptr<plat::Texture> texture) const {
    plat::RawImage* image = Find<plat::RawImage>(path);
    if (!image)
        return;
    // Only alpha changes, so the template's tint colour survives. It is worked out before the move
    // below empties the pointer.
    plat::ColorF tint = image->tint();
    tint.a = texture ? 1.0f : 0.0f;
    image->setTint(tint);
    image->setTexture(std::move(texture));
}

std::shared_ptr<plat::Texture> TileView::Texture(const char* path) const {
    plat::RawImage* image = Find<plat::RawImage>(path);
    return image ? image->texture() : nullptr;
}

void TileView::SetSprite(const char* path, std::shared_ptr<plat::Sprite> sprite) const {
    // A null sprite leaves the present picture in place, unlike SetTexture, where null hides the
    // image.
    if (plat::UiImage* image = Find<plat::UiImage>(path); image && sprite)
        image->setSprite(std::move(sprite));
}

plat::Button* TileView::TileButton() const {
    return tile_ ? tile_->getComponent<plat::Button>() : nullptr;
}

plat::Button* TileView::SortButton() const {
    return Find<plat::Button>(sortButton);
}

void TileView::ShowBadge(const std::optional<std::string>& progress, bool completedMark,
                         bool newIconShown) const {
    const bool hasProgress = progress && !progress->empty();
    SetActive(progressBg, hasProgress);
    // Text and fill are written even while the badge is hidden, so a reused tile keeps no old
    // number.
    if (plat::Text* text = Find<plat::Text>(progressText))
        text->setText(progress.value_or(std::string()));
    if (plat::UiImage* fill = Find<plat::UiImage>(progressFill))
        fill->setFillAmount(ProgressFill(progress));
    // The finished mark sits under progressBg, so it can only be seen while there is progress
    // text.
    SetActive(completed, completedMark);
    SetActive(newIcon, newIconShown);
}

float TileView::ProgressFill(const std::optional<std::string>& progress) {
    if (!progress)
        return 0;
    std::string digits;
    for (char c : *progress)
        if (c != '%' && c != ' ')
            digits += c;
    float percent = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
    // The whole text must be a number: "12.5 %" is cut to "12.5" and gives 0.125, while "37a"
    // stops at the letter and gives 0. Nothing is clamped: "120%" gives 1.2.
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return percent * 0.01f;
}

} // namespace Tintora1
