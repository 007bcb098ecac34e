// The shipped button images: every album of the built-in catalogue and every named button
// of the screens has an on/off pair whose sprites load.
#include "app/BtnImagesAsset.h"
#include "platform/json.h"
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

TEST(BtnImagesAsset, EveryBuiltInAlbumAndScreenButtonHasLoadableImages) {
    const char* root = std::getenv("TINTORA_RESOURCES");
    ASSERT_NE(root, nullptr);
    plat::Resources::setRoot(root);

    std::set<std::string> names;
    for (const Tintora1::BtnImagesAsset& record : Tintora1::BtnImagesAsset::LoadAll()) {
        EXPECT_TRUE(record.sprite_on && record.sprite_off) << record.btnName;
        EXPECT_TRUE(names.insert(record.btnName).second) << "two records named " << record.btnName;
    }
    for (const char* button : {"btn_Audio", "btn_Recording", "btn_TuKu", "btn_ZuoPing"})
        EXPECT_TRUE(names.count(button)) << button;

    auto catalogue = plat::Resources::loadText("Album/album_config");
    ASSERT_TRUE(catalogue);
    nlohmann::json document;
    std::string error;
    ASSERT_TRUE(plat::parseJson(*catalogue, document, error)) << error;
    ASSERT_FALSE(document["AlbumCategory"].empty());
    for (const auto& album : document["AlbumCategory"])
        EXPECT_TRUE(names.count(album["name"].get<std::string>())) << album["name"];
}
