// The albums the game ships with, as the build wrote them into the resources: the gallery's
// fixed albums in place, enough pages for every special entry and album-jump target, and
// enough pictures of both kinds.
#include "platform/json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool readJson(const std::filesystem::path& path, nlohmann::json& out) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string error;
    return in && plat::parseJson(s.str(), out, error);
}

TEST(ShippedCatalogue, HasTheAlbumsAndPicturesTheGalleryNeeds) {
    const char* root = std::getenv("TINTORA_RESOURCES");
    ASSERT_TRUE(root);
    const std::filesystem::path album = std::filesystem::path(root) / "Album";
    nlohmann::json config;
    ASSERT_TRUE(readJson(album / "album_config.json", config));
    const nlohmann::json& albums = config["AlbumCategory"];
    ASSERT_GE(albums.size(), 10u); // pages 0..9: special entries reach 2, 4, 5, 7; album jumps up to 9
    EXPECT_EQ(albums[0]["name"], "精选");
    EXPECT_EQ(albums[1]["name"], "推荐");
    size_t pictures = 0, vector = 0;
    for (size_t i = 2; i < albums.size(); ++i) {
        nlohmann::json list;
        ASSERT_TRUE(readJson(album / albums[i]["folder"].get<std::string>() / "images.json", list));
        for (const nlohmann::json& e : list["TextureItems"]) {
            ++pictures;
            vector += e["isPureVector"].get<bool>();
        }
    }
    EXPECT_GE(pictures, 40u);
    EXPECT_GT(vector, 0u);
    EXPECT_LT(vector, pictures);
    // Each recommended picture that is not new moves the album-jump counter on by one.
    nlohmann::json recommended;
    ASSERT_TRUE(readJson(album / "Album9" / "images.json", recommended));
    size_t notNew = 0;
    for (const nlohmann::json& e : recommended["TextureItems"])
        notNew += !e["isNew"].get<bool>();
    EXPECT_GE(notNew, 1u);
    // The k-th of them (from 0) jumps to page k + 2, which must exist.
    EXPECT_LT(notNew + 1, albums.size());
    EXPECT_LE(notNew, 8u);
}

} // namespace
