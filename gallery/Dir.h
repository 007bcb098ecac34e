// Dir.h — the direction the banner carousel is moving through its pages.
#pragma once

namespace Tintora1 {

enum class Dir { left = 0, right = 1 };

} // namespace Tintora1
