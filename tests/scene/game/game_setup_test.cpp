// Board set-up: labels, palette, progress, restored progress and pictures that cannot be shown.
#include "game_fixture.h"

#include <cmath>

namespace gametest {
namespace {

using SetUpTest = GameScreenTest;

// Seven regions of three colours, first met in the order 5, 2, 9.
RasterPicture sevenRegions() {
    // Colour 2 fills regions 11, 13 and 16, colour 5 fills 10 and 14, colour 9 fills 12 and 15.
    // The tests below rely on these groups and on the total of seven, so a change here moves their
    // counts and percentages.
    RasterPicture pic;
    pic.region(10, 5, red, 100, 100, 60, 40, 3); // MaxR 3: large label box, small scale
    pic.region(11, 2, green, 300, 100, 50, 50, 20);
    pic.region(12, 9, blue, 500, 100, 40, 40, 20);
    pic.region(13, 2, green, 100, 400, 40, 40, 20);
    pic.region(14, 5, red, 300, 400, 40, 40, 4);
    pic.region(15, 9, blue, 500, 400, 40, 40, 20);
    pic.region(16, 2, green, 700, 400, 40, 40, 20);
    return pic;
}

// No record is passed, so all seven regions start uncoloured and the labels, palette, selection
// and progress texts show the starting state of a new board.
TEST_F(SetUpTest, RasterBoardGetsLabelsPaletteAndProgressFromTheSelection) {
    RasterPicture pic = sevenRegions();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->IsBoardReady());

    // One label per uncoloured region: number, size class, scale and place on the board.
    const std::vector<plat::GameObject*> shown = labels(*panel);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(panel->dict_NumberText.size(), 7u);
    struct Expect {
        int32_t id;
        const char* text;
        float side, scale;
    };
    // The expected scale is MaxR / 100: 3 gives 0.03, 20 gives 0.2 and 4 gives 0.04. The box side
    // is 200 at MaxR 3 but 100 at 4 and 20, so regions 10 and 14 stand on either side of the
    // change of size class.
    for (const Expect& e :
         {Expect{10, "5", 200, 0.03f}, Expect{11, "2", 100, 0.2f}, Expect{14, "5", 100, 0.04f}}) {
        const Part& p = part(*panel, e.id);
        // Labels are keyed by the address of the Part, not by its id, so the lookup needs the very
        // object the panel works with; a copy of the Part would not be found.
        plat::GameObject* label = panel->dict_NumberText.at(&p).get();
        ASSERT_TRUE(label) << e.id;
        EXPECT_EQ(label->getComponent<plat::Text>()->text(), e.text);
        EXPECT_EQ(label->transform().sizeDelta(), (plat::Vec2f{e.side, e.side})) << e.id;
        EXPECT_FLOAT_EQ(label->transform().localScale().x, e.scale) << e.id;
        EXPECT_EQ(label->transform().anchoredPosition(),
                  (plat::Vec2f{static_cast<float>(p.CenterPoint.x), static_cast<float>(p.CenterPoint.y)}));
        // The label sits over its region on the screen, too.
        const plat::Vec3f onScreen = label->transform().position();
        // screenOf answers a point half a unit further along both axes than the label's own
        // position, so that half comes off before the comparison to 0.01.
        const plat::Vec2f expected =
            screenOf(*panel, p.CenterPoint.x, p.CenterPoint.y) - plat::Vec2f{0.5f, 0.5f};
        EXPECT_NEAR(onScreen.x, expected.x, 0.01f);
        EXPECT_NEAR(onScreen.y, expected.y, 0.01f);
    }

    // Colours first met 5, 2, 9; the palette lists them in ascending order, tinted.
    EXPECT_EQ(paletteNumbers(*panel), (std::vector<int>{2, 5, 9}));
    // The buttons come in palette order: index 0 is colour 2, index 1 is colour 5 and index 2 is
    // colour 9.
    const std::vector<plat::GameObject*> buttons = paletteButtons(*panel);
    EXPECT_EQ(buttons[0]->getComponent<plat::UiImage>()->color32(), green);
    EXPECT_EQ(buttons[1]->getComponent<plat::UiImage>()->color32(), red);
    EXPECT_EQ(buttons[2]->getComponent<plat::UiImage>()->color32(), blue);
    EXPECT_EQ(panel->listBtn_color, (std::vector<int32_t>{2, 5, 9})) << "sorted by the first selection";

    // The lowest colour is selected: its button enlarged, its three regions counted.
    EXPECT_EQ(panel->selectedColorId, 2);
    EXPECT_EQ(panel->selectedColor, green);
    EXPECT_FLOAT_EQ(buttons[0]->transform().localScale().x, 1.3f);
    EXPECT_FLOAT_EQ(buttons[1]->transform().localScale().x, 1.0f);
    EXPECT_EQ(panel->text_RemaingPart->text(), "3");
    EXPECT_EQ(panel->text_ColoringProgress->text(), "0%");
    EXPECT_FLOAT_EQ(panel->img_ColoringProgress->fillAmount(), 0.0f);
    EXPECT_EQ(panel->text_NumberOfPrompts->text(), "3");

    // The loading indicator has gone.
    EXPECT_FALSE(gc().gameFieldManager->LoadingItemObject()->activeSelf());
}

TEST_F(SetUpTest, RestoredProgressDropsUnknownIdsOnceAndColoursTheRest) {
    RasterPicture pic = sevenRegions();
    auto record = freshRecord(pic.info->Name);
    // Id 99 belongs to no region of this picture. 11 and 13 both have colour 2, which leaves
    // region 16 as the last one of that colour.
    record->List_HistoricalColoring = {11, 99, 13};
    record->NumberOfPrompts = 0;
    GamePanel* panel = open(pic.info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());

    // The lines are counted, not just searched for, because a message logged twice would also
    // satisfy a plain search.
    size_t mismatchLines = 0;
    for (const auto& line : app().log().lines())
        mismatchLines += line.text.find("历史记录与当前textureinfo存在不匹配") != std::string::npos;
    EXPECT_EQ(mismatchLines, 1u);
    // The panel corrects the caller's record in place: 99 is gone and the remaining ids keep their
    // order.
    EXPECT_EQ(record->List_HistoricalColoring, (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(panel->coloredPartCount, 2);
    EXPECT_TRUE(part(*panel, 11).isColored);
    EXPECT_TRUE(part(*panel, 13).isColored);
    // 2 of 7: 28 % and a bar at 2/7.
    EXPECT_EQ(panel->text_ColoringProgress->text(), "28%");
    // 2 / 7 is 0.2857. The text cuts this down to 28, where rounding would give 29, while the bar
    // keeps the fraction.
    EXPECT_NEAR(panel->img_ColoringProgress->fillAmount(), 0.2857f, 1e-4f);
    // With no prompts left the counter shows a plus sign instead of a zero.
    EXPECT_EQ(panel->text_NumberOfPrompts->text(), "+");
    // Restored regions are painted in their colours and get no label.
    EXPECT_EQ(coloring(*panel, 310, 110), green);
    // Each probe lies 10 pixels inside a region's corner: (310, 110) in region 11, (110, 410) in
    // region 13 and (510, 110) in region 12, which was not restored and so stays clear.
    EXPECT_EQ(coloring(*panel, 110, 410), green);
    EXPECT_EQ(coloring(*panel, 510, 110), clear);
    EXPECT_EQ(labels(*panel).size(), 5u);
    EXPECT_FALSE(panel->dict_NumberText.contains(&part(*panel, 11)));
    // Colour 2 keeps its button for region 16; its count says so.
    EXPECT_EQ(panel->selectedColorId, 2);
    EXPECT_EQ(panel->text_RemaingPart->text(), "1");
}

TEST_F(SetUpTest, ARecordListingRegionsTwiceCannotPassAHundredPercent) {
    // A damaged record (written before this check) lists every region many times over.
    RasterPicture pic = sevenRegions();
    auto record = freshRecord(pic.info->Name);
    // Nine rounds of three ids make 27 entries, of which two are distinct, hence the 25 repeats in
    // the warning. Counted as they stand, 27 of 7 regions would read as 385%.
    for (int round = 0; round < 9; ++round)
        record->List_HistoricalColoring.insert(record->List_HistoricalColoring.end(), {11, 13, 11});
    GamePanel* panel = open(pic.info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    EXPECT_EQ(record->List_HistoricalColoring, (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(panel->coloredPartCount, 2);
    EXPECT_EQ(panel->text_ColoringProgress->text(), "28%");
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Warning, "25 repeated regions; dropped"));
}

TEST_F(SetUpTest, AFullyColouredPictureShowsNoLabelsNoPaletteAndAFullBar) {
    RasterPicture pic;
    pic.region(1, 1, red, 10, 10, 20, 20);
    pic.region(2, 2, blue, 60, 10, 20, 20);
    auto record = freshRecord(pic.info->Name);
    record->List_HistoricalColoring = {1, 2};
    GamePanel* panel = open(pic.info, record);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    EXPECT_TRUE(labels(*panel).empty());
    EXPECT_TRUE(paletteButtons(*panel).empty());
    EXPECT_EQ(panel->text_ColoringProgress->text(), "100%");
    EXPECT_FLOAT_EQ(panel->img_ColoringProgress->fillAmount(), 1.0f);
    // No button is left to select, so the selection reads 0, a number neither region uses.
    EXPECT_EQ(panel->selectedColorId, 0);
}

TEST_F(SetUpTest, PureVectorBoardBuildsOneMeshPerTenShapesAndFlipsLabelRows) {
    PureVectorPicture pic;
    // The 5 x 5 grid has a pitch of 200 and squares of 150, so the last one ends at 820 + 150 =
    // 970, inside the 1024 board. The key colour's red runs from 10 to 34, which gives each region
    // a key of its own; the fill alternates between blue and red.
    for (int i = 0; i < 25; ++i) {
        const uint8_t k = static_cast<uint8_t>(10 + i);
        pic.rects.push_back({20 + (i % 5) * 200, 20 + (i / 5) * 200, 150, 150,
                             plat::Color32{k, 200, 100, 255}, i % 2 ? red : blue});
    }
    std::shared_ptr<TextureInfo> info = pic.build();
    ASSERT_TRUE(info);
    GamePanel* panel = open(info);
    ASSERT_TRUE(panel && panel->IsBoardReady());

    // 25 shapes at ten per mesh need three meshes, holding 10, 10 and 5.
    ASSERT_EQ(panel->list_meshFilter.size(), 3u);
    EXPECT_EQ(panel->list_meshFilter[0].get(), panel->meshFilter_LineDraft.get());
    // Mesh 0 is the panel's own, so the loop starts at the copies. They share its parent and sit
    // at depths -1 and -2, so no two meshes lie in the same plane.
    for (size_t k = 1; k < 3; ++k) {
        plat::GameObject& copy = panel->list_meshFilter[k]->gameObject();
        EXPECT_EQ(copy.parent(), panel->meshFilter_LineDraft->gameObject().parent());
        EXPECT_FLOAT_EQ(copy.transform().localZ(), -static_cast<float>(k));
        EXPECT_FALSE(panel->list_meshFilter[k]->mesh().indices.empty());
    }
    EXPECT_FALSE(panel->rawImg_Coloring->gameObject().activeSelf());
    EXPECT_FALSE(panel->rawImg_LineDraft->gameObject().activeSelf());
    EXPECT_EQ(labels(*panel).size(), 25u);
    const Part& first = info->PartsList.front();
    // Rows count from the top in the drawing and from the bottom on the board, so a centre at row
    // 95 puts its label at 1024 - 95 = 929. The raster board above uses the centre's y unchanged.
    EXPECT_EQ(panel->dict_NumberText.at(&first)->transform().anchoredPosition(),
              (plat::Vec2f{static_cast<float>(first.CenterPoint.x), 1024.0f - first.CenterPoint.y}));
    EXPECT_EQ(paletteNumbers(*panel), (std::vector<int>{1, 2}));
    // The recolour map is held as one entry per board pixel.
    EXPECT_EQ(panel->pixels_RecolorPng.size(), 1024u * 1024u);
}

TEST_F(SetUpTest, RasterLineArtFromSvgIsScaledOntoTheBoardAsAMesh) {
    RasterPicture pic("svg_lines");
    pic.region(1, 1, red, 10, 10, 20, 20);
    // A 512-unit drawing: the board shows it at twice its size.
    pic.info->SVGStr =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512">)"
        R"(<rect x="0" y="0" width="512" height="512" fill="none" stroke="#000" stroke-width="4"/></svg>)";
    pic.info->SVGWidth = 512;
    pic.info->SVGHeight = 512;
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    EXPECT_FALSE(panel->rawImg_LineDraft->gameObject().activeSelf());
    EXPECT_TRUE(panel->rawImg_Coloring->gameObject().activeSelf());
    EXPECT_TRUE(panel->rawImg_Prompt->gameObject().activeSelf());
    ASSERT_TRUE(pic.info->SVGGeometry);
    const plat::Mesh& mesh = panel->meshFilter_LineDraft->mesh();
    ASSERT_FALSE(mesh.positions.empty());
    float maxX = 0, maxY = 0;
    for (const plat::Vec2f& p : mesh.positions) {
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The stroke is 4 wide and centred on the frame, so it reaches 2 units past 512: (512 + 2) * 2
    // = 1028.
    EXPECT_NEAR(maxX, 1028, 0.5f) << "512 units + half the stroke, doubled";
    EXPECT_NEAR(maxY, 1028, 0.5f);
    // The frame's stroke is drawn black along the board's top edge (the mesh is flipped upright).
    app().step();
    // Inside the frame the stroke reaches down to (512 - 2) * 2 = 1020, so row 1022 falls on the
    // line and row 1012 on the white below it.
    EXPECT_TRUE(tintora::test::near(app().pixel(screenOf(*panel, 512, 1022)), plat::Color32{0, 0, 0, 255}))
        << tintora::test::describe(app().pixel(screenOf(*panel, 512, 1022)));
    EXPECT_TRUE(
        tintora::test::near(app().pixel(screenOf(*panel, 512, 1012)), plat::Color32{255, 255, 255, 255}));
}

// The picture is made by a function so that it is built inside the running test and not while the
// parameters are registered. The reason is the text that must turn up in an error line of the log.
struct BadPicture {
    const char* name;
    std::function<std::shared_ptr<TextureInfo>()> make;
    const char* reason;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name for a failing
// case; without it the struct would be dumped as raw bytes.
void PrintTo(const BadPicture& bad, std::ostream* os) {
    *os << bad.name;
}

class SetUpAbandonTest : public GameScreenTest, public ::testing::WithParamInterface<BadPicture> {};

TEST_P(SetUpAbandonTest, LeavesTheScreenHidesTheIndicatorAndSaysWhy) {
    const BadPicture& bad = GetParam();
    // Opening still yields the panel although set-up gave up and left the screen, so its state can
    // be examined afterwards.
    GamePanel* panel = open(bad.make());
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->IsBoardReady());
    EXPECT_NE(gc().uIManager->TopPanel(), panel) << "the player is back in the gallery";
    EXPECT_EQ(gc().uIManager->StackSize(), 1u);
    EXPECT_FALSE(gc().gameFieldManager->LoadingItemObject()->activeSelf());
    EXPECT_TRUE(app().log().contains(plat::LogLevel::Error, bad.reason)) << bad.name;
    EXPECT_FALSE(gc().GetSelectedTextureInfo()) << "the selection is released";
    EXPECT_TRUE(labels(*panel).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, SetUpAbandonTest,
    ::testing::Values(
        BadPicture{"raster of 512 x 512",
                   [] {
                       RasterPicture pic("small", 512);
                       // The region itself fits well inside 512 x 512, which leaves the picture's
                       // size as the only ground for refusal.
                       pic.region(1, 1, red, 10, 10, 20, 20);
                       return pic.info;
                   },
                   "raster size is 512 x 512"},
        BadPicture{"region key colour without a shape",
                   [] {
                       PureVectorPicture pic;
                       pic.rects.push_back({10, 10, 100, 100, plat::Color32{30, 30, 30, 255}, red});
                       // The picture is first built whole and then given another drawing. Its one
                       // shape has the fill #123456, which is (18, 52, 86) and not the region's
                       // key (30, 30, 30), so the region finds no shape.
                       std::shared_ptr<TextureInfo> info = pic.build("unbound");
                       // The drawing loses the region's shape.
                       info->SVGStr = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="1024">)"
                                      R"(<rect x="0" y="0" width="10" height="10" fill="#123456"/></svg>)";
                       return info;
                   },
                   "do not all bind"},
        BadPicture{"broken recolour map",
                   [] {
                       PureVectorPicture pic;
                       pic.rects.push_back({10, 10, 100, 100, plat::Color32{30, 30, 30, 255}, red});
                       std::shared_ptr<TextureInfo> info = pic.build("badmap");
                       // Four bytes are fewer than the eight of a PNG signature, so decoding has
                       // to fail.
                       info->RecolorPng = std::vector<uint8_t>{1, 2, 3, 4};
                       return info;
                   },
                   "recolour map is not a readable PNG"},
        BadPicture{"broken pixel mask",
                   [] {
                       RasterPicture pic("badmask");
                       // An exclamation mark is outside the Base64 alphabet. region() hands back
                       // the part it added, so the mask can be spoilt in place.
                       pic.region(1, 1, red, 10, 10, 20, 20).Base64Str = "!!";
                       return pic.info;
                   },
                   "pixel mask is broken"}),
    [](const ::testing::TestParamInfo<BadPicture>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "raster
        // of 512 x 512" becomes raster_of_512_x_512. Two names that differ only in punctuation
        // would collide.
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST_F(SetUpTest, HelpShowsOnTheFirstCreationOnlyAndClosesFromItsButton) {
    // Help appears while this key is absent, and showing it stores 1. Deleting the key makes the
    // result independent of what earlier tests left in the preferences.
    prefs().deleteKey("HelpShow");
    RasterPicture pic;
    pic.region(1, 1, red, 10, 10, 20, 20);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel);
    plat::GameObject* help = panel->gamePanelCanvas_GamePanel->findChild("panel_Help");
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->activeSelf());
    EXPECT_EQ(prefs().getInt("HelpShow"), 1);
    app().tap(tintora::test::HeadlessApp::centreOf(*help->findChild("btn_Close")));
    app().step();
    EXPECT_FALSE(help->activeSelf());
}

TEST_F(SetUpTest, SoundButtonAndLateFinishedPictureReachTheOpenScreen) {
    RasterPicture pic;
    pic.region(1, 1, red, 10, 10, 20, 20);
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    plat::GameObject* audio = panel->gamePanelCanvas_GamePanel->findChild("btn_Audio");
    const auto& sprites = gc().BtnImages().at("btn_Audio");
    // The sound setting is read and not assumed, so the checks hold whichever way it stands when
    // the test starts.
    const bool wasOn = gc().GetIsAudioOn();
    EXPECT_EQ(audio->getComponent<plat::UiImage>()->sprite(), wasOn ? sprites.sprite_on : sprites.sprite_off);
    app().tap(tintora::test::HeadlessApp::centreOf(*audio));
    EXPECT_NE(gc().GetIsAudioOn(), wasOn);
    EXPECT_EQ(audio->getComponent<plat::UiImage>()->sprite(), wasOn ? sprites.sprite_off : sprites.sprite_on);

    // Only the identity of the texture is compared, so a tiny blank one will do. The broadcast
    // must both store it in the panel and put it on the image.
    auto finished = std::make_shared<plat::Texture>(8, 8);
    EventCenter::Broadcast(EventDefine::SetCompleteTextureEvent, finished);
    EXPECT_EQ(panel->completeTexture, finished);
    EXPECT_EQ(panel->rawImg_CompleteImg->texture(), finished);
}

TEST_F(SetUpTest, LeavingAndReopeningStartsFromACleanBoard) {
    RasterPicture pic = sevenRegions();
    GamePanel* panel = open(pic.info);
    ASSERT_TRUE(panel && panel->IsBoardReady());
    tapBoard(*panel, 320, 120); // colour 2, region 11
    ASSERT_TRUE(part(*panel, 11).isColored);
    gc().PopPanel();
    app().step();
    EXPECT_TRUE(labels(*panel).empty()) << "labels back in the pool";
    EXPECT_TRUE(paletteButtons(*panel).empty()) << "buttons back in the pool";
    // The mesh copies are gone and only the panel's own first mesh is left, ready for the next
    // picture to add to.
    EXPECT_EQ(panel->list_meshFilter.size(), 1u);
    EXPECT_FALSE(gc().GetSelectedTextureInfo());

    RasterPicture other;
    // This region covers 10 to 30 on both axes, far from (320, 120). Any colour found there later
    // could only come from region 11 of the first picture.
    other.region(1, 4, blue, 10, 10, 20, 20);
    GamePanel* again = open(other.info);
    // The same panel object serves both pictures, which is why state left behind by the first
    // would show up in the second.
    ASSERT_EQ(again, panel) << "the panel is reused";
    ASSERT_TRUE(again->IsBoardReady());
    EXPECT_EQ(labels(*again).size(), 1u);
    EXPECT_EQ(paletteNumbers(*again), (std::vector<int>{4}));
    EXPECT_EQ(coloring(*again, 320, 120), clear) << "nothing of the earlier picture remains";
    EXPECT_EQ(again->coloredPartCount, 0);
}

} // namespace
} // namespace gametest
