// BtnColorData.h — one palette button of the colouring screen: its colour number, its
// button object and the colour it paints.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "platform/scene.h"

namespace Tintora1 {

struct BtnColorData {
    int32_t colorId = 0;                     // palette number
    plat::Ref<plat::GameObject> btnColorObj; // the pooled button (gone once the pool reuses it elsewhere)
    plat::Color32 color32{0, 0, 0, 0};       // the colour of the number's regions

    BtnColorData() = default;
    BtnColorData(int32_t colorId, plat::GameObject* btnColorObj, plat::Color32 color32)
        : colorId(colorId), btnColorObj(btnColorObj), color32(color32) {}
};

} // namespace Tintora1
