// CompletedPanel: going on to the next picture of the album.
//
// The choice: every other picture of the shown picture's album that is available (not
// locked, or unlocked by an advert), ordered by how many regions its saved progress has
// coloured, fewest first (a picture never started has none); the first that is not
// finished wins. Its line drawing and texture info are then loaded as a gallery tile
// loads them (built-in copy, cache, server; the overseas build asks its own server) and
// the colouring screen opens with the picture and its record, so play goes on where the
// player left it.
//
// From the press until the colouring screen opens or the screen gives up, the screen's
// group takes no input: no second press, no other button, no back key. Every way out
// switches it on again before going back (GoBack acts only on a screen that takes input).
#include <algorithm>
#include <utility>

#include "app/LoadingItem.h"
#include "app/PanelKit.h"
#include "app/PanelType.h"
#include "app/services/GlobalControl.h"
#include "completion/CompletedPanel.h"
#include "content/Album.h"
#include "content/ContentAddress.h"
#include "model/TextureInfo.h"
#include "platform/log.h"
#include "progress/HistoricalObject.h"

namespace Tintora1 {

namespace {

constexpr const char* finishedProgress = "100%";

// The tile of a picture in the album of that name, null when either is missing.
CatalogueTile* tileOf(AlbumDict& albums, const std::string& albumName, const std::string& textureInfoName) {
    std::shared_ptr<Album>* album = albums.find(albumName);
    if (!album || !*album)
        return nullptr;
    const TileHandle* tile = (*album)->Dict_TextureItem.find(textureInfoName);
    return tile ? tile->catalogue() : nullptr;
}

// What the loaders have answered so far; shared with their callbacks, which may answer
// after the routine is gone.
struct NextPictureLoads {
    std::shared_ptr<plat::Texture> lineDraft;
    std::shared_ptr<TextureInfo> textureInfo;
    bool error = false;
};

void failLoad(NextPictureLoads& loads, const std::string& textureInfoName, const std::string& what) {
    loads.error = true;
    plat::logError("CompletedPanel: next picture " + textureInfoName + ": " + what);
}

} // namespace

void CompletedPanel::SetInput(bool on) {
    if (plat::CanvasGroup* group = canvasGroup.get()) {
        group->setBlocksRaycasts(on);
        group->setInteractable(on);
    }
}

void CompletedPanel::GiveUpNextPicture() {
    SetInput(true);
    GoBack();
}

void CompletedPanel::NextPicture() {
    SetInput(false);
    GlobalControl* gc = globalControl;
    const std::shared_ptr<HistoricalObject> shown = selected_HistoricalObject;
    if (!gc || !shown) {
        plat::logError("CompletedPanel: no picture shown, no next picture");
        GiveUpNextPicture();
        return;
    }
    std::shared_ptr<Album>* found = gc->GetAlbumDict().find(shown->AlbumName);
    if (!found || !*found) {
        plat::logInfo("CompletedPanel: album " + shown->AlbumName +
                      " is not in the catalogue, no next picture");
        GiveUpNextPicture();
        return;
    }
    const std::shared_ptr<Album> album = *found;

    std::vector<std::string> candidates;
    for (const auto& [name, tile] : album->Dict_TextureItem)
        candidates.push_back(name);
    const std::vector<std::string> unlocked = GlobalControl::UnlockedImages();
    const auto drop = [&candidates](const std::string& name) {
        candidates.erase(std::remove(candidates.begin(), candidates.end(), name), candidates.end());
    };
    for (const auto& [name, handle] : album->Dict_TextureItem)
        if (const CatalogueTile* tile = handle.catalogue();
            tile && tile->isLock &&
            std::find(unlocked.begin(), unlocked.end(), tile->textureInfoName) == unlocked.end())
            drop(tile->textureInfoName);
    drop(shown->TextureInfoName);

    gc->LoadAlbumAllTextureItemHistoricalObject(
        candidates, WhileAlive(*this, [shown, album, candidates](
                                          CompletedPanel& panel,
                                          std::map<std::string, std::optional<std::string>> documents) {
            panel.ChooseNextPicture(*shown, album, candidates, documents);
        }));
}

void CompletedPanel::ChooseNextPicture(const HistoricalObject& shown, const std::shared_ptr<Album>& album,
                                       const std::vector<std::string>& candidates,
                                       const std::map<std::string, std::optional<std::string>>& documents) {
    GlobalControl* gc = globalControl;
    if (!gc) {
        GiveUpNextPicture();
        return;
    }
    std::vector<std::shared_ptr<HistoricalObject>> records;
    for (const std::string& name : candidates) {
        const TileHandle* handle = album->Dict_TextureItem.find(name);
        const CatalogueTile* tile = handle ? handle->catalogue() : nullptr;
        if (!tile)
            continue;
        const auto document = documents.find(name);
        std::shared_ptr<HistoricalObject> record;
        // A document that cannot be read (the parser logs why) counts as never started.
        if (document != documents.end() && document->second && !document->second->empty())
            record = gc->ParseHistoricalObject(*document->second);
        if (record) {
            // The catalogue decides how the picture is drawn, as it does for the gallery's tiles.
            record->SetIsPureVector(tile->isPureVector);
        } else {
            record = std::make_shared<HistoricalObject>(shown.AlbumName, name, shown.TextureInfoFolderName,
                                                        tile->isPureVector, tile->isLoad);
        }
        records.push_back(std::move(record));
    }
    // Stable, so that among equally coloured pictures the album's order decides.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return a->List_HistoricalColoring.size() < b->List_HistoricalColoring.size();
    });
    const auto next = std::find_if(records.begin(), records.end(), [](const auto& record) {
        return !record->ColoringProgress || *record->ColoringProgress != finishedProgress;
    });
    if (next == records.end()) {
        plat::logInfo("CompletedPanel: no unfinished picture left in album " + shown.AlbumName);
        GiveUpNextPicture();
        return;
    }
    const std::shared_ptr<HistoricalObject> record = *next;

    // The gallery's tile of the picture forgets what it showed, so that it reads the
    // progress made on the colouring screen when the gallery comes back. A record saved
    // from another album names that album; the tile of this album is cleared as well.
    AlbumDict& albums = gc->GetAlbumDict();
    CatalogueTile* recordTile = tileOf(albums, record->AlbumName, record->TextureInfoName);
    if (recordTile)
        recordTile->ClearHistoricalObject();
    if (CatalogueTile* albumTile = tileOf(albums, album->albumName, record->TextureInfoName);
        albumTile && albumTile != recordTile)
        albumTile->ClearHistoricalObject();

    startRoutine(NextPictureRoutine(record), "NextPicture");
}

plat::Routine CompletedPanel::NextPictureRoutine(std::shared_ptr<HistoricalObject> record) {
    const std::string folder = record->TextureInfoFolderName;
    const std::string name = record->TextureInfoName;
    const auto loads = std::make_shared<NextPictureLoads>();
    co_await plat::endOfFrame();
    GlobalControl* gc = globalControl;
    if (!gc) {
        GiveUpNextPicture();
        co_return;
    }

    gc->LoadLineDarft(ContentAddress::LocalLineDraft(folder, name), ContentAddress::LineDraft(folder, name),
                      [loads, name](const std::string& error, std::shared_ptr<plat::Texture> texture) {
                          if (!error.empty())
                              return failLoad(*loads, name, "line drawing: " + error);
                          if (!texture)
                              return failLoad(*loads, name, "line drawing: no image");
                          loads->lineDraft = std::move(texture);
                      });
    while (!loads->lineDraft) {
        if (loads->error) {
            GiveUpNextPicture();
            co_return;
        }
        co_await plat::endOfFrame();
    }

    gc->LoadPicture(folder, name, record->IsPureVector,
                    [loads, name](const std::string& error, std::shared_ptr<TextureInfo> textureInfo) {
                        if (!textureInfo)
                            return failLoad(*loads, name, "texture info: " + error);
                        loads->textureInfo = std::move(textureInfo);
                    });
    while (!loads->textureInfo) {
        if (loads->error) {
            GiveUpNextPicture();
            co_return;
        }
        co_await plat::endOfFrame();
    }

    co_await plat::endOfFrame();
    PlayGame(loads->textureInfo, record, loads->lineDraft);
}

void CompletedPanel::PlayGame(std::shared_ptr<TextureInfo> textureInfo,
                              std::shared_ptr<HistoricalObject> historicalObject,
                              std::shared_ptr<plat::Texture> lineDarft) {
    SetInput(true);
    // Pops this screen, which clears the selection; the gallery resumes underneath.
    GoBack();
    GlobalControl* gc = globalControl;
    if (!gc)
        return;
    if (LoadingItem* loading = gc->GetLoadingItem())
        loading->ShowLoading();
    gc->SetSelectedTextureInfo(std::move(textureInfo));
    gc->SetSelectedHistoricalObject(std::move(historicalObject));
    gc->SetSelectedLineDarft(std::move(lineDarft));
    gc->PushPanel(PanelType::GamePanel);
}

} // namespace Tintora1
