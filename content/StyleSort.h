// StyleSort.h — how a tile is drawn (Style) and which album-jump image and target it has
// (StyleSort). The catalogue parser assigns StyleSort to recommended tiles.
#pragma once

namespace Tintora1 {

enum class Style { Recommend = 0, normal = 1 };

enum class StyleSort {
    MengMei = 0,
    QBan = 1,
    HuaJia = 2,
    LianAi = 3,
    MoFa = 4,
    GuFeng = 5,
    ShuangZi = 6,
    ShaoNian = 7
};

} // namespace Tintora1
