// HistoricalManager.h — the saved-progress store: one progress document and one coloured
// image per started picture, in the app's private data directory R.
//
// Files: R + "/Historical/Json/" + md5(R + "/Historical/Json/" + name) for the document,
// R + "/Historical/Picture/" + md5(R + "/Historical/Picture/" + name) for the image (a PNG
// of the coloured board at half size); md5 is 32 lower-case hex digits of the UTF-8 bytes,
// the files have no extension. Writes are atomic (plat::fs), so a crash or a full disk
// leaves the earlier file, never a part of one; the temporary file a killed save leaves
// is never listed and is removed when the store starts (Init).
//
// Saves and deletes finish inside the call and report failure (with an error line).
// Loads are routines on the routine host given at construction: they read through the
// fetch facility ("file://" + path) and answer exactly once, in a later frame, except
// LoadAllHistorical, which never answers when the document folder does not exist.
#pragma once

#include "model/BaseManager.h"
#include "platform/http.h"
#include "platform/png.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "progress/HistoricalObject.h"
#include "progress/ProgressSaver.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tintora1 {

class HistoricalManager : public BaseManager {
public:
    using TextCallBack = std::function<void(std::optional<std::string>)>;
    using ImageCallBack = std::function<void(std::shared_ptr<plat::Texture>)>;
    using AllCallBack = std::function<void(std::vector<std::shared_ptr<HistoricalObject>>)>;
    using AlbumCallBack = std::function<void(std::map<std::string, std::optional<std::string>>)>;

    // Loads run on routineHost and read through fetcher (plat::appFetcher() when null),
    // which the frame loop must poll.
    HistoricalManager(GlobalControl* globalControl, plat::Behaviour* routineHost,
                      plat::Fetcher* fetcher = nullptr);

    // Removes what saves cut off by a crash left in the two folders.
    void Init() override;

    // Writes a picture's progress document (made with HistoricalObject::ToJson), replacing
    // the earlier one; false (logged) when the folder or the file cannot be written.
    bool SaveHistoricalObject(const std::string& textureInfoName, std::string_view json);
    // One frame later: the document's text, or none when there is none or it cannot be read.
    void LoadHistoricalObject(std::string textureInfoName, TextCallBack callBack);

    // Writes the coloured board (texture pixels, any size) at half size as PNG; false
    // (logged) when the image is too small, unreadable, or cannot be written.
    bool SaveHistoricalColoring(const std::string& textureInfoName, const plat::Texture& texture2D);
    // One frame or more later: the saved image as a new RGBA32 texture, or null.
    void LoadHistoricalColoring(std::string textureInfoName, ImageCallBack callBack);

    // Every readable record in the document folder, whatever its file name; a file that
    // cannot be read or parsed is logged and left out.
    void LoadAllHistorical(AllCallBack callBack);
    // For each name, the document's text or none.
    void LoadAlbumAllTextureItemHistoricalObject(std::vector<std::string> textureInfoNames,
                                                 AlbumCallBack callBack);

    // Removes the document and the image where they exist; false (logged) when one exists
    // and cannot be removed.
    bool DeleteHistoricalObject(const std::string& textureInfoName);

    // Hands a save of a picture over to the worker (ProgressSaver): the board image and the
    // document; the image is written first, then the document. `kind` says what the image is
    // (a texture's pixels are saved as SaveHistoricalColoring saves a texture). Answers the
    // save's ticket, to be looked up in Saver().
    uint64_t SaveInBackground(const std::string& textureInfoName, std::string json, plat::Image board,
                              ProgressSaver::Board kind = ProgressSaver::Board::Capture);
    // The worker, started on first use; it finishes what is queued when the store goes.
    ProgressSaver& Saver();

    // 32 lower-case hex digits of the MD5 of the UTF-8 bytes.
    static std::string GetMd5String(std::string_view fullName);

    // Absolute folder and file paths under the current data root.
    static std::string JsonFolder();    // R + "/Historical/Json/"
    static std::string PictureFolder(); // R + "/Historical/Picture/"
    static std::string JsonFilePath(std::string_view textureInfoName);
    static std::string PictureFilePath(std::string_view textureInfoName);

    // The source scaled to (W / 2) x (H / 2) texture pixels, RGBA8 rows from the bottom:
    // pixel (x, y) is the bilinear sample at u = x / (W / 2), v = y / (H / 2). Empty for a
    // source of width or height 1 or less, or an unreadable one.
    static plat::Image HalfSizeImage(const plat::Texture& source);

private:
    plat::Ref<plat::Behaviour> routineHost_;
    plat::Fetcher* fetcher_;
    std::unique_ptr<ProgressSaver> saver_;

    bool startRoutine(plat::Routine routine, const char* what);
};

} // namespace Tintora1
