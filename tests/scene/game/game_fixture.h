// game_fixture.h — the colouring screen on the real app, drawn headless, with small
// pictures made by the picture model's own classes.
//
// GameScreenTest starts the app (global control, services, panel stack) on a rendered
// headless engine over the build's resources, with a stand-in gallery panel at the bottom
// of the stack and a fresh preference store. open() puts a picture into the selection as
// a gallery tile would (loading indicator up, picture, record, line drawing) and pushes
// the colouring screen, then steps until its set-up has finished.
//
// Pictures: RasterPicture builds raster regions from pixel sets (masks are encoded the
// way the content files carry them); PureVectorPicture builds the SVG drawing, the region
// array and the recolour map of rectangles.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppPrefs.h"
#include "app/BasePanel.h"
#include "app/EventCenter.h"
#include "app/LoadingItem.h"
#include "app/services/GlobalControl.h"
#include "game/GamePanel.h"
#include "main/start/StartApp.h"
#include "model/TextureInfo.h"
#include "platform/codec.h"
#include "platform/png.h"
#include "platform/prefs.h"
#include "progress/HistoricalObject.h"
#include "render_headless/render_headless.h"
#include "support/resource_root.h"

namespace gametest {

namespace stdfs = std::filesystem;
using Tintora1::GamePanel;
using Tintora1::Part;
using Tintora1::TextureInfo;
using Tintora1::Vec2;

// The bottom of the stack while the gallery is not part of these tests.
class GalleryStandIn : public Tintora1::BasePanel {
public:
    static void Register() { plat::ComponentRegistry::add<GalleryStandIn>("GalleryStandIn"); }
};

// A raster picture of 1024 x 1024 board pixels.
struct RasterPicture {
    std::shared_ptr<TextureInfo> info = std::make_shared<TextureInfo>();

    explicit RasterPicture(std::string name = "raster_test", int size = 1024) {
        info->Name = std::move(name);
        info->TexWidth = size;
        info->TexHeight = size;
    }

    // A region of the pixels inside [x, x + w) x [y, y + h) for which keep(x, y) holds.
    Part& region(int32_t id, int32_t colorId, plat::Color32 color, int x, int y, int w, int h,
                 int32_t maxR = 20, const std::function<bool(int, int)>& keep = {}) {
        Part p;
        p.PartId = id;
        p.ColorId = colorId;
        p.PartColor = color;
        p.MaxR = maxR;
        p.PartStartPoint = Vec2(x, y);
        p.PartWidth = w;
        p.PartHeight = h;
        p.PosXMin = x;
        p.PosXMax = x + w - 1;
        p.PosYMin = y;
        p.PosYMax = y + h - 1;
        p.CenterPoint = Vec2(x + w / 2, y + h / 2);
        std::vector<uint8_t> bits(static_cast<size_t>((w * h + 7) / 8), 0);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                if (!keep || keep(x + j, y + i)) {
                    const int k = i * w + j;
                    bits[static_cast<size_t>(k / 8)] |= static_cast<uint8_t>(1u << (k % 8));
                }
        p.Base64Str = plat::encodeBase64(bits);
        info->PartsList.push_back(p);
        return info->PartsList.back();
    }
};

// A pure-vector picture of rectangles: each region one shape in its own key colour.
struct PureVectorPicture {
    struct Rect {
        int x, y, w, h;     // SVG units: y from the top
        plat::Color32 key;  // key colour (recolour map and shape)
        plat::Color32 fill; // palette colour
        int numberSize = 20;
        float rotate = 0; // degrees about the centre, drawing only (the recolour map stays square)
    };
    std::vector<Rect> rects;

    static std::string hex(plat::Color32 c) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
        return buf;
    }

    std::shared_ptr<TextureInfo> build(const std::string& name = "vector_test") const {
        std::string svg =
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">)";
        std::string json = "[";
        plat::Image map;
        map.width = map.height = 1024;
        map.channels = 4;
        map.pixels.assign(1024u * 1024u * 4u, 0);
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            svg += "<rect x=\"" + std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\" width=\"" +
                   std::to_string(r.w) + "\" height=\"" + std::to_string(r.h) + "\" fill=\"" + hex(r.key) +
                   "\"" +
                   (r.rotate != 0
                        ? " transform=\"rotate(" + std::to_string(r.rotate) + " " +
                              std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2) + ")\""
                        : std::string()) +
                   "/>";
            if (i)
                json += ",";
            json += "{\"X\":" + std::to_string(r.x + r.w / 2) + ",\"Y\":" + std::to_string(r.y + r.h / 2) +
                    ",\"color\":\"" + hex(r.key) + "\",\"colorFamily\":\"" + hex(r.fill) +
                    "\",\"numberSize\":" + std::to_string(r.numberSize) + ",\"XMin\":" + std::to_string(r.x) +
                    ",\"XMax\":" + std::to_string(r.x + r.w) + ",\"YMin\":" + std::to_string(r.y) +
                    ",\"YMax\":" + std::to_string(r.y + r.h) + "}";
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) {
                    uint8_t* p =
                        &map.pixels[(static_cast<size_t>(x) +
                                     static_cast<size_t>(plat::Board::flipRow(y)) * plat::Board::size) *
                                    4];
                    p[0] = r.key.r;
                    p[1] = r.key.g;
                    p[2] = r.key.b;
                    p[3] = 255;
                }
        }
        svg += "</svg>";
        json += "]";
        std::vector<uint8_t> png;
        std::string error;
        EXPECT_TRUE(plat::encodePng(map, png, error)) << error;
        return TextureInfo::CreatePureVector(name, json, svg, png, true);
    }
};

inline std::shared_ptr<Tintora1::HistoricalObject> freshRecord(const std::string& name,
                                                               bool pureVector = false) {
    return std::make_shared<Tintora1::HistoricalObject>("精选", name, "Album1", pureVector, false);
}

class GameScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        resRoot_ =
            testsupport::makeLinkedResourceRoot("tintora-game-res", {"SplashPanel.json", "GamePanel.json"});
        ASSERT_FALSE(resRoot_.empty()) << "TINTORA_RESOURCES is not set";
        builtResources_ = std::getenv("TINTORA_RESOURCES");
        std::ofstream(resRoot_ / "UIPanelPrefabs/SelectionPanel.json")
            << R"({"name": "SelectionPanel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                   "components": [{"type": "CanvasGroup"}, {"type": "GalleryStandIn"}]})";
        setenv("TINTORA_RESOURCES", resRoot_.c_str(), 1);

        EventCenter::Clear();
        app_ = std::make_unique<tintora::test::RenderedApp>(plat::Vec2f{1080, 1920}, samples_);
        ASSERT_TRUE(app_->ok()) << "no offscreen renderer";
        prefs_ = std::make_unique<plat::Prefs>((app_->dataDir() / "prefs.json").string());
        Tintora1::SetAppPrefs(prefs_.get());
        if (skipHelp_)
            prefs_->setInt("HelpShow", 1);
        Tintora1::RegisterAppComponents();
        GalleryStandIn::Register();
        gc_ = Tintora1::StartApp(app_->engine());
        ASSERT_TRUE(gc_);
        // Cache expiry would ask the build's content server; nothing here needs it.
        gc_->SetCacheExpiry(nullptr);
        app_->step(2);
    }

    void TearDown() override {
        app_.reset();
        Tintora1::SetAppPrefs(nullptr);
        prefs_.reset();
        EventCenter::Clear();
        if (!builtResources_.empty())
            setenv("TINTORA_RESOURCES", builtResources_.c_str(), 1);
        std::error_code ec;
        stdfs::remove_all(resRoot_, ec);
    }

    // Steps frames until pred() holds. Saves wait on real time and on the store's worker
    // (leaving the screen waits for its save), so this is bounded by time, generously, not
    // by a frame count: a loaded machine writes slower than it steps frames.
    bool stepFor(const std::function<bool()>& pred, double seconds = 30) {
        return app_->stepUntilWithin(pred, seconds);
    }
    // Steps until the colouring screen has left the top of the stack (its save written).
    bool stepUntilLeft(const GamePanel* panel) {
        return stepFor([&] { return gc_->uIManager->TopPanel() != panel; });
    }

    // Opens a picture as a tile would and waits for the set-up; the screen on top.
    GamePanel* open(std::shared_ptr<TextureInfo> info,
                    std::shared_ptr<Tintora1::HistoricalObject> record = nullptr,
                    std::shared_ptr<plat::Texture> lineDraft = nullptr) {
        if (!record && info)
            record = freshRecord(info->Name, info->IsPureVector);
        if (auto* loading = gc_->GetLoadingItem())
            loading->ShowLoading();
        gc_->SetSelectedTextureInfo(info);
        gc_->SetSelectedHistoricalObject(record);
        gc_->SetSelectedLineDarft(lineDraft);
        gc_->PushPanel(Tintora1::PanelType::GamePanel);
        auto* panel = dynamic_cast<GamePanel*>(gc_->uIManager->GetPanel(Tintora1::PanelType::GamePanel));
        if (!panel)
            return nullptr;
        app_->stepUntil([&] { return panel->IsBoardReady() || gc_->uIManager->TopPanel() != panel; }, 30);
        // Traced line art comes from a worker once the board is playable: tests start with
        // it in place, however slow the machine.
        stepFor([&] { return !panel->LineArtPending(); });
        app_->step();
        return panel;
    }

    // Screen point (pixels from the bottom-left) of the centre of a board pixel.
    plat::Vec2f screenOf(const GamePanel& panel, int x, int y) const {
        return panel.coloringBoard->transform().localToWorld({x + 0.5f - 512, y + 0.5f - 512});
    }
    void tapBoard(const GamePanel& panel, int x, int y) { app_->tap(screenOf(panel, x, y)); }

    // Every active label under the overlay board's container, in sibling order.
    std::vector<plat::GameObject*> labels(const GamePanel& panel) const {
        std::vector<plat::GameObject*> out;
        plat::GameObject* c =
            panel.gamePanelCanvas_GamePanel_ColoringBoard->findChild("container_text_Digital");
        for (size_t i = 0; c && i < c->childCount(); ++i)
            if (c->child(i)->activeSelf())
                out.push_back(c->child(i));
        return out;
    }
    // The numbers the active palette buttons show, in sibling order.
    std::vector<int> paletteNumbers(const GamePanel& panel) const {
        std::vector<int> out;
        for (plat::GameObject* b : paletteButtons(panel))
            out.push_back(std::stoi(b->findChild("text_ColorId")->getComponent<plat::Text>()->text()));
        return out;
    }
    std::vector<plat::GameObject*> paletteButtons(const GamePanel& panel) const {
        std::vector<plat::GameObject*> out;
        plat::GameObject* c = panel.container_btn_Color.get();
        for (size_t i = 0; c && i < c->childCount(); ++i)
            if (c->child(i)->activeSelf())
                out.push_back(c->child(i));
        return out;
    }
    static const Part& part(const GamePanel& panel, int32_t id) {
        for (const Part& p : panel.currentTextureInfo->PartsList)
            if (p.PartId == id)
                return p;
        throw std::runtime_error("no region " + std::to_string(id));
    }
    // The colouring buffer's pixel (board pixels).
    static plat::Color32 coloring(const GamePanel& panel, int x, int y) {
        const uint8_t* p =
            &panel.pixels_Coloring[(static_cast<size_t>(x) + static_cast<size_t>(y) * 1024) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static plat::Color32 prompt(const GamePanel& panel, int x, int y) {
        const uint8_t* p = &panel.pixels_Prompt[(static_cast<size_t>(x) + static_cast<size_t>(y) * 1024) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    tintora::test::RenderedApp& app() { return *app_; }
    Tintora1::GlobalControl& gc() { return *gc_; }
    plat::Prefs& prefs() { return *prefs_; }

    bool skipHelp_ = true;
    // Samples per pixel of the screen; a derived fixture sets it before SetUp.
    int samples_ = 0;

private:
    stdfs::path resRoot_;
    std::string builtResources_;
    std::unique_ptr<tintora::test::RenderedApp> app_;
    std::unique_ptr<plat::Prefs> prefs_;
    Tintora1::GlobalControl* gc_ = nullptr;
};

inline constexpr plat::Color32 red{220, 40, 40, 255};
inline constexpr plat::Color32 green{40, 180, 60, 255};
inline constexpr plat::Color32 blue{40, 80, 220, 255};
inline constexpr plat::Color32 clear{0, 0, 0, 0};

} // namespace gametest
