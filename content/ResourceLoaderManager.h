// ResourceLoaderManager.h — downloads content and keeps picture data in a file cache.
//
// Callers pass complete addresses (ContentAddress.h) and get one answer through their
// callback, always in a later frame; an empty error text means success, otherwise the
// other arguments are to be ignored. Errors are the fetch facility's own texts (an HTTP
// status as "HTTP 404", curl's text for a dead server) passed on unchanged, plus the
// loader's: "Unzip the zip file failed." (no entry, or an empty or directory first entry),
// "Unzip the zip file failed:" + the reader's text (a damaged archive), "recolorpng" + the
// fetch error (a recolour map that did not download or is no whole PNG), and "empty
// address" for an address that a refused name left empty. Every failure is also logged
// as a warning naming the address ("ResourceLoaderManager::LoadTextureInfo ADDRESS: ERROR");
// the caller logs its own line and abandons its action. A failed download never reaches
// the cache: images (line drawings, finished pictures, recolour maps) must decode as PNG
// within their canvas and archives must extract to a well-formed document (JSON, or an
// SVG drawing) before anything is written. A cached copy that no longer passes the same
// check is removed (logged) and downloaded again. Every kind has its size limits
// (platform/limits.h): body, unzipped document and image side.
//
// Picture data is cached under R + "/Cache/" (R the data directory), one file per server
// address, named by the MD5 of the address exactly as requested: texture-info and SVG
// archives as their extracted document text, recolour maps and line drawings as the PNG
// bytes. A cache file is used whenever it exists — cache expiry (CacheExpiry.h) is what
// renews it — and is read through the fetch facility like a download. Catalogue documents,
// the advert configuration and finished-picture images are fetched afresh every time.
// Built-in copies (raster texture info, line drawings, pure-vector parts) win over cache and
// server.
//
// Every operation runs as a routine on the routine host given at construction (the global
// control in the app); when the host is gone a call is logged and dropped, and a routine
// whose host goes away mid-way ends without answering. The fetcher must be polled each
// frame (pollFetcherEachFrame).
#pragma once

#include "model/BaseManager.h"
#include "platform/codec.h"
#include "platform/http.h"
#include "platform/render.h"
#include "platform/scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tintora1 {

class Album;

class ResourceLoaderManager : public BaseManager {
public:
    // (error, body text): the body also on an HTTP error status, empty when there is none.
    using TextCallBack = std::function<void(const std::string& error, const std::string& text)>;
    // (error, body text, the album given with the request).
    using AlbumTextCallBack =
        std::function<void(const std::string& error, const std::string& text, Album* album)>;
    // (error, decoded image as a new RGBA32 texture); the texture is null on failure.
    using TextureCallBack =
        std::function<void(const std::string& error, std::shared_ptr<plat::Texture> texture)>;
    // (error, region array text, SVG text, recolour map PNG bytes); all three empty on failure.
    using PureVectorCallBack =
        std::function<void(const std::string& error, const std::string& json, const std::string& svg,
                           const std::vector<uint8_t>& recolor)>;

    // Routines run on routineHost; fetches and cache reads go through fetcher
    // (plat::appFetcher() when null).
    ResourceLoaderManager(GlobalControl* globalControl, plat::Behaviour* routineHost,
                          plat::Fetcher* fetcher = nullptr);

    // Removes the temporary files of cache writes that a crash cut off.
    void Init() override;

    // Catalogue document or picture list, never cached.
    void LoadServerAlbumData(std::string path, TextCallBack callBack);
    // An album's picture list; `album` comes back unchanged (the loader never touches it).
    void LoadServerTextureItem(std::string path, Album* album, AlbumTextCallBack callBack);
    // The advert configuration document, never cached.
    void LoadAdsState(std::string path, TextCallBack callBack);
    // A finished-picture image, never cached.
    void ServerLoadCompleteTexture(std::string path, TextureCallBack callBack);
    // A texture-info document: the built-in text at path_local (resource path; empty: none),
    // else the cache, else the archive at path_Server, whose document is then cached.
    void LoadTextureInfo(std::string path_local, std::string path_Server, TextCallBack callBack);
    // A pure-vector picture's three parts, one after the other, each cached as it arrives:
    // a failure in a later part leaves the earlier parts cached.
    void LoadPureVectorTextureInfo(std::string path_json, std::string path_svg, std::string path_recolor,
                                   PureVectorCallBack callBack);
    // A built-in pure-vector picture's three parts (resource paths), answered as
    // LoadPureVectorTextureInfo does; "not built in" when any part is missing, so that the
    // caller goes to the server instead.
    void LoadBuiltInPureVector(std::string local_json, std::string local_svg, std::string local_recolor,
                               PureVectorCallBack callBack);
    // A line drawing: the built-in image at path_local (resource path; empty: none), else the
    // cache, else the PNG at path_Server, whose bytes are cached one frame after the answer.
    void LoadLineDarft(std::string path_local, std::string path_Server, TextureCallBack callBack);

    // 32 lower-case hexadecimal digits of the MD5 of the UTF-8 bytes.
    static std::string GetMd5String(std::string_view fullName);

    // The cache folder, R + "/Cache/", under the current data directory.
    static std::string CacheFolder();
    // The cache file of a server address: CacheFolder() + GetMd5String(address).
    static std::string CacheFilePath(std::string_view address);

    // The first entry of a zip archive as text, at most maxBytes; false with one of the unzip
    // error texts above.
    static bool ExtractArchive(std::span<const uint8_t> archive, std::string& text, std::string& error,
                               size_t maxBytes = plat::maxZipEntryBytes);

    // Removes the cached copy of a server address (a document that turned out unreadable),
    // so the next load downloads it again.
    static void DropCached(std::string_view address);

private:
    bool Start(plat::Routine routine, const char* what);

    plat::Ref<plat::Behaviour> routineHost_;
    plat::Fetcher* fetcher_;
};

} // namespace Tintora1
