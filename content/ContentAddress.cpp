/*
 * Turns album and picture names into the addresses content is loaded from. The server methods
 * choose between two sets of templates by package id and let ObjectsFullName fill in the names;
 * the Local methods fill resource paths and need no package id. Imported pictures are the
 * exception: their files lie under the data root, and their names are checked before
 * CompleteTexture builds a path from them. Nothing here loads anything or keeps state.
 */
#include "content/ContentAddress.h"

#include "content/ObjectsFullName.h"
#include "platform/fs.h"

namespace Tintora1 {

// Matches the text anywhere in the id and minds upper and lower case.
bool ContentAddress::IsOverseas(std::string_view packageId) {
    return packageId.find("haiwai") != std::string_view::npos;
}

// Stricter than IsOverseas: the whole id must match. An id that merely contains "haiwai" therefore
// gets the overseas content addresses but the ordinary clear-cache date.
bool ContentAddress::UsesOverseasClearCacheDate(std::string_view packageId) {
    return packageId == overseasPackageId;
}

std::string ContentAddress::AlbumConfig(std::string_view packageId) {
    return IsOverseas(packageId) ? ObjectsFullName::haiwai_serverAlbumConfig()
                                 : ObjectsFullName::newServerAlbumConfig();
}

// The album list of pictures needs only the folder name; the per-picture methods below follow the
// same pattern with the picture name as second value.
std::string ContentAddress::ImagesJson(std::string_view albumFolderName, std::string_view packageId) {
    const std::string templ = IsOverseas(packageId) ? ObjectsFullName::haiwai_formatPath_ServerImagesJson()
                                                    : ObjectsFullName::formatPath_NewServerImagesJson();
    return ObjectsFullName::FillUrl(templ, albumFolderName);
}

std::string ContentAddress::TextureInfoJson(std::string_view albumFolderName,
                                            std::string_view textureInfoName, std::string_view packageId) {
    const std::string templ = IsOverseas(packageId)
                                  ? ObjectsFullName::haiwai_formatPath_ServerTextureInfoJson()
                                  : ObjectsFullName::formatPath_NewServerTextureInfoJson();
    return ObjectsFullName::FillUrl(templ, albumFolderName, textureInfoName);
}

std::string ContentAddress::TextureInfoSvg(std::string_view albumFolderName, std::string_view textureInfoName,
                                           std::string_view packageId) {
    const std::string templ = IsOverseas(packageId)
                                  ? ObjectsFullName::haiwai_formatPath_ServerTextureInfoSVG()
                                  : ObjectsFullName::formatPath_ServerTextureInfoSVG();
    return ObjectsFullName::FillUrl(templ, albumFolderName, textureInfoName);
}

std::string ContentAddress::TextureInfoRecolor(std::string_view albumFolderName,
                                               std::string_view textureInfoName, std::string_view packageId) {
    const std::string templ = IsOverseas(packageId)
                                  ? ObjectsFullName::haiwai_formatPath_ServerTextureInfoRecolorPng()
                                  : ObjectsFullName::formatPath_NewServerTextureInfoRecolorPng();
    return ObjectsFullName::FillUrl(templ, albumFolderName, textureInfoName);
}

std::string ContentAddress::LineDraft(std::string_view albumFolderName, std::string_view textureInfoName,
                                      std::string_view packageId) {
    const std::string templ = IsOverseas(packageId)
                                  ? ObjectsFullName::haiwai_formatPath_ServerTextureInfoLineDraft()
                                  : ObjectsFullName::formatPath_NewServerTextureInfoLineDraft();
    return ObjectsFullName::FillUrl(templ, albumFolderName, textureInfoName);
}

// Takes no package id: for a server picture the result equals what TextureInfoRecolor gives for a
// package that is not overseas.
std::string ContentAddress::CompleteTexture(std::string_view albumFolderName,
                                            std::string_view textureInfoName) {
    // No server has ever seen an imported picture; asking one would only fail.
    if (albumFolderName == importedFolderName) {
        // An unacceptable name gives an empty string, so callers must be ready for no address at
        // all.
        if (!IsImportedPictureName(textureInfoName))
            return {};
        // For my_cat1 the path under the data root is the imported folder, then
        // my_cat1/my_cat1.finished.png.
        return "file://" + plat::fs::dataRoot() + "/" + ImportedPictureFile(textureInfoName, ".finished.png");
    }
    return ObjectsFullName::FillUrl(ObjectsFullName::formatPath_NewServerTextureInfoRecolorPng(),
                                    albumFolderName, textureInfoName);
}

// One address for all packages, unlike the clear-cache date below.
std::string ContentAddress::AdsState() {
    return ObjectsFullName::formatPath_AdsState();
}

// Uses the exact id test and not IsOverseas, so the two choices can differ for the same package.
std::string ContentAddress::ClearCacheDate(std::string_view packageId) {
    return UsesOverseasClearCacheDate(packageId) ? ObjectsFullName::haiwai_serverClearCacheDate()
                                                 : ObjectsFullName::serverClearCacheDate();
}

// From here on the paths name built-in resources, so they go through FillResourcePath instead of
// FillUrl.
std::string ContentAddress::LocalImagesJson(std::string_view albumFolderName) {
    return ObjectsFullName::FillResourcePath(ObjectsFullName::formatPath_LocalImagesJson, albumFolderName);
}

std::string ContentAddress::LocalTextureInfoJson(std::string_view albumFolderName,
                                                 std::string_view textureInfoName) {
    return ObjectsFullName::FillResourcePath(ObjectsFullName::formatPath_LocalTextureInfoJson,
                                             albumFolderName, textureInfoName);
}

std::string ContentAddress::LocalLineDraft(std::string_view albumFolderName,
                                           std::string_view textureInfoName) {
    return ObjectsFullName::FillResourcePath(ObjectsFullName::formatPath_LocalTextureInfoLineDraft,
                                             albumFolderName, textureInfoName);
}

std::string ContentAddress::LocalCompleteTexture(std::string_view albumFolderName,
                                                 std::string_view textureInfoName) {
    return ObjectsFullName::FillResourcePath(ObjectsFullName::formatPath_LocalImageCompleteJson,
                                             albumFolderName, textureInfoName);
}

// Pure-vector pictures have their own three local templates: this data file, the SVG and the
// recoloured image.
std::string ContentAddress::LocalPureVectorJson(std::string_view albumFolderName,
                                                std::string_view textureInfoName) {
    return ObjectsFullName::FillResourcePath(ObjectsFullName::formatPath_LocalPureVectorJson, albumFolderName,
                                             textureInfoName);
}

std::string ContentAddress::LocalPureVectorSvg(std::string_view albumFolderName,
                                               std::string_view textureInfoName) {
    return ObjectsFullName::FillResourcePath(ObjectsFullName::formatPath_LocalPureVectorSvg, albumFolderName,
                                             textureInfoName);
}

std::string ContentAddress::LocalPureVectorRecolor(std::string_view albumFolderName,
                                                   std::string_view textureInfoName) {
    return ObjectsFullName::FillResourcePath(ObjectsFullName::formatPath_LocalPureVectorRecolor,
                                             albumFolderName, textureInfoName);
}

// Accepts "my_" at the very start followed by ASCII letters, digits and underscores, 40 bytes at
// most with the prefix counted. Slashes and dots are refused, so a name that passes cannot lead
// out of its folder when it becomes part of a path. The bare "my_" passes too.
bool ContentAddress::IsImportedPictureName(std::string_view textureInfoName) {
    if (textureInfoName.rfind("my_", 0) != 0 || textureInfoName.size() > 40)
        return false;
    for (char c : textureInfoName)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The result is relative, and CompleteTexture puts the data root in front. The name is not checked
// here, so test it with IsImportedPictureName first.
std::string ContentAddress::ImportedPictureFolder(std::string_view textureInfoName) {
    return std::string(importedFolderName) + "/" + std::string(textureInfoName);
}

// The picture's name serves as both folder and file stem. The suffix is appended as it is and must
// bring its own dot, as ".finished.png" does.
std::string ContentAddress::ImportedPictureFile(std::string_view textureInfoName, std::string_view suffix) {
    return ImportedPictureFolder(textureInfoName) + "/" + std::string(textureInfoName) + std::string(suffix);
}

} // namespace Tintora1
