// CatalogueTile.h — what the catalogue knows of a picture's tile; the gallery's TextureItem implements it.
//
// The album map holds the gallery's tiles, which sit above this layer. The catalogue parser
// places them and the completed screen's next-picture step reads their names and flags and
// makes them forget their saved record; both see a tile only as this. Positions are in the
// local units of the tile's parent (the content of the album's strip or page).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/geometry.h"

namespace Tintora1 {

class TextureItem;

class CatalogueTile {
public:
    // Stores the tile's places in its two parents: anchored and the matching local positions.
    virtual void SetTextureItemPosition(plat::Vec2f mainAnchored, plat::Vec3f mainLocal,
                                        plat::Vec2f allAnchored, plat::Vec3f allLocal) = 0;
    // Forgets the saved record (and what the tile showed of it); the next show reads it again.
    virtual void ClearHistoricalObject() = 0;

    std::string albumName, textureInfoName, textureInfoFolderName;
    bool isLock = false; // needs unlocking: the catalogue's flag while adverts were on
    bool isNew = false;  // the catalogue's "new" flag
    bool isPureVector = false;
    bool isLoad = true; // the finished-picture image is built in

protected:
    CatalogueTile(std::string albumName, std::string textureInfoName, std::string textureInfoFolderName,
                  bool isNew, bool isPureVector, bool isLoad)
        : albumName(std::move(albumName)), textureInfoName(std::move(textureInfoName)),
          textureInfoFolderName(std::move(textureInfoFolderName)), isNew(isNew), isPureVector(isPureVector),
          isLoad(isLoad) {}
    // Tiles are owned and destroyed as what they are, never through this.
    ~CatalogueTile() = default;
};

// An album's hold on one tile: a shared pointer to the TextureItem, as the gallery uses it,
// that also answers as the tile's CatalogueTile for the code below the gallery, to which
// TextureItem is only a name. The conversion is written where a handle is made from a tile
// (the gallery's factory; tests), where TextureItem is known, and kept as a function, so it
// stays right for whatever tile the pointer is given later. There is no empty-made handle.
class TileHandle : public std::shared_ptr<TextureItem> {
public:
    // Implicit, so that a tile is stored as it comes. T is TextureItem, complete where this is used.
    template <class T>
    TileHandle(std::shared_ptr<T> tile)
        : std::shared_ptr<TextureItem>(std::move(tile)),
          upcast_([](TextureItem* t) -> CatalogueTile* { return static_cast<T*>(t); }) {}

    // The tile as the catalogue sees it; null for a handle without a tile.
    CatalogueTile* catalogue() const { return get() ? upcast_(get()) : nullptr; }

private:
    CatalogueTile* (*upcast_)(TextureItem*);
};

} // namespace Tintora1
