// TextKey.h — localisation keys written into labels of the layouts.
#pragma once

#include <string>
#include <string_view>

namespace Tintora1 {

// A label's text with the surrounding white space (spaces, tabs, line breaks) removed.
std::string TrimmedTextKey(std::string_view text);

} // namespace Tintora1
