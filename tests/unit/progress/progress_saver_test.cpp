// The worker that writes the colouring screen's saves: what lands on disk, in which order,
// what a newer save of the same picture does to one still waiting, and what a save that
// cannot be written leaves.
#include "platform/fs.h"
#include "platform/png.h"
#include "progress/HistoricalManager.h"
#include "progress/ProgressSaver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

using Tintora1::HistoricalManager;
using Tintora1::ProgressSaver;

namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

// Gives each test its own data root on disk. Savers are locals of the test body, so they are
// destroyed, and their queued writes finished, before TearDown removes the folder.
class SaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array because mkdtemp replaces the X characters in place with the unique
        // name.
        char pattern[] = "/tmp/tintora-saver-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        root_ = pattern;
        // Has to come before any save is built, since the paths asked of HistoricalManager are
        // expected under this root.
        plat::fs::setDataRoot(root_);
    }
    void TearDown() override { stdfs::remove_all(root_); }

    // A board capture of w x h pixels in one colour, RGBA like the offscreen read-back.
    static plat::Image board(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        plat::Image image;
        image.width = w;
        image.height = h;
        image.channels = 4;
        // The cast comes first so that the whole product is computed as size_t; 1080 x 1350 pixels
        // need 5,832,000 bytes.
        image.pixels.resize(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i] = r;
            image.pixels[i + 1] = g;
            image.pixels[i + 2] = b;
            image.pixels[i + 3] = 255;
        }
        return image;
    }
    // The paths are worked out here, when the save is built, and travel inside it to the worker.
    static ProgressSaver::Save save(const std::string& name, const std::string& json, plat::Image image) {
        ProgressSaver::Save s;
        s.textureInfoName = name;
        s.json = json;
        s.board = std::move(image);
        s.jsonFolder = HistoricalManager::JsonFolder();
        s.jsonPath = HistoricalManager::JsonFilePath(name);
        s.pictureFolder = HistoricalManager::PictureFolder();
        s.picturePath = HistoricalManager::PictureFilePath(name);
        return s;
    }
    static std::string text(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Uses EXPECT because gtest's fatal assertions only compile in functions returning void.
    static plat::Image png(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        plat::Image image;
        std::string error;
        EXPECT_TRUE(plat::decodePng(bytes, image, error)) << path << ": " << error;
        return image;
    }

    std::string root_;
};

TEST_F(SaverTest, WritesTheHalfSizeImageAndTheDocumentOfTheStore) {
    ProgressSaver saver;
    const uint64_t ticket =
        saver.submit(save("cat01", R"({"TextureInfoName":"cat01"})", board(1080, 1350, 200, 30, 40)));
    // A true result means the save is settled, not that it succeeded: the failing saves below
    // return true as well, so the state is checked separately.
    ASSERT_TRUE(saver.waitFor(ticket, 30s));
    EXPECT_EQ(saver.state(ticket), ProgressSaver::State::Written) << saver.error(ticket);
    EXPECT_EQ(text(HistoricalManager::JsonFilePath("cat01")), R"({"TextureInfoName":"cat01"})");
    const plat::Image image = png(HistoricalManager::PictureFilePath("cat01"));
    EXPECT_EQ(image.width, 540);
    EXPECT_EQ(image.height, 675);
    ASSERT_EQ(image.channels, 4);
    // The board has a single colour, so averaging or picking pixels while halving gives the same
    // result and one pixel is enough to compare.
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 4),
              (std::vector<uint8_t>{200, 30, 40, 255}));
    // A ticket keeps its result until it is forgotten; after that it reads as Unknown.
    saver.forget(ticket);
    EXPECT_EQ(saver.state(ticket), ProgressSaver::State::Unknown);
}

TEST_F(SaverTest, ANewerSaveOfAPictureReplacesTheOneStillWaitingButNotOthers) {
    ProgressSaver saver;
    // Holding before the first submit keeps the worker from taking that save early, in which case
    // there would be nothing left waiting to replace.
    saver.hold();
    const uint64_t first = saver.submit(save("a", "first", board(4, 4, 10, 10, 10)));
    const uint64_t other = saver.submit(save("b", "other", board(4, 4, 20, 20, 20)));
    const uint64_t second = saver.submit(save("a", "second", board(4, 4, 30, 30, 30)));
    // The replacement is already visible when submit returns, without the worker having run.
    EXPECT_EQ(saver.state(first), ProgressSaver::State::Superseded);
    EXPECT_EQ(saver.state(second), ProgressSaver::State::Waiting);
    EXPECT_FALSE(saver.waitFor(second, 50ms)) << "nothing is written while the queue is held";
    saver.release();
    // Two saves are still outstanding, so this waits for the whole queue rather than one ticket.
    ASSERT_TRUE(saver.waitIdle(30s));
    EXPECT_EQ(saver.state(second), ProgressSaver::State::Written);
    EXPECT_EQ(saver.state(other), ProgressSaver::State::Written);
    EXPECT_EQ(text(HistoricalManager::JsonFilePath("a")), "second");
    EXPECT_EQ(png(HistoricalManager::PictureFilePath("a")).pixels[0], 30);
    EXPECT_EQ(text(HistoricalManager::JsonFilePath("b")), "other");
}

// A full disk or a broken data folder, simulated by a file where a folder should be. The
// image is written before the document, so a document never names progress whose image
// was not written; a failed save leaves the earlier files as they were.
TEST_F(SaverTest, AFailedSaveNeverLeavesADocumentAheadOfItsImage) {
    struct Case {
        const char* blocked; // the folder replaced by a file
        bool imageWritten;
    };
    // With Picture blocked the image fails first and nothing changes. With Json blocked the new
    // image is already on disk when the document fails, so the image may be newer than the
    // document but not the reverse.
    for (const Case c : {Case{"Picture", false}, Case{"Json", true}}) {
        SCOPED_TRACE(c.blocked);
        // Both cases share one data root, so the second must not start from the first one's files.
        stdfs::remove_all(root_ + "/Historical");
        {
            // The scope ends this saver before its folders are moved away.
            ProgressSaver saver;
            const uint64_t earlier = saver.submit(save("dog", "earlier", board(4, 4, 1, 2, 3)));
            ASSERT_TRUE(saver.waitFor(earlier, 30s));
            ASSERT_EQ(saver.state(earlier), ProgressSaver::State::Written);
        }
        const stdfs::path folder = stdfs::path(root_) / "Historical" / c.blocked;
        // Moved rather than deleted, so the earlier files can be put back and compared.
        stdfs::rename(folder, folder.string() + ".moved");
        // The temporary stream closes at the end of this statement, so the blocking file is in
        // place before the next saver starts.
        std::ofstream(folder) << "not a folder";

        ProgressSaver saver;
        const uint64_t ticket = saver.submit(save("dog", "later", board(4, 4, 9, 9, 9)));
        ASSERT_TRUE(saver.waitFor(ticket, 30s));
        EXPECT_EQ(saver.state(ticket), ProgressSaver::State::Failed);
        EXPECT_FALSE(saver.error(ticket).empty());
        // The real folder has to return before the checks, because the file paths lead through it.
        stdfs::remove(folder);
        stdfs::rename(folder.string() + ".moved", folder);
        EXPECT_EQ(text(HistoricalManager::JsonFilePath("dog")), "earlier")
            << "the document stays the earlier one";
        // The red channel tells the boards apart: 9 from the later save, 1 from the earlier.
        EXPECT_EQ(png(HistoricalManager::PictureFilePath("dog")).pixels[0], c.imageWritten ? 9 : 1);
    }
}

TEST_F(SaverTest, ABoardTooSmallToHalveFailsWithoutWriting) {
    ProgressSaver saver;
    // Half of a width of 1 is 0 in whole pixels, although the height would still give 150.
    const uint64_t ticket = saver.submit(save("tiny", "doc", board(1, 300, 0, 0, 0)));
    ASSERT_TRUE(saver.waitFor(ticket, 30s));
    EXPECT_EQ(saver.state(ticket), ProgressSaver::State::Failed);
    EXPECT_FALSE(stdfs::exists(HistoricalManager::JsonFilePath("tiny")));
    EXPECT_FALSE(stdfs::exists(HistoricalManager::PictureFilePath("tiny")));
}

TEST_F(SaverTest, GoingAwayFinishesWhatIsQueued) {
    {
        ProgressSaver saver;
        // Still held when the scope ends, so the destructor itself has to get the queue written
        // despite the hold.
        saver.hold();
        for (int i = 0; i < 5; ++i)
            saver.submit(save("p" + std::to_string(i), "doc" + std::to_string(i), board(64, 64, 5, 5, 5)));
    }
    // Read with no wait in between: the destructor must not return before the last file is
    // complete. The names differ, so no save replaces another.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text(HistoricalManager::JsonFilePath("p" + std::to_string(i))), "doc" + std::to_string(i));
}

} // namespace
