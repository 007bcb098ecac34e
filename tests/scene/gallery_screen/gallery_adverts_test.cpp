// The advert configuration: which member decides, what a broken or missing document does,
// that no tile exists before it has answered, the locks it turns on, the banner refresh,
// and unlocking a locked picture through the popup and the host's report.
#include "gallery_fixture.h"

#include "app/EventCenter.h"
#include "app/WatchVideoPopup.h"
#include "platform/resources.h"
#include "progress/HistoricalObject.h"

#include <nlohmann/json.hpp>

namespace gallerytest {
namespace {

using Tintora1::SelectionPanel;
using Tintora1::SelectionPanelEnum;

TEST(AdsStateKey, PicksTheFlavoursMemberByVariant) {
    struct Case {
        const char* flavour;
        int variant;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {"oppo", 1, "oppoAds1"},    {"oppo", 0, "oppoAds"},      {"oppo", 7, "oppoAds1"},
        {"huawei", 0, "huaweiAds"}, {"huawei", 2, "huaweiAds1"}, {"vivo", 0, "vivoAds"},
        {"vivo", -1, "vivoAds1"},   {"google", 1, std::nullopt}, {"", 0, std::nullopt},
        {"Oppo", 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectionPanel::AdsStateKey(c.flavour, c.variant), c.key) << c.flavour << " " << c.variant;
}

TEST(ReadAdsState, NeedsAnObjectWithBooleanMembers) {
    const std::string key = "oppoAds1";
    struct Case {
        const char* body;
        bool ok;
        bool isAds;
        bool isFirstDay;
    };
    const Case cases[] = {
        {R"({"isHasAd": {"oppoAds1": true, "isFirstDay": false}})", true, true, false},
        {R"({"isHasAd": {"oppoAds1": false, "isFirstDay": true, "vivoAds": 3}, "other": 1})", true, false,
         true},
        {R"({"isHasAd": {"isFirstDay": false}})", false, false, false},
        {R"({"isHasAd": {"oppoAds1": "true", "isFirstDay": false}})", false, false, false},
        {R"({"isHasAd": {"oppoAds1": 1, "isFirstDay": false}})", false, false, false},
        {R"({"isHasAd": {"oppoAds1": true}})", false, false, false},
        {R"({"isHasAd": [true]})", false, false, false},
        {R"({"oppoAds1": true, "isFirstDay": false})", false, false, false},
        {R"([{"isHasAd": {}}])", false, false, false},
        {"<html>404</html>", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string why;
        const auto state = SelectionPanel::ReadAdsState(c.body, key, why);
        ASSERT_EQ(state.has_value(), c.ok) << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(state->isAds, c.isAds);
        EXPECT_EQ(state->isFirstDay, c.isFirstDay);
    }
    // A flavour without a member reads only the first-day switch.
    std::string why;
    const auto state =
        SelectionPanel::ReadAdsState(R"({"isHasAd": {"isFirstDay": true}})", std::nullopt, why);
    ASSERT_TRUE(state) << why;
    EXPECT_FALSE(state->isAds.has_value());
    EXPECT_TRUE(state->isFirstDay);
}

using GalleryAdverts = GalleryTest;

// 花园 (page 4) holds flowers_pair, which its catalogue marks locked.
constexpr int gardenPage = 4;
const char* const garden = "花园";
const char* const lockedPicture = "flowers_pair";

// What the build shipped: the built-in catalogue's albums, and the pictures of one album.
size_t shippedAlbums() {
    nlohmann::json doc =
        nlohmann::json::parse(plat::Resources::loadText("Album/album_config").value_or("{}"));
    return doc.value("AlbumCategory", nlohmann::json::array()).size();
}
size_t shippedPictures(const std::string& folder) {
    nlohmann::json doc =
        nlohmann::json::parse(plat::Resources::loadText("Album/" + folder + "/images").value_or("{}"));
    return doc.value("TextureItems", nlohmann::json::array()).size();
}
const char* const gardenFolder = "Album3";

bool lockBadgeShown(Tintora1::TextureItem* t) {
    plat::GameObject* o = t ? t->TileObject() : nullptr;
    return o && o->findChild("LockButton")->activeSelf();
}

TEST_F(GalleryAdverts, NoTileExistsUntilTheAdvertConfigurationHasAnswered) {
    writeAdsConfig(true, false);
    start(Transport::Held);
    ASSERT_TRUE(waitFor([&] { return held().holding(); }));
    app().step(120);
    // The views are there, with no tile of any album.
    EXPECT_EQ(panel().List_StyleBtn.size(), shippedAlbums() + 1) << "the catalogue's and My pictures";
    EXPECT_EQ(tilesMade(), 0u);
    for (auto& [name, a] : gc().GetAlbumDict()) {
        EXPECT_TRUE(a->Dict_TextureItem.empty()) << name;
        EXPECT_TRUE(a->Dict_TextureItemRecommend.empty()) << name;
    }
    EXPECT_FALSE(gc().isAds);

    held().release();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(gc().isAds);
    EXPECT_EQ(album(garden)->Dict_TextureItem.size(), shippedPictures(gardenFolder));
    EXPECT_GT(tilesInUse(), 0u) << "the recommended page next to the featured one shows its tiles";
    // The tiles were made after the answer: the locked picture is locked.
    EXPECT_TRUE(tile(garden, lockedPicture)->isLock);
}

TEST_F(GalleryAdverts, TheConfigurationDecidesAdvertsLocksAndTheBannerRefresh) {
    struct Case {
        const char* what;
        std::function<void()> serve;
        bool isAds, isFirstDay, lockShown;
    };
    const Case cases[] = {
        {"adverts on", [this] { writeAdsConfig(true, false); }, true, false, true},
        {"adverts off", [this] { writeAdsConfig(false, false); }, false, false, false},
        {"first-day mode", [this] { writeAdsConfig(true, true); }, true, true, false},
        {"not JSON", [this] { writeServed("Testing/configads.json", "{\"isHasAd\": {"); }, false, false,
         false},
        {"a string for the switch",
         [this] {
             writeServed("Testing/configads.json", R"({"isHasAd": {"oppoAds1": "yes", "isFirstDay": true}})");
         },
         false, false, false},
        {"no document (404)", [this] { removeServed("Testing/configads.json"); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        c.serve();
        start(Transport::Https);
        ASSERT_TRUE(settle());
        EXPECT_EQ(gc().isAds, c.isAds);
        EXPECT_EQ(gc().IsFirstDay(), c.isFirstDay);
        EXPECT_EQ(panel().IsBannerRefreshRunning(), c.isAds);
        // One banner when the answer comes, then one each refresh period of game time: on a
        // slow machine the downloads can take more frames than one period.
        if (c.isAds) {
            const auto periods =
                static_cast<size_t>(plat::Time::time() / SelectionPanel::bannerRefreshSeconds);
            EXPECT_GE(hostCalls("AddBannerAds"), 1u);
            EXPECT_LE(hostCalls("AddBannerAds"), 1u + periods) << plat::Time::time() << " s of game time";
        } else {
            EXPECT_EQ(hostCalls("AddBannerAds"), 0u);
        }
        EXPECT_EQ(hostCalls("InitRewardVideo"), c.isAds ? 1u : 0u);
        // The built-in and served pictures are there either way.
        EXPECT_EQ(album(garden)->Dict_TextureItem.size(), shippedPictures(gardenFolder));
        EXPECT_FALSE(album("推荐")->Dict_TextureItemRecommend.empty());
        goToPage(gardenPage);
        ASSERT_TRUE(tile(garden, lockedPicture)->TileObject());
        EXPECT_EQ(lockBadgeShown(tile(garden, lockedPicture)), c.lockShown);
        EXPECT_FALSE(lockBadgeShown(tile(garden, "flowers_row")));
    }
}

TEST_F(GalleryAdverts, TheBannerIsRefreshedEveryThirtySecondsWhileAdvertsAreOn) {
    writeAdsConfig(true, false);
    start(Transport::File);
    ASSERT_TRUE(settle());
    // Settling may take more than a refresh period of game time on a slow machine: count from
    // the banner shown last, up to the next refresh, then one whole period.
    const size_t shown = hostCalls("AddBannerAds");
    ASSERT_GE(shown, 1u);
    const int framesPerSecond = 60;
    app().step((panel().bannerTime - 1) * framesPerSecond);
    EXPECT_EQ(hostCalls("AddBannerAds"), shown);
    app().step(2 * framesPerSecond);
    EXPECT_EQ(hostCalls("AddBannerAds"), shown + 1);
    EXPECT_EQ(panel().bannerTime, SelectionPanel::bannerRefreshSeconds - 1);
    app().step((SelectionPanel::bannerRefreshSeconds - 2) * framesPerSecond);
    EXPECT_EQ(hostCalls("AddBannerAds"), shown + 1);
    app().step(2 * framesPerSecond);
    EXPECT_EQ(hostCalls("AddBannerAds"), shown + 2) << "thirty seconds after the last refresh";
}

// Whether the object's rectangle lies inside the other's.
bool within(const plat::GameObject& inner, const plat::GameObject& outer) {
    const auto a = inner.transform().worldCorners(), b = outer.transform().worldCorners();
    const auto lo = [](const auto& c, auto f) { return std::min(f(c[0]), f(c[2])); };
    const auto hi = [](const auto& c, auto f) { return std::max(f(c[0]), f(c[2])); };
    const auto x = [](const auto& p) { return p.x; };
    const auto y = [](const auto& p) { return p.y; };
    return lo(a, x) >= lo(b, x) - 1 && hi(a, x) <= hi(b, x) + 1 && lo(a, y) >= lo(b, y) - 1 &&
           hi(a, y) <= hi(b, y) + 1;
}

class GalleryUnlock : public GalleryTest {
protected:
    GalleryUnlock() { rendered_ = true; }
};

TEST_F(GalleryUnlock, ALockedPictureOpensThePopupAndTheHostsReportUnlocksAndOpensIt) {
    writeAdsConfig(true, false);
    start(Transport::File);
    ASSERT_TRUE(settle());
    goToPage(gardenPage);
    // The locked picture is further down the page: scroll until its tile is wholly in view.
    plat::GameObject& view = album(garden)->All_Scroll_AlbumChildren->gameObject();
    Tintora1::TextureItem* locked = nullptr;
    for (int step = 0; step <= 20; ++step) {
        album(garden)->All_Scroll_AlbumChildren->setVerticalNormalizedPosition(1.0f - step / 20.0f);
        ASSERT_TRUE(settle());
        locked = tile(garden, lockedPicture);
        if (locked && locked->TileObject() && within(*locked->TileObject(), view))
            break;
    }
    ASSERT_TRUE(locked && locked->TileObject());
    ASSERT_TRUE(within(*locked->TileObject(), view)) << "the locked tile never came into view";
    ASSERT_TRUE(waitFor([&] { return locked->isLineDarftLoaded && locked->isHistoricalColoringLoaded; }));
    WatchVideoPopup* popup = gc().GetWatchVideoPopup();
    ASSERT_TRUE(popup) << "the gallery brings the unlock popup";

    app().tap(tintora::test::HeadlessApp::centreOf(*locked->TileObject()));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(popup->isShowing);
    EXPECT_EQ(gc().GetselectedTextureItem(), locked);
    EXPECT_EQ(gc().uIManager->TopPanel(), &panel()) << "a locked picture does not open";

    // The popup's button asks for a rewarded video: the last tab pressed is 花园's.
    popup->WatchVideo();
    ASSERT_FALSE(bridge().calls().empty());
    EXPECT_EQ(bridge().callLines().back(),
              "static com.quorvane.tintora.TintoraActivity.ShowRewardVideo(\"UnLockTextureItem\")");

    // The host reports the watched advert.
    gc().UnlockItem();
    EXPECT_FALSE(popup->isShowing);
    const std::vector<std::string> unlocked = Tintora1::GlobalControl::UnlockedImages();
    EXPECT_NE(std::find(unlocked.begin(), unlocked.end(), lockedPicture), unlocked.end());
    ASSERT_TRUE(waitFor([&] { return gc().uIManager->TopPanel() != &panel(); }));
    EXPECT_EQ(gc().uIManager->TopPanel(), gc().uIManager->GetPanel(Tintora1::PanelType::GamePanel));
    EXPECT_EQ(gc().GetSelectedHistoricalObject()->TextureInfoName, lockedPicture);
}

} // namespace
} // namespace gallerytest
