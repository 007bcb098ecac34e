// What the player sees: the board drawn by the real renderer, with the grey highlight of
// the selected colour and filled regions in their colours.
#include "game_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "model/TextureInfoReader.h"

namespace gametest {
namespace {

using tintora::test::describe;
using tintora::test::near;

using RenderTest = GameScreenTest;

// Renders opened pictures and compares single screen pixels with the colour expected there: grey
// for unfilled regions of the selected colour, white for other colours, and the region's own
// colour once filled. Each test probes the same board points before and after one tap, with a step
// before reading so that the frame shows the current state. The raster test has to search real
// regions for points clear of outlines and labels, while the vector test places its own rectangles
// and knows its points beforehand.
constexpr plat::Color32 paper{255, 255, 255, 255};

// A pixel of the region at least `margin` pixels inside it (its square neighbourhood all
// belongs to it) and at least `away` pixels from its label; none when there is no such pixel.
std::optional<Vec2> interiorPixel(const Part& p, int margin = 3, int away = 0) {
    if (!p.PixelsVectors)
        return std::nullopt;
    // A mask over the region's bounding box, stored row by row, makes each neighbour lookup a
    // single read instead of a search through the pixel list. With a box starting at (10, 20) and
    // 5 wide, pixel (12, 21) is entry 1 · 5 + 2 = 7.
    std::vector<uint8_t> in(static_cast<size_t>(p.PartWidth * p.PartHeight), 0);
    for (const Vec2& v : *p.PixelsVectors)
        in[static_cast<size_t>((v.y - p.PartStartPoint.y) * p.PartWidth + (v.x - p.PartStartPoint.x))] = 1;
    auto has = [&](int x, int y) {
        x -= p.PartStartPoint.x;
        y -= p.PartStartPoint.y;
        // Points outside the box count as not belonging. Without the test on x, a point just past
        // the right edge would read the first entry of the next row.
        return x >= 0 && y >= 0 && x < p.PartWidth && y < p.PartHeight &&
               in[static_cast<size_t>(y * p.PartWidth + x)];
    };
    for (const Vec2& v : *p.PixelsVectors) {
        const int dx = v.x - p.CenterPoint.x, dy = v.y - p.CenterPoint.y;
        // Distances are compared squared, which avoids a root: 40 pixels means 1600. With the
        // default of 0 no pixel is skipped.
        if (dx * dx + dy * dy < away * away)
            continue;
        bool inside = true;
        // Checks a square of 2 · margin + 1 pixels a side, 25 for a margin of 12, and stops at the
        // first one outside the region.
        for (int i = -margin; i <= margin && inside; ++i)
            for (int j = -margin; j <= margin && inside; ++j)
                inside = has(v.x + j, v.y + i);
        if (inside)
            return v;
    }
    return std::nullopt;
}

TEST_F(RenderTest, BuiltInRasterPictureShowsTheHighlightAndTheFilledColour) {
    const std::string base = std::string(std::getenv("TINTORA_RESOURCES")) + "/Album/Album2/";
    std::ifstream json(base + "Json/glass_lagoon.json", std::ios::binary);
    if (!json)
        GTEST_SKIP() << "the content pack's built-in pictures are not in this build";
    const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
    auto info = std::make_shared<TextureInfo>();
    std::string error;
    ASSERT_TRUE(Tintora1::ReadRasterTextureInfo(text, *info, error)) << error;
    std::shared_ptr<plat::Texture> lineDraft =
        plat::Texture::loadPngFile(base + "LineDraft/glass_lagoon.png");
    ASSERT_TRUE(lineDraft);

    GamePanel* panel = open(info, nullptr, lineDraft);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    const int32_t selected = panel->selectedColorId;
    ASSERT_GT(selected, 0);
    const Part* mine = nullptr;
    const Part* other = nullptr;
    std::optional<Vec2> minePixel, otherPixel;
    for (const Part& p : info->PartsList) {
        // The assignment inside the condition is intended: a matching region without a roomy pixel
        // leaves the optional empty and the search goes on. Once a region is found, the null test
        // on its pointer stops later regions from overwriting the pixel.
        if (!mine && p.ColorId == selected && (minePixel = interiorPixel(p, 12, 40)))
            mine = &p;
        if (!other && p.ColorId != selected && (otherPixel = interiorPixel(p, 12, 40)))
            other = &p;
    }
    ASSERT_TRUE(mine && other) << "the picture has roomy regions";

    app().step();
    EXPECT_TRUE(near(app().pixel(screenOf(*panel, minePixel->x, minePixel->y)), GamePanel::PromptColor))
        << describe(app().pixel(screenOf(*panel, minePixel->x, minePixel->y)));
    EXPECT_TRUE(near(app().pixel(screenOf(*panel, otherPixel->x, otherPixel->y)), paper));
    EXPECT_TRUE(app().screenshot((app().dataDir() / "highlight.png").string()));

    tapBoard(*panel, minePixel->x, minePixel->y);
    // The pointer leads into the same picture object the panel was opened with, so the fill made
    // by the tap shows here.
    ASSERT_TRUE(mine->isColored);
    app().step();
    EXPECT_TRUE(near(app().pixel(screenOf(*panel, minePixel->x, minePixel->y)), mine->PartColor))
        << describe(app().pixel(screenOf(*panel, minePixel->x, minePixel->y))) << " wanted "
        << describe(mine->PartColor);
    if (const char* keep = std::getenv("TINTORA_GAME_SHOTS"))
        app().screenshot(std::string(keep) + "/game_raster.png");
}

TEST_F(RenderTest, PureVectorShapesShowGreyWhiteAndTheirColourWhenFilled) {
    PureVectorPicture pic;
    pic.rects.push_back(
        {0, 0, 1024, 1024, plat::Color32{0, 0, 0, 255}, plat::Color32{0, 0, 0, 255}, 0}); // line art
    // Two red regions and a blue one: one red is tapped, the other shows that a fill stays within
    // its own region, and the blue one shows the unselected state.
    pic.rects.push_back({100, 100, 300, 300, plat::Color32{10, 20, 30, 255}, red});
    pic.rects.push_back({600, 100, 300, 300, plat::Color32{11, 20, 30, 255}, blue});
    pic.rects.push_back({100, 600, 300, 300, plat::Color32{12, 20, 30, 255}, red});
    std::shared_ptr<TextureInfo> info = pic.build();
    ASSERT_TRUE(info);
    GamePanel* panel = open(info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->selectedColorId, 1);
    app().step();

    // Board rows count upwards: SVG (150, 150) is board (150, 873).
    struct Probe {
        const char* what;
        int x, y;
        plat::Color32 before, after;
    };
    // Board y is 1023 minus SVG y, so the untapped red probe at board (150, 373) is SVG (150,
    // 650), inside the third rectangle. The line art probe at (50, 50) lies outside all three
    // small rectangles.
    const Probe probes[] = {
        {"selected colour, tapped", 150, 873, GamePanel::PromptColor, red},
        {"selected colour, not tapped", 150, 373, GamePanel::PromptColor, GamePanel::PromptColor},
        {"other colour", 650, 873, paper, paper},
        {"line art", 50, 50, plat::Color32{0, 0, 0, 255}, plat::Color32{0, 0, 0, 255}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(app().pixel(screenOf(*panel, p.x, p.y)), p.before))
            << p.what << ": " << describe(app().pixel(screenOf(*panel, p.x, p.y)));
    tapBoard(*panel, 150, 873);
    app().step();
    // All probes are read again, not just the tapped one, so a fill that spread to the other red
    // region or removed its highlight would fail here.
    for (const Probe& p : probes)
        EXPECT_TRUE(near(app().pixel(screenOf(*panel, p.x, p.y)), p.after))
            << p.what << ": " << describe(app().pixel(screenOf(*panel, p.x, p.y)));
    if (const char* keep = std::getenv("TINTORA_GAME_SHOTS"))
        app().screenshot(std::string(keep) + "/game_vector.png");
}

} // namespace
} // namespace gametest
