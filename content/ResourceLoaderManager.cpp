#include "content/ResourceLoaderManager.h"

#include "platform/codec.h"
#include "platform/fs.h"
#include "platform/json.h"
#include "platform/limits.h"
#include "platform/log.h"
#include "platform/resources.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Tintora1 {

namespace {

constexpr const char* unzipFailed = "Unzip the zip file failed.";
constexpr const char* unzipFailedWith = "Unzip the zip file failed:";
constexpr const char* recolorFailed = "recolorpng";
constexpr const char* emptyAddress = "empty address";
constexpr const char* notBuiltIn = "not built in";

const std::vector<uint8_t> noBytes;
const std::string noText;

// What one kind of content may be (platform/limits.h): its body size and, for an image,
// its side; an archive's body is the zip, its document the unzipped first entry.
struct Kind {
    size_t maxBodyBytes;
    bool decodeImage = false;
    int maxImageSide = plat::maxPngSide;
    size_t maxDocumentBytes = 0; // archives only
};
namespace kind {
constexpr Kind catalogue{plat::limits::catalogueBytes};
constexpr Kind pictureList{plat::limits::pictureListBytes};
constexpr Kind adsConfig{plat::limits::adsConfigBytes};
constexpr Kind finishedPicture{plat::limits::pngBytes, true, plat::limits::finishedPictureSide};
constexpr Kind pictureImage{plat::limits::pngBytes, true,
                            plat::limits::pictureSide}; // line drawing, recolour map
constexpr Kind textureInfo{plat::limits::archiveBytes, false, 0, plat::limits::textureInfoBytes};
constexpr Kind regionArray{plat::limits::archiveBytes, false, 0, plat::limits::regionArrayBytes};
constexpr Kind svg{plat::limits::archiveBytes, false, 0, plat::limits::svgBytes};
} // namespace kind

// The kind's limits, never above the fetcher's own ceiling.
plat::FetchOptions optionsFor(const plat::Fetcher& fetcher, const Kind& k, size_t maxBytes) {
    plat::FetchOptions options;
    options.maxBodyBytes = std::min(maxBytes, fetcher.limits().maxBodyBytes);
    options.decodeImage = k.decodeImage;
    options.maxImageSide = k.decodeImage ? k.maxImageSide : plat::maxPngSide;
    return options;
}

// Cache files are read through the fetch facility too, so a slow disk never stalls a frame.
// They hold an archive's document (so its size limit) or an image's PNG bytes.
std::shared_ptr<plat::FetchRequest> readCacheFile(plat::Fetcher* fetcher, const std::string& cacheFile,
                                                  const Kind& k) {
    return fetcher->get("file://" + cacheFile,
                        optionsFor(*fetcher, k, k.maxDocumentBytes ? k.maxDocumentBytes : k.maxBodyBytes));
}

// Images are decoded on the fetch thread: a body that is no whole PNG (cut short, an error
// page) or larger than its kind's canvas fails there, so it is never taken for the picture
// or cached.
std::shared_ptr<plat::FetchRequest> download(plat::Fetcher* fetcher, const std::string& address,
                                             const Kind& k) {
    return fetcher->get(address, optionsFor(*fetcher, k, k.maxBodyBytes));
}

// The caller logs and abandons its action; this line names the address it cannot know.
void logFailure(const char* what, const std::string& address, const std::string& error) {
    plat::logWarning(std::string("ResourceLoaderManager::") + what + " " + address + ": " + error);
}

// Logs a failed request with the address it was for; answers whether it failed.
bool logIfFailed(const plat::FetchRequest& request, const char* what, const std::string& address) {
    if (request.ok())
        return false;
    logFailure(what, address, request.error());
    return true;
}

// The answer has been given already, so a failure here only costs the next load a download.
void writeCache(const std::string& address, std::span<const uint8_t> bytes) {
    std::string error;
    const std::string file = ResourceLoaderManager::CacheFilePath(address);
    if (!plat::fs::createFolders(ResourceLoaderManager::CacheFolder(), error) ||
        !plat::fs::writeFile(file, bytes, error)) {
        plat::logWarning("ResourceLoaderManager: not cached " + address + ": " + error);
    }
}

void writeCache(const std::string& address, std::string_view text) {
    writeCache(address, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

enum class DocumentKind { Json, Svg };

// A document checked before it is cached or taken from the cache: well-formed JSON (an
// object or array) or an SVG root element, so a server's broken copy never stays cached.
bool usableDocument(std::string_view text, DocumentKind k, std::string& why) {
    if (k == DocumentKind::Json) {
        if (!nlohmann::json::accept(text)) {
            why = "the document is not valid JSON";
            return false;
        }
        return true;
    }
    if (text.find("<svg") == std::string_view::npos) {
        why = "the document is no SVG drawing";
        return false;
    }
    return true;
}

// A cache file that cannot be used is removed and the content fetched again.
void dropBrokenCache(const char* what, const std::string& address, const std::string& why) {
    plat::logWarning(std::string("ResourceLoaderManager::") + what + " " + address +
                     ": cached copy unusable (" + why + "); removed, downloading again");
    ResourceLoaderManager::DropCached(address);
}

// Takes the decoded pixels over from the request: a 1024² line drawing is not copied again.
std::shared_ptr<plat::Texture> textureOf(plat::FetchRequest& request) {
    return request.ok() ? plat::Texture::fromImage(request.takeImage()) : nullptr;
}

// What a cache-or-download step ended with.
struct Fetched {
    // The cache read or the download that answered (null only before the step ran).
    std::shared_ptr<plat::FetchRequest> request;
    bool fromCache = false;
    // Logged already; `error` says why. Failed until the step says otherwise, so a step that
    // never ran cannot pass for an answer.
    bool failed = true;
    std::string error = "the load was stopped";
    std::string document; // document kinds: the checked text, from the cache or unzipped
};

// The one sequence behind every cached resource: a usable cache file answers; one that is
// not is removed; otherwise the address is downloaded and, for a document, unzipped and
// checked. Caching what came is the caller's, which knows when its answer has been given.
// Runs as a child routine, so its waits are the caller's own frames.
plat::Routine cacheOrDownload(plat::Fetcher* fetcher, std::string path, Kind k,
                              std::optional<DocumentKind> documentKind, const char* what, Fetched& out) {
    const std::string cacheFile = ResourceLoaderManager::CacheFilePath(path);
    if (plat::fs::fileExists(cacheFile)) {
        std::shared_ptr<plat::FetchRequest> cached = readCacheFile(fetcher, cacheFile, k);
        plat::WaitAwaiter read = plat::waitForFetch(cached);
        co_await read;
        std::string why;
        if (cached->ok() && (!documentKind || usableDocument(cached->text(), *documentKind, why))) {
            out.request = std::move(cached);
            out.fromCache = true;
            out.failed = false;
            if (documentKind)
                out.document = out.request->text();
            co_return;
        }
        dropBrokenCache(what, path, cached->ok() ? why : cached->error());
    }
    std::shared_ptr<plat::FetchRequest> request = download(fetcher, path, k);
    plat::WaitAwaiter fetched = plat::waitForFetch(request);
    co_await fetched;
    out.request = request;
    out.error.clear();
    if (logIfFailed(*request, what, path)) {
        out.error = request->error();
        co_return;
    }
    if (documentKind && (!ResourceLoaderManager::ExtractArchive(request->bytes(), out.document, out.error,
                                                                k.maxDocumentBytes) ||
                         !usableDocument(out.document, *documentKind, out.error))) {
        logFailure(what, path, out.error);
        co_return;
    }
    out.failed = false;
}

// Waits below are named locals: GCC 12 can free a temporary awaiter (and the request it
// holds) too early when it is built inside the co_await operand.

plat::Routine plainFetch(plat::Fetcher* fetcher, std::string path, const char* what, Kind k,
                         ResourceLoaderManager::TextCallBack callBack) {
    co_await plat::nextFrame();
    if (path.empty()) {
        callBack(emptyAddress, noText);
        co_return;
    }
    std::shared_ptr<plat::FetchRequest> request = download(fetcher, path, k);
    plat::WaitAwaiter fetched = plat::waitForFetch(request);
    co_await fetched;
    logIfFailed(*request, what, path);
    callBack(request->error(), request->text());
}

plat::Routine albumFetch(plat::Fetcher* fetcher, std::string path, Album* album,
                         ResourceLoaderManager::AlbumTextCallBack callBack) {
    co_await plat::nextFrame();
    if (path.empty()) {
        callBack(emptyAddress, noText, album);
        co_return;
    }
    std::shared_ptr<plat::FetchRequest> request = download(fetcher, path, kind::pictureList);
    plat::WaitAwaiter fetched = plat::waitForFetch(request);
    co_await fetched;
    logIfFailed(*request, "LoadServerTextureItem", path);
    callBack(request->error(), request->text(), album);
}

plat::Routine completeTextureFetch(plat::Fetcher* fetcher, std::string path,
                                   ResourceLoaderManager::TextureCallBack callBack) {
    co_await plat::nextFrame();
    if (path.empty()) {
        callBack(emptyAddress, nullptr);
        co_return;
    }
    std::shared_ptr<plat::FetchRequest> request = download(fetcher, path, kind::finishedPicture);
    plat::WaitAwaiter fetched = plat::waitForFetch(request);
    co_await fetched;
    logIfFailed(*request, "ServerLoadCompleteTexture", path);
    callBack(request->error(), textureOf(*request));
}

plat::Routine textureInfo(plat::Fetcher* fetcher, std::string path_local, std::string path_Server,
                          ResourceLoaderManager::TextCallBack callBack) {
    co_await plat::nextFrame();
    if (!path_local.empty()) {
        if (std::optional<std::string> builtIn = plat::Resources::loadText(path_local)) {
            callBack(noText, *builtIn);
            co_return;
        }
    }
    co_await plat::nextFrame();
    if (path_Server.empty()) {
        callBack(emptyAddress, noText);
        co_return;
    }
    co_await plat::nextFrame();
    Fetched got;
    plat::Routine step =
        cacheOrDownload(fetcher, path_Server, kind::textureInfo, DocumentKind::Json, "LoadTextureInfo", got);
    co_await step;
    if (got.failed) {
        callBack(got.error, got.request ? got.request->text() : noText);
        co_return;
    }
    callBack(noText, got.document);
    if (!got.fromCache)
        writeCache(path_Server, got.document);
}

plat::Routine pureVectorTextureInfo(plat::Fetcher* fetcher, std::string path_json, std::string path_svg,
                                    std::string path_recolor,
                                    ResourceLoaderManager::PureVectorCallBack callBack) {
    constexpr const char* what = "LoadPureVectorTextureInfo";
    co_await plat::nextFrame();
    // The region array, then the SVG: both archives of one document, cached as text.
    std::string documents[2];
    const std::string* paths[2] = {&path_json, &path_svg};
    for (int part = 0; part < 2; ++part) {
        const std::string& path = *paths[part];
        if (path.empty()) {
            callBack(emptyAddress, noText, noText, noBytes);
            co_return;
        }
        const Kind& k = part == 0 ? kind::regionArray : kind::svg;
        const DocumentKind documentKind = part == 0 ? DocumentKind::Json : DocumentKind::Svg;
        Fetched got;
        plat::Routine step = cacheOrDownload(fetcher, path, k, documentKind, what, got);
        co_await step;
        if (got.failed) {
            callBack(got.error, noText, noText, noBytes);
            co_return;
        }
        documents[part] = std::move(got.document);
        if (!got.fromCache)
            writeCache(path, documents[part]);
        co_await plat::nextFrame();
    }

    // The recolour map, cached as the downloaded PNG bytes.
    if (path_recolor.empty()) {
        callBack(emptyAddress, noText, noText, noBytes);
        co_return;
    }
    // Decoded on the fetch thread only to prove it whole and within the canvas: a map cut short
    // (or a portal's page answered with 200) would otherwise pass for the picture and stay
    // cached until the next cache expiry.
    Fetched got;
    plat::Routine step = cacheOrDownload(fetcher, path_recolor, kind::pictureImage, std::nullopt, what, got);
    co_await step;
    if (got.failed) {
        callBack(recolorFailed + got.error, noText, noText, noBytes);
        co_return;
    }
    const std::span<const uint8_t> bytes = got.request->bytes();
    if (!got.fromCache)
        writeCache(path_recolor, bytes);
    callBack(noText, documents[0], documents[1], std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

plat::Routine builtInPureVector(std::string local_json, std::string local_svg, std::string local_recolor,
                                ResourceLoaderManager::PureVectorCallBack callBack) {
    co_await plat::nextFrame();
    std::optional<std::string> json = plat::Resources::loadText(local_json);
    std::optional<std::vector<uint8_t>> svg = plat::Resources::loadBytes(local_svg, {".svg"});
    std::optional<std::vector<uint8_t>> recolor = plat::Resources::loadBytes(local_recolor, {".png"});
    if (!json || !svg || !recolor || json->empty() || svg->empty() || recolor->empty()) {
        callBack(notBuiltIn, noText, noText, noBytes);
        co_return;
    }
    callBack(noText, *json, std::string(svg->begin(), svg->end()), *recolor);
}

plat::Routine lineDraft(plat::Fetcher* fetcher, std::string path_local, std::string path_Server,
                        ResourceLoaderManager::TextureCallBack callBack) {
    co_await plat::nextFrame();
    if (!path_local.empty()) {
        if (std::optional<std::string> file = plat::Resources::findFile(path_local, {".png"})) {
            // A built-in file that does not decode is logged by the decoder; the server copy then serves.
            if (std::shared_ptr<plat::Texture> builtIn = plat::Texture::loadPngFile(*file)) {
                callBack(noText, std::move(builtIn));
                co_return;
            }
        }
    }
    co_await plat::nextFrame();
    if (path_Server.empty()) {
        callBack(emptyAddress, nullptr);
        co_return;
    }
    co_await plat::nextFrame();
    Fetched got;
    plat::Routine step =
        cacheOrDownload(fetcher, path_Server, kind::pictureImage, std::nullopt, "LoadLineDarft", got);
    co_await step;
    if (got.failed) {
        callBack(got.error, nullptr);
        co_return;
    }
    callBack(noText, textureOf(*got.request));
    if (got.fromCache)
        co_return;
    co_await plat::nextFrame();
    writeCache(path_Server, got.request->bytes());
}

} // namespace

ResourceLoaderManager::ResourceLoaderManager(GlobalControl* globalControl, plat::Behaviour* routineHost,
                                             plat::Fetcher* fetcher)
    : BaseManager(globalControl), routineHost_(routineHost),
      fetcher_(fetcher ? fetcher : &plat::appFetcher()) {}

void ResourceLoaderManager::Init() {
    plat::fs::removeLeftoverTemporaries(CacheFolder());
}

bool ResourceLoaderManager::Start(plat::Routine routine, const char* what) {
    plat::Behaviour* host = routineHost_.get();
    if (!host) {
        plat::logError(std::string("ResourceLoaderManager::") + what + ": no routine host, request dropped");
        return false;
    }
    return static_cast<bool>(host->startRoutine(std::move(routine), what));
}

void ResourceLoaderManager::LoadServerAlbumData(std::string path, TextCallBack callBack) {
    Start(plainFetch(fetcher_, std::move(path), "LoadServerAlbumData", kind::catalogue, std::move(callBack)),
          "LoadServerAlbumData");
}

void ResourceLoaderManager::LoadServerTextureItem(std::string path, Album* album,
                                                  AlbumTextCallBack callBack) {
    Start(albumFetch(fetcher_, std::move(path), album, std::move(callBack)), "LoadServerTextureItem");
}

void ResourceLoaderManager::LoadAdsState(std::string path, TextCallBack callBack) {
    Start(plainFetch(fetcher_, std::move(path), "LoadAdsState", kind::adsConfig, std::move(callBack)),
          "LoadAdsState");
}

void ResourceLoaderManager::ServerLoadCompleteTexture(std::string path, TextureCallBack callBack) {
    Start(completeTextureFetch(fetcher_, std::move(path), std::move(callBack)), "ServerLoadCompleteTexture");
}

void ResourceLoaderManager::LoadTextureInfo(std::string path_local, std::string path_Server,
                                            TextCallBack callBack) {
    Start(textureInfo(fetcher_, std::move(path_local), std::move(path_Server), std::move(callBack)),
          "LoadTextureInfo");
}

void ResourceLoaderManager::LoadPureVectorTextureInfo(std::string path_json, std::string path_svg,
                                                      std::string path_recolor, PureVectorCallBack callBack) {
    Start(pureVectorTextureInfo(fetcher_, std::move(path_json), std::move(path_svg), std::move(path_recolor),
                                std::move(callBack)),
          "LoadPureVectorTextureInfo");
}

void ResourceLoaderManager::LoadBuiltInPureVector(std::string local_json, std::string local_svg,
                                                  std::string local_recolor, PureVectorCallBack callBack) {
    Start(builtInPureVector(std::move(local_json), std::move(local_svg), std::move(local_recolor),
                            std::move(callBack)),
          "LoadBuiltInPureVector");
}

void ResourceLoaderManager::LoadLineDarft(std::string path_local, std::string path_Server,
                                          TextureCallBack callBack) {
    Start(lineDraft(fetcher_, std::move(path_local), std::move(path_Server), std::move(callBack)),
          "LoadLineDarft");
}

std::string ResourceLoaderManager::GetMd5String(std::string_view fullName) {
    return plat::md5Hex(fullName);
}

std::string ResourceLoaderManager::CacheFolder() {
    return plat::fs::dataRoot() + "/Cache/";
}

std::string ResourceLoaderManager::CacheFilePath(std::string_view address) {
    return CacheFolder() + GetMd5String(address);
}

void ResourceLoaderManager::DropCached(std::string_view address) {
    std::string error;
    const std::string file = CacheFilePath(address);
    if (plat::fs::fileExists(file) && !plat::fs::deleteFile(file, error))
        plat::logWarning("ResourceLoaderManager: cached copy of " + std::string(address) +
                         " not removed: " + error);
}

bool ResourceLoaderManager::ExtractArchive(std::span<const uint8_t> archive, std::string& text,
                                           std::string& error, size_t maxBytes) {
    plat::ZipEntry entry = plat::readFirstZipEntry(archive, maxBytes);
    switch (entry.status) {
    case plat::ZipStatus::Ok:
        if (entry.bytes.empty()) {
            break;
        }
        text.assign(entry.bytes.begin(), entry.bytes.end());
        return true;
    case plat::ZipStatus::Damaged:
        error = unzipFailedWith + entry.error;
        return false;
    case plat::ZipStatus::NoEntry:
        break;
    }
    error = unzipFailed;
    return false;
}

} // namespace Tintora1
