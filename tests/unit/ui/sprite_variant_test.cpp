// Sprites with words have a drawing per language: a variant loads "NAME.VARIANT" where it
// exists, under the plain name, and falls back to "NAME".
#include "platform/png.h"
#include "platform/resources.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace plat;

namespace {

// Writes a 2 x 2 opaque RGBA image, 16 bytes in all, whose red value tells which file was loaded.
// It returns void because gtest's ASSERT macros need that.
void writePng(const std::filesystem::path& file, uint8_t red) {
    Image img;
    img.width = img.height = 2;
    img.channels = 4;
    img.pixels.assign(16, 255);
    for (int i = 0; i < 4; ++i)
        img.pixels[i * 4] = red;
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(encodePng(img, png, error)) << error;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

TEST(SpriteVariant, ALanguageDrawingReplacesThePlainOneWhereItExists) {
    // The resource root is shared by the whole process, so it is kept here and put back at the end
    // for later tests.
    const std::string oldRoot = Resources::root();
    const auto dir = std::filesystem::temp_directory_path() / "tintora-sprite-variant";
    std::filesystem::create_directories(dir / "Sprites");
    writePng(dir / "Sprites/btn_Share.png", 10);
    writePng(dir / "Sprites/btn_Share.en-US.png", 200);
    writePng(dir / "Sprites/btn_Plain.png", 30);
    Resources::setRoot(dir.string());

    struct Case {
        const char* variant;
        const char* path;
        uint8_t red;
    } cases[] = {{"", "Sprites/btn_Share", 10},
                 {"en-US", "Sprites/btn_Share", 200},
                 {"en-US", "Sprites/btn_Plain", 30},
                 {"zh-CN", "Sprites/btn_Share", 10}};
    // btn_Share is loaded under three variants in turn, so a sprite remembered by its path alone
    // would show the wrong red. zh-CN has no drawing and falls back to 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.path);
        Sprite::setVariant(c.variant);
        auto s = Sprite::load(c.path);
        ASSERT_TRUE(s);
        // All four pixels are alike, so any one will do. The substr(8) below cuts off "Sprites/".
        EXPECT_EQ(s->texture()->getPixel(0, 0).r, c.red);
        EXPECT_EQ(s->name(), std::string(c.path).substr(8)) << "the plain name";
    }
    Sprite::setVariant("");
    Resources::setRoot(oldRoot);
    std::filesystem::remove_all(dir);
}

} // namespace
