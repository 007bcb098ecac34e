/*
 * Extracts the first entry of an in-memory zip archive through libzip and returns a status with
 * either the bytes or a reason. It opens the archive, checks the entry's name and claimed size,
 * then reads the content in chunks under a running limit. The libzip handles are released by hand,
 * so an early return must first release whatever is open at that point.
 */
#include "platform/codec.h"

#include <zip.h>

namespace plat {

namespace {

constexpr size_t chunkBytes = 1024;

// Starts from a fresh entry, so bytes already read are dropped. The name comes by value, which
// lets a caller pass result.name while overwriting result.
ZipEntry failure(ZipStatus status, std::string error, std::string name = {}) {
    ZipEntry entry;
    entry.status = status;
    entry.error = std::move(error);
    entry.name = std::move(name);
    return entry;
}

std::string libzipText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown zip error";
}

} // namespace

ZipEntry readFirstZipEntry(std::span<const uint8_t> archive, size_t maxBytes) {
    // libzip opens a zero-length buffer as a valid archive without entries; say so directly.
    if (archive.empty()) {
        return failure(ZipStatus::NoEntry, "empty archive (0 bytes)");
    }
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads the caller's memory in place, so archive
    // must outlive the zip handle.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!source) {
        ZipEntry result = failure(ZipStatus::Damaged, libzipText(&error));
        zip_error_fini(&error);
        return result;
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        // A successful open hands the source to the archive, but after a failed one it is still
        // ours to free.
        zip_source_free(source);
        ZipEntry result = failure(ZipStatus::Damaged, libzipText(&error));
        zip_error_fini(&error);
        return result;
    }
    zip_error_fini(&error);

    ZipEntry result;
    if (zip_get_num_entries(zip, 0) <= 0) {
        zip_discard(zip);
        return failure(ZipStatus::NoEntry, "archive has no entry");
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, 0, 0, &stat) != 0) {
        // The error text belongs to the archive, so it is copied before zip_discard.
        result = failure(ZipStatus::Damaged, zip_strerror(zip));
        zip_discard(zip);
        return result;
    }
    result.name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
    // Zip archives mark a directory by a trailing slash in the entry name.
    if (!result.name.empty() && result.name.back() == '/') {
        zip_discard(zip);
        return failure(ZipStatus::NoEntry, "first entry '" + result.name + "' is a directory", result.name);
    }
    // Refuses an oversized entry before extracting anything, when the header states a size.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > maxBytes) {
        zip_discard(zip);
        return failure(ZipStatus::Damaged,
                       "first entry claims " + std::to_string(stat.size) + " bytes, over the limit of " +
                           std::to_string(maxBytes),
                       result.name);
    }
    zip_file_t* file = zip_fopen_index(zip, 0, 0);
    if (!file) {
        result = failure(ZipStatus::Damaged, zip_strerror(zip), result.name);
        zip_discard(zip);
        return result;
    }
    // The sizes in the headers may lie, so the limit is also kept while reading; the CRC is
    // checked by libzip only when the read reaches the end (zip_fread returns 0).
    uint8_t chunk[chunkBytes];
    for (;;) {
        const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
        if (got < 0) {
            result = failure(ZipStatus::Damaged, zip_file_strerror(file), result.name);
            break;
        }
        if (got == 0) {
            result.status = result.bytes.empty() ? ZipStatus::NoEntry : ZipStatus::Ok;
            if (result.bytes.empty()) {
                result.error = "first entry '" + result.name + "' is empty";
            }
            break;
        }
        // Tested before the append, so bytes never grows past maxBytes; an entry of exactly that
        // size passes. With a limit of 1500, a second full chunk makes 2048 and fails.
        if (result.bytes.size() + static_cast<size_t>(got) > maxBytes) {
            result = failure(ZipStatus::Damaged,
                             "first entry is larger than the limit of " + std::to_string(maxBytes) + " bytes",
                             result.name);
            break;
        }
        result.bytes.insert(result.bytes.end(), chunk, chunk + got);
    }
    // The entry handle is closed before the archive it reads from.
    zip_fclose(file);
    zip_discard(zip);
    return result;
}

} // namespace plat
