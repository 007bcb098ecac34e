/*
 * Stores and reads back, for each picture name, a progress document and a half-size PNG, in two
 * folders under the data root. Saves and deletes work directly on the files, or a save is packed
 * up with its paths and queued on a lazily created ProgressSaver. Loads go the other way round:
 * each public method hands a coroutine to startRoutine, which runs it on the routine host, and the
 * coroutine waits, fetches the file and calls back. Both directions find a file through the same
 * path functions, so a name leads to the same file as long as the data root stays the same.
 */
#include "progress/HistoricalManager.h"

#include "platform/codec.h"
#include "platform/fs.h"
#include "platform/limits.h"
#include "platform/log.h"

#include <algorithm>
#include <utility>

namespace Tintora1 {

namespace {

constexpr std::string_view jsonFolderPattern = "/Historical/Json/";
constexpr std::string_view pictureFolderPattern = "/Historical/Picture/";

// The hash covers the absolute folder as well as the name, so one picture gets different file
// names in the two folders, and a changed data root changes the file names too. Hashing also keeps
// characters such as a slash in a picture name out of the path.
std::string filePath(std::string_view folderPattern, std::string_view textureInfoName) {
    const std::string folder = plat::fs::dataRoot() + std::string(folderPattern);
    return folder + HistoricalManager::GetMd5String(folder + std::string(textureInfoName));
}

std::string fileAddress(const std::string& absolutePath) {
    return "file://" + absolutePath;
}

// A progress document is small; a file past the limit is a damaged one and is not read whole.
plat::FetchOptions documentOptions(const plat::Fetcher& fetcher) {
    plat::FetchOptions options;
    // Taking the smaller value means a fetcher set up with a tighter limit keeps it.
    options.maxBodyBytes = std::min(plat::limits::recordBytes, fetcher.limits().maxBodyBytes);
    return options;
}

// The name and the callback are taken by value so that they live in the coroutine's frame;
// references would dangle once the caller returns while the routine is waiting. The wait at the
// top keeps the callback from running inside the caller's own load call, even when the file is
// missing.
plat::Routine loadText(plat::Fetcher* fetcher, std::string textureInfoName,
                       HistoricalManager::TextCallBack callBack) {
    co_await plat::nextFrame();
    const std::string path = HistoricalManager::JsonFilePath(textureInfoName);
    // A missing file is the ordinary state of a picture not yet started, so it is answered with
    // none and not logged.
    if (!plat::fs::fileExists(path)) {
        callBack(std::nullopt);
        co_return;
    }
    std::shared_ptr<plat::FetchRequest> request = fetcher->get(fileAddress(path), documentOptions(*fetcher));
    // Waits are named locals here: GCC 12 lost a reference of a request captured by a
    // lambda built inside the co_await operand, freeing it early (seen under ASan).
    plat::WaitAwaiter fetched = plat::waitForFetch(request);
    co_await fetched;
    if (!request->error().empty()) {
        plat::logError("LoadHistoricalObject " + textureInfoName + ": " + request->error());
        callBack(std::nullopt);
        co_return;
    }
    callBack(request->text());
}

plat::Routine loadImage(plat::Fetcher* fetcher, std::string textureInfoName,
                        HistoricalManager::ImageCallBack callBack) {
    co_await plat::nextFrame();
    const std::string path = HistoricalManager::PictureFilePath(textureInfoName);
    if (!plat::fs::fileExists(path)) {
        callBack(nullptr);
        co_return;
    }
    // The body limit stays at its default here, because documentOptions would hold the picture to
    // the size allowed for a progress document.
    plat::FetchOptions options;
    options.decodeImage = true;
    std::shared_ptr<plat::FetchRequest> request = fetcher->get(fileAddress(path), options);
    plat::WaitAwaiter fetched = plat::waitForFetch(request);
    co_await fetched;
    if (!request->error().empty()) {
        plat::logError("LoadHistoricalColoring " + textureInfoName + ": " + request->error());
        callBack(nullptr);
        co_return;
    }
    callBack(plat::Texture::fromImage(request->image()));
}

// The callback runs only after a successful listing: an empty folder answers with an empty vector,
// while a missing folder or a failed listing ends the routine with no answer.
plat::Routine loadAll(plat::Fetcher* fetcher, HistoricalManager::AllCallBack callBack) {
    co_await plat::nextFixedStep();
    const std::string folder = HistoricalManager::JsonFolder();
    if (!plat::fs::folderExists(folder)) {
        co_return;
    }
    std::vector<std::string> files;
    std::string error;
    if (!plat::fs::listFiles(folder, files, error)) {
        plat::logError("LoadAllHistorical: " + error);
        co_return;
    }
    std::vector<std::shared_ptr<HistoricalObject>> records;
    // Files are fetched one after another, so the records keep the order of the listing and a long
    // list is spread over the waits. File names are hashes that cannot be turned back, so which
    // picture a record belongs to is known only from its contents.
    for (const std::string& file : files) {
        std::shared_ptr<plat::FetchRequest> request =
            fetcher->get(fileAddress(file), documentOptions(*fetcher));
        plat::WaitAwaiter fetched = plat::waitForFetch(request);
        co_await fetched;
        if (!request->error().empty()) {
            plat::logError("LoadAllHistorical: " + request->error());
            continue;
        }
        // Every file gets a fresh record, because FromJson can leave fields untouched, or partly
        // filled when it fails, and values from one file must not show up in the next.
        auto record = std::make_shared<HistoricalObject>();
        if (!HistoricalObject::FromJson(request->text(), *record, error)) {
            plat::logError("LoadAllHistorical: skipping " + file + ": " + error);
            continue;
        }
        records.push_back(std::move(record));
    }
    callBack(std::move(records));
}

plat::Routine loadAlbum(plat::Fetcher* fetcher, std::vector<std::string> textureInfoNames,
                        HistoricalManager::AlbumCallBack callBack) {
    co_await plat::nextFrame();
    // Each requested name ends up with an entry, holding none when the file is missing or
    // unreadable. A name given twice is read twice but has one entry, and the answer is sorted by
    // name, not in request order.
    std::map<std::string, std::optional<std::string>> texts;
    for (const std::string& name : textureInfoNames) {
        const std::string path = HistoricalManager::JsonFilePath(name);
        if (!plat::fs::fileExists(path)) {
            texts[name] = std::nullopt;
            continue;
        }
        std::shared_ptr<plat::FetchRequest> request =
            fetcher->get(fileAddress(path), documentOptions(*fetcher));
        plat::WaitAwaiter fetched = plat::waitForFetch(request);
        co_await fetched;
        if (!request->error().empty()) {
            plat::logError("LoadAlbumAllTextureItemHistoricalObject " + name + ": " + request->error());
            texts[name] = std::nullopt;
        } else {
            texts[name] = request->text();
        }
    }
    co_await plat::nextFrame();
    callBack(std::move(texts));
}

} // namespace

// The fallback to the app's fetcher means the routines need no null check on it. The pointer is
// not owned, so the fetcher must outlive every load started here.
HistoricalManager::HistoricalManager(GlobalControl* globalControl, plat::Behaviour* routineHost,
                                     plat::Fetcher* fetcher)
    : BaseManager(globalControl), routineHost_(routineHost),
      fetcher_(fetcher ? fetcher : &plat::appFetcher()) {}

void HistoricalManager::Init() {
    plat::fs::removeLeftoverTemporaries(JsonFolder());
    plat::fs::removeLeftoverTemporaries(PictureFolder());
}

std::string HistoricalManager::GetMd5String(std::string_view fullName) {
    return plat::md5Hex(fullName);
}

std::string HistoricalManager::JsonFolder() {
    return plat::fs::dataRoot() + std::string(jsonFolderPattern);
}

std::string HistoricalManager::PictureFolder() {
    return plat::fs::dataRoot() + std::string(pictureFolderPattern);
}

std::string HistoricalManager::JsonFilePath(std::string_view textureInfoName) {
    return filePath(jsonFolderPattern, textureInfoName);
}

std::string HistoricalManager::PictureFilePath(std::string_view textureInfoName) {
    return filePath(pictureFolderPattern, textureInfoName);
}

// Without a host the routine is dropped and its callback is never called; the log line is the only
// trace, as the load methods ignore the result.
bool HistoricalManager::startRoutine(plat::Routine routine, const char* what) {
    plat::Behaviour* host = routineHost_.get();
    if (!host) {
        plat::logError(std::string(what) + ": no routine host, request dropped");
        return false;
    }
    return static_cast<bool>(host->startRoutine(std::move(routine), what));
}

bool HistoricalManager::SaveHistoricalObject(const std::string& textureInfoName, std::string_view json) {
    std::string error;
    // The folder is created first because the write needs it. If that fails the write is skipped,
    // so error holds the reason for the first failure.
    if (!plat::fs::createFolders(JsonFolder(), error) ||
        !plat::fs::writeText(JsonFilePath(textureInfoName), json, error)) {
        plat::logError("SaveHistoricalObject " + textureInfoName + ": " + error);
        return false;
    }
    return true;
}

void HistoricalManager::LoadHistoricalObject(std::string textureInfoName, TextCallBack callBack) {
    if (!callBack) {
        callBack = [](auto&&...) {};
    }
    startRoutine(loadText(fetcher_, std::move(textureInfoName), std::move(callBack)), "LoadHistoricalObject");
}

bool HistoricalManager::SaveHistoricalColoring(const std::string& textureInfoName,
                                               const plat::Texture& texture2D) {
    std::string error;
    if (!plat::fs::createFolders(PictureFolder(), error)) {
        plat::logError("SaveHistoricalColoring " + textureInfoName + ": " + error);
        return false;
    }
    // Halving rounds down, so a 1 x 600 texture gives width 0 and an empty image. That case is
    // caught here, before the encoder sees it.
    const plat::Image half = HalfSizeImage(texture2D);
    if (half.empty()) {
        plat::logError("SaveHistoricalColoring " + textureInfoName + ": no image to save from a " +
                       std::to_string(texture2D.width()) + " x " + std::to_string(texture2D.height()) +
                       " texture");
        return false;
    }
    std::vector<uint8_t> png;
    if (!plat::encodePng(half, png, error) ||
        !plat::fs::writeFile(PictureFilePath(textureInfoName), png, error)) {
        plat::logError("SaveHistoricalColoring " + textureInfoName + ": " + error);
        return false;
    }
    return true;
}

// All folders and paths are worked out now, in the caller, so a later change of the data root does
// not redirect a save already queued. The document and the board are moved into the save, which
// leaves the worker independent of the caller's data.
uint64_t HistoricalManager::SaveInBackground(const std::string& textureInfoName, std::string json,
                                             plat::Image board, ProgressSaver::Board kind) {
    ProgressSaver::Save save;
    save.kind = kind;
    save.textureInfoName = textureInfoName;
    save.json = std::move(json);
    save.board = std::move(board);
    save.jsonFolder = JsonFolder();
    save.jsonPath = JsonFilePath(textureInfoName);
    save.pictureFolder = PictureFolder();
    save.picturePath = PictureFilePath(textureInfoName);
    return Saver().submit(std::move(save));
}

// The check and the creation are not locked, so this method and SaveInBackground must be called
// from one thread.
ProgressSaver& HistoricalManager::Saver() {
    if (!saver_)
        saver_ = std::make_unique<ProgressSaver>();
    return *saver_;
}

void HistoricalManager::LoadHistoricalColoring(std::string textureInfoName, ImageCallBack callBack) {
    if (!callBack) {
        callBack = [](auto&&...) {};
    }
    startRoutine(loadImage(fetcher_, std::move(textureInfoName), std::move(callBack)),
                 "LoadHistoricalColoring");
}

void HistoricalManager::LoadAllHistorical(AllCallBack callBack) {
    if (!callBack) {
        callBack = [](auto&&...) {};
    }
    startRoutine(loadAll(fetcher_, std::move(callBack)), "LoadAllHistorical");
}

void HistoricalManager::LoadAlbumAllTextureItemHistoricalObject(std::vector<std::string> textureInfoNames,
                                                                AlbumCallBack callBack) {
    if (!callBack) {
        callBack = [](auto&&...) {};
    }
    startRoutine(loadAlbum(fetcher_, std::move(textureInfoNames), std::move(callBack)),
                 "LoadAlbumAllTextureItemHistoricalObject");
}

bool HistoricalManager::DeleteHistoricalObject(const std::string& textureInfoName) {
    bool ok = true;
    // Both files are tried even if the first cannot be deleted, and a file that does not exist
    // counts as success. Deleting a picture that was never started therefore returns true.
    for (const std::string& path : {JsonFilePath(textureInfoName), PictureFilePath(textureInfoName)}) {
        std::string error;
        if (plat::fs::fileExists(path) && !plat::fs::deleteFile(path, error)) {
            plat::logError("DeleteHistoricalObject " + textureInfoName + ": " + error);
            ok = false;
        }
    }
    return ok;
}

plat::Image HistoricalManager::HalfSizeImage(const plat::Texture& source) {
    plat::Image half;
    // Integer division drops an odd last column or row from the count: 5 x 7 becomes 2 x 3.
    const int width = source.width() / 2, height = source.height() / 2;
    if (width == 0 || height == 0 || !source.readable()) {
        return half;
    }
    half.width = width;
    half.height = height;
    half.channels = 4;
    // The cast comes first so that the whole product is computed in size_t and not in int.
    half.pixels.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* out = half.pixels.data();
    for (int y = 0; y < height; ++y) {
        // Dividing by the half height keeps v below 1: with 4 rows the samples lie at 0, 0.25, 0.5
        // and 0.75. The same holds for u along x.
        const float v = static_cast<float>(y) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const plat::Color32 c =
                plat::toColor32(source.getPixelBilinear(static_cast<float>(x) / width, v));
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
            *out++ = c.a;
        }
    }
    return half;
}

} // namespace Tintora1
