// tile_fixture.h — a running app whose content comes from the built-in albums and the
// build's content pack (file:/// addresses), with album views made by hand under the
// canvas and the gallery screen's hooks recorded.
//
// Views: a Main strip (1080 × 400, horizontal, content growing from its left edge) and an
// All page (1080 × 1920, vertical, content growing from its top edge), both centred on the
// canvas, as the gallery's strip and page are laid out. The album "花园" (folder Album3)
// of the built-in catalogue holds real pictures: flowers_row (raster, everything built in),
// flowers_spring (pure vector, line drawing built in, data on the server) and flowers_pair
// (raster, everything on the server, finished image not built in).
#pragma once

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../app/app_fixture.h"
#include "app/LoadingItem.h"
#include "app/WatchVideoPopup.h"
#include "content/Album.h"
#include "content/ContentAddress.h"
#include "content/ObjectsFullName.h"
#include "content/PrefsManager.h"
#include "content/ResourceLoaderManager.h"
#include "gallery/GalleryComponents.h"
#include "gallery/HistoricalTextureItem.h"
#include "gallery/TextureItem.h"
#include "gallery/TileView.h"
#include "model/TextureInfo.h"
#include "platform/android.h"
#include "platform/datetime.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "platform/ui.h"
#include "progress/HistoricalObject.h"

namespace tiletest {

namespace stdfs = std::filesystem;
using Tintora1::GlobalControl;
using Tintora1::HistoricalObject;
using Tintora1::HistoricalTextureItem;
using Tintora1::SelectionPanelEnum;
using Tintora1::Style;
using Tintora1::StyleSort;
using Tintora1::TextureItem;
using Tintora1::TileView;

inline const std::string gardenAlbum = "花园";
inline const std::string gardenFolder = "Album3";

// One call of a gallery hook.
struct HookCall {
    std::string hook;
    std::shared_ptr<Tintora1::TextureInfo> textureInfo;
    std::shared_ptr<HistoricalObject> record;
    std::shared_ptr<plat::Texture> lineDraft;
    std::shared_ptr<plat::Texture> coloring;
};

class TileFixture : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writePanelTemplate("SelectionPanel");
        startEngine();
        pack = stdfs::path(std::getenv("TINTORA_RESOURCES")).parent_path() / "pack" / "merged";
        ASSERT_TRUE(stdfs::is_directory(pack)) << pack;
        ASSERT_TRUE(Tintora1::ObjectsFullName::SetContentBase("file://" + pack.string() + "/"));
        plat::pollFetcherEachFrame(app().engine());
        bridge = std::make_shared<plat::RecordingAndroidBridge>();
        plat::setAndroidBridge(bridge);
        gc = Tintora1::StartApp(app().engine());
        ASSERT_TRUE(gc);
        Tintora1::RegisterGalleryComponents();
        TextureItem::playGame = [this](auto info, auto record, auto lineDraft) {
            calls.push_back({"playGame", info, record, lineDraft, nullptr});
        };
        TextureItem::showCompletedPanel = [this](auto info, auto record, auto lineDraft) {
            calls.push_back({"showCompletedPanel", info, record, lineDraft, nullptr});
        };
        HistoricalTextureItem::historicalTextureItemClick = [this](auto info, auto record, auto line,
                                                                   auto col) {
            calls.push_back({"historicalTextureItemClick", info, record, line, col});
        };
        plat::GameObject* canvas = app().find("Canvas");
        ASSERT_TRUE(canvas);
        mainStrip = makeView(canvas, "main", {1080, 400}, {0, 0.5f}, {2200, 400}, true);
        allPage = makeView(canvas, "all", {1080, 1920}, {0, 1}, {1080, 4000}, false);
        plat::GameObject* popupObject =
            app().engine().instantiateTemplate("SelectionPrefabs/WatchVideoPopup", canvas);
        ASSERT_TRUE(popupObject);
        popup = popupObject->getComponent<WatchVideoPopup>();
        ASSERT_EQ(gc->GetWatchVideoPopup(), popup);
    }

    void TearDown() override {
        TextureItem::playGame = nullptr;
        TextureItem::showCompletedPanel = nullptr;
        HistoricalTextureItem::historicalTextureItemClick = nullptr;
        Tintora1::ObjectsFullName::ResetContentBases();
        AppFixture::TearDown();
    }

    // A scroll view centred on the canvas whose content grows from `edge` (its anchors and pivot).
    plat::ScrollRect* makeView(plat::GameObject* canvas, const std::string& name, plat::Vec2f size,
                               plat::Vec2f edge, plat::Vec2f contentSize, bool horizontal) {
        plat::Engine& engine = app().engine();
        plat::GameObject* view = engine.createObject(name, canvas);
        view->transform().setSize(size);
        plat::GameObject* content = engine.createObject("Content", view);
        content->transform().setAnchorMin(edge);
        content->transform().setAnchorMax(edge);
        content->transform().setPivot(edge);
        content->transform().setSize(contentSize);
        auto* scroll = view->addComponent<plat::ScrollRect>();
        scroll->setContent(content);
        scroll->setHorizontal(horizontal);
        scroll->setVertical(!horizontal);
        return scroll;
    }
    static plat::GameObject* contentOf(plat::ScrollRect* view) { return &view->content()->gameObject(); }

    // A tile of the garden album in the two views, placed as the catalogue places tile i.
    std::shared_ptr<TextureItem> makeTile(const std::string& name, bool islock, bool isNew, bool isPureVector,
                                          bool isLoad, int i = 0, StyleSort styleSort = StyleSort::MengMei) {
        auto tile =
            std::make_shared<TextureItem>(gardenAlbum, gardenFolder, name, islock, isNew, isPureVector,
                                          isLoad, contentOf(mainStrip), contentOf(allPage), styleSort);
        const plat::Vec2f mainAnchored{430.0f * i + 220, 0};
        const plat::Vec2f allAnchored{(i % 2) * 520.0f + 280, -(i / 2) * 520.0f - 280};
        tile->SetTextureItemPosition(
            mainAnchored, capture(contentOf(mainStrip), TextureItem::main_anchors, mainAnchored), allAnchored,
            capture(contentOf(allPage), TextureItem::all_anchors, allAnchored));
        return tile;
    }
    std::shared_ptr<TextureItem> rowTile(bool islock = false, bool isNew = false) {
        return makeTile("flowers_row", islock, isNew, false, true);
    }

    // The local position a pooled tile gets at those anchors (what the catalogue captures).
    plat::Vec3f capture(plat::GameObject* parent, plat::Vec2f anchors, plat::Vec2f anchored) {
        plat::GameObject* tile = gc->Spawn(std::string(Tintora1::ObjectsFullName::item_Texture), parent);
        EXPECT_TRUE(tile);
        if (!tile)
            return {};
        tile->transform().setAnchorMin(anchors);
        tile->transform().setAnchorMax(anchors);
        tile->transform().setAnchoredPosition(anchored);
        const plat::Vec3f local = tile->transform().localPosition();
        gc->UnSpawn(tile);
        return local;
    }

    // Saves progress for a picture as the colouring screen does (record and coloured layer).
    void saveWork(const std::string& name, const std::string& progress, std::vector<int32_t> steps,
                  bool isPureVector = false, bool withImage = true) {
        HistoricalObject record(gardenAlbum, name, gardenFolder, isPureVector, true);
        record.SetColoringProgress(progress);
        record.List_HistoricalColoring = std::move(steps);
        record.UpdateStorageTime();
        ASSERT_TRUE(gc->SaveHistoricalObject(name, record.ToJson()));
        if (withImage) {
            ASSERT_TRUE(gc->SaveHistoricalColoring(name, plat::Texture(64, 64)));
        }
    }

    // Puts the served line drawing of a garden picture into the download cache, under its
    // address at the current content base, as an earlier run's download would have.
    void cacheLineDraft(const std::string& name) {
        const std::string address = Tintora1::ContentAddress::LineDraft(gardenFolder, name);
        const std::string served = address.substr(address.find("Testing/"));
        std::ifstream in(pack / served, std::ios::binary);
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(png.empty()) << served;
        std::string error;
        ASSERT_TRUE(plat::fs::createFolders(Tintora1::ResourceLoaderManager::CacheFolder(), error)) << error;
        ASSERT_TRUE(plat::fs::writeText(Tintora1::ResourceLoaderManager::CacheFilePath(address), png, error))
            << error;
    }

    // Loads and downloads finish on the fetcher's thread: frames go on, a millisecond apart,
    // until the predicate holds (a few seconds of wall time at most, so nothing can hang).
    bool stepUntil(const std::function<bool()>& pred, int frames = 3000) {
        for (int frame = 0; frame < frames; ++frame) {
            if (pred())
                return true;
            app().step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    // Every loader answer has come in: the line drawing, the record and the coloured layer.
    static bool ready(const TextureItem& t) {
        return t.isLineDarftLoaded && t.historicalObject && t.isHistoricalColoringLoaded;
    }
    static bool ready(const HistoricalTextureItem& t) {
        return t.isLineDarftLoaded && t.isHistoricalColoringLoaded;
    }

    static plat::GameObject* part(plat::GameObject* tile, const char* path) {
        return tile ? tile->findChild(path) : nullptr;
    }
    static bool shows(plat::GameObject* tile, const char* path) {
        plat::GameObject* o = part(tile, path);
        return o && o->activeSelf();
    }
    template <class T> static T* partOf(plat::GameObject* tile, const char* path) {
        plat::GameObject* o = part(tile, path);
        return o ? o->getComponent<T>() : nullptr;
    }
    static plat::Button* button(plat::GameObject* tile) {
        return tile ? tile->getComponent<plat::Button>() : nullptr;
    }
    static void click(plat::GameObject* tile) {
        ASSERT_TRUE(button(tile));
        button(tile)->invoke();
    }

    bool loadingSpins() const {
        auto* loading = const_cast<TileFixture*>(this)->gc->GetLoadingItem();
        return loading && loading->IsSpinning();
    }
    // Stored date texts, as the stored-date service writes them.
    void storeDate(std::string_view key, const plat::DateTime& date) {
        prefs().setString(key, date.toText());
    }
    std::string unlockedText() const {
        return const_cast<TileFixture*>(this)->prefs().getString(GlobalControl::s_unlockedImages);
    }

    stdfs::path pack;
    GlobalControl* gc = nullptr;
    plat::ScrollRect* mainStrip = nullptr;
    plat::ScrollRect* allPage = nullptr;
    WatchVideoPopup* popup = nullptr;
    std::shared_ptr<plat::RecordingAndroidBridge> bridge;
    std::vector<HookCall> calls;
};

} // namespace tiletest
