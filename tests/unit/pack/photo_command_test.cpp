// `tintora-pack photo` and photo entries of a catalogue: a photo makes both picture forms
// in the output folder; bad options and bad images fail with a message and write nothing.
#include "model/TextureInfo.h"
#include "model/TextureInfoReader.h"
#include "tools/pack/Catalogue.h"
#include "tools/pack/Commands.h"
#include "tools/pack/PackBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Takes photos into the pack tool by two routes: the photo command, run in the test process
// through pack::runCommand, and catalogue entries, read by pack::loadCatalogue and traced by
// pack::pictureArtwork. The first is judged by exit code, text and files, the second by the filled
// structures and the error text. The command writes to a subfolder the tests do not create
// themselves, so its absence proves that nothing was written.
const std::string images = std::string(TINTORA_TEST_DATA_DIR) + "/import/";

struct CommandResult {
    int code = 0;
    std::string out, err;
};

// The command's name comes first in the arguments. Fresh streams keep the text of one call apart
// from the next.
CommandResult run(std::vector<std::string> args) {
    std::ostringstream out, err;
    CommandResult r;
    r.code = pack::runCommand(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Each test works in a folder named after the process and the test, cleared beforehand and removed
// afterwards, also when the test fails.
class PhotoCommand : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tintora-photo-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(PhotoCommand, WritesBothFormsAndReportsTheFigures) {
    const fs::path out = dir_ / "out";
    const CommandResult r = run({"photo", images + "photo.jpg", "--out", out.string(), "--name", "hills",
                                 "--colours", "8", "--detail", "few"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("hills: 640×480 source"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mean ΔE"), std::string::npos) << r.out;
    for (const char* file : {"hills.raster.json", "hills.regions.json", "hills.svg", "hills.recolor.png",
                             "hills.linedraft.png", "hills.finished.png", "hills.artwork.svg"})
        EXPECT_TRUE(fs::exists(out / file)) << file;
    Tintora1::TextureInfo info;
    std::string error;
    // Reads the file back with the reader from the model code, so it must be valid for that reader
    // and not merely exist.
    ASSERT_TRUE(Tintora1::ReadRasterTextureInfo(read(out / "hills.raster.json"), info, error)) << error;
    EXPECT_GT(info.PartsList.size(), 1u);
}

TEST_F(PhotoCommand, BadOptionsAndBadImagesWriteNothing) {
    const fs::path out = dir_ / "out";
    // The name looks like a photo but the content is text, so the refusal must come from reading
    // the bytes.
    std::ofstream(dir_ / "notes.jpg") << "not a picture";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Code 2 is for options that cannot be accepted as written, code 1 for failures after that.
    // The bad name "../x" belongs to the second group, although it is given as an option.
    const Case cases[] = {
        {{"photo", images + "photo.jpg", "--out", out.string(), "--colours", "30"}, 2, "between 4 and 24"},
        {{"photo", images + "photo.jpg", "--out", out.string(), "--colours", "eight"}, 2, "needs a number"},
        {{"photo", images + "photo.jpg", "--out", out.string(), "--detail", "lots"},
         2,
         "few, normal or many"},
        {{"photo", images + "photo.jpg"}, 2, "--out is required"},
        {{"photo", images + "photo.jpg", "--out", out.string(), "--name", "../x"}, 1, "must be letters"},
        {{"photo", (dir_ / "notes.jpg").string(), "--out", out.string()}, 1, "not an image"},
        {{"photo", (dir_ / "missing.jpg").string(), "--out", out.string()}, 1, "cannot read"},
    };
    for (const Case& c : cases) {
        const CommandResult r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // One look after the loop covers all cases, since none of them may create the folder.
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(PhotoCommand, ACatalogueEntryNamesExactlyOneSource) {
    // Replaces the catalogue with one whose last album holds the given picture entry. The stream
    // closes at the end of the statement, so the file can be loaded at once.
    const auto write = [&](const std::string& picture) {
        std::ofstream(dir_ / "albums.json") << R"({"clearCacheDate": "2026-12-01 00:00:00", "albums": [
            {"name": "精选", "folder": "Album0"}, {"name": "推荐", "folder": "Album9"},
            {"name": "照片", "folder": "Album11", "pictures": [)" +
                                                   picture + "]}]}";
    };
    pack::Catalogue catalogue;
    std::string error;
    write(R"({"name": "hills", "photo": "hills.jpg"})");
    ASSERT_TRUE(pack::loadCatalogue(dir_ / "albums.json", catalogue, error)) << error;
    // The photo's path is taken relative to the catalogue's folder. No hills.jpg exists there, so
    // loading an entry does not require the photo itself.
    EXPECT_EQ(catalogue.albums.back().pictures.at(0).photo, dir_ / "hills.jpg");
    write(R"({"name": "hills", "photo": "hills.jpg", "svg": "hills.svg"})");
    EXPECT_FALSE(pack::loadCatalogue(dir_ / "albums.json", catalogue, error));
    EXPECT_NE(error.find("exactly one of"), std::string::npos) << error;

    // The photo is traced into artwork the writer reads like any SVG entry.
    fs::copy_file(images + "drawing.png", dir_ / "drawing.png");
    // Filled by hand with nothing but the photo's path, which tests the tracing without a
    // catalogue file.
    pack::CataloguePicture picture;
    picture.photo = dir_ / "drawing.png";
    std::string svg;
    ASSERT_TRUE(pack::pictureArtwork(picture, svg, error)) << error;
    // With 0 as the start position, rfind can match only at the very beginning, so this asks
    // whether the text starts with the tag.
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    picture.photo = dir_ / "absent.png";
    EXPECT_FALSE(pack::pictureArtwork(picture, svg, error));
    // The message must name the file, so that the entry at fault can be found in a long catalogue.
    EXPECT_NE(error.find("absent.png"), std::string::npos) << error;
}

} // namespace
