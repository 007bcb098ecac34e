// Filling by taps on the board, the near-miss search, the palette moving on, and the
// pieces the search stands on (board ray test, region masks).
#include "game_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "game/MeshCollider.h"
#include "game/RegionMask.h"
#include "platform/codec.h"
#include "progress/HistoricalManager.h"

namespace gametest {
namespace {

using FillTest = GameScreenTest;

TEST_F(FillTest, TapsFillOnlyUncolouredRegionsOfTheSelectedColour) {
    RasterPicture pic;
    pic.region(1, 1, red, 100, 100, 50, 50); // colour 1, selected first
    pic.region(2, 1, red, 400, 100, 50, 50);
    pic.region(3, 2, blue, 100, 400, 50, 50); // another colour
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->selectedColorId, 1);

    struct Tap {
        const char* what;
        int x, y;
        int filled; // region id that becomes coloured, 0 for none
    };
    for (const Tap& t :
         {Tap{"a region of another colour", 120, 420, 0}, Tap{"empty paper far away", 700, 700, 0},
          Tap{"11 pixels right of region 1", 160, 120, 0}, Tap{"7 pixels right of region 1", 156, 120, 1},
          Tap{"region 1 again (already coloured)", 120, 120, 0},
          Tap{"on region 2's number label", 425, 125, 2}}) {
        const int before = panel->coloredPartCount;
        tapBoard(*panel, t.x, t.y);
        if (t.filled) {
            EXPECT_EQ(panel->coloredPartCount, before + 1) << t.what;
            EXPECT_TRUE(part(*panel, t.filled).isColored) << t.what;
            EXPECT_EQ(panel->currentHistoricalObject->List_HistoricalColoring.back(), t.filled) << t.what;
        } else {
            EXPECT_EQ(panel->coloredPartCount, before) << t.what;
        }
    }
    EXPECT_FALSE(part(*panel, 3).isColored);
    // Region 1 is painted in its colour, the tapped paper is not.
    EXPECT_EQ(coloring(*panel, 149, 149), red);
    EXPECT_EQ(coloring(*panel, 700, 700), clear);
    EXPECT_EQ(panel->ColoringTexture()->getPixel(149, 149), red) << "the texture shows the buffer";
    EXPECT_FALSE(panel->dict_NumberText.contains(&part(*panel, 1)));
    EXPECT_EQ(labels(*panel).size(), 1u);
    // Colour 1 is used up: its button is gone, colour 2 is selected with its count.
    EXPECT_EQ(panel->selectedColorId, 2);
    EXPECT_EQ(paletteNumbers(*panel), (std::vector<int>{2}));
    EXPECT_EQ(panel->text_RemaingPart->text(), "1");
    EXPECT_EQ(panel->text_ColoringProgress->text(), "66%");
    EXPECT_EQ(panel->currentHistoricalObject->ColoringProgress, std::optional<std::string>("66%"));
    EXPECT_EQ(panel->currentHistoricalObject->List_HistoricalColoring, (std::vector<int32_t>{1, 2}));
}

TEST_F(FillTest, NoSelectedColourIgnoresTaps) {
    RasterPicture pic;
    pic.region(1, 1, red, 100, 100, 50, 50);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    panel->selectedColorId = 0;
    panel->selectedColor = clear;
    tapBoard(*panel, 120, 120);
    EXPECT_FALSE(part(*panel, 1).isColored);
    EXPECT_TRUE(panel->currentHistoricalObject->List_HistoricalColoring.empty());
    EXPECT_EQ(panel->text_ColoringProgress->text(), "0%");
}

TEST_F(FillTest, NearMissPrefersTheLowestRowThenTheLeftmostPoint) {
    RasterPicture pic;
    // Tap at (500, 500): region A is 8 rows below, region B 3 columns right; both colour 1.
    pic.region(1, 1, red, 600, 600, 10, 10); // first in the list, out of reach
    pic.region(2, 1, red, 503, 495, 4, 10);  // B: columns 503..506, rows 495..504
    pic.region(3, 1, red, 498, 488, 5, 5);   // A: rows 488..492, columns 498..502
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());

    struct Case {
        const char* what;
        Vec2 at;
        int32_t found; // 0 = none
    };
    for (const Case& c : {Case{"lower row wins over nearer point", Vec2(500, 500), 3},
                          Case{"direct hit wins over near misses", Vec2(504, 500), 2},
                          Case{"nothing within 10 pixels", Vec2(300, 300), 0},
                          Case{"outside the board", Vec2(-40, 1100), 0}}) {
        const Part* p = panel->GetTouchPart(c.at);
        EXPECT_EQ(p ? p->PartId : 0, c.found) << c.what;
    }
}

TEST_F(FillTest, TouchPixelIsTheTruncatedTextureCoordinate) {
    RasterPicture pic;
    pic.region(1, 1, red, 0, 0, 10, 10);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    const plat::RectTransform& board = panel->coloringBoard->transform();
    struct Case {
        plat::Vec2f uv;
        std::optional<Vec2> pixel;
    };
    for (const Case& c : {Case{{0.5f, 0.25f}, Vec2(512, 256)}, Case{{0.0f, 0.0f}, Vec2(0, 0)},
                          Case{{0.9999f, 1.0f}, Vec2(1023, 1024)}, Case{{1.2f, 0.5f}, std::nullopt}}) {
        const plat::Vec2f screen = board.localToWorld({(c.uv.x - 0.5f) * 1024, (c.uv.y - 0.5f) * 1024});
        const std::optional<Vec2> got = panel->BoardPixelAt(screen);
        ASSERT_EQ(got.has_value(), c.pixel.has_value()) << c.uv.x << "," << c.uv.y;
        if (got) {
            EXPECT_EQ(*got, *c.pixel) << c.uv.x << "," << c.uv.y;
        }
    }
}

TEST_F(FillTest, UsedUpColourMovesOnOrWrapsAroundAndScrollsThePaletteBack) {
    RasterPicture pic;
    pic.region(1, 3, red, 100, 100, 20, 20);
    pic.region(2, 7, green, 200, 100, 20, 20);
    pic.region(3, 9, blue, 300, 100, 20, 20);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->listBtn_color, (std::vector<int32_t>{3, 7, 9}));

    panel->SelectColor(7, green, panel->dict_colorBtn.at(7).btnColorObj.get());
    tapBoard(*panel, 210, 110);
    EXPECT_EQ(panel->selectedColorId, 9) << "the next larger number";
    EXPECT_EQ(panel->listBtn_color, (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(paletteNumbers(*panel), (std::vector<int>{3, 9}));

    panel->container_btn_Color->transform().setAnchoredPosition({-250, 0}); // scrolled along
    tapBoard(*panel, 310, 110);
    EXPECT_EQ(panel->selectedColorId, 3) << "wraps to the smallest";
    EXPECT_EQ(panel->listBtn_color, (std::vector<int32_t>{3}));
    EXPECT_EQ(panel->container_btn_Color->transform().anchoredPosition(), (plat::Vec2f{0, 0}));
    EXPECT_EQ(panel->text_RemaingPart->text(), "1");
}

TEST_F(FillTest, SelectingAnotherColourMovesTheHighlightAndTheButtonScale) {
    RasterPicture pic;
    pic.region(1, 1, red, 100, 100, 20, 20);
    pic.region(2, 1, red, 150, 100, 20, 20);
    pic.region(3, 2, blue, 300, 100, 20, 20);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    EXPECT_EQ(prompt(*panel, 105, 105), GamePanel::PromptColor);
    EXPECT_EQ(prompt(*panel, 305, 105), clear);

    tapBoard(*panel, 105, 105); // region 1 filled; its grey stays under the colour
    plat::GameObject* first = panel->dict_colorBtn.at(1).btnColorObj.get();
    plat::GameObject* second = panel->dict_colorBtn.at(2).btnColorObj.get();
    panel->SelectColor(2, blue, second);
    EXPECT_FLOAT_EQ(first->transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(second->transform().localScale().x, 1.3f);
    EXPECT_EQ(prompt(*panel, 155, 105), clear) << "no grey left on colour 1";
    EXPECT_EQ(prompt(*panel, 305, 105), GamePanel::PromptColor);
    EXPECT_EQ(panel->PromptTexture()->getPixel(305, 105), GamePanel::PromptColor);
    EXPECT_EQ(panel->text_RemaingPart->text(), "1");
}

TEST_F(FillTest, PureVectorFillRefillsOnlyItsGroup) {
    PureVectorPicture pic;
    for (int i = 0; i < 12; ++i) {
        const uint8_t k = static_cast<uint8_t>(20 + i);
        pic.rects.push_back({20 + (i % 4) * 250, 20 + (i / 4) * 250, 200, 200, plat::Color32{k, 120, 60, 255},
                             i < 11 ? red : blue});
    }
    std::shared_ptr<TextureInfo> info = pic.build();
    ASSERT_TRUE(info);
    GamePanel* panel = open(info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->list_meshFilter.size(), 2u);
    ASSERT_EQ(panel->selectedColorId, 1);

    const Part& last = info->PartsList[10]; // colour 1, shape 10: group 1
    EXPECT_EQ(last.Geom->color, plat::toColorF(GamePanel::PromptColor)) << "highlighted grey";
    const plat::Mesh group0 = panel->list_meshFilter[0]->mesh();
    // Shape 10 sits at SVG (520, 520): board row 1023 - 600.
    tapBoard(*panel, 600, 1023 - 600);
    EXPECT_TRUE(last.isColored);
    EXPECT_EQ(last.Geom->color, plat::toColorF(red));
    EXPECT_EQ(panel->list_meshFilter[0]->mesh().colors, group0.colors) << "group 0 untouched";
    const plat::Mesh& group1 = panel->list_meshFilter[1]->mesh();
    EXPECT_NE(std::find(group1.colors.begin(), group1.colors.end(), red), group1.colors.end());
    // The recolour map decides: a tap on the blue region (colour 2) does nothing.
    tapBoard(*panel, 850, 1023 - 600);
    EXPECT_FALSE(info->PartsList[11].isColored);
}

TEST_F(FillTest, FinishingThePictureFillsTheBarAndStartsTheCompletion) {
    RasterPicture pic;
    pic.region(1, 1, red, 100, 100, 20, 20);
    pic.region(2, 2, blue, 300, 100, 20, 20);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    tapBoard(*panel, 105, 105);
    tapBoard(*panel, 305, 105);
    EXPECT_EQ(panel->text_ColoringProgress->text(), "100%");
    EXPECT_FLOAT_EQ(panel->img_ColoringProgress->fillAmount(), 1.0f);
    EXPECT_EQ(panel->currentHistoricalObject->List_HistoricalColoring, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(panel->canvasGroup->blocksRaycasts()) << "completion switches input off at once";
    EXPECT_TRUE(paletteButtons(*panel).empty());
}

// The mask answers what "box contains the point and the pixel list holds it" answers.
TEST(RegionMaskTest, AgreesWithTheBoxAndPixelListEverywhere) {
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        Part p;
        p.PosXMin = 1000 - round * 300;
        p.PosYMin = round * 100;
        p.PosXMax = p.PosXMin + 30 + round * 5;
        p.PosYMax = p.PosYMin + 25;
        std::vector<Vec2> pixels;
        for (int y = p.PosYMin - 2; y <= p.PosYMax + 2; ++y)
            for (int x = p.PosXMin - 2; x <= p.PosXMax + 2; ++x)
                if (rng() % 3 == 0)
                    pixels.emplace_back(x, y); // some outside the box, some past the board edge
        p.PixelsVectors = pixels;
        const Tintora1::RegionMask mask(p);
        for (int y = p.PosYMin - 3; y <= p.PosYMax + 3; ++y)
            for (int x = p.PosXMin - 3; x <= p.PosXMax + 3; ++x) {
                const bool inBox = x >= p.PosXMin && x <= p.PosXMax && y >= p.PosYMin && y <= p.PosYMax;
                const bool listed = std::find(pixels.begin(), pixels.end(), Vec2(x, y)) != pixels.end();
                ASSERT_EQ(mask.Contains(x, y), inBox && listed && x <= 1024 && y <= 1024) << x << "," << y;
            }
    }
    Part empty;
    empty.PosXMin = 10;
    empty.PosXMax = 5;
    EXPECT_FALSE(Tintora1::RegionMask(empty).Contains(7, 0));
}

// A region still carrying its Base64 mask gives the same mask and runs straight from the
// mask's words as from its decoded pixel list: rows of every width against the 64-bit words,
// boxes reaching past the board edge, full and empty rows.
TEST(RegionMaskTest, MaskWordsGiveWhatThePixelListGives) {
    std::mt19937 rng(5);
    const struct {
        int x, y, width, height;
    } boxes[] = {{3, 4, 1, 1},  {0, 0, 63, 5},        {10, 20, 64, 3},
                 {7, 9, 65, 4}, {1000, 1010, 40, 30}, {500, 2, 200, 7}};
    for (const auto& box : boxes)
        for (int density : {0, 1, 2, 3, 4}) {
            Part p;
            p.PartStartPoint = Vec2(box.x, box.y);
            p.PartWidth = box.width;
            p.PartHeight = box.height;
            p.PosXMin = box.x;
            p.PosYMin = box.y;
            p.PosXMax = box.x + box.width - 1;
            p.PosYMax = box.y + box.height - 1;
            std::vector<uint8_t> bits((static_cast<size_t>(box.width) * box.height + 7) / 8 + 1);
            for (size_t i = 0; i < static_cast<size_t>(box.width) * box.height; ++i) {
                // 0: none, 4: all, else a share with long runs and single pixels.
                const bool set =
                    density == 4 || (density > 0 && (rng() % 4) < static_cast<unsigned>(density));
                if (set)
                    bits[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
            }
            p.Base64Str = plat::encodeBase64(bits);
            ASSERT_TRUE(p.ParsePixelsVectors());
            const Tintora1::RegionMask fromMask(p);
            Part listOnly = p;
            listOnly.Base64Str.reset();
            const Tintora1::RegionMask fromList(listOnly);
            EXPECT_EQ(fromMask.Spans(), fromList.Spans())
                << box.x << "," << box.width << " density " << density;
            for (int y = box.y - 1; y <= box.y + box.height; ++y)
                for (int x = box.x - 1; x <= box.x + box.width; ++x)
                    ASSERT_EQ(fromMask.Contains(x, y), fromList.Contains(x, y)) << x << "," << y;
        }
    Part broken;
    broken.PartWidth = broken.PartHeight = 4;
    broken.PosXMax = broken.PosYMax = 3;
    broken.Base64Str = "AQ=="; // 8 bits for a box of 16
    EXPECT_TRUE(Tintora1::RegionMask(broken).Spans().empty());
    EXPECT_FALSE(Tintora1::RegionMask(broken).Contains(0, 0));
}

// Filling by row runs paints exactly what writing each listed pixel inside the buffer paints,
// and reports the rectangle of the painted pixels.
TEST(RegionMaskTest, SpanFillPaintsExactlyTheListedPixels) {
    constexpr int W = 64, H = 48;
    const plat::Color32 colour{10, 20, 30, 255};
    std::mt19937 rng(11);
    for (int round = 0; round < 6; ++round) {
        Part p;
        std::vector<Vec2> pixels;
        // Rows from the bottom, left to right, with holes, single pixels, runs reaching past
        // both side edges and rows above and below the buffer.
        for (int y = -2; y < H + 2; ++y)
            for (int x = -3; x < W + 3; ++x)
                if (rng() % (round + 2) != 0)
                    pixels.emplace_back(x, y);
        if (round == 5)
            std::shuffle(pixels.begin(), pixels.end(), rng); // an unordered list still fills right
        p.PixelsVectors = pixels;
        std::vector<uint8_t> want(W * H * 4, 0), got(W * H * 4, 0);
        int x0 = W, y0 = H, x1 = -1, y1 = -1;
        for (const Vec2& v : pixels) {
            if (v.x < 0 || v.y < 0 || v.x >= W || v.y >= H)
                continue;
            std::memcpy(&want[(v.x + v.y * W) * 4], &colour, 4);
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        }
        const std::vector<Tintora1::PixelSpan> spans = Tintora1::SpansOf(p, W);
        EXPECT_LE(spans.size(), pixels.size());
        const plat::PixelRect touched = Tintora1::PaintSpans(spans, got, W, H, colour);
        ASSERT_EQ(got, want) << "round " << round;
        EXPECT_EQ(touched, (plat::PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1})) << "round " << round;
    }
    // No pixels, or a buffer too small for its size: nothing painted, nothing touched.
    std::vector<uint8_t> small(16, 0);
    EXPECT_TRUE(Tintora1::PaintSpans({}, small, 2, 2, colour).empty());
    const Tintora1::PixelSpan one{0, 0, 2};
    EXPECT_TRUE(Tintora1::PaintSpans({&one, 1}, small, 4, 4, colour).empty());
    EXPECT_EQ(small, std::vector<uint8_t>(16, 0));
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

TEST_F(FillTest, BackSavesTheProgressAndTheBoardImageThenLeaves) {
    RasterPicture pic("saved_picture");
    pic.region(1, 1, red, 100, 100, 50, 50);
    pic.region(2, 2, blue, 400, 100, 50, 50);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    panel->coloringBoard->transform().setLocalScale({3, 3}); // zoomed in: the image is still taken at scale 1
    tapBoard(*panel, 200, 300);                              // a tap off any region colours nothing
    panel->coloringBoard->transform().setLocalScale({1, 1});
    tapBoard(*panel, 120, 120);
    ASSERT_TRUE(part(*panel, 1).isColored);

    app().tap(
        tintora::test::HeadlessApp::centreOf(*panel->gamePanelCanvas_GamePanel->findChild("btn_GoBack")));
    app().step(2);
    // The screen leaves once the store's worker has written the save.
    EXPECT_TRUE(stepUntilLeft(panel)) << "the screen has left";

    std::ifstream jsonFile(Tintora1::HistoricalManager::JsonFilePath("saved_picture"), std::ios::binary);
    ASSERT_TRUE(jsonFile) << "the progress document was written";
    const std::optional<std::string> json =
        std::string((std::istreambuf_iterator<char>(jsonFile)), std::istreambuf_iterator<char>());
    std::shared_ptr<plat::Texture> image =
        plat::Texture::loadPngFile(Tintora1::HistoricalManager::PictureFilePath("saved_picture"));
    Tintora1::HistoricalObject saved;
    std::string error;
    ASSERT_TRUE(Tintora1::HistoricalObject::FromJson(*json, saved, error)) << error;
    EXPECT_EQ(saved.List_HistoricalColoring, (std::vector<int32_t>{1}));
    EXPECT_EQ(saved.ColoringProgress, std::optional<std::string>("50%"));
    ASSERT_TRUE(image) << "the coloured image was written";
    // The store halves the board's 1024 screen pixels; region 1 shows red, without grey or numbers.
    EXPECT_EQ(image->width(), 512);
    EXPECT_TRUE(tintora::test::near(image->getPixel(62, 62), red))
        << tintora::test::describe(image->getPixel(62, 62));
    EXPECT_TRUE(tintora::test::near(image->getPixel(212, 62), plat::Color32{255, 255, 255, 255}))
        << "colour 2's region is white: " << tintora::test::describe(image->getPixel(212, 62));
}

} // namespace
} // namespace gametest
