// BtnImagesAsset.h — an on/off image pair for a button, keyed by the button's name.
//
// Records are built-in JSON documents, one per record, in the resource folder
// "SelectionPrefabs/BtnImagesAsset":
//   { "btnPrimaryKey": "audio", "btnName": "btn_Audio",
//     "sprite_on": "SelectionPrefabs/BtnImagesAsset/Sprites/btn_Audio_on",   // PNG resource paths
//     "sprite_off": "SelectionPrefabs/BtnImagesAsset/Sprites/btn_Audio_off" }
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace Tintora1 {

struct BtnImagesAsset {
    static constexpr const char* folder = "SelectionPrefabs/BtnImagesAsset";

    std::string btnPrimaryKey;
    std::string btnName;
    std::shared_ptr<plat::Sprite> sprite_on;  // on / selected state
    std::shared_ptr<plat::Sprite> sprite_off; // off state

    // A record from its document; none (logged, naming `what`) when it is malformed.
    static std::optional<BtnImagesAsset> Parse(std::string_view json, const std::string& what);
    // Every record of the folder in file-name order; unreadable ones are logged and skipped.
    static std::vector<BtnImagesAsset> LoadAll(const std::string& resourceFolder = folder);
};

using BtnImagesTable = std::map<std::string, BtnImagesAsset>;

} // namespace Tintora1
