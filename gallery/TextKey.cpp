/*
 * Keeps the text from its first to its last character outside the white-space set; without one the
 * result is empty.
 */
#include "gallery/TextKey.h"

namespace Tintora1 {

std::string TrimmedTextKey(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace Tintora1
