// Colour-blind help: the switch kept across a restart of the preference store, the
// pattern it puts into the highlight instead of flat grey, and the colour names on the
// palette.
#include "game_fixture.h"

#include <set>

#include "app/ColorBlindHelp.h"

namespace gametest {
namespace {

using ColourBlindTest = GameScreenTest;

std::shared_ptr<TextureInfo> twoColourPicture() {
    RasterPicture pic("colour_blind");
    pic.region(1, 1, red, 100, 100, 120, 120);
    pic.region(2, 2, blue, 400, 100, 120, 120);
    return pic.info;
}

// The highlight's colours over a region's box, as a set of distinct pixel values, and the
// box's pixels as a string of marks (for comparing two patterns).
std::set<uint32_t> promptColours(const GamePanel& panel, int x0, int y0, int side, std::string* marks) {
    std::set<uint32_t> out;
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) {
            const uint8_t* p =
                &panel.pixels_Prompt[(static_cast<size_t>(x) + static_cast<size_t>(y) * 1024) * 4];
            const plat::Color32 c{p[0], p[1], p[2], p[3]};
            out.insert(uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a);
            if (marks)
                *marks += c == GamePanel::PromptColor ? '#' : '.';
        }
    return out;
}

uint32_t packed(plat::Color32 c) {
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

TEST_F(ColourBlindTest, TheSwitchSurvivesARestartAndPatternsTheHighlight) {
    // Off by default: flat grey, no names.
    GamePanel* panel = open(twoColourPicture());
    ASSERT_TRUE(panel && panel->IsBoardReady());
    EXPECT_FALSE(Tintora1::IsColorBlindHelpOn());
    EXPECT_EQ(promptColours(*panel, 100, 100, 120, nullptr),
              std::set<uint32_t>{packed(GamePanel::PromptColor)});
    plat::GameObject* name = panel->dict_colorBtn.at(1).btnColorObj->findChild("text_ColorName");
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->activeSelf());
    panel->GoBack();
    app().step(3);

    // Switched on, then the store is opened again from its file, as at the next start.
    Tintora1::SetColorBlindHelp(true);
    plat::Prefs reopened((app().dataDir() / "prefs.json").string());
    Tintora1::SetAppPrefs(&reopened);
    EXPECT_TRUE(Tintora1::IsColorBlindHelpOn());

    panel = open(twoColourPicture());
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->selectedColorId, 1);
    std::string first, second;
    EXPECT_EQ(promptColours(*panel, 100, 100, 120, &first),
              (std::set<uint32_t>{packed(GamePanel::PromptColor), packed(GamePanel::PatternGapColor)}))
        << "a pattern of dark and light instead of flat grey";
    // Outside the region the highlight stays clear.
    EXPECT_EQ(prompt(*panel, 300, 150), (plat::Color32{0, 0, 0, 0}));
    // Each palette number has a pattern of its own.
    panel->SelectColor(2, blue, panel->dict_colorBtn.at(2).btnColorObj.get());
    promptColours(*panel, 400, 100, 120, &second);
    EXPECT_NE(first, second);
    // The names under the numbers, from the localisation table.
    name = panel->dict_colorBtn.at(1).btnColorObj->findChild("text_ColorName");
    ASSERT_TRUE(name && name->activeSelf());
    EXPECT_EQ(name->getComponent<plat::Text>()->text(), gc().GetLocalizationContent("colorname_red"));
    EXPECT_NE(name->getComponent<plat::Text>()->text(), "colorname_red") << "the key has a text";
    EXPECT_EQ(panel->dict_colorBtn.at(2)
                  .btnColorObj->findChild("text_ColorName")
                  ->getComponent<plat::Text>()
                  ->text(),
              gc().GetLocalizationContent("colorname_blue"));
    panel->GoBack();
    app().step(3);
    Tintora1::SetAppPrefs(&prefs());
}

// The board on the screen over a box of board pixels (rows upwards), compared with a
// pattern: dark (PromptColor), light (PatternGapColor) or anything else. Only pixels inside
// a pattern's stroke or gap are read, so that the screen's scale (about one screen pixel
// a board pixel) cannot move an edge onto a probe.
struct PatternReading {
    int matching = 0, differing = 0, other = 0;
};

class ColourBlindVectorTest : public GameScreenTest {
protected:
    PatternReading readPattern(const GamePanel& panel, int pattern, int x0, int y0, int side) {
        PatternReading r;
        for (int y = y0; y < y0 + side; y += 3)
            for (int x = x0; x < x0 + side; x += 3) {
                const bool dark = Tintora1::PatternAt(pattern, x, y);
                // The four neighbours at one pixel: diagonal strokes are only four wide.
                const bool inside = Tintora1::PatternAt(pattern, x - 1, y) == dark &&
                                    Tintora1::PatternAt(pattern, x + 1, y) == dark &&
                                    Tintora1::PatternAt(pattern, x, y - 1) == dark &&
                                    Tintora1::PatternAt(pattern, x, y + 1) == dark;
                if (!inside)
                    continue;
                const plat::Color32 c = app().pixel(screenOf(panel, x, y));
                if (tintora::test::near(c, dark ? GamePanel::PromptColor : GamePanel::PatternGapColor))
                    ++r.matching;
                else if (tintora::test::near(c, dark ? GamePanel::PatternGapColor : GamePanel::PromptColor))
                    ++r.differing;
                else
                    ++r.other;
            }
        return r;
    }
};

TEST_F(ColourBlindVectorTest, PureVectorHighlightsTakeTheSelectedNumbersPatternInTheirDrawingOrder) {
    constexpr plat::Color32 paper{255, 255, 255, 255};
    PureVectorPicture pic;
    // Number 1: a large square, partly covered by a later square of number 2, and a second
    // square apart. SVG rows run downwards; board rows upwards (board y = 1023 - SVG y). The
    // probes keep clear of the numbers at the shapes' centres.
    pic.rects.push_back({100, 100, 400, 400, plat::Color32{10, 20, 30, 255}, red});
    pic.rects.push_back({300, 300, 300, 300, plat::Color32{11, 20, 30, 255}, blue});
    pic.rects.push_back({650, 650, 250, 250, plat::Color32{12, 20, 30, 255}, red});
    Tintora1::SetColorBlindHelp(true);
    GamePanel* panel = open(pic.build("colour_blind_vector"));
    ASSERT_TRUE(panel && panel->IsBoardReady());
    ASSERT_EQ(panel->selectedColorId, 1);
    app().step();

    const int first = Tintora1::PatternFor(1), second = Tintora1::PatternFor(2);
    // Number 1's shapes: its pattern, not flat grey (the box lies in the uncovered corner).
    for (auto [x, y] : {std::pair{110, 733}, std::pair{660, 290}}) {
        const PatternReading r = readPattern(*panel, first, x, y, 70);
        EXPECT_GT(r.matching, 20) << x << "," << y;
        EXPECT_EQ(r.differing + r.other, 0) << x << "," << y;
    }
    // The later square of number 2 stays on top, unmarked; so does the space between shapes.
    EXPECT_TRUE(tintora::test::near(app().pixel(screenOf(*panel, 350, 690)), paper))
        << tintora::test::describe(app().pixel(screenOf(*panel, 350, 690)));
    EXPECT_TRUE(tintora::test::near(app().pixel(screenOf(*panel, 560, 200)), paper));
    EXPECT_TRUE(tintora::test::near(app().pixel(screenOf(*panel, 50, 50)), paper));

    // Another number: its own pattern on its shape, number 1's shapes are plain again.
    panel->SelectColor(2, blue, panel->dict_colorBtn.at(2).btnColorObj.get());
    app().step();
    const PatternReading mine = readPattern(*panel, second, 520, 430, 70);
    EXPECT_GT(mine.matching, 20);
    EXPECT_EQ(mine.differing + mine.other, 0);
    EXPECT_GT(readPattern(*panel, first, 520, 430, 70).differing, 0) << "not the first number's pattern";
    EXPECT_TRUE(tintora::test::near(app().pixel(screenOf(*panel, 150, 873)), paper));

    // A filled shape shows its colour, the pattern goes from it alone.
    panel->SelectColor(1, red, panel->dict_colorBtn.at(1).btnColorObj.get());
    app().step();
    tapBoard(*panel, 700, 200);
    app().step(2);
    EXPECT_TRUE(tintora::test::near(app().pixel(screenOf(*panel, 700, 200)), red))
        << tintora::test::describe(app().pixel(screenOf(*panel, 700, 200)));
    const PatternReading left = readPattern(*panel, first, 110, 733, 150);
    EXPECT_GT(left.matching, 100);
    EXPECT_EQ(left.differing + left.other, 0);
}

TEST(ColourBlindPatterns, EveryPaletteIndexUpToTheCountHasADistinctPattern) {
    std::set<std::string> seen;
    for (int32_t colorId = 1; colorId <= Tintora1::PatternCount; ++colorId) {
        std::string tile;
        int dark = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const bool on = Tintora1::PatternAt(Tintora1::PatternFor(colorId), x, y);
                tile += on ? '#' : '.';
                dark += on;
            }
        EXPECT_GT(dark, 24 * 24 / 20) << colorId << ": visible";
        EXPECT_LT(dark, 24 * 24 * 3 / 4) << colorId << ": not a flat fill";
        seen.insert(tile);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(Tintora1::PatternCount));
    EXPECT_EQ(Tintora1::PatternFor(1), Tintora1::PatternFor(1 + Tintora1::PatternCount));
}

TEST(ColourBlindNames, NearestNamedColour) {
    const std::pair<plat::Color32, const char*> cases[] = {
        {{220, 40, 40, 255}, "colorname_red"},     {{40, 180, 60, 255}, "colorname_green"},
        {{40, 80, 220, 255}, "colorname_blue"},    {{250, 250, 250, 255}, "colorname_white"},
        {{0, 0, 0, 255}, "colorname_black"},       {{255, 150, 40, 255}, "colorname_orange"},
        {{120, 50, 180, 255}, "colorname_purple"},
    };
    for (const auto& [colour, key] : cases)
        EXPECT_EQ(Tintora1::ColorNameKey(colour), key) << tintora::test::describe(colour);
}

} // namespace
} // namespace gametest
