/*
 * Tests HistoricalManager, which keeps a JSON document and a PNG image per picture name under the
 * data root. Saving and deleting finish inside the call and return whether they worked, while
 * loading takes a callback that is answered in a later frame. The fixture therefore owns an engine
 * and a fetcher, and its loadText() and loadImage() step frames until the answer arrives and hand
 * it back as a plain return value. The tests compare these answers with the files on disk,
 * including missing, malformed, blocked and half-written ones.
 */
#include "platform/codec.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/png.h"
#include "progress/HistoricalManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Tintora1::HistoricalManager;
using Tintora1::HistoricalObject;

namespace {

namespace stdfs = std::filesystem;

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tintora-progress-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        root_ = pattern;
        // Members are constructed before SetUp() runs, so the manager already exists when the root
        // is set. File paths have to be worked out after this call, not in its constructor.
        plat::fs::setDataRoot(root_);
        ASSERT_EQ(plat::fs::dataRoot(), root_);
        // Polling at the start of each frame lets a finished read reach its waiting callback from
        // within engine.step(), on the test's own thread.
        engine.addFrameHook(plat::FramePhase::BeginFrame, [this] { fetcher.poll(); });
    }
    void TearDown() override { stdfs::remove_all(root_); }

    // Steps frames until the predicate holds. File reads finish on the fetch thread, so
    // this waits as long as that takes (bounded, so a lost answer fails instead of hanging).
    void runUntil(const std::function<bool()>& done) {
        // The predicate is tested before each step, so an answer that is already there costs no
        // frame. With a sleep of at least 1 ms per frame, the limit comes to 5 seconds or more.
        for (int frame = 0; frame < 5000 && !done(); ++frame) {
            engine.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done()) << "no answer after 5000 frames";
    }

    // An empty result means that the manager answered "no document". A load that never answers
    // returns empty as well, but runUntil() has then already failed the test.
    std::optional<std::string> loadText(const std::string& name) {
        bool answered = false;
        std::optional<std::string> text;
        store.LoadHistoricalObject(name, [&](std::optional<std::string> t) {
            EXPECT_FALSE(answered) << "answered twice";
            answered = true;
            text = std::move(t);
        });
        runUntil([&] { return answered; });
        return text;
    }

    std::shared_ptr<plat::Texture> loadImage(const std::string& name) {
        bool answered = false;
        std::shared_ptr<plat::Texture> texture;
        store.LoadHistoricalColoring(name, [&](std::shared_ptr<plat::Texture> t) {
            answered = true;
            texture = std::move(t);
        });
        runUntil([&] { return answered; });
        return texture;
    }

    // Red and green encode the position and repeat every 256 pixels, so red at x = 300 is 44. Blue
    // stays at 90, which gives scaling tests a channel that must not change.
    static std::shared_ptr<plat::Texture> gradient(int width, int height) {
        auto texture = std::make_shared<plat::Texture>(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                texture->setPixel(x, y,
                                  {static_cast<uint8_t>(x % 256), static_cast<uint8_t>(y % 256), 90, 255});
            }
        }
        return texture;
    }

    std::string root_;
    // The order of these members matters: the host is created by the engine, and the manager
    // receives both the host and the fetcher. Destruction runs the other way, so the manager goes
    // before what it points to.
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::Behaviour* host = engine.createObject("GlobalControl")->addComponent<plat::Behaviour>();
    plat::Fetcher fetcher;
    HistoricalManager store{nullptr, host, &fetcher};
};

// For a given name only the coloured number varies, which lets a test tell an earlier save from a
// later one by comparing texts.
std::string record(const std::string& name, int coloured) {
    HistoricalObject object("精选", name, "Album1", false, false);
    object.List_HistoricalColoring = {coloured};
    return object.ToJson();
}

} // namespace

// The folder is part of the hashed text, so one picture name gives a different file name for its
// document and for its image.
TEST(HistoricalManagerNames, FilesAreNamedByTheMd5OfTheirWholePath) {
    EXPECT_EQ(HistoricalManager::GetMd5String("/data/app/files/Historical/Json/cat01"),
              "63d9913e4180b1e97d3cbed0695bd8af");
    EXPECT_EQ(HistoricalManager::GetMd5String("/data/app/files/Historical/Picture/cat01"),
              "457dd5a0099839c48f29ecd7677a5f9c");
    EXPECT_EQ(HistoricalManager::GetMd5String("精选"), "2d17cf301e61011294bafd3c189f43ab");
}

TEST_F(Store, SavedDocumentSitsAtItsMd5PathAndLoadsBack) {
    const std::string json = record("cat01", 4);
    ASSERT_TRUE(store.SaveHistoricalObject("cat01", json));
    const std::string folder = root_ + "/Historical/Json/";
    // The hash covers the data root too, so the same picture gets another file name when the root
    // changes.
    const std::string path = folder + plat::md5Hex(folder + "cat01");
    EXPECT_EQ(HistoricalManager::JsonFilePath("cat01"), path);
    std::string onDisk, error;
    ASSERT_TRUE(plat::fs::readText(path, onDisk, error)) << error;
    EXPECT_EQ(onDisk, json) << "UTF-8 text as given, no byte-order mark";
    const std::string pictureFolder = root_ + "/Historical/Picture/";
    EXPECT_EQ(HistoricalManager::PictureFilePath("cat01"),
              pictureFolder + plat::md5Hex(pictureFolder + "cat01"));
    EXPECT_NE(stdfs::path(HistoricalManager::PictureFilePath("cat01")).filename(),
              stdfs::path(path).filename());
    EXPECT_EQ(loadText("cat01"), json);
}

TEST_F(Store, NeverSavedPictureAnswersNoneOneFrameLater) {
    bool answered = false;
    // Starts out filled, so that the empty answer checked below must have come from the callback.
    std::optional<std::string> text = "unset";
    store.LoadHistoricalObject("nobody", [&](std::optional<std::string> t) {
        answered = true;
        text = std::move(t);
    });
    // The callback must not run inside the load call, even when there is no file to wait for.
    EXPECT_FALSE(answered);
    engine.step();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(text);

    bool imageAnswered = false;
    store.LoadHistoricalColoring("nobody", [&](std::shared_ptr<plat::Texture> t) {
        imageAnswered = true;
        EXPECT_FALSE(t);
    });
    engine.step();
    EXPECT_TRUE(imageAnswered);
}

TEST_F(Store, ASecondSaveReplacesTheFirst) {
    ASSERT_TRUE(store.SaveHistoricalObject("cat01", record("cat01", 1)));
    ASSERT_TRUE(store.SaveHistoricalObject("cat01", record("cat01", 2)));
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(plat::fs::listFiles(HistoricalManager::JsonFolder(), files, error)) << error;
    // The same name leads to the same path, so the second save leaves one document and not two.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(loadText("cat01"), record("cat01", 2));
}

TEST_F(Store, ColouredImageIsSavedAtHalfSize) {
    const auto source = gradient(1080, 1350);
    ASSERT_TRUE(store.SaveHistoricalColoring("cat01", *source));
    std::vector<uint8_t> png;
    std::string error;
    // Decoding the file directly checks the stored size apart from the manager's own loading.
    ASSERT_TRUE(plat::fs::readFile(HistoricalManager::PictureFilePath("cat01"), png, error)) << error;
    plat::Image saved;
    ASSERT_TRUE(plat::decodePng(png, saved, error)) << error;
    EXPECT_EQ(saved.width, 540);
    EXPECT_EQ(saved.height, 675);

    const auto loaded = loadImage("cat01");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width(), 540);
    EXPECT_EQ(loaded->height(), 675);
    // Pixel (x, y) samples between source pixels 2x - 1 and 2x: the gradient's 2x - 0.5.
    const struct { int x, y; } probes[] = {{1, 1}, {100, 7}, {255, 300}, {539, 674}};
    for (const auto& p : probes) {
        const plat::Color32 c = loaded->getPixel(p.x, p.y);
        // For x = 255 the samples are source pixels 509 and 510, whose reds are 253 and 254, so
        // 253.5 is expected: 509.5 - 256 * 1. A probe where 2x is a multiple of 256, such as x =
        // 128, would not fit the formula, as it blends 255 with the wrapped 0.
        EXPECT_NEAR(c.r, (2 * p.x - 0.5) - 256 * ((2 * p.x) / 256), 1.0) << p.x;
        EXPECT_NEAR(c.b, 90, 1.0);
        EXPECT_EQ(c.a, 255);
    }
}

TEST_F(Store, HalfSizeSamplesBilinearlyWithoutHalfPixelOffset) {
    plat::Texture source(4, 2);
    const uint8_t row[4] = {0, 100, 200, 250};
    for (int x = 0; x < 4; ++x) {
        source.setPixel(x, 0, {row[x], 0, 0, 255});
        source.setPixel(x, 1, {row[x], 40, 0, 255});
    }
    const plat::Image half = HistoricalManager::HalfSizeImage(source);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    // u = 0 clamps to pixel 0; u = 0.5 is halfway between pixels 1 and 2. v = 0 is row 0.
    EXPECT_NEAR(half.pixels[0], 0, 1);
    // Index 4 is the red of the second pixel, at four bytes a pixel: (100 + 200) / 2 = 150.
    // Sampling at pixel centres would give 225 here and 50 for the first pixel.
    EXPECT_NEAR(half.pixels[4], 150, 1);
    // Green is 0 in row 0 and 40 in row 1, so a blend of the two rows would show up as 20.
    EXPECT_NEAR(half.pixels[1], 0, 1);

    // Halving a side of 1 gives 0 in integer division, so there is no image to return.
    for (const auto& [w, h] : {std::pair{1, 8}, std::pair{8, 1}, std::pair{1, 1}}) {
        EXPECT_TRUE(HistoricalManager::HalfSizeImage(plat::Texture(w, h)).empty()) << w << "x" << h;
    }
    plat::LogCapture log;
    // An empty half-size image has to fail the save with an error in the log and leave no file.
    EXPECT_FALSE(store.SaveHistoricalColoring("tiny", plat::Texture(1, 8)));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "SaveHistoricalColoring tiny"));
    EXPECT_FALSE(plat::fs::fileExists(HistoricalManager::PictureFilePath("tiny")));
}

TEST_F(Store, DeleteRemovesBothFiles) {
    ASSERT_TRUE(store.SaveHistoricalObject("cat01", record("cat01", 1)));
    ASSERT_TRUE(store.SaveHistoricalColoring("cat01", *gradient(8, 8)));
    ASSERT_TRUE(store.SaveHistoricalObject("dog02", record("dog02", 1)));
    EXPECT_TRUE(store.DeleteHistoricalObject("cat01"));
    // Neither load may find anything now, which shows that the one call removed both the document
    // and the image.
    EXPECT_FALSE(loadText("cat01"));
    EXPECT_FALSE(loadImage("cat01"));
    EXPECT_TRUE(loadText("dog02")) << "other pictures stay";
    EXPECT_TRUE(store.DeleteHistoricalObject("cat01")) << "nothing left to delete is not an error";
}

TEST_F(Store, LoadAllNeverAnswersWithoutAFolderAndListsAnEmptyOne) {
    int calls = 0;
    // Without a document folder the callback is never called, so a caller must not wait for it. An
    // existing but empty folder does get an answer, with an empty list.
    store.LoadAllHistorical([&](auto) { ++calls; });
    for (int i = 0; i < 30; ++i) {
        engine.step();
    }
    EXPECT_EQ(calls, 0);

    std::string error;
    ASSERT_TRUE(plat::fs::createFolders(HistoricalManager::JsonFolder(), error)) << error;
    // The optional keeps "not answered yet" apart from "answered with 0 entries".
    std::optional<size_t> listed;
    store.LoadAllHistorical([&](std::vector<std::shared_ptr<HistoricalObject>> all) { listed = all.size(); });
    runUntil([&] { return listed.has_value(); });
    EXPECT_EQ(*listed, 0u);
}

TEST_F(Store, LoadAllSkipsFilesItCannotParse) {
    ASSERT_TRUE(store.SaveHistoricalObject("cat01", record("cat01", 1)));
    ASSERT_TRUE(store.SaveHistoricalObject("dog02", record("dog02", 2)));
    std::string error;
    const std::string folder = HistoricalManager::JsonFolder();
    ASSERT_TRUE(plat::fs::writeText(folder + "zz-garbage", "{not json", error));
    // This one is valid JSON with text where a number belongs, so it gets past the parser and must
    // be turned down by the type of its value.
    ASSERT_TRUE(plat::fs::writeText(folder + "aa-wrong-types", R"({"NumberOfPrompts":"x"})", error));
    // The file name is no MD5 hash, yet the document is listed: its name comes from the content,
    // not from the file.
    ASSERT_TRUE(plat::fs::writeText(folder + "any-name", R"({"TextureInfoName":"hand made"})", error));

    plat::LogCapture log;
    std::vector<std::shared_ptr<HistoricalObject>> all;
    bool answered = false;
    store.LoadAllHistorical([&](std::vector<std::shared_ptr<HistoricalObject>> list) {
        answered = true;
        all = std::move(list);
    });
    runUntil([&] { return answered; });
    std::vector<std::string> names;
    for (const auto& r : all) {
        // A skipped file must leave no null entry in the list.
        ASSERT_TRUE(r);
        names.push_back(r->TextureInfoName);
    }
    // Sorting keeps the test independent of the order in which the folder is listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cat01", "dog02", "hand made"}));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "zz-garbage"));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "aa-wrong-types"));
}

TEST_F(Store, AlbumLoadMapsEveryName) {
    ASSERT_TRUE(store.SaveHistoricalObject("cat01", record("cat01", 1)));
    std::map<std::string, std::optional<std::string>> texts;
    bool answered = false;
    store.LoadAlbumAllTextureItemHistoricalObject({"cat01", "never"}, [&](auto map) {
        answered = true;
        texts = std::move(map);
    });
    engine.step();
    EXPECT_FALSE(answered) << "one frame, the read, then one more frame";
    runUntil([&] { return answered; });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts["cat01"], record("cat01", 1));
    // The map holds an entry for a name without a document too, and its value is empty. at() would
    // throw if the entry were missing, where operator[] would quietly add one.
    EXPECT_FALSE(texts.at("never"));

    answered = false;
    store.LoadAlbumAllTextureItemHistoricalObject({"never"}, [&](auto map) {
        answered = true;
        texts = std::move(map);
    });
    // With nothing to read, the answer takes exactly two frames: still none after the first step,
    // there after the second.
    engine.step();
    EXPECT_FALSE(answered);
    engine.step();
    EXPECT_TRUE(answered) << "names without a file need no read";
    EXPECT_EQ(texts.size(), 1u);
}

TEST_F(Store, ABlockedFolderFailsTheSaveAndKeepsTheRest) {
    // Root ignores permission bits, so the folder is blocked by a file standing in its place.
    std::string error;
    ASSERT_TRUE(plat::fs::writeText(root_ + "/Historical", "not a folder", error)) << error;
    plat::LogCapture log;
    EXPECT_FALSE(store.SaveHistoricalObject("cat01", record("cat01", 1)));
    EXPECT_FALSE(store.SaveHistoricalColoring("cat01", *gradient(8, 8)));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "SaveHistoricalObject cat01"));
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "SaveHistoricalColoring cat01"));
    std::string kept;
    ASSERT_TRUE(plat::fs::readText(root_ + "/Historical", kept, error));
    // The failed saves must not remove or overwrite the file that stands in their way.
    EXPECT_EQ(kept, "not a folder");
    EXPECT_FALSE(loadText("cat01"));

    int calls = 0;
    store.LoadAllHistorical([&](auto) { ++calls; });
    for (int i = 0; i < 10; ++i) {
        engine.step();
    }
    EXPECT_EQ(calls, 0) << "no document folder: no answer";
}

TEST_F(Store, AFailedWriteKeepsTheEarlierDocument) {
    ASSERT_TRUE(store.SaveHistoricalObject("cat01", record("cat01", 1)));
    // A folder where the image file should go makes the image write fail at the rename.
    std::string error;
    // This creates a folder under the image's own file name, and a file cannot be renamed over a
    // folder.
    ASSERT_TRUE(plat::fs::createFolders(HistoricalManager::PictureFilePath("cat01"), error)) << error;
    EXPECT_FALSE(store.SaveHistoricalColoring("cat01", *gradient(8, 8)));
    EXPECT_EQ(loadText("cat01"), record("cat01", 1));
    // directory_iterator also reports folders and names starting with a dot, so a leftover
    // temporary would raise the count to 2.
    const auto entries = std::distance(stdfs::directory_iterator(HistoricalManager::PictureFolder()),
                                       stdfs::directory_iterator());
    EXPECT_EQ(entries, 1) << "only the blocking folder; no half-written file stays behind";
}

TEST_F(Store, ASaveCutOffByACrashIsNeverListedAndGoesAtTheNextStart) {
    ASSERT_TRUE(store.SaveHistoricalObject("cat01", record("cat01", 1)));
    ASSERT_TRUE(store.SaveHistoricalColoring("cat01", *gradient(8, 8)));
    // What a save killed between writing and renaming leaves: a whole-looking document (so
    // only its name tells), and a part of an image, from a process that no longer runs.
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        _exit(0);
    }
    // Once the child is reaped its pid no longer belongs to a process, which is what marks the
    // files named after it as abandoned.
    waitpid(gone, nullptr, 0);
    const std::string json = stdfs::path(HistoricalManager::JsonFilePath("dog02")).filename().string();
    // The name is a dot, the target's file name, ".tmp", the writer's pid, a dash and a number.
    // The pid shows whether the writer still runs.
    const std::string jsonLeftover =
        HistoricalManager::JsonFolder() + "." + json + ".tmp" + std::to_string(gone) + "-7";
    const std::string imageLeftover =
        HistoricalManager::PictureFolder() + ".x.tmp" + std::to_string(gone) + "-8";
    std::string error;
    ASSERT_TRUE(plat::fs::writeText(jsonLeftover, record("dog02", 2), error)) << error;
    ASSERT_TRUE(plat::fs::writeText(imageLeftover, "\x89PNG", error)) << error;

    std::vector<std::string> names;
    bool answered = false;
    store.LoadAllHistorical([&](std::vector<std::shared_ptr<HistoricalObject>> list) {
        answered = true;
        for (const auto& r : list)
            names.push_back(r->TextureInfoName);
    });
    runUntil([&] { return answered; });
    EXPECT_EQ(names, std::vector<std::string>{"cat01"}) << "the cut-off save is no work";

    // A second manager on the same folders stands in for the next start of the app. Init() does
    // the cleaning before it returns, as no frame is stepped before the checks.
    HistoricalManager nextStart{nullptr, host, &fetcher};
    nextStart.Init();
    EXPECT_FALSE(stdfs::exists(jsonLeftover));
    EXPECT_FALSE(stdfs::exists(imageLeftover));
    EXPECT_TRUE(loadText("cat01")) << "the saved work stays";
    EXPECT_TRUE(loadImage("cat01"));
}
