// The pictures' first-seen dates in the preference store once the gallery has merged the
// server's picture lists: the dates of names no list holds any more go, the others stay,
// and nothing goes while any list is missing (its pictures would start over as new).
#include "gallery_fixture.h"

#include "content/PrefsManager.h"

namespace gallerytest {
namespace {

using Tintora1::PrefsManager;

class GalleryDates : public GalleryTest {
protected:
    static constexpr int staleNames = 300;
    static constexpr const char* oldDate = "2021-06-01 10:00:00";

    // Starts the gallery with dates left from earlier catalogues; they are in the store
    // before the first picture list is merged. Returns once done() holds and every server
    // answer is in.
    void startWithOldDates(const std::function<bool()>& done) {
        start(Transport::Held);
        ASSERT_TRUE(waitFor([&] { return held().holding(); }));
        {
            plat::Prefs::Batch seed(prefs());
            for (int i = 0; i < staleNames; ++i)
                prefs().setString(PrefsManager::TextureItemDateKey("gone_" + std::to_string(i)), oldDate);
            // "花园" lists it, as new, both built in and on the server.
            prefs().setString(PrefsManager::TextureItemDateKey("flowers_field"), oldDate);
        }
        held().release();
        ASSERT_TRUE(waitFor(done));
        ASSERT_TRUE(settle());
    }
    size_t storedDates() { return prefs().keysWithPrefix(PrefsManager::s_textureItemDatePrefix).size(); }
};

TEST_F(GalleryDates, OnceEveryListIsMergedTheDatesOfUnlistedPicturesGo) {
    plat::LogCapture log;
    startWithOldDates([&] { return log.contains(plat::LogLevel::Info, "first-seen dates of"); });
    EXPECT_TRUE(
        log.contains(plat::LogLevel::Info, "first-seen dates of " + std::to_string(staleNames) + " "));
    EXPECT_FALSE(prefs().hasKey(PrefsManager::TextureItemDateKey("gone_0")));
    EXPECT_EQ(prefs().getString(PrefsManager::TextureItemDateKey("flowers_field")), oldDate)
        << "a listed picture keeps the date it was first seen";
    const size_t kept = storedDates();
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 100u);
    // And so does the file a later start reads.
    plat::Prefs later(prefs().path());
    EXPECT_EQ(later.keysWithPrefix(PrefsManager::s_textureItemDatePrefix).size(), kept);
}

TEST_F(GalleryDates, AMissingPictureListKeepsEveryDate) {
    removeServed("Testing/Album4/images.json"); // "风景": its pictures are not known this run
    plat::LogCapture log;
    startWithOldDates([&] { return log.contains(plat::LogLevel::Error, "picture list of \"风景\""); });
    EXPECT_FALSE(log.contains(plat::LogLevel::Info, "first-seen dates of"));
    EXPECT_TRUE(prefs().hasKey(PrefsManager::TextureItemDateKey("gone_0")));
    EXPECT_GE(storedDates(), static_cast<size_t>(staleNames) + 1);
}

} // namespace
} // namespace gallerytest
