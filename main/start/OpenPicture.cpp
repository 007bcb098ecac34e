#include "main/start/OpenPicture.h"

#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/PanelType.h"
#include "app/services/GlobalControl.h"
#include "content/ContentAddress.h"
#include "content/ObjectsFullName.h"
#include "model/TextureInfo.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "progress/HistoricalObject.h"

#include <memory>
#include <optional>

namespace Tintora1 {

namespace {

// What has arrived so far; the screen is pushed when the last piece is in.
struct PendingPicture {
    std::string folder;
    std::string name;
    bool isPureVector = false;
    std::shared_ptr<TextureInfo> textureInfo;
    std::shared_ptr<HistoricalObject> record;
    std::shared_ptr<plat::Texture> lineDraft;
    bool textureInfoDone = false, recordDone = false, lineDraftDone = false;
    bool failed = false;
};

// The global control that started the opening, while it is still the app's.
GlobalControl* stillCurrent(GlobalControl* globalControl) {
    return GlobalControl::Instance() == globalControl ? globalControl : nullptr;
}

void hideLoading(GlobalControl& gc) {
    if (LoadingItem* loading = gc.GetLoadingItem())
        loading->HideLoading();
}

void fail(GlobalControl* gc, PendingPicture& picture, const std::string& what) {
    if (picture.failed)
        return;
    picture.failed = true;
    plat::logError("OpenPicture: " + picture.folder + "/" + picture.name + ": " + what);
    if (GlobalControl* current = stillCurrent(gc))
        hideLoading(*current);
}

void pushWhenComplete(GlobalControl* gc, PendingPicture& picture) {
    if (picture.failed || !picture.textureInfoDone || !picture.recordDone || !picture.lineDraftDone)
        return;
    GlobalControl* current = stillCurrent(gc);
    if (!current)
        return;
    current->SetSelectedTextureInfo(picture.textureInfo);
    current->SetSelectedHistoricalObject(picture.record);
    current->SetSelectedLineDarft(picture.lineDraft);
    current->PushPanel(PanelType::GamePanel);
}

// The entry of the array `key` of a built-in JSON document whose string member `member` is
// `value`; nothing when the document, the array or such an entry is missing.
std::optional<nlohmann::json> builtInEntry(std::string_view resource, const char* key, const char* member,
                                           const std::string& value) {
    std::optional<std::string> text = plat::Resources::loadText(resource);
    nlohmann::json document;
    std::string error;
    if (!text || !plat::parseJson(*text, document, error) || !document.is_object() ||
        !document.contains(key) || !document[key].is_array())
        return std::nullopt;
    for (const auto& entry : document[key])
        if (entry.is_object() && entry.contains(member) && entry[member] == value)
            return entry;
    return std::nullopt;
}

// The display name of the album with this folder in the built-in catalogue, else the folder.
std::string albumNameOf(const std::string& folder) {
    std::optional<nlohmann::json> album =
        builtInEntry(ObjectsFullName::localAlbumConfig, "AlbumCategory", "folder", folder);
    return album && album->contains("name") && (*album)["name"].is_string()
               ? (*album)["name"].get<std::string>()
               : folder;
}

// Whether the built-in picture list of the album names this picture as pure-vector, as its
// tile would be made; nothing when the album has no built-in list or the list lacks it.
std::optional<bool> listedAsPureVector(const std::string& folder, const std::string& name) {
    std::optional<nlohmann::json> picture =
        builtInEntry(ContentAddress::LocalImagesJson(folder), "TextureItems", "name", name);
    if (!picture)
        return std::nullopt;
    return picture->contains("isPureVector") && (*picture)["isPureVector"] == true;
}

} // namespace

bool SplitPicturePath(std::string_view folderAndName, std::string& folder, std::string& name) {
    const size_t slash = folderAndName.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == folderAndName.size() ||
        folderAndName.find('/', slash + 1) != std::string_view::npos)
        return false;
    folder = std::string(folderAndName.substr(0, slash));
    name = std::string(folderAndName.substr(slash + 1));
    return true;
}

bool OpenPicture(GlobalControl& globalControl, std::string_view folderAndName, bool isPureVector) {
    auto picture = std::make_shared<PendingPicture>();
    if (!SplitPicturePath(folderAndName, picture->folder, picture->name)) {
        plat::logError("OpenPicture: expected FOLDER/NAME, got \"" + std::string(folderAndName) + "\"");
        return false;
    }
    // A listed picture opens as its tile would, whatever the caller said: loading it as the
    // other kind reads the wrong documents (and drops their good cached copies).
    if (std::optional<bool> listed = listedAsPureVector(picture->folder, picture->name);
        listed && *listed != isPureVector) {
        plat::logInfo("OpenPicture: " + std::string(folderAndName) + " is listed as a " +
                      (*listed ? "pure-vector" : "raster") + " picture and opens as one");
        isPureVector = *listed;
    }
    picture->isPureVector = isPureVector;
    GlobalControl* gc = &globalControl;
    const std::string& folder = picture->folder;
    const std::string& name = picture->name;

    if (LoadingItem* loading = gc->GetLoadingItem())
        loading->ShowLoading();

    // The finished-picture image: the built-in copy when the app ships one, else the server's.
    const std::string localComplete = ContentAddress::LocalCompleteTexture(folder, name);
    const bool isLoad = plat::Resources::findFile(localComplete, {".png"}).has_value();
    if (isLoad) {
        gc->SetSelectedCompleteTexture(localComplete);
    } else {
        gc->ServerLoadCompleteTexture(ContentAddress::CompleteTexture(folder, name),
                                      [gc](const std::string&, std::shared_ptr<plat::Texture> texture) {
                                          GlobalControl* current = stillCurrent(gc);
                                          if (!current)
                                              return;
                                          EventCenter::Broadcast(EventDefine::SetCompleteTextureEvent,
                                                                 texture);
                                          current->CompleteTexture = std::move(texture);
                                      });
    }

    // The progress record: the saved one, or a fresh record for a picture never started.
    const std::string albumName = albumNameOf(folder);
    gc->LoadHistoricalObject(name, [gc, picture, albumName, isLoad](std::optional<std::string> json) {
        GlobalControl* current = stillCurrent(gc);
        if (!current)
            return;
        if (json && !json->empty()) {
            picture->record = current->ParseHistoricalObject(*json);
            // As a gallery tile does: a damaged record does not lock the player out of the picture.
            if (!picture->record)
                plat::logError("OpenPicture: " + picture->folder + "/" + picture->name +
                               ": the saved progress cannot be read; the picture starts afresh");
            else
                picture->record->SetIsPureVector(picture->isPureVector);
        }
        if (!picture->record)
            picture->record = std::make_shared<HistoricalObject>(albumName, picture->name, picture->folder,
                                                                 picture->isPureVector, isLoad);
        picture->recordDone = true;
        pushWhenComplete(gc, *picture);
    });

    gc->LoadLineDarft(ContentAddress::LocalLineDraft(folder, name), ContentAddress::LineDraft(folder, name),
                      [gc, picture](const std::string& error, std::shared_ptr<plat::Texture> texture) {
                          if (!stillCurrent(gc))
                              return;
                          if (!error.empty() || !texture)
                              return fail(gc, *picture, "line drawing: " + (error.empty() ? "none" : error));
                          picture->lineDraft = std::move(texture);
                          picture->lineDraftDone = true;
                          pushWhenComplete(gc, *picture);
                      });

    gc->LoadPicture(folder, name, isPureVector,
                    [gc, picture](const std::string& error, std::shared_ptr<TextureInfo> textureInfo) {
                        if (!stillCurrent(gc))
                            return;
                        if (!textureInfo)
                            return fail(gc, *picture, error);
                        picture->textureInfo = std::move(textureInfo);
                        picture->textureInfoDone = true;
                        pushWhenComplete(gc, *picture);
                    });
    return true;
}

} // namespace Tintora1
