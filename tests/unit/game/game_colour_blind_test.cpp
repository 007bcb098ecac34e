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
