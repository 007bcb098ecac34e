// Catalogue.h — the description of what the game ships and serves: art/albums.json.
//
//   { "clearCacheDate": "2026-12-01 00:00:00",
//     "albums": [ { "name": "精选", "folder": "Album0" },
//                 { "name": "推荐", "folder": "Album9" },
//                 { "name": "...", "folder": "Album1", "pictures": [
//                     { "name": "cat", "svg": "svg/cat.svg", "pureVector": true, "builtIn": true,
//                       "isNew": false, "isLock": false },
//                     { "name": "rose_window", "generator": { "kind": "glass", "seed": 4 } } ] } ],
//     "recommend": [ "cat", ... ] }
//
// A picture comes from an SVG file (relative to the catalogue's folder) or a generator
// description (Generators.h). builtIn pictures ship their documents, line drawing and
// finished image with the app; pure-vector pictures always ship their finished image,
// because on the test server their Recolor path holds the recolour map.
// A "photo" entry ("photo": "photo/lake.jpg", PNG, JPEG or WebP) is traced by import/ first.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace pack {

inline constexpr const char* FeaturedAlbum = "精选";
inline constexpr const char* RecommendedAlbum = "推荐";
// The built-in folder the game reads the recommendation list from.
inline constexpr const char* RecommendationFolder = "Album9";

struct CataloguePicture {
    std::string name;
    std::filesystem::path svg;   // artwork file, or empty
    std::filesystem::path photo; // photo or drawing (PNG, JPEG, WebP) traced into artwork, or empty
    nlohmann::json generator;    // generator description, or null
    bool pureVector = false;
    bool builtIn = false;
    bool isNew = false;
    bool isLock = false;
    // The finished image ships with the app (the lists' isLoad flag).
    bool finishedBuiltIn() const { return builtIn || pureVector; }
};

struct CatalogueAlbum {
    std::string name;
    std::string folder;
    std::vector<CataloguePicture> pictures;
};

struct Catalogue {
    std::filesystem::path folder;
    std::string clearCacheDate;
    std::vector<CatalogueAlbum> albums;
    std::vector<std::string> recommend;
};

// Reads and checks the catalogue (album roles, unique folders and picture names that are
// safe in addresses, recommendation entries that exist); false with a message.
bool loadCatalogue(const std::filesystem::path& file, Catalogue& out, std::string& error);

// Whether a picture or folder name is plain enough for every address and file name.
bool isSafeName(const std::string& name);

} // namespace pack
