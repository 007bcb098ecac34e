// TextureItemFactory.h — how the catalogue parser makes gallery tiles without knowing them.
//
// Tiles (TextureItem) belong to the gallery, which sits above the catalogue; the gallery
// installs its factory into JsonParserManager at start-up. Positions are in the local
// units of the tile's parent (the content of the album's strip or page).
#pragma once

#include <memory>
#include <string>

#include "content/StyleSort.h"
#include "platform/geometry.h"

namespace plat {
class GameObject;
}

namespace Tintora1 {

class TextureItem;

// What a tile is made from, as the catalogue gives it.
struct TextureItemSpec {
    std::string albumName;
    std::string textureInfoFolderName;
    std::string textureInfoName;
    bool islock = false;
    bool isNew = false;
    bool isPureVector = false;
    bool isLoad = true;
    plat::GameObject* main_Parent = nullptr; // content of the Main strip
    plat::GameObject* all_Parent = nullptr;  // content of the All page
    StyleSort styleSort = StyleSort::MengMei;
};

// A tile's places in its two parents: anchored positions and the matching local positions.
struct TextureItemPositions {
    plat::Vec2f mainAnchored;
    plat::Vec3f mainLocal;
    plat::Vec2f allAnchored;
    plat::Vec3f allLocal;
};

class TextureItemFactory {
public:
    virtual ~TextureItemFactory() = default;
    // A new tile; null when it cannot be made (the parser then stops and reports it).
    virtual std::shared_ptr<TextureItem> Create(const TextureItemSpec& spec) = 0;
    // Stores the tile's positions (TextureItem::SetTextureItemPosition).
    virtual void SetTextureItemPosition(TextureItem& item, const TextureItemPositions& positions) = 0;
    // The catalogue's "new" flag the tile was made with.
    virtual bool IsNew(const TextureItem& item) const = 0;
};

} // namespace Tintora1
