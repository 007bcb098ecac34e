// codec.h — byte codecs: the first entry of a zip archive, MD5 digests, Base64.
//
// Zip archives are read from memory (a download), and only their first entry counts.
// The reader tells an archive with nothing to read (no entry, an empty first entry, a
// directory first) from a damaged one (libzip's error text, including a CRC mismatch
// found at the end of the entry) and caps the extracted size so a zip bomb is a damaged
// archive, not an exhausted memory. Base64 decoding is strict: standard alphabet,
// length a multiple of four, "=" only as the final padding.
// JSON reading and writing are in json.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The most bytes readFirstZipEntry extracts before it calls the archive damaged.
inline constexpr size_t maxZipEntryBytes = size_t{64} << 20;

enum class ZipStatus {
    Ok,      // bytes hold the whole first entry, its checksum verified
    NoEntry, // nothing to read: no entry, the first is empty or a directory (error says which)
    Damaged, // the archive or the entry cannot be read (error holds libzip's text)
};

struct ZipEntry {
    ZipStatus status = ZipStatus::NoEntry;
    std::string name;           // the first entry's name in the archive
    std::vector<uint8_t> bytes; // its content when status is Ok
    std::string error;          // why not, otherwise
};

// Reads the first entry of an in-memory archive in 1024-byte chunks. An empty buffer
// counts as an archive without entries.
ZipEntry readFirstZipEntry(std::span<const uint8_t> archive, size_t maxBytes = maxZipEntryBytes);

// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

// Decodes standard Base64 with "=" padding; false with an error (naming the offset) for
// anything else, including white space.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out, std::string& error);

// Whether decodeBase64 would accept the text, and how many bytes it would give, without
// decoding it; the same error when not.
bool checkBase64(std::string_view text, size_t& bytes, std::string& error);

// Encodes bytes as standard Base64 with "=" padding.
std::string encodeBase64(std::span<const uint8_t> bytes);

} // namespace plat
