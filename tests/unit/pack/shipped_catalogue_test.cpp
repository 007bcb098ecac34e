// The albums the game ships with, as the build wrote them into the resources and the served
// pack: the gallery's fixed albums in place, the special entries and album jumps landing on
// the albums their labels name, and a library worth opening: enough pictures of both kinds
// in enough albums, half of them drawn by hand, from quick ones to long evenings.
#include "gallery/special.h"
#include "model/TextureInfo.h"
#include "model/TextureInfoReader.h"
#include "platform/codec.h"
#include "platform/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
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

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The one label a sprite source writes.
std::string spriteLabel(const std::string& source) {
    const std::string svg = readText(std::filesystem::path(TINTORA_ART_DIR) / "ui/gallery/ImageRes" / source);
    std::smatch m;
    return std::regex_search(svg, m, std::regex("<text[^>]*>([^<]*)</text>")) ? m[1].str() : "";
}

TEST(ShippedCatalogue, SpecialEntriesAndAlbumJumpsLandOnTheAlbumsTheirLabelsName) {
    const char* root = std::getenv("TINTORA_RESOURCES");
    ASSERT_TRUE(root);
    nlohmann::json config;
    ASSERT_TRUE(readJson(std::filesystem::path(root) / "Album/album_config.json", config));
    const nlohmann::json& albums = config["AlbumCategory"];
    for (size_t i = 0; i < Tintora1::special::targetPages.size(); ++i) {
        const size_t page = size_t(Tintora1::special::targetPages[i]);
        ASSERT_LT(page, albums.size());
        EXPECT_EQ(albums[page]["name"].get<std::string>(),
                  spriteLabel("specialname_" + std::to_string(i) + ".svg"))
            << "special entry " << i;
    }
    // A recommended picture that is not new jumps with label sort_k to page k + 2.
    for (size_t k = 0;
         std::filesystem::exists(std::filesystem::path(TINTORA_ART_DIR) / "ui/gallery/ImageRes" /
                                 ("sort_" + std::to_string(k) + ".svg"));
         ++k) {
        ASSERT_LT(k + 2, albums.size());
        EXPECT_EQ(albums[k + 2]["name"].get<std::string>(), spriteLabel("sort_" + std::to_string(k) + ".svg"))
            << "album-jump label " << k;
    }
}

// Regions of every picture the test server lists, read from its texture-info archive.
TEST(ShippedCatalogue, IsALibraryWorthOpening) {
    const std::filesystem::path merged = std::filesystem::path(TINTORA_BUILT_PACK) / "merged";
    nlohmann::json config;
    ASSERT_TRUE(readJson(merged / "Testing/album_config.json", config));
    size_t albums = 0;
    std::vector<size_t> regions;
    for (const nlohmann::json& a : config["AlbumCategory"]) {
        const std::string folder = a["folder"].get<std::string>();
        if (a["name"] == "精选" || a["name"] == "推荐")
            continue; // their pictures belong to other albums
        nlohmann::json list;
        ASSERT_TRUE(readJson(merged / "Testing" / folder / "images.json", list)) << folder;
        albums += !list["TextureItems"].empty();
        for (const nlohmann::json& e : list["TextureItems"]) {
            const std::string name = e["name"].get<std::string>();
            const std::string zip = readText(merged / "Testing" / folder / "Json" / (name + ".zip"));
            const plat::ZipEntry entry =
                plat::readFirstZipEntry({reinterpret_cast<const uint8_t*>(zip.data()), zip.size()});
            ASSERT_EQ(entry.status, plat::ZipStatus::Ok) << folder << "/" << name;
            const std::string document(entry.bytes.begin(), entry.bytes.end());
            std::string error;
            size_t parts = 0;
            if (e.value("isPureVector", false)) {
                nlohmann::json array;
                ASSERT_TRUE(plat::parseJson(document, array, error))
                    << folder << "/" << name << ": " << error;
                parts = array.size();
            } else {
                Tintora1::TextureInfo info;
                ASSERT_TRUE(Tintora1::ReadRasterTextureInfo(document, info, error))
                    << folder << "/" << name << ": " << error;
                parts = info.PartsList.size();
            }
            regions.push_back(parts);
        }
    }
    EXPECT_GE(regions.size(), 120u);
    EXPECT_GE(albums, 14u) << "albums with pictures";
    // A quarter quick to finish, a quarter for a long evening.
    const size_t quick =
        size_t(std::count_if(regions.begin(), regions.end(), [](size_t r) { return r < 60; }));
    const size_t long_ =
        size_t(std::count_if(regions.begin(), regions.end(), [](size_t r) { return r > 150; }));
    EXPECT_GE(4 * quick, regions.size()) << quick << " of " << regions.size() << " under 60 regions";
    EXPECT_GE(4 * long_, regions.size()) << long_ << " of " << regions.size() << " over 150 regions";

    // Hand-drawn artwork (SVG files, not generators or photos) of real subjects.
    nlohmann::json art;
    ASSERT_TRUE(readJson(std::filesystem::path(TINTORA_ART_DIR) / "albums.json", art));
    size_t drawn = 0;
    for (const nlohmann::json& a : art["albums"])
        for (const nlohmann::json& p : a.value("pictures", nlohmann::json::array()))
            drawn += p.contains("svg");
    EXPECT_GE(drawn, 60u);
}

} // namespace
