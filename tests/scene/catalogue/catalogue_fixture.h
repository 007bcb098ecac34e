// catalogue_fixture.h — a running app (for the object pool the parser places tiles with),
// the gallery's tile factory, and albums with views made by hand.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../app/app_fixture.h"
#include "app/services/JsonParserManager.h"
#include "content/Album.h"
#include "gallery/GalleryComponents.h"
#include "gallery/TextureItem.h"
#include "platform/ui.h"

namespace cataloguetest {

class CatalogueFixture : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        writePanelTemplate("SelectionPanel");
        startEngine();
        gc = Tintora1::StartApp(app().engine());
        ASSERT_TRUE(gc);
        Tintora1::RegisterGalleryComponents();
        // The gallery makes tiles once adverts are known; with them off no tile would lock.
        gc->isAds = true;
        parser = gc->jsonParserManager;
        ASSERT_TRUE(parser);
    }

    // An album of the map given a Main strip and an All page whose contents grow from
    // their left and top edges, as the gallery's templates do.
    Tintora1::Album& withViews(Tintora1::AlbumDict& dict, const std::string& name) {
        std::shared_ptr<Tintora1::Album>* album = dict.find(name);
        EXPECT_TRUE(album && *album) << name;
        (*album)->SetPanel_Main_Scroll_AlbumChildren(makeView(name + "/main", {0, 0.5f}, {1000, 400}));
        (*album)->SetPanel_All_Scroll_AlbumChildren(makeView(name + "/all", {0, 1}, {1080, 900}));
        return **album;
    }

    plat::ScrollRect* makeView(const std::string& name, plat::Vec2f edge, plat::Vec2f size) {
        plat::Engine& engine = app().engine();
        plat::GameObject* view = engine.createObject(name);
        view->transform().setSize({1080, 1920});
        plat::GameObject* content = engine.createObject("Content", view);
        content->transform().setAnchorMin(edge);
        content->transform().setAnchorMax(edge);
        content->transform().setPivot(edge);
        content->transform().setSize(size);
        auto* scroll = view->addComponent<plat::ScrollRect>();
        scroll->setContent(content);
        return scroll;
    }

    static plat::GameObject* contentOf(const plat::Ref<plat::ScrollRect>& view) {
        return &view->content()->gameObject();
    }
    static Tintora1::TextureItem& tile(Tintora1::TextureItemDict& dict, const std::string& name) {
        std::shared_ptr<Tintora1::TextureItem>* t = dict.find(name);
        if (!t || !*t)
            throw std::runtime_error("no tile " + name);
        return **t;
    }
    static std::vector<std::string> keys(const Tintora1::TextureItemDict& dict) {
        std::vector<std::string> out;
        for (const auto& [name, item] : dict)
            out.push_back(name);
        return out;
    }
    static std::vector<std::string> albumNames(const Tintora1::AlbumDict& dict) {
        std::vector<std::string> out;
        for (const auto& [name, album] : dict)
            out.push_back(name);
        return out;
    }
    size_t errorLines() {
        size_t n = 0;
        for (const auto& line : app().log().lines())
            n += line.level == plat::LogLevel::Error;
        return n;
    }

    Tintora1::GlobalControl* gc = nullptr;
    Tintora1::JsonParserManager* parser = nullptr;
};

} // namespace cataloguetest
