// ImageRes.h — the gallery's built-in sprite lists (resource "ImageRes").
//
// A JSON document naming PNG resources per list:
//   { "Sprite_ScrollUp": ["ImageRes/scrollup_0", ...], "Sprite_ScrollSpecial": [...],
//     "Sprite_SpecialName": [...], "Sprite_StyleBg": [...], "Sprite_Sort": [...] }
// Sprite_ScrollUp holds the three banners, the next three lists four sprites each for the
// special entries, Sprite_Sort one per tile style (StyleSort order).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace Tintora1 {

struct ImageRes {
    static constexpr const char* resourcePath = "ImageRes";

    std::vector<std::shared_ptr<plat::Sprite>> Sprite_ScrollUp;
    std::vector<std::shared_ptr<plat::Sprite>> Sprite_ScrollSpecial;
    std::vector<std::shared_ptr<plat::Sprite>> Sprite_SpecialName;
    std::vector<std::shared_ptr<plat::Sprite>> Sprite_StyleBg;
    std::vector<std::shared_ptr<plat::Sprite>> Sprite_Sort;

    // The built-in resource; null (logged) when it is missing or malformed. A sprite that
    // does not load stays null in its list, so indices keep their meaning.
    static std::shared_ptr<ImageRes> Load(std::string_view path = resourcePath);
};

} // namespace Tintora1
