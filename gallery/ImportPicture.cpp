/*
 * Converts an image file into a stored picture without blocking the game during the conversion.
 * ImportPicture reads the file, publishes a job as the running import, gives it to a detached
 * worker and starts a routine that watches it. The worker fills the job and sets done last; the
 * routine polls that flag each frame, then writes the files on the main thread and calls onStored.
 * Listing and deleting pictures work from the disk and not from the job, so they also cover
 * pictures imported in earlier sessions.
 */
#include "gallery/ImportPicture.h"

#include "app/LoadingItem.h"
#include "app/services/GlobalControl.h"
#include "content/ContentAddress.h"
#include "content/ResourceLoaderManager.h"
#include "import/PhotoImport.h"
#include "platform/codec.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/scene/routine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

namespace Tintora1 {

namespace {

// No photo worth colouring needs more; larger files are not read at all.
constexpr std::uintmax_t MaxImageFileBytes = std::uintmax_t{256} << 20;

// Shared by the worker and the watching routine. The worker writes result, error and ok without a
// lock, so the main thread must not read them before done is true; until then only the atomics may
// be used from both sides.
struct ImportJob {
    std::string file, name;
    ImportedCallBack onStored;
    std::string bytes;
    imp::ImportProgress progress;
    imp::ImportResult result;
    std::string error;
    bool ok = false;
    std::atomic<bool> done{false};
};

GlobalControl* stillCurrent(GlobalControl* gc) {
    return GlobalControl::Instance() == gc ? gc : nullptr;
}

// The import under way and the count of ended ones; read and written on the main thread only
// (the worker writes the job's own atomics).
std::shared_ptr<ImportJob> running;
uint64_t finishedImports = 0, failedImports = 0;
std::string lastStored;

// Counts every kind of end, whether stored, failed or cancelled; failures are counted separately
// by the routine.
void endImport() {
    running.reset();
    ++finishedImports;
}

// The picture's files in its own folder, and the cache files the loader reads for it.
bool store(const ImportJob& job, std::string& error) {
    const pack::Picture& pic = job.result.picture;
    const std::string folder = ContentAddress::ImportedPictureFolder(job.name) + "/";
    auto bytes = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    const std::string rasterCache =
        ResourceLoaderManager::CacheFilePath(ContentAddress::TextureInfoJson(MyPicturesFolder, job.name));
    const std::string lineCache =
        ResourceLoaderManager::CacheFilePath(ContentAddress::LineDraft(MyPicturesFolder, job.name));
    // The chain stops at the first step that fails, leaving that step's message in error. The
    // finished image is the last file written to the picture's folder, and ImportedPictureNames
    // lists a folder only if it has one.
    return plat::fs::createFolders(folder, error) &&
           plat::fs::createFolders(ResourceLoaderManager::CacheFolder(), error) &&
           plat::fs::writeText(folder + job.name + ".raster.json", pic.rasterDocument, error) &&
           plat::fs::writeText(folder + job.name + ".regions.json", pic.regionArray, error) &&
           plat::fs::writeFile(folder + job.name + ".svg", bytes(pic.keySvg), error) &&
           plat::fs::writeFile(folder + job.name + ".recolor.png", pic.recolorPng, error) &&
           plat::fs::writeFile(folder + job.name + ".linedraft.png", pic.lineDraftPng, error) &&
           plat::fs::writeFile(folder + job.name + ".finished.png", pic.finishedPng, error) &&
           plat::fs::writeText(rasterCache, pic.rasterDocument, error) &&
           plat::fs::writeFile(lineCache, pic.lineDraftPng, error);
}

// An app that ends with an import under way ends it too (the worker finishes on its own).
struct EndWithRoutine {
    std::shared_ptr<ImportJob> job;
    ~EndWithRoutine() {
        // After a normal end running is already empty, or holds a new job that onStored started.
        // The comparison keeps this one from being counted twice and the new one from being ended.
        if (running == job)
            endImport();
    }
};

plat::Routine watch(GlobalControl* gc, std::shared_ptr<ImportJob> job) {
    const EndWithRoutine ending{job};
    int stage = -1;
    while (!job->done.load()) {
        if (GlobalControl* current = stillCurrent(gc)) {
            if (current->engine().input().keyDown(plat::Key::Back) && !job->progress.cancel.load()) {
                // This only asks the worker to stop. The loop goes on until the worker sets done,
                // and the check of cancel above keeps a second key press from logging again.
                job->progress.cancel = true;
                plat::logInfo("ImportPicture: " + job->file + ": cancelling");
            }
        }
        if (job->progress.stage.load() != stage) {
            stage = job->progress.stage.load();
            plat::logInfo("ImportPicture: " + std::string(imp::stageName(imp::Stage(stage))) + " " +
                          std::to_string(job->progress.percent.load()) + "%");
        }
        plat::WaitAwaiter frame = plat::nextFrame();
        co_await frame;
    }
    // Frees the slot before onStored runs, so the callback may start another import. Nothing below
    // suspends the routine, so other main-thread code sees the end and its outcome together in a
    // later frame.
    endImport();
    GlobalControl* current = stillCurrent(gc);
    if (!current)
        co_return;
    // Uses the same condition as ImportPicture, so the indicator is hidden only by an import that
    // showed it.
    if (LoadingItem* loading = job->onStored ? current->GetLoadingItem() : nullptr)
        loading->HideLoading();
    if (!job->ok) {
        plat::logError("ImportPicture: " + job->file + ": " + job->error);
        // A cancelled conversion also ends without ok, but it is the player's choice and not
        // counted as a failure.
        if (!job->progress.cancel.load())
            ++failedImports;
        co_return;
    }
    std::string error;
    if (!store(*job, error)) {
        plat::logError("ImportPicture: " + job->file + ": the picture cannot be stored: " + error);
        // Half a picture is no picture: what was written goes again.
        std::string ignored;
        plat::fs::deleteFolder(ContentAddress::ImportedPictureFolder(job->name), ignored);
        ++failedImports;
        co_return;
    }
    plat::logInfo("ImportPicture: " + job->file + " -> " + ContentAddress::ImportedPictureFolder(job->name) +
                  ": " + std::to_string(job->result.regions) + " regions, " +
                  std::to_string(job->result.colours) + " colours");
    // Set before the callback, so that CurrentImport already names this picture if onStored asks.
    lastStored = job->name;
    if (job->onStored)
        job->onStored(job->name);
}

} // namespace

std::string ImportedPictureName(const std::string& file, const std::string& bytes) {
    std::string stem;
    // Keeps ASCII letters and digits only: "Cat photo-1.png" gives "Catphoto1". A name without any
    // of them leaves the stem empty, and the hash alone then tells the pictures apart.
    for (char c : std::filesystem::path(file).stem().string())
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            stem += c;
    // With this cut the whole name is at most 3 + 24 + 1 + 8 = 36 characters long.
    stem = stem.substr(0, 24);
    return "my_" + stem + "_" + plat::md5Hex(bytes).substr(0, 8);
}

bool DeleteImportedPicture(GlobalControl& globalControl, const std::string& name) {
    // Only names ImportedPictureName makes: nothing else can be reached through this.
    if (!ContentAddress::IsImportedPictureName(name)) {
        plat::logError("ImportPicture: \"" + name + "\" is not an imported picture");
        return false;
    }
    std::string error;
    bool ok = true;
    const std::string folder = ContentAddress::ImportedPictureFolder(name);
    // A folder that doesn't exist is no error. After a failed deletion the function still goes on
    // to the cache files and the saved progress, and reports the failure at the end.
    if (plat::fs::folderExists(folder) && !plat::fs::deleteFolder(folder, error)) {
        plat::logError("ImportPicture: " + error);
        ok = false;
    }
    for (const std::string& address : {ContentAddress::TextureInfoJson(MyPicturesFolder, name),
                                       ContentAddress::LineDraft(MyPicturesFolder, name)}) {
        const std::string cache = ResourceLoaderManager::CacheFilePath(address);
        if (plat::fs::fileExists(cache) && !plat::fs::deleteFile(cache, error)) {
            plat::logError("ImportPicture: " + error);
            ok = false;
        }
    }
    globalControl.DeleteHistoricalObject(name);
    return ok;
}

ImportStatus CurrentImport() {
    ImportStatus status;
    // With no import under way, stage and percent stay 0, while the counters and the last name
    // still describe earlier imports.
    status.running = running != nullptr;
    if (running) {
        status.stage = running->progress.stage.load();
        status.percent = running->progress.percent.load();
    }
    status.finished = finishedImports;
    status.lastStored = lastStored;
    status.failed = failedImports;
    return status;
}

std::vector<std::string> ImportedPictureNames() {
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    std::string error;
    const std::string root = plat::fs::dataRoot() + "/" + MyPicturesFolder;
    std::error_code ec;
    // A missing root folder sets ec, so the loop doesn't run and the list is empty. An error
    // partway ends the walk but keeps the names found so far.
    for (auto it = std::filesystem::directory_iterator(root, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!ContentAddress::IsImportedPictureName(name))
            continue;
        // The finished image is written after the documents: a folder without it is no picture.
        const std::filesystem::path finished =
            plat::fs::dataRoot() + "/" + ContentAddress::ImportedPictureFile(name, ".finished.png");
        // One call does two jobs: it fails when the finished image is missing, which leaves the
        // folder out, and otherwise gives the time to sort by.
        std::error_code timeError;
        const auto time = std::filesystem::last_write_time(finished, timeError);
        if (!timeError)
            found.emplace_back(time, name);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> names;
    for (auto& [time, name] : found)
        names.push_back(std::move(name));
    return names;
}

bool ImportPicture(GlobalControl& globalControl, const std::string& file, ImportedCallBack onStored) {
    if (running) {
        plat::logError("ImportPicture: " + file +
                       ": another picture is being imported; try again when it is done");
        return false;
    }
    auto job = std::make_shared<ImportJob>();
    job->file = file;
    job->onStored = std::move(onStored);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // The size is checked before anything is read into memory. The limit is 256 << 20 =
    // 268,435,456 bytes, and a file of exactly that size is still accepted.
    if (ec || size > MaxImageFileBytes) {
        plat::logError("ImportPicture: " + file + ": " +
                       (ec ? "cannot read it: " + ec.message() : std::string("too large for an image")));
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    job->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    job->name = ImportedPictureName(file, job->bytes);
    // Set only after the file has passed its checks, so a refused file doesn't block the next
    // import, and before the worker starts, so CurrentImport reports the job at once.
    running = job;
    // A picture that opens when done is being prepared for play; otherwise the gallery's
    // My pictures page shows the progress.
    if (LoadingItem* loading = job->onStored ? globalControl.GetLoadingItem() : nullptr)
        loading->ShowLoading();
    // The worker owns a share of the job, so a quitting app cannot pull it away.
    std::thread([job] {
        imp::ImportOptions options;
        // hardware_concurrency may return 0 when the number is unknown: 0 becomes 1, 2 stays 2 and
        // 16 becomes 4.
        options.threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
        const auto* data = reinterpret_cast<const uint8_t*>(job->bytes.data());
        job->ok = imp::convertImage(std::span<const uint8_t>(data, job->bytes.size()), job->name, options,
                                    job->result, job->error, &job->progress);
        // Must stay the worker's last write: the atomic store makes ok, result and error visible
        // to the routine that reads done as true.
        job->done = true;
    }).detach();
    globalControl.startRoutine(watch(&globalControl, job), "ImportPicture");
    return true;
}

} // namespace Tintora1
