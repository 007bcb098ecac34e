// JsonParserManager.h — the service that reads content documents into the app's records.
//
// Pictures: ParseTextureInfo reads a raster texture-info document (TextureInfoReader.h);
// the asynchronous form answers one frame later. Saved progress: ParseHistoricalObject.
// Bad documents are logged with the reason and answered with null; nothing throws.
//
// Catalogue: ParseAlbumData, ParseImagesData and ParseRecommenData merge the album
// catalogue, an album's picture list and the recommendation list into the album map
// (JsonParserManagerCatalogue.cpp). Merging only adds; a malformed document stops the
// merge at the faulty entry, keeps what came before it, logs and answers false. Tiles
// are made through the factory the gallery's builder gives this parser (SetTextureItemFactory).
//
// The asynchronous form runs as a routine on the routine host given at construction (the
// global control's behaviour in the app, any behaviour in tests and tools).
#pragma once

#include "app/services/TextureItemFactory.h"
#include "content/Album.h"
#include "model/BaseManager.h"
#include "model/TextureInfo.h"
#include "platform/scene.h"
#include "progress/HistoricalObject.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Tintora1 {

class JsonParserManager : public BaseManager {
public:
    JsonParserManager(GlobalControl* globalControl, plat::Behaviour* routineHost);

    // A raster picture from its texture-info document, regions without pixel lists; null
    // (and an error line) when the document is malformed. `error`, if given, gets the reason.
    static std::shared_ptr<TextureInfo> ParseTextureInfo(std::string_view json, std::string* error = nullptr);

    // Waits one frame, then answers ParseTextureInfo(json) (null for a bad document).
    // When the routine host is gone the request is dropped with an error line.
    void ParseTextureInfoAsyn(std::string json, std::function<void(std::shared_ptr<TextureInfo>)> callBack);

    // A progress record from its document; null (and an error line) when it cannot be read.
    static std::shared_ptr<HistoricalObject> ParseHistoricalObject(std::string_view json,
                                                                   std::string* error = nullptr);

    // --- album catalogue ---
    // The maker of the tiles the picture lists add; without one they add no pictures.
    void SetTextureItemFactory(std::shared_ptr<TextureItemFactory> factory) {
        tileFactory_ = std::move(factory);
    }

    // Adds the albums of an album catalogue ({"AlbumCategory": [{"name", "folder"}, ...]})
    // whose names are not in the map yet, in document order. False (logged, `error` set)
    // for a malformed document; albums before the faulty entry stay.
    static bool ParseAlbumData(std::string_view json, AlbumDict& dict_Album, std::string* error = nullptr);

    // Adds the pictures of a picture list ({"TextureItems": [...]}) that the album does not
    // have yet (new ones first), then places every tile of the album and sizes its views.
    // The featured and the recommended album take no pictures: only their sizes are set.
    // Needs both of the album's views. False (logged, `error` set) when the document is
    // malformed (pictures before the faulty entry stay and are placed) or the album
    // cannot take tiles.
    bool ParseImagesData(std::string_view json, Album& album, std::string* error = nullptr);

    // Gives the recommended album a tile for each picture of the recommendation list that
    // some album holds (the first album in map order), in album order, then places them.
    // False (logged, `error` set) without a recommended album or for a malformed document.
    bool ParseRecommenData(std::string_view json, AlbumDict& dict_Album, std::string* error = nullptr);

private:
    // Local position (parent's local units) of a tile anchored at `anchors` and placed at
    // `anchored` inside parent, read from a pooled tile object; none when none can be had.
    std::optional<plat::Vec3f> CaptureLocalPosition(plat::GameObject* parent, plat::Vec2f anchors,
                                                    plat::Vec2f anchored);

    plat::Ref<plat::Behaviour> routineHost_;
    std::shared_ptr<TextureItemFactory> tileFactory_;
};

} // namespace Tintora1
