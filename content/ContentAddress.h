// ContentAddress.h — which address a build asks for each kind of content.
//
// The overseas build (its package identifier contains "haiwai") reads catalogue and
// picture data from the overseas server; every other build reads them from the test
// server. SVG archives always come from the domestic server, the advert configuration
// and finished-picture images always from the test server. The cache-expiry date is the
// one exception to the "contains" rule: only the identifier "com.quorvane.tintora.haiwai"
// itself asks the overseas date. Names are filled as ObjectsFullName.h describes; an
// empty answer means a refused name (already logged). The player's own imported pictures
// (folder "MyPictures") are made on the device: their finished image is a local file.
#pragma once

#include "platform/device.h"

#include <string>
#include <string_view>

namespace Tintora1 {

class ContentAddress {
public:
    static constexpr std::string_view overseasPackageId = "com.quorvane.tintora.haiwai";
    // The album folder of the pictures the player imported from an image file.
    static constexpr std::string_view importedFolderName = "MyPictures";

    // Whether the build with this identifier reads the overseas server.
    static bool IsOverseas(std::string_view packageId = plat::packageId());
    // Whether the build with this identifier reads the overseas cache-expiry date.
    static bool UsesOverseasClearCacheDate(std::string_view packageId = plat::packageId());

    // --- server addresses ---
    static std::string AlbumConfig(std::string_view packageId = plat::packageId());
    static std::string ImagesJson(std::string_view albumFolderName,
                                  std::string_view packageId = plat::packageId());
    // The texture-info archive (raster document or pure-vector region array).
    static std::string TextureInfoJson(std::string_view albumFolderName, std::string_view textureInfoName,
                                       std::string_view packageId = plat::packageId());
    static std::string TextureInfoSvg(std::string_view albumFolderName, std::string_view textureInfoName,
                                      std::string_view packageId = plat::packageId());
    // A pure-vector picture's recolour map.
    static std::string TextureInfoRecolor(std::string_view albumFolderName, std::string_view textureInfoName,
                                          std::string_view packageId = plat::packageId());
    static std::string LineDraft(std::string_view albumFolderName, std::string_view textureInfoName,
                                 std::string_view packageId = plat::packageId());
    // The finished-picture image of a picture that is not built in (the same in every build);
    // for an imported picture the file the import wrote, as a "file://" address.
    static std::string CompleteTexture(std::string_view albumFolderName, std::string_view textureInfoName);
    static std::string AdsState();
    static std::string ClearCacheDate(std::string_view packageId = plat::packageId());

    // --- built-in resource paths ---
    static std::string LocalImagesJson(std::string_view albumFolderName);
    static std::string LocalTextureInfoJson(std::string_view albumFolderName,
                                            std::string_view textureInfoName);
    static std::string LocalLineDraft(std::string_view albumFolderName, std::string_view textureInfoName);
    static std::string LocalCompleteTexture(std::string_view albumFolderName,
                                            std::string_view textureInfoName);
    // A built-in pure-vector picture's region array, SVG and recolour map.
    static std::string LocalPureVectorJson(std::string_view albumFolderName,
                                           std::string_view textureInfoName);
    static std::string LocalPureVectorSvg(std::string_view albumFolderName, std::string_view textureInfoName);
    static std::string LocalPureVectorRecolor(std::string_view albumFolderName,
                                              std::string_view textureInfoName);

    // --- an imported picture's files, relative to the data directory ---
    // Whether a name is one an import gives ("my_" and letters, digits, "_"): only such a
    // name is ever turned into a path, so that a catalogue cannot point one elsewhere.
    static bool IsImportedPictureName(std::string_view textureInfoName);
    // Its folder, "MyPictures/<name>".
    static std::string ImportedPictureFolder(std::string_view textureInfoName);
    // One of its files, "MyPictures/<name>/<name><suffix>" (suffix ".finished.png", ...).
    static std::string ImportedPictureFile(std::string_view textureInfoName, std::string_view suffix);
};

} // namespace Tintora1
