// Every sprite the built-in resources name — in the UI templates, the button-image records and
// the gallery's sprite lists — is a PNG of the build's resource folder that decodes, at the
// size its use expects where that is fixed.
#include "platform/png.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Checks that the sprite paths written in the resource folder's JSON lead to PNG files that
// decode. The fixture finds the folder through an environment variable, then document() loads a
// JSON file and sprite() loads the image a path names, both through this reader. Their failures
// are recorded without ending the test, so one run can report many broken references. One test
// walks the template tree; the other two read known records and lists and also compare image
// sizes. A file that can't be opened comes back as an empty optional, which keeps it apart from an
// empty file.
std::optional<std::string> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SpriteReferences : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The null check has to come before the
    // assignment, since a path can't be built from a null pointer.
    void SetUp() override {
        const char* root = std::getenv("TINTORA_RESOURCES");
        ASSERT_NE(root, nullptr) << "TINTORA_RESOURCES is not set";
        root_ = root;
        ASSERT_TRUE(fs::is_directory(root_)) << root_;
    }

    // Loads JSON by its path below the root. A missing file gives a null value and malformed text
    // a discarded one; each is recorded as a single failure, and the caller still gets a value it
    // can query with contains() or is_object().
    nlohmann::json document(const std::string& relative) {
        const std::optional<std::string> text = readFile(root_ / relative);
        EXPECT_TRUE(text) << relative << " is missing";
        // The last argument turns parse exceptions off, so bad text yields a discarded value that
        // the next line can report with the file name.
        nlohmann::json doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        EXPECT_FALSE(doc.is_discarded()) << relative << " is not JSON";
        return doc;
    }

    // The decoded sprite of a resource path (no extension); empty, with a test failure
    // naming `user`, when there is no such PNG or it does not decode.
    plat::Image sprite(const std::string& path, const std::string& user) {
        plat::Image image;
        const std::optional<std::string> bytes = readFile(root_ / (path + ".png"));
        if (!bytes) {
            ADD_FAILURE() << user << " names " << path << ", but " << path << ".png is not in the resources";
            return image;
        }
        std::string error;
        // The PNG bytes are only viewed, not copied, so the string has to outlive the decode call.
        const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
        if (!plat::decodePng({data, bytes->size()}, image, error))
            ADD_FAILURE() << path << ".png (named by " << user << ") does not decode: " << error;
        else if (image.empty())
            ADD_FAILURE() << path << ".png (named by " << user << ") is empty";
        return image;
    }

    // Set once in SetUp; all resource paths are resolved against it.
    fs::path root_;
};

// Every value of a sprite-naming key anywhere in a template tree.
void collectSpriteNames(const nlohmann::json& node, std::set<std::string>& out) {
    // Objects and arrays are descended into, while other values end the recursion. A sprite key
    // whose value is not a string is searched like any other node, so names nested below it are
    // still found.
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            if ((key == "sprite" || key == "texture") && value.is_string())
                out.insert(value.get<std::string>());
            else
                collectSpriteNames(value, out);
        }
    } else if (node.is_array()) {
        for (const auto& value : node)
            collectSpriteNames(value, out);
    }
}

TEST_F(SpriteReferences, EveryTemplateSpriteIsAPngThatDecodes) {
    // Templates are the JSON documents outside the album data and the build's own folders.
    std::map<std::string, std::set<std::string>> users; // sprite → templates naming it
    size_t templates = 0;
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root_);
        // The first component of the relative path tells which top-level folder an entry is in.
        const std::string top = relative.begin()->string();
        if (it->is_directory() && (top == "Album" || top == "CMakeFiles")) {
            // Keeps the iterator from entering the folder; continue alone would only skip the
            // folder's own entry and still visit its contents.
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->path().extension() != ".json")
            continue;
        const nlohmann::json doc = document(relative.string());
        std::set<std::string> names;
        collectSpriteNames(doc, names);
        for (const std::string& name : names)
            users[name].insert(relative.string());
        // Counted even if the document failed to parse; that failure is already recorded and the
        // walk goes on.
        ++templates;
    }
    // Guards against a pass with nothing checked: with a wrong or nearly empty folder the loop
    // below would have no sprite to fail on.
    EXPECT_GT(templates, 5u);
    ASSERT_FALSE(users.empty());
    for (const auto& [name, files] : users)
        sprite(name, *files.begin());
}

TEST_F(SpriteReferences, ButtonImagePairsMatchAndAlbumTabsAreTabSized) {
    std::set<std::string> albums;
    const nlohmann::json catalogue = document("Album/album_config.json");
    // Has to be fatal: the document is const, and indexing a const JSON object by an absent key is
    // undefined.
    ASSERT_TRUE(catalogue.contains("AlbumCategory"));
    for (const auto& album : catalogue["AlbumCategory"])
        albums.insert(album.value("name", ""));

    std::set<std::string> tabs;
    // Only this folder's direct entries are visited, and those without a .json extension are
    // passed over.
    for (const auto& entry : fs::directory_iterator(root_ / "SelectionPrefabs/BtnImagesAsset")) {
        if (entry.path().extension() != ".json")
            continue;
        const std::string file = entry.path().filename().string();
        const nlohmann::json record = document("SelectionPrefabs/BtnImagesAsset/" + file);
        const std::string name = record.value("btnName", "");
        const plat::Image on = sprite(record.value("sprite_on", ""), file + " sprite_on");
        const plat::Image off = sprite(record.value("sprite_off", ""), file + " sprite_off");
        // The two images of a record have to share one size, whatever that size is.
        EXPECT_EQ(on.width, off.width) << file;
        EXPECT_EQ(on.height, off.height) << file;
        // The fixed 200 × 80 size applies only to records whose button name is an album; other
        // buttons need just a matching pair.
        if (albums.count(name)) {
            tabs.insert(name);
            EXPECT_EQ(on.width, 200) << file;
            EXPECT_EQ(on.height, 80) << file;
        }
    }
    // Only album names were inserted into tabs, so the sets can differ only by an album that has
    // no record. Two records for one album count once.
    EXPECT_EQ(tabs, albums) << "every album of the built-in catalogue needs a tab record";
}

TEST_F(SpriteReferences, GallerySpriteListsHaveTheirCountsAndSizes) {
    // What one array of ImageRes.json must hold: its key, the number of paths, and the pixel size
    // shared by all its images.
    struct List {
        const char* key;
        size_t count;
        int width, height;
    };
    // Banners; the four special entries' images, name labels and headers; one album-jump
    // label per built-in album after the two fixed ones (the catalogue's style index).
    const List lists[] = {{"Sprite_ScrollUp", 3, 1080, 400},
                          {"Sprite_ScrollSpecial", 4, 1000, 400},
                          {"Sprite_SpecialName", 4, 200, 64},
                          {"Sprite_StyleBg", 4, 1080, 400},
                          {"Sprite_Sort", 9, 120, 48}};
    const nlohmann::json imageRes = document("ImageRes.json");
    for (const List& list : lists) {
        // The order matters: contains() is tested first, so the const lookup after it never meets
        // an absent key.
        ASSERT_TRUE(imageRes.contains(list.key) && imageRes[list.key].is_array()) << list.key;
        const nlohmann::json& paths = imageRes[list.key];
        EXPECT_EQ(paths.size(), list.count) << list.key;
        std::set<std::string> distinct;
        for (const auto& path : paths) {
            // Fatal, because reading a non-string as a string would throw.
            ASSERT_TRUE(path.is_string()) << list.key;
            distinct.insert(path.get<std::string>());
            const plat::Image image = sprite(path.get<std::string>(), std::string("ImageRes ") + list.key);
            EXPECT_EQ(image.width, list.width) << path;
            EXPECT_EQ(image.height, list.height) << path;
        }
        // Compared with the actual length, not the expected count, so a list of the wrong length
        // isn't reported as having repeats too.
        EXPECT_EQ(distinct.size(), paths.size()) << list.key << " repeats a sprite";
    }
}

} // namespace
