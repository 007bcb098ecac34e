// The tool's commands: bad artwork fails cleanly without output, a built pack passes the
// check and a damaged one does not, and the preview draws what the player will see.
#include "platform/codec.h"
#include "platform/geometry.h"
#include "platform/json.h"
#include "platform/png.h"
#include "tools/pack/Commands.h"
#include "tools/pack/PackChecker.h"
#include "tools/pack/Picture.h"
#include "tools/pack/Preview.h"
#include "tools/pack/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the pack tool's commands in the test process through pack::runCommand and judges them by
// exit code, captured text and the files they leave. Tests that write files derive from TempDir;
// BuiltPack also builds a small catalogue into that folder first, so a test can damage one file
// and then call pack::checkPack or the check and sheet commands. The last two tests skip the
// command line and call pack::renderPreview directly. Decoded images hold their bottom row first,
// so code that counts y from the top has to flip it before indexing.
const std::string data = std::string(TINTORA_TEST_DATA_DIR) + "/pack/";

// What one call left behind. The texts are kept beside the code so that a failing assertion can
// print the reason the command gave.
struct CommandRun {
    int code = 0;
    std::string out, err;
};

// The first argument is the command's name, with no program name before it, so run({}) stands for
// an empty command line. Both streams are local, which keeps the output of one call out of the
// next result.
CommandRun run(std::vector<std::string> args) {
    std::ostringstream out, err;
    CommandRun r;
    r.code = pack::runCommand(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Gives a test a folder of its own. Tests that need no more than that use it directly, others
// through an alias or a derived fixture.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test's name
        // separates tests within one process.
        dir_ = fs::temp_directory_path() / ("tintora-pack-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder with the same process id and test name. Its
        // files would spoil the checks that nothing was written.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // GoogleTest calls this after a fatal assertion too, so a failed test also removes its folder.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Binary mode keeps the bytes as they are, which matters because archives and PNGs are read
// through here as well as text. A file that cannot be opened gives an empty string and no error of
// its own.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using PictureCommand = TempDir;

TEST_F(PictureCommand, WritesBothFormsIntoTheFolder) {
    const CommandRun r =
        run({"picture", data + "overlap.svg", "--out", (dir_ / "out").string(), "--name", "card"});
    // Fatal, since the checks below have no meaning without the output; the command's own error
    // text goes into the failure message.
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* file : {"card.raster.json", "card.regions.json", "card.svg", "card.recolor.png",
                             "card.linedraft.png", "card.finished.png"})
        EXPECT_TRUE(fs::is_regular_file(dir_ / "out" / file)) << file;
    EXPECT_NE(r.out.find("6 regions"), std::string::npos) << r.out;
    // What build would refuse is said now, not at build time.
    EXPECT_NE(r.out.find("6 regions, not 15–250 (build refuses this)"), std::string::npos) << r.out;
    // Nothing of the staging folder stays behind.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename(), "out");
}

TEST_F(PictureCommand, ReportWarnsOfPairsColourBlindPlayersConfuse) {
    const CommandRun r = run({"picture", data + "colour_blind.svg", "--out", (dir_ / "out").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const size_t at = r.out.find("look alike with protanopia");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Searches backwards from the match to the start of the same warning. The piece cut out
    // between the two positions belongs to one warning, so the colours below cannot be satisfied
    // by another line of the report. Their order within the warning is left open.
    const size_t line = r.out.rfind("  warning: ", at);
    ASSERT_NE(line, std::string::npos) << r.out;
    const std::string warning = r.out.substr(line, at - line);
    EXPECT_NE(warning.find("#286e0a"), std::string::npos) << warning;
    EXPECT_NE(warning.find("#d25a14"), std::string::npos) << warning;
}

TEST_F(PictureCommand, BadArtworkFailsWithAReasonAndNoOutput) {
    // An artwork larger than the limit, made here rather than kept as a fixture.
    {
        // The filler is 5 << 20 = 5,242,880 bytes inside an XML comment, around a drawing of one
        // plain rectangle, so the size is what sets this file apart. The enclosing block closes
        // the stream, which puts all bytes on disk before the command reads them.
        std::ofstream big(dir_ / "oversized.svg");
        big << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><!--"
            << std::string(5 << 20, 'x') << "--><rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
    }
    struct Case {
        std::string file;
        std::string reason;
    };
    // Three ways to fail: a file that can be read but has nothing to colour, one that is too big,
    // and one that does not exist.
    const Case cases[] = {
        {data + "no_regions.svg", "no colour regions"},
        {(dir_ / "oversized.svg").string(), "more than the"},
        {data + "missing.svg", "cannot read"},
    };
    for (const Case& c : cases) {
        // The test does not create this folder, so finding it after the run would mean that the
        // command had.
        const fs::path out = dir_ / "out";
        const CommandRun r = run({"picture", c.file, "--out", out.string()});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.file << ": " << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.file;
    }
}

// Code 2 means that the command line itself is wrong. Code 1, seen in the tests around this one,
// means that the line was understood but the work failed.
TEST(PackCommand, UsageErrorsAreExitCodeTwo) {
    EXPECT_EQ(run({}).code, 2);
    EXPECT_EQ(run({"paint"}).code, 2);
    EXPECT_EQ(run({"picture", data + "overlap.svg"}).code, 2); // no --out
    EXPECT_EQ(run({"build", "art", "--out", "x", "--jobs", "many"}).code, 2);
}

// The build is repeated for each test, so a test may delete or rewrite files of the pack without
// touching what another one sees.
class BuiltPack : public TempDir {
protected:
    void SetUp() override {
        // Has to come first: until it runs, dir_ is empty and dir_ / "pack" would be a path
        // relative to the working directory.
        TempDir::SetUp();
        const CommandRun r = run({"build", data + "catalogue", "--out", (dir_ / "pack").string(),
                                  "--resources", (dir_ / "res").string(), "--jobs", "2"});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to look
        // at a half-built pack.
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // The tree inside the pack in which the tests below do their damage.
    fs::path merged() const { return dir_ / "pack" / "merged"; }
};

TEST_F(BuiltPack, LaysOutEveryServerPathAndPassesTheCheck) {
    // The resources folder is passed here as well, so this check is given both outputs of the
    // build. The tests that damage the pack leave it out.
    const pack::CheckResult result = pack::checkPack(dir_ / "pack", dir_ / "res");
    // The streamed message is evaluated only when the expectation fails, that is when the list has
    // an entry, so front() is not called on an empty list.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    // A picture counts once, although its files lie in several server trees: quilt_raster and
    // quilt_vector make 2.
    EXPECT_EQ(result.pictures, 2u);
    for (const char* path :
         {"merged/ClearCacheDate.txt", "merged/Testing/configads.json", "merged/Testing/album_config.json",
          "merged/album_config.json", "merged/Testing/Album1/Json/quilt_raster.zip",
          "merged/Quorvane/TextureInfoFolder_v4/Album1/SVG/quilt_vector.zip",
          "merged/Quorvane/TextureInfoFolder_v4/Album1/Recolor/quilt_vector.png",
          "merged/TextureInfoFolder_v4/Album1/LineDraft/quilt_raster.png", "domestic/ClearCacheDate.txt",
          "test/Testing/Album1/images.json", "overseas/TextureInfoFolder_v4/Album1/Json/quilt_vector.zip"})
        EXPECT_TRUE(fs::is_regular_file(dir_ / "pack" / path)) << path;
    // This tree has its date file, as listed above, but no Testing folder.
    EXPECT_FALSE(fs::exists(dir_ / "pack" / "domestic" / "Testing"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "res/Album/Album1/Json/quilt_raster.json"));
    EXPECT_TRUE(fs::is_regular_file(dir_ / "res/Album/Album1/Recolor/quilt_vector.png"));
    // Recommendation list: a built-in finished image is told by the missing isLoad key.
    nlohmann::json list;
    std::string error;
    ASSERT_TRUE(plat::parseJson(readText(dir_ / "res/Album/Album9/images.json"), list, error)) << error;
    ASSERT_EQ(list["TextureItems"].size(), 1u);
    EXPECT_FALSE(list["TextureItems"][0].contains("isLoad"));
    // The whole file is compared, so a line break after the date would fail as well.
    EXPECT_EQ(readText(merged() / "ClearCacheDate.txt"), "2026-01-02 03:04:05");
}

TEST_F(BuiltPack, CheckFindsAMissingFile) {
    fs::remove(merged() / "Testing/Album1/LineDraft/quilt_raster.png");
    const pack::CheckResult result = pack::checkPack(dir_ / "pack");
    // Exactly one problem: a missing file must not set off further complaints about the same
    // picture.
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("Testing/Album1/LineDraft/quilt_raster.png: missing"),
              std::string::npos)
        << result.problems[0];
}

TEST_F(BuiltPack, CheckFindsAWrongKeyColour) {
    // The steps are to unpack the region list, change one key, pack it again under the same entry
    // name and overwrite the archive. The result is still a readable archive with valid JSON, so
    // the check has to find the fault in the content.
    const fs::path zip = merged() / "Testing/Album1/Json/quilt_vector.zip";
    std::string text = readText(zip);
    plat::ZipEntry entry =
        plat::readFirstZipEntry({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    ASSERT_EQ(entry.status, plat::ZipStatus::Ok);
    nlohmann::json regions;
    std::string error;
    ASSERT_TRUE(plat::parseJson(std::string(entry.bytes.begin(), entry.bytes.end()), regions, error));
    regions[3]["color"] = "#fefefe"; // a key no shape and no recolour pixel has
    std::vector<uint8_t> damaged;
    ASSERT_TRUE(pack::zipSingleEntry("quilt_vector.json", regions.dump(), damaged, error)) << error;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the check opens it.
    std::ofstream(zip, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));

    // Goes through the command instead of pack::checkPack, which also covers the exit code and the
    // printing of problems to the error stream.
    const CommandRun r = run({"check", (dir_ / "pack").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("matches no shape"), std::string::npos) << r.err;
    // The number in the message is the index in the JSON array, counted from 0, so it matches
    // regions[3] above.
    EXPECT_NE(r.err.find("label of region 3"), std::string::npos) << r.err;
}

// Rewrites the single JSON entry of a built archive.
void rewriteZippedJson(const fs::path& zip, const std::function<void(nlohmann::json&)>& change) {
    // A fatal assertion in this helper leaves the helper alone: the test is marked as failed, but
    // its caller carries on with the next statement.
    std::string text = readText(zip);
    plat::ZipEntry entry =
        plat::readFirstZipEntry({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    ASSERT_EQ(entry.status, plat::ZipStatus::Ok);
    nlohmann::json doc;
    std::string error;
    ASSERT_TRUE(plat::parseJson(std::string(entry.bytes.begin(), entry.bytes.end()), doc, error));
    // The callback edits the parsed document in place, and whatever it leaves there is written
    // back.
    change(doc);
    std::vector<uint8_t> damaged;
    // The entry keeps its name. The substitute is for an archive whose entry came back without
    // one.
    ASSERT_TRUE(
        pack::zipSingleEntry(entry.name.empty() ? "doc.json" : entry.name, doc.dump(), damaged, error))
        << error;
    std::ofstream(zip, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
}

// Looks for the text inside each problem, so a caller can give the telling part without the rest
// of the message.
bool mentions(const pack::CheckResult& r, const std::string& text) {
    return std::any_of(r.problems.begin(), r.problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

TEST_F(BuiltPack, CheckFindsBareCanvasLookalikeAndNearWhiteRegions) {
    // Pure-vector: a block of the recolour map left bare, every region in one pale colour
    // and no line art between them.
    {
        // An image with all four channels at 0 is fully transparent. Put in place of the line
        // drawing, it leaves no line between neighbouring regions, which the check for touching
        // regions of one colour depends on.
        plat::Image clear;
        clear.width = clear.height = 1024;
        clear.channels = 4;
        clear.pixels.assign(size_t(1024) * 1024 * 4, 0);
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(plat::encodePng(clear, png, error)) << error;
        std::ofstream(merged() / "Testing/Album1/LineDraft/quilt_vector.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // The recolour map lies in the pack twice, and both copies get the same hole so that they stay
    // alike.
    for (const char* path : {"Testing/Album1/Recolor/quilt_vector.png",
                             "Quorvane/TextureInfoFolder_v4/Album1/Recolor/quilt_vector.png"}) {
        const std::string bytes = readText(merged() / path);
        plat::Image map;
        std::string error;
        ASSERT_TRUE(
            plat::decodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, map, error));
        // Clears the alpha of a block of 40 by 40 pixels and leaves its colour bytes alone. That
        // makes the 1600 canvas pixels expected below.
        for (int y = 500; y < 540; ++y)
            for (int x = 100; x < 140; ++x)
                map.pixels[(size_t(y) * 1024 + x) * 4 + 3] = 0;
        std::vector<uint8_t> png;
        ASSERT_TRUE(plat::encodePng(map, png, error)) << error;
        std::ofstream(merged() / path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    rewriteZippedJson(merged() / "Testing/Album1/Json/quilt_vector.zip", [](nlohmann::json& regions) {
        // One colour for all regions gives two findings at once: neighbours can no longer be told
        // apart, and #fffaf5, which is 255, 250, 245, is close to the white of an uncoloured
        // region.
        for (nlohmann::json& r : regions)
            r["colorFamily"] = "#fffaf5";
    });
    // Raster: a region missing from the list leaves its pixels to nobody.
    rewriteZippedJson(merged() / "Testing/Album1/Json/quilt_raster.zip",
                      [](nlohmann::json& doc) { doc["PartsList"].erase(doc["PartsList"].begin()); });
    const pack::CheckResult result = pack::checkPack(dir_ / "pack");
    // Joined so that a failed expectation shows the complete list of problems.
    std::string all;
    for (const std::string& p : result.problems)
        all += p + "\n";
    EXPECT_TRUE(mentions(result, "Album1/quilt_vector: 1600 canvas pixels belong to no region")) << all;
    EXPECT_TRUE(mentions(result, "Album1/quilt_vector: regions")) << all;
    EXPECT_TRUE(mentions(result, "share the colour #fffaf5 and touch")) << all;
    EXPECT_TRUE(mentions(result, "the colour #fffaf5 looks like an uncoloured region")) << all;
    EXPECT_TRUE(mentions(result, "Album1/quilt_raster: ")) << all;
    // Both texts must stand in the same problem, which two calls of mentions() could not prove.
    // The number of pixels is left open, as it depends on the size of the region removed.
    EXPECT_TRUE(std::any_of(result.problems.begin(), result.problems.end(), [](const std::string& p) {
        return p.find("quilt_raster") != std::string::npos &&
               p.find("belong to no region") != std::string::npos;
    })) << all;
}

// Uses EXPECT because a fatal assertion needs a function that returns void. After a failed decode
// the test goes on with whatever the image then holds.
plat::Image decodeFile(const fs::path& path) {
    const std::string bytes = readText(path);
    plat::Image image;
    std::string error;
    EXPECT_TRUE(plat::decodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, image, error))
        << path << ": " << error;
    return image;
}

// Mean difference per channel between a tile of the sheet (top-left corner x, y from the top)
// and the finished image averaged down to the tile's size.
double tileDifference(const plat::Image& sheet, int x0, int y0, int tile, const plat::Image& finished) {
    // Averages the block of source pixels that falls on each tile pixel, then sums the absolute
    // differences over red, green and blue. Both images need four channels; the finished one must
    // be square and no smaller than the tile, or a block would hold no pixel to divide by.
    double sum = 0;
    // With 1024 source pixels and a tile of 160 the step is 6.4. Cutting the products to whole
    // numbers gives tile columns 0, 1 and 2 the source columns 0–5, 6–11 and 12–18, so blocks are
    // 6 or 7 wide, without gaps or overlaps.
    const double step = double(finished.width) / tile;
    for (int ty = 0; ty < tile; ++ty) {
        for (int tx = 0; tx < tile; ++tx) {
            double ref[3] = {0, 0, 0};
            int n = 0;
            for (int sy = int(ty * step); sy < int((ty + 1) * step); ++sy) {
                for (int sx = int(tx * step); sx < int((tx + 1) * step); ++sx, ++n) {
                    const uint8_t* p =
                        &finished.pixels[(size_t(finished.height - 1 - sy) * finished.width + sx) * 4];
                    for (int c = 0; c < 3; ++c)
                        ref[c] += p[c];
                }
            }
            const uint8_t* q =
                &sheet.pixels[(size_t(sheet.height - 1 - (y0 + ty)) * sheet.width + x0 + tx) * 4];
            for (int c = 0; c < 3; ++c)
                sum += std::abs(ref[c] / n - q[c]);
        }
    }
    // Divided by the number of channel values, the result lies between 0 for equal images and 255.
    return sum / (3.0 * tile * tile);
}

TEST_F(BuiltPack, SheetShowsEveryFinishedPictureTheSameWayEachTime) {
    // The folder "sheets" does not exist yet; the command has to make it.
    const fs::path sheet = dir_ / "sheets" / "sheet.png";
    const CommandRun r =
        run({"sheet", (dir_ / "pack").string(), "--out", sheet.string(), "--columns", "3", "--tile", "160"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("2 pictures in 1 albums, 0 problems"), std::string::npos) << r.out;
    const plat::Image image = decodeFile(sheet);
    // Margins 24, a title row of 56, one album header of 52, one row of cells 160 + 12 apart
    // with captions of 50 under them.
    EXPECT_EQ(image.width, 2 * 24 + 3 * (160 + 12) - 12);
    // For the arguments above the expected image is 552 wide and 378 high.
    EXPECT_EQ(image.height, 24 + 56 + 52 + (160 + 50 + 12) + 24);
    // The pure-vector picture is put together from its recolour map, region colours and line
    // drawing; it must look like the finished image the build drew directly.
    const int top = 24 + 56 + 52;
    // The limit of 6 out of 255 leaves room for differences in scaling and edge smoothing. The
    // wrong-picture check further down shows that it can still tell the two pictures apart.
    EXPECT_LT(
        tileDifference(image, 24, top, 160, decodeFile(dir_ / "res/Album/Album1/Recolor/quilt_vector.png")),
        6.0);
    EXPECT_LT(tileDifference(image, 24 + 172, top, 160,
                             decodeFile(merged() / "Testing/Album1/Recolor/quilt_raster.png")),
              6.0);
    // The wrong picture in a tile is far off.
    EXPECT_GT(
        tileDifference(image, 24, top, 160, decodeFile(merged() / "Testing/Album1/Recolor/quilt_raster.png")),
        20.0);
    // Captions: dark text under each tile.
    int ink = 0;
    // Counts pixels whose red channel is below 100 in the 160 by 50 area under the first tile. The
    // limit of 100 out of 8000 asks for writing of some kind, not for a certain text.
    for (int y = top + 160; y < top + 160 + 50; ++y)
        for (int x = 24; x < 24 + 160; ++x)
            ink += image.pixels[(size_t(image.height - 1 - y) * image.width + x) * 4] < 100;
    EXPECT_GT(ink, 100);

    // With the deepest zoom beside each picture: its smallest region, 72 canvas pixels across
    // enlarged to the tile, and a red square on the picture where that is.
    const fs::path deep = dir_ / "deep.png";
    ASSERT_EQ(run({"sheet", (dir_ / "pack").string(), "--out", deep.string(), "--columns", "3", "--tile",
                   "160", "--deepest"})
                  .code,
              0);
    const plat::Image deepSheet = decodeFile(deep);
    // A cell now holds two tiles with a gap of 6 between them, then the usual 12: 338 each, 1050
    // for the sheet.
    EXPECT_EQ(deepSheet.width, 2 * 24 + 3 * (2 * 160 + 6 + 12) - 12);
    int red = 0;
    // Covers the first tile of the cell alone, the one with the whole picture, so red in the
    // enlarged part beside it does not count.
    for (int y = top; y < top + 160; ++y)
        for (int x = 24; x < 24 + 160; ++x) {
            const uint8_t* p =
                &deepSheet.pixels[(size_t(deepSheet.height - 1 - y) * deepSheet.width + x) * 4];
            // The exact colour is compared, so a red within the picture itself does not count
            // unless it is the same to the last digit.
            red += p[0] == 0xE0 && p[1] == 0x20 && p[2] == 0x1A;
        }
    EXPECT_GT(red, 20) << "the square marking the enlarged part";

    const fs::path again = dir_ / "again.png";
    ASSERT_EQ(
        run({"sheet", (dir_ / "pack").string(), "--out", again.string(), "--columns", "3", "--tile", "160"})
            .code,
        0);
    // Compares the PNG files byte for byte, so nothing that changes from run to run may get into
    // them. The arguments are those of the first sheet, without --deepest.
    EXPECT_EQ(readText(again), readText(sheet));
}

TEST_F(BuiltPack, SheetTooLargeForAPngSaysWhatToChange) {
    const fs::path sheet = dir_ / "sheet.png";
    // By the layout of the test above, 20 cells of 2 * 1024 + 6 + 12 pixels come to a width of
    // 41356, far beyond the limit.
    const CommandRun r = run({"sheet", (dir_ / "pack").string(), "--out", sheet.string(), "--columns", "20",
                              "--tile", "1024", "--deepest"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("more than 8192 on a side: give other --columns or a smaller --tile"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(sheet));
}

TEST_F(BuiltPack, SheetMarksAnUnreadablePictureAndFails) {
    // Takes away the region list and leaves the picture's images in place.
    fs::remove(merged() / "Testing/Album1/Json/quilt_raster.zip");
    const fs::path sheet = dir_ / "sheet.png";
    const CommandRun r = run({"sheet", (dir_ / "pack").string(), "--out", sheet.string()});
    // The command reports failure and still writes the sheet, unlike the size error above, which
    // leaves no file.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Testing/Album1/Json/quilt_raster.zip: missing"), std::string::npos) << r.err;
    // The rest is still there to look at, the broken one crossed out in red.
    ASSERT_TRUE(fs::is_regular_file(sheet));
    const plat::Image image = decodeFile(sheet);
    // No --tile is given, so the position rests on the default tile of 232 and its half, 116: x is
    // 384 and y is 248 from the top. A new default size would move the point off the centre.
    const int x = 24 + 232 + 12 + 116, y = 24 + 56 + 52 + 116; // the second tile's centre
    const uint8_t* p = &image.pixels[(size_t(image.height - 1 - y) * image.width + x) * 4];
    EXPECT_GT(p[0], 180);
    EXPECT_LT(p[1], 80);
}

TEST_F(TempDir, SheetOfNoPackWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string reason;
    };
    const std::string out = (dir_ / "sheet.png").string();
    // Exists so that the second case gets past the folder check and fails on the missing
    // catalogue.
    fs::create_directories(dir_ / "empty" / "merged");
    // The two bad column counts end differently: "x" is not a number and counts as a usage error
    // with code 2, while "0" is read as a number and then refused as out of range with code 1.
    const Case cases[] = {
        {{"sheet", (dir_ / "none").string(), "--out", out}, 1, "not a folder"},
        {{"sheet", (dir_ / "empty").string(), "--out", out}, 1, "no readable catalogue"},
        {{"sheet", (dir_ / "empty").string()}, 2, "--out is required"},
        {{"sheet", (dir_ / "empty").string(), "--out", out, "--columns", "x"}, 2, "whole numbers"},
        {{"sheet", (dir_ / "empty").string(), "--out", out, "--columns", "0"},
         1,
         "columns must lie in 1..20"},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.reason;
    }
}

TEST_F(TempDir, FailedBuildLeavesNothingBehind) {
    fs::create_directories(dir_ / "art");
    // The raw string is cut in two to put the path of the test data before the file name. The
    // artwork has two faults, colours too close and a wrong number of regions, and both must be
    // named in the same run.
    std::ofstream(dir_ / "art/albums.json") << R"({"clearCacheDate": "2026-01-01",
      "albums": [{"name": "精选", "folder": "Album0"}, {"name": "推荐", "folder": "Album9"},
                 {"name": "A", "folder": "Album1", "pictures": [{"name": "close", "svg": ")"
                                            << data << R"(close_colours.svg"}]}]})";
    const CommandRun r = run({"build", (dir_ / "art").string(), "--out", (dir_ / "pack").string(),
                              "--resources", (dir_ / "res").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("look alike"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("regions, not 15"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "pack"));
    // Looks at the Album folder inside the resources; whether the outer folder exists is left
    // open.
    EXPECT_FALSE(fs::exists(dir_ / "res" / "Album"));
}

TEST(Preview, DrawsTheRegionsAsMeshesThroughTheHeadlessRenderer) {
    std::ifstream in(data + "overlap.svg");
    std::stringstream svg;
    svg << in.rdbuf();
    struct Case {
        bool filled;
        float scale, cx, cy;
        int x, y; // screen pixel from the bottom-left
        plat::Color32 expected;
    };
    // Taking scale as screen pixels per canvas unit, 0.25 fits 1024 units into 256 pixels. Screen
    // x 27 lies 101 pixels left of the centre, or 404 units, giving canvas x 108. Screen y 228
    // lies 100 above it, or 400 units, giving canvas y 112 from the top. At scale 8 the window
    // spans 32 units and the centre pixel is read.
    const Case cases[] = {
        {true, 0.25f, 512, 512, 27, 228, {0x2a, 0x9d, 0x8f, 255}}, // the card's corner, whole picture
        {false, 0.25f, 512, 512, 27, 228, {255, 255, 255, 255}},   // uncoloured: white
        {true, 8, 150, 150, 128, 128, {0x2a, 0x9d, 0x8f, 255}},    // zoomed in on the card
        {true, 8, 750, 705, 128, 128, {0, 0, 0, 255}},             // zoomed in on the black bar
    };
    for (const Case& c : cases) {
        pack::PreviewOptions options;
        options.filled = c.filled;
        options.scale = c.scale;
        options.centerX = c.cx;
        options.centerY = c.cy;
        options.width = options.height = 256;
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(pack::renderPreview(svg.str(), options, png, error)) << error;
        plat::Image image;
        ASSERT_TRUE(plat::decodePng(png, image, error)) << error;
        // No flip here: the case counts y from the bottom, as the stored rows do.
        const uint8_t* p = &image.pixels[(size_t(c.y) * image.width + c.x) * 4];
        // The tolerance of 2 allows for rounding in the renderer. Alpha is not compared.
        EXPECT_NEAR(p[0], c.expected.r, 2) << "scale " << c.scale;
        EXPECT_NEAR(p[1], c.expected.g, 2) << "scale " << c.scale;
        EXPECT_NEAR(p[2], c.expected.b, 2) << "scale " << c.scale;
    }
}

TEST(Preview, UncolouredRegionsShowTheirNumbers) {
    std::ifstream in(data + "overlap.svg");
    std::stringstream svg;
    svg << in.rdbuf();
    pack::Picture pic;
    std::string error;
    // The preview below is drawn from the SVG again; this picture is made to learn where the
    // card's label sits.
    ASSERT_TRUE(pack::makePicture(svg.str(), "overlap", pack::PureVectorForm, pic, error)) << error;
    const pack::RegionInfo& card = pic.regions[1];
    for (bool filled : {false, true}) {
        pack::PreviewOptions options;
        // Size and view keep their defaults. The index below takes rows of plat::Board::size
        // pixels, so it relies on the default preview being that wide.
        options.filled = filled;
        std::vector<uint8_t> png;
        ASSERT_TRUE(pack::renderPreview(svg.str(), options, png, error)) << error;
        plat::Image image;
        ASSERT_TRUE(plat::decodePng(png, image, error)) << error;
        // Digits are the only dark pixels inside the card (it has no line art).
        int dark = 0;
        // A window of 25 by 25 pixels around the label point. labelY counts from the top, hence
        // the flip.
        for (int y = card.labelY - 12; y <= card.labelY + 12; ++y) {
            for (int x = card.labelX - 12; x <= card.labelX + 12; ++x) {
                const uint8_t* p =
                    &image.pixels[(size_t(plat::Board::flipRow(y)) * plat::Board::size + x) * 4];
                // All three channels must be dark. The card's own fill, 0x2a, 0x9d, 0x8f, is 42,
                // 157, 143 and fails on green and blue, so it is not taken for a digit.
                dark += p[0] < 130 && p[1] < 130 && p[2] < 130;
            }
        }
        if (filled)
            EXPECT_EQ(dark, 0);
        else
            EXPECT_GT(dark, 10);
    }
}

} // namespace
