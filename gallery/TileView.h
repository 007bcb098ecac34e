// TileView.h — the named parts of a pooled tile object ("SelectionPrefabs/item_Texture").
//
// Album tiles (TextureItem) and saved-work tiles (HistoricalTextureItem) borrow the same
// pooled objects, so both set them up and give them back through this one view: whatever
// one kind of tile leaves on an object (badges, bindings, textures) the other resets.
// A missing part is skipped silently; the template is checked by the tests.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui.h"

namespace Tintora1 {

class GlobalControl;

class TileView {
public:
    static constexpr const char* lineDraft = "rawImg_LineDraft";
    static constexpr const char* historicalColoring = "rawImg_HistoricalColoring";
    static constexpr const char* progressBg = "img_ColoringProgressBg";
    static constexpr const char* progressText = "img_ColoringProgressBg/text_ColoringProgress";
    static constexpr const char* progressFill = "img_ColoringProgressBg/img_ColoringProgress";
    static constexpr const char* completed = "img_ColoringProgressBg/img_Completed";
    static constexpr const char* newIcon = "img_NewIcon";
    static constexpr const char* lockButton = "LockButton";
    static constexpr const char* sortButton = "btn_Sort";
    static constexpr const char* sortImage = "btn_Sort/sort";

    explicit TileView(plat::GameObject* tile) : tile_(tile) {}

    // A tile object from the pool in `parent`: both anchors at `anchors`, `size` local units
    // square, pivot at `anchoredPosition` (parent's local units); null when the pool has none.
    static plat::GameObject* Spawn(GlobalControl& globalControl, plat::GameObject* parent,
                                   plat::Vec2f anchors, float size, plat::Vec2f anchoredPosition);
    // Clears both textures, hides the lock badge, drops the click bindings of the tile and
    // of its album-jump button, and gives the object back to the pool.
    void Release(GlobalControl* globalControl);

    void SetActive(const char* path, bool active) const;
    // Shows `texture` on the raw image at `path`; without a texture the image draws nothing.
    void SetTexture(const char* path, std::shared_ptr<plat::Texture> texture) const;
    std::shared_ptr<plat::Texture> Texture(const char* path) const;
    void SetSprite(const char* path, std::shared_ptr<plat::Sprite> sprite) const;
    // The tile's own button, or that of the album-jump button.
    plat::Button* TileButton() const;
    plat::Button* SortButton() const;

    // The progress badge: shown with its text when `progress` is not empty, the fill from
    // the percentage, the finished mark and the "new" icon as given.
    void ShowBadge(const std::optional<std::string>& progress, bool completedMark, bool newIconShown) const;

    // Fill of a progress text: "37%" gives 0.37; empty or unreadable text gives 0.
    static float ProgressFill(const std::optional<std::string>& progress);

private:
    plat::GameObject* tile_;

    template <class T> T* Find(const char* path) const {
        plat::GameObject* o = tile_ ? tile_->findChild(path) : nullptr;
        return o ? o->getComponent<T>() : nullptr;
    }
};

} // namespace Tintora1
