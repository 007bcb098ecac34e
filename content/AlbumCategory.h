// AlbumCategory.h — the kind of an album; the catalogue parser makes every album Normal.
#pragma once

namespace Tintora1 {

enum class AlbumCategory { Normal = 0, Banner = 1 };

} // namespace Tintora1
