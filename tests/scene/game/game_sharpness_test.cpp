// The board as the eye sees it on a multisampled screen: antialiased region edges, line art
// that stays sharp at the largest zoom, and numbers drawn only where they can be read.
#include "game_fixture.h"

#include "progress/HistoricalManager.h"

#include <cmath>
#include <set>

namespace gametest {
namespace {

using tintora::test::describe;
using tintora::test::near;

constexpr plat::Color32 white{255, 255, 255, 255}, black{0, 0, 0, 255};
constexpr plat::Color32 green{40, 160, 80, 255}, red{220, 40, 40, 255};

class SharpBoardTest : public GameScreenTest {
protected:
    void SetUp() override {
        samples_ = 4;
        GameScreenTest::SetUp();
    }
    // The saved image of a save of the screen's progress, read by board pixel.
    struct SavedImage {
        std::shared_ptr<plat::Texture> texture;
        plat::Color32 at(int x, int y) const {
            const float k = static_cast<float>(texture->width()) / 1024;
            return texture->getPixel(int(x * k), int(y * k));
        }
    };
    SavedImage saveAndRead(GamePanel& panel, const std::string& name) {
        panel.MarkUnsaved();
        panel.SaveNow();
        EXPECT_TRUE(stepFor([&] { return !panel.HasUnsavedProgress() && panel.LastSaveTicket() == 0; }));
        return {plat::Texture::loadPngFile(Tintora1::HistoricalManager::PictureFilePath(name))};
    }
    // The last frame's pixels inside a screen rectangle (pixels from the bottom-left).
    std::vector<plat::Color32> pixelsIn(plat::PixelRect r) {
        plat::Image shot;
        EXPECT_TRUE(app().renderer().readPixels(r, shot));
        std::vector<plat::Color32> out;
        for (size_t i = 0; i + 3 < shot.pixels.size(); i += 4)
            out.push_back({shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2], shot.pixels[i + 3]});
        return out;
    }
};

// WCAG contrast ratio of two opaque colours.
double contrast(plat::Color32 a, plat::Color32 b) {
    auto channel = [](uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&](plat::Color32 c) {
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(SharpBoardTest, AFilledPureVectorBoardAtZoomOneHasAntialiasedEdges) {
    ASSERT_GE(app().renderer().samples(), 2) << "the headless target has no multisampling";
    PureVectorPicture pic;
    pic.rects.push_back({0, 0, 1024, 1024, plat::Color32{10, 20, 30, 255}, green});
    pic.rects.push_back({312, 312, 400, 400, plat::Color32{11, 20, 30, 255}, red, 20, 30});
    pic.rects.push_back({20, 20, 60, 60, plat::Color32{12, 20, 30, 255}, plat::Color32{0, 0, 255, 255}});
    std::shared_ptr<TextureInfo> info = pic.build();
    ASSERT_TRUE(info);
    auto record = freshRecord(info->Name, true);
    record->List_HistoricalColoring = {info->PartsList[0].PartId, info->PartsList[1].PartId};
    GamePanel* panel = open(info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    app().step();

    // The tilted square's box on the screen, edges and all.
    const plat::Vec2f lo = screenOf(*panel, 200, 200), hi = screenOf(*panel, 824, 824);
    const std::vector<plat::Color32> box =
        pixelsIn({int(lo.x), int(lo.y), int(hi.x - lo.x), int(hi.y - lo.y)});
    size_t between = 0;
    std::set<uint32_t> mixes;
    for (const plat::Color32 c : box)
        if (!near(c, red, 4) && !near(c, green, 4)) {
            ++between;
            mixes.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        }
    // About 1,600 pixels of edge at zoom 1; a hard edge would leave none of them mixed.
    EXPECT_GT(between, 400u) << "pixels between red and green along the tilted edges";
    EXPECT_GE(mixes.size(), 3u) << "several levels of coverage";
    if (const char* keep = std::getenv("TINTORA_GAME_SHOTS"))
        app().screenshot(std::string(keep) + "/vector_antialiased.png");
}

// A raster picture whose line art is one slanted black bar over the right-hand region.
struct BarPicture {
    RasterPicture pic;
    static constexpr const char* svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024" viewBox="0 0 1024 1024">)"
        R"(<path d="M690 0L720 0L760 1024L730 1024Z" fill="#000000"/></svg>)";
    explicit BarPicture(bool vectorLineArt) {
        pic.region(0, 1, green, 0, 0, 512, 1024);
        pic.region(1, 2, red, 512, 0, 512, 1024);
        if (vectorLineArt) {
            pic.info->SVGStr = svg;
            pic.info->SVGWidth = 1024;
            pic.info->SVGHeight = 1024;
        }
    }
    // The same bar as a 1024-pixel line drawing, as older packs carry it, with a patch of
    // half-transparent line over the left-hand region.
    static constexpr int patchX = 200, patchY = 300, patchSide = 16;
    static constexpr uint8_t patchAlpha = 128;
    static std::shared_ptr<plat::Texture> lineDrawing() {
        auto t = std::make_shared<plat::Texture>(1024, 1024);
        for (int y = 0; y < 1024; ++y) {
            const int svgRow = 1023 - y;
            const double left = 690 + 40.0 * (svgRow + 0.5) / 1024, right = left + 30;
            for (int x = int(std::floor(left)); x < int(std::ceil(right)); ++x)
                t->setPixel(x, y, black);
        }
        for (int y = patchY; y < patchY + patchSide; ++y)
            for (int x = patchX; x < patchX + patchSide; ++x)
                t->setPixel(x, y, {0, 0, 0, patchAlpha});
        t->apply();
        return t;
    }
    // A channel of `under` with the patch drawn over it by both line-art images, the second
    // at its own alpha, as the GPU draws them (the tint turned into a byte first).
    static int underPatch(int under, const GamePanel& panel) {
        const float a1 = patchAlpha / 255.0f;
        const float a2 = a1 * static_cast<float>(plat::toByte(panel.rawImg_LineDraft1->color().a)) / 255.0f;
        return int(std::lround(under * (1 - a1) * (1 - a2)));
    }
};

// The widest run of pixels along a screen row that are neither line black nor region white,
// between a white run and a black one.
int widestEdge(const std::vector<plat::Color32>& row) {
    int widest = 0, run = 0;
    bool sawWhite = false, sawBlack = false;
    for (const plat::Color32 c : row) {
        const bool isWhite = near(c, white, 10), isBlack = near(c, black, 10);
        if (isWhite || isBlack) {
            if (run > 0 && sawWhite != sawBlack) // a run that closed one side's stretch
                widest = std::max(widest, run);
            run = 0;
            sawWhite = isWhite;
            sawBlack = isBlack;
        } else {
            ++run;
        }
    }
    return widest;
}

TEST_F(SharpBoardTest, RasterLineArtAtZoomFifteenGoesFromLineToRegionWithinTwoPixels) {
    const struct {
        const char* what;
        bool vector;
        int most, least;
    } cases[] = {
        {"line art as SVG meshes", true, 2, 1},
        // The same bar as a 1024-pixel image smears over about one texel: the measure sees it.
        {"line art as the line-drawing image", false, 1000, 8},
    };
    for (const auto& c : cases) {
        BarPicture bar(c.vector);
        GamePanel* panel = open(bar.pic.info, nullptr, BarPicture::lineDrawing());
        ASSERT_TRUE(panel && panel->IsBoardReady()) << c.what;
        panel->ZoomAbout(screenOf(*panel, 725, 512), 15);
        app().step(2);
        ASSERT_FLOAT_EQ(panel->coloringBoard->transform().localScale().x, 15) << c.what;
        // Region 2 is not the selected colour: white around the bar.
        const plat::Vec2f at = screenOf(*panel, 725, 512);
        const std::vector<plat::Color32> row = pixelsIn({int(at.x) - 400, int(at.y), 800, 1});
        ASSERT_TRUE(std::any_of(row.begin(), row.end(), [](plat::Color32 p) { return near(p, black, 10); }))
            << c.what << ": the bar shows";
        const int edge = widestEdge(row);
        EXPECT_LE(edge, c.most) << c.what;
        EXPECT_GE(edge, c.least) << c.what;
        if (const char* keep = std::getenv("TINTORA_GAME_SHOTS"))
            app().screenshot(std::string(keep) + (c.vector ? "/bar_svg_z15.png" : "/bar_png_z15.png"));
        panel->GoBack();
        ASSERT_TRUE(stepUntilLeft(panel)) << c.what << ": the screen is still on top";
    }
}

TEST_F(SharpBoardTest, RasterLineArtIsComposedIntoTheBoardUntilZoomedPastTheLineDrawing) {
    BarPicture bar(true);
    GamePanel* panel = open(bar.pic.info, nullptr, BarPicture::lineDrawing());
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->selectedColorId, 1);
    plat::GameObject& mesh = panel->meshFilter_LineDraft->gameObject();
    const plat::Texture& board = *panel->ColoringTexture();
    // Board pixels: on the bar, on the white region beside it, on the highlighted region.
    const int barX = 725, barY = 512, whiteX = 900, greyX = 256;
    auto screenAt = [&](int x, int y) { return app().pixel(screenOf(*panel, x, y)); };
    // At zoom 1 a texel of the line drawing is at most a screen pixel: one opaque layer.
    auto expectComposed = [&](const char* when) {
        EXPECT_FALSE(mesh.activeSelf()) << when;
        EXPECT_TRUE(board.opaque()) << when;
        EXPECT_TRUE(near(board.getPixel(barX, barY), black)) << when << ": the line is in the board";
        EXPECT_TRUE(near(screenAt(barX, barY), black, 10)) << when;
        EXPECT_TRUE(near(screenAt(whiteX, barY), white, 10)) << when;
        EXPECT_TRUE(near(screenAt(greyX, barY), GamePanel::PromptColor, 10)) << when;
        // A half-transparent line shows as both line-art images would draw it.
        const int patch = BarPicture::underPatch(GamePanel::PromptColor.r, *panel);
        const int cx = BarPicture::patchX + BarPicture::patchSide / 2,
                  cy = BarPicture::patchY + BarPicture::patchSide / 2;
        EXPECT_NEAR(board.getPixel(cx, cy).r, patch, 2) << when;
        EXPECT_NEAR(screenAt(cx, cy).r, patch, 3) << when;
    };
    app().step();
    expectComposed("zoom 1");
    const float texel = panel->coloringBoard->transform().worldBounds().width / 1024;
    ASSERT_LE(texel, 1.001f);

    // Past the line drawing's resolution the mesh draws the line, sharp; the board has none.
    panel->ZoomAbout(screenOf(*panel, barX, barY), 1.5f / texel);
    app().step();
    EXPECT_TRUE(mesh.activeSelf());
    EXPECT_TRUE(board.opaque());
    EXPECT_TRUE(near(board.getPixel(barX, barY), white)) << describe(board.getPixel(barX, barY));
    EXPECT_TRUE(near(screenAt(barX, barY), black, 10)) << "the mesh's line";
    EXPECT_TRUE(near(screenAt(whiteX, barY), white, 10));

    panel->ResetZoom();
    app().step();
    expectComposed("back at zoom 1");

    // A fill keeps the line over its colour; the save's image has the line too.
    plat::GameObject* second = panel->dict_colorBtn.at(2).btnColorObj.get();
    panel->SelectColor(2, red, second);
    tapBoard(*panel, whiteX, barY);
    ASSERT_TRUE(bar.pic.info->PartsList[1].isColored);
    app().step();
    EXPECT_TRUE(near(board.getPixel(barX, barY), black));
    EXPECT_TRUE(near(board.getPixel(whiteX, barY), red));
    EXPECT_TRUE(near(screenAt(barX, barY), black, 10));
    EXPECT_TRUE(near(screenAt(whiteX, barY), red, 10));
    const SavedImage saved = saveAndRead(*panel, bar.pic.info->Name);
    ASSERT_TRUE(saved.texture);
    const auto savedAt = [&](int x, int y) { return saved.at(x, y); };
    EXPECT_TRUE(near(savedAt(barX, barY), black, 10)) << describe(savedAt(barX, barY));
    EXPECT_TRUE(near(savedAt(whiteX, barY), red, 10)) << describe(savedAt(whiteX, barY));
    EXPECT_TRUE(near(savedAt(greyX, barY), white, 10)) << "no highlight in the save";
    EXPECT_FALSE(mesh.activeSelf()) << "the capture puts the layers back";
    EXPECT_TRUE(board.opaque());
}

TEST_F(SharpBoardTest, ALineDrawingAloneIsComposedAndSavedAsBothLineArtImagesDrawIt) {
    BarPicture bar(false);
    GamePanel* panel = open(bar.pic.info, nullptr, BarPicture::lineDrawing());
    ASSERT_TRUE(panel && panel->IsBoardReady());
    app().step();
    const plat::Texture& board = *panel->ColoringTexture();
    ASSERT_TRUE(board.opaque());
    EXPECT_FALSE(panel->rawImg_LineDraft->gameObject().activeSelf()) << "the board texture holds the lines";
    EXPECT_FALSE(panel->rawImg_LineDraft1->gameObject().activeSelf());
    const int cx = BarPicture::patchX + BarPicture::patchSide / 2,
              cy = BarPicture::patchY + BarPicture::patchSide / 2;
    EXPECT_NEAR(board.getPixel(cx, cy).r, BarPicture::underPatch(GamePanel::PromptColor.r, *panel), 2);
    EXPECT_TRUE(near(board.getPixel(725, 512), black));

    // The capture draws the two images one by one over the colours, without the highlight.
    panel->SelectColor(2, red, panel->dict_colorBtn.at(2).btnColorObj.get());
    tapBoard(*panel, 900, 512);
    ASSERT_TRUE(bar.pic.info->PartsList[1].isColored);
    const SavedImage saved = saveAndRead(*panel, bar.pic.info->Name);
    ASSERT_TRUE(saved.texture);
    const auto savedAt = [&](int x, int y) { return saved.at(x, y); };
    EXPECT_NEAR(savedAt(cx, cy).r, BarPicture::underPatch(255, *panel), 3) << describe(savedAt(cx, cy));
    EXPECT_TRUE(near(savedAt(725, 512), black, 10)) << describe(savedAt(725, 512));
    EXPECT_FALSE(panel->rawImg_LineDraft->gameObject().activeSelf()) << "the capture puts the layers back";
    EXPECT_FALSE(panel->rawImg_LineDraft1->gameObject().activeSelf());
}

TEST_F(SharpBoardTest, NumbersShowOnlyFromTwelvePixelsAndHighlightedOnesAreWhite) {
    EXPECT_GE(contrast(GamePanel::HighlightLabelColor, GamePanel::PromptColor), 4.5);
    EXPECT_LT(contrast(GamePanel::LabelColor, GamePanel::PromptColor), 4.5) << "why the highlight changes it";
    RasterPicture pic;
    // MaxR 10: a 100-unit label box at scale 0.1, a font of 6 board units.
    pic.region(0, 1, green, 0, 0, 512, 1024, 10);
    pic.region(1, 2, red, 512, 0, 512, 1024, 10);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->selectedColorId, 1);

    // Darkest and lightest pixel around a label's centre (board pixel), on the screen.
    auto around = [&](int x, int y) {
        const plat::Vec2f c = screenOf(*panel, x, y);
        const float half = 6 * panel->coloringBoard->transform().localScale().x;
        int darkest = 255, lightest = 0;
        for (const plat::Color32 p :
             pixelsIn({int(c.x - half), int(c.y - half), int(2 * half), int(2 * half)})) {
            darkest = std::min(darkest, int(p.r));
            lightest = std::max(lightest, int(p.r));
        }
        return std::pair{darkest, lightest};
    };
    const int grey = GamePanel::PromptColor.r;
    // Zoom 1: 6-pixel numbers are not drawn at all; the regions show flat.
    app().step();
    EXPECT_EQ(around(256, 512), (std::pair{grey, grey})) << "no number on the highlight";
    EXPECT_EQ(around(768, 512), (std::pair{255, 255})) << "no number on white";

    // Zoom 2.2: 13 pixels, just readable, fading in.
    panel->ZoomAbout(screenOf(*panel, 768, 512), 2.2f);
    app().step();
    const int fading = around(768, 512).first;
    EXPECT_LT(fading, 255) << "the number starts to show";
    // Zoom 4: 24 pixels, fully drawn dark on white.
    panel->ZoomAbout(screenOf(*panel, 768, 512), 4 / 2.2f);
    app().step();
    const int full = around(768, 512).first;
    EXPECT_LT(full, fading) << "fully drawn is darker than fading in";
    EXPECT_LE(full, GamePanel::LabelColor.r + 10);

    // The highlighted number: white with a dark ring on the grey.
    panel->ResetZoom();
    panel->ZoomAbout(screenOf(*panel, 256, 512), 4);
    app().step();
    const auto [ring, core] = around(256, 512);
    EXPECT_GE(core, 245) << "white glyphs on the grey";
    EXPECT_LE(ring, grey - 40) << "a dark ring around them";
    const plat::Text* text = panel->dict_NumberText.at(&pic.info->PartsList[0])->getComponent<plat::Text>();
    EXPECT_EQ(text->color32(), GamePanel::HighlightLabelColor);
    EXPECT_GT(text->outlineWidth(), 0);

    // Selecting the other colour turns both labels round.
    plat::GameObject* other = panel->dict_colorBtn.at(2).btnColorObj.get();
    panel->SelectColor(2, red, other);
    EXPECT_EQ(text->color32(), GamePanel::LabelColor);
    EXPECT_EQ(text->outlineWidth(), 0);
    const plat::Text* second = panel->dict_NumberText.at(&pic.info->PartsList[1])->getComponent<plat::Text>();
    EXPECT_EQ(second->color32(), GamePanel::HighlightLabelColor);
    if (const char* keep = std::getenv("TINTORA_GAME_SHOTS"))
        app().screenshot(std::string(keep) + "/numbers.png");
}

} // namespace
} // namespace gametest
