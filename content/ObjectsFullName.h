// ObjectsFullName.h — every place the app reads content from, in one table.
//
// Server entries are a content server's base URL followed by a path; the three bases
// (domestic, overseas, test) are build settings that a desktop run may point at one
// place (SetContentBase, e.g. a "file:///" content pack or a local test server). The
// built-in entries name app resources by path without extension; the saved-progress
// patterns and the UI template paths complete the table. Which entry a build uses for
// which resource is ContentAddress.h.
//
// Templates carry {0} (an album's folder name) and {1} (a picture name). Names come from
// downloaded catalogues, so filling never lets them change what the address points at:
// - web addresses: both names are percent-encoded (letters, digits and "-._~" stay, so
//   ordinary names give the plain address), so "/", "?", "#" or "%" inside a name stay
//   part of that name;
// - file:/// addresses and built-in resource paths (which the fetcher and the resource
//   loader take literally): names holding "/" or "\" are refused;
// - everywhere: the names "." and ".." are refused.
// A refused fill answers the empty text and logs an error; the loader answers an empty
// address with an error and never fetches it.
#pragma once

#include <string>
#include <string_view>

namespace Tintora1 {

class ObjectsFullName {
public:
    // --- content servers: base URLs, each ending in "/" ---
    static const std::string& DomesticBase();
    static const std::string& OverseasBase();
    static const std::string& TestBase();
    // Points all three bases at one place ("https://", "http://" or "file:///" address; a
    // missing final "/" is added). False (logged, nothing changed) for any other text.
    static bool SetContentBase(std::string_view baseUrl);
    // Sets the three bases separately, with the same rules; all or nothing.
    static bool SetContentBases(std::string_view domestic, std::string_view overseas, std::string_view test);
    // Back to the build settings.
    static void ResetContentBases();

    // --- server entries (current bases) ---
    static std::string serverAlbumFolder();
    static std::string serverClearCacheDate();
    static std::string newServerAlbumFolder();
    static std::string formatPath_AdsState();
    static std::string newServerAlbumConfig();
    static std::string formatPath_NewServerImagesJson();
    static std::string formatPath_NewServerTextureInfoJson();
    static std::string formatPath_NewServerTextureInfoLineDraft();
    static std::string formatPath_NewServerTextureInfoRecolorPng();
    static std::string formatPath_ServerTextureInfoSVG();
    static std::string formatPath_ServerTextureInfoRecolorPng();
    static std::string haiwai_serverAlbumFolder();
    static std::string haiwai_serverClearCacheDate();
    static std::string haiwai_serverAlbumConfig();
    static std::string haiwai_formatPath_ServerImagesJson();
    static std::string haiwai_formatPath_ServerTextureInfoJson();
    static std::string haiwai_formatPath_ServerTextureInfoSVG();
    static std::string haiwai_formatPath_ServerTextureInfoRecolorPng();
    static std::string haiwai_formatPath_ServerTextureInfoLineDraft();

    // --- built-in copies (resource paths without extension) ---
    static constexpr std::string_view localAlbumFolder = "Album/";
    static constexpr std::string_view localAlbumConfig = "Album/album_config";
    static constexpr std::string_view formatPath_LocalImagesJson = "Album/{0}/images";
    static constexpr std::string_view formatPath_LocalImageCompleteJson = "Album/{0}/Recolor/{1}";
    static constexpr std::string_view formatPath_LocalTextureInfoJson = "Album/{0}/Json/{1}";
    static constexpr std::string_view formatPath_LocalTextureInfoLineDraft = "Album/{0}/LineDraft/{1}";
    // A built-in pure-vector picture's three parts: region array, SVG and recolour map. Their
    // own folders, because Recolor/ holds the finished image and Json/ raster documents.
    static constexpr std::string_view formatPath_LocalPureVectorJson = "Album/{0}/VectorJson/{1}";
    static constexpr std::string_view formatPath_LocalPureVectorSvg = "Album/{0}/VectorSvg/{1}";
    static constexpr std::string_view formatPath_LocalPureVectorRecolor = "Album/{0}/VectorRecolor/{1}";

    // --- saved progress ({0} the data directory, {1} a file name) ---
    static constexpr std::string_view formatPath_HistoricalJsonFolder = "{0}/Historical/Json/";
    static constexpr std::string_view formatPath_HistoricalPictureFolder = "{0}/Historical/Picture/";
    static constexpr std::string_view formatPath_HistoricalObject = "{0}/Historical/Json/{1}";
    static constexpr std::string_view formatPath_HistoricalColoring = "{0}/Historical/Picture/{1}";

    // --- UI templates and other resources ---
    static constexpr std::string_view text_Digital = "GamePrefabs/text_Digital";
    static constexpr std::string_view btn_Color = "GamePrefabs/btn_Color";
    static constexpr std::string_view item_AlbumObject = "SelectionPrefabs/item_AlbumObject";
    static constexpr std::string_view btn_SlideToAlbum = "SelectionPrefabs/btn_SlideToAlbum";
    static constexpr std::string_view scroll_Children = "SelectionPrefabs/scroll_Children";
    static constexpr std::string_view item_Texture = "SelectionPrefabs/item_Texture";
    static constexpr std::string_view btnImagesAssetFolder = "SelectionPrefabs/BtnImagesAsset";
    static constexpr std::string_view scroll_Up_view = "SelectionPrefabs/scroll_Up_View";
    static constexpr std::string_view special = "SelectionPrefabs/special";
    static constexpr std::string_view audioClip_Background = "AudioClip/audioClip_Background";
    static constexpr std::string_view audioClip_Miss = "AudioClip/audioClip_Miss";
    static constexpr std::string_view recordingPanel = "UiPrefab/RecordingPanel";

    // --- filling templates ---
    // A server template with {0} and {1} filled by the rules above; empty (logged) when refused.
    static std::string FillUrl(std::string_view urlTemplate, std::string_view albumFolderName,
                               std::string_view textureInfoName = {});
    // A built-in resource template filled with the names as they are; empty (logged) when refused.
    static std::string FillResourcePath(std::string_view pathTemplate, std::string_view albumFolderName,
                                        std::string_view textureInfoName = {});
    // A saved-progress pattern filled with a data directory and a file name as they are
    // (both come from the app itself, not from content).
    static std::string FillPath(std::string_view pathTemplate, std::string_view dataDirectory,
                                std::string_view fileName = {});

    // Percent-encoding of every byte other than letters, digits and "-._~" ("%" and two
    // upper-case hexadecimal digits per byte).
    static std::string PercentEncode(std::string_view text);
};

} // namespace Tintora1
