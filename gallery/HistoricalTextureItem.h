// HistoricalTextureItem.h — a saved-work tile of the my-works grid.
//
// One per saved record, made by the my-works tab with the grid's content as parent and
// its layout positions; it keeps its record for its whole life. Like an album tile it
// borrows a tile object ("SelectionPrefabs/item_Texture") from the pool only while it is
// on screen, shows the line drawing, the coloured layer and the progress badge, and never
// shows the album-jump button, the lock badge or the "new" icon. A click hands the
// picture data, the record and both textures to the hook the gallery screen installs,
// loading the picture data on first use.
//
// A Component without an object, so that loader answers hold it by a handle (plat::Ref)
// that knows when the tile is gone.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/render.h"
#include "platform/scene.h"

namespace Tintora1 {

class TextureInfo;
class HistoricalObject;

class HistoricalTextureItem : public plat::Component {
public:
    // What a saved-work tile hands to the gallery screen: the picture data, the record, the
    // line drawing and the coloured layer shown on the tile.
    using ClickHook = std::function<void(std::shared_ptr<TextureInfo>, std::shared_ptr<HistoricalObject>,
                                         std::shared_ptr<plat::Texture>, std::shared_ptr<plat::Texture>)>;
    // Opens the selected-work panel (SelectionPanel::HistoricalTextureItemClick).
    static inline ClickHook historicalTextureItemClick;

    // Tile size, gap and margin of the grid, local units; anchors: top left.
    static constexpr int size = 500, spacing = 20, padding = 30;
    static constexpr plat::Vec2f anchors{0, 1};

    // A tile of `historicalObject` in `parent` (the grid's content) at the given anchored
    // and local positions (the parent's local units).
    HistoricalTextureItem(std::shared_ptr<HistoricalObject> historicalObject, plat::GameObject* parent,
                          plat::Vec2f anchoredPosition, plat::Vec3f localPosition);

    // Materialises the tile (500 × 500, no album-jump button) and asks for the line drawing
    // and the coloured layer; nothing happens while it is shown.
    void TextureItemShow();
    // Releases the tile object: textures cleared, bindings removed, object back to the pool.
    void TextureItemHide();
    // The tile's click: only once the line drawing and the coloured layer are on the tile.
    void HistoricalTextureItemClick();
    // Refreshes the progress badge and the finished mark (tile object only).
    void ShowColoringProgress();

    // --- loader answers (each checks that the tile object still exists) ---
    void LoadLineDarftCallBack(const std::string& error, std::shared_ptr<plat::Texture> texture);
    void LoadHistoricalColoringCallBack(std::shared_ptr<plat::Texture> texture);

    // The tile object, null while the tile is released.
    plat::GameObject* TileObject() const { return item_Texture.get(); }

    plat::Ref<plat::GameObject> parent; // content of the my-works grid
    plat::Vec2f anchoredPosition;       // parent's local units
    plat::Vec3f localPosition;          // the same position, captured once
    float rectXMin = -250, rectXMax = 250, rectYMin = -250, rectYMax = 250;
    std::shared_ptr<TextureInfo> textureInfo;           // loaded on the first click
    std::shared_ptr<HistoricalObject> historicalObject; // the saved work, for the tile's life
    plat::Ref<plat::GameObject> item_Texture;           // the materialised tile object
    bool isTextureItemShow = false;
    bool isLineDarftLoaded = false;
    bool isHistoricalColoringLoaded = false;

private:
    // Takes IsPureVector from the album tile of the same picture when the two disagree.
    void AlignWithAlbumTile();
    void HandOver();
};

} // namespace Tintora1
