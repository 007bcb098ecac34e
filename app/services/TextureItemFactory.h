// TextureItemFactory.h — how the catalogue parser makes gallery tiles without knowing them.
//
// Tiles (TextureItem) belong to the gallery, which sits above the catalogue; whoever builds
// the gallery gives its factory to the global control's parser (JsonParserManager::
// SetTextureItemFactory). The parser sees the tiles it made as CatalogueTile.
#pragma once

#include <string>

#include "content/CatalogueTile.h"
#include "content/StyleSort.h"

namespace plat {
class GameObject;
}

namespace Tintora1 {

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

class TextureItemFactory {
public:
    virtual ~TextureItemFactory() = default;
    // A new tile; empty when it cannot be made (the parser then stops and reports it).
    virtual TileHandle Create(const TextureItemSpec& spec) = 0;
};

} // namespace Tintora1
