// ZipWriter.h — a one-entry zip archive in memory (libzip), the form the game downloads
// documents in: the loader reads the first entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

// Deflates `content` as the single entry `entryName`; false with libzip's message.
bool zipSingleEntry(std::string_view entryName, std::string_view content, std::vector<uint8_t>& archive,
                    std::string& error);

} // namespace pack
