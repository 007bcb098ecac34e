/*
 * Builds the archive entirely in memory: libzip writes into a growable buffer source, zip_close
 * produces the bytes, and the buffer is then reopened and copied out. `archive` stays untouched
 * until the close has succeeded.
 */
#include "tools/pack/ZipWriter.h"

#include <zip.h>

namespace pack {

bool zipSingleEntry(std::string_view entryName, std::string_view content, std::vector<uint8_t>& archive,
                    std::string& error) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!buffer) {
        error = std::string("zip: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    // zip_close drops the archive's reference to the buffer; this extra one keeps the bytes
    // readable afterwards.
    zip_source_keep(buffer);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
    if (!za) {
        error = std::string("zip: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        zip_source_free(buffer);
        return false;
    }
    zip_error_fini(&ze);
    // The source borrows `content` without copying it, and the data is read during zip_close, so
    // the view must stay valid until then.
    zip_source_t* entry = zip_source_buffer(za, content.data(), content.size(), 0);
    if (!entry || zip_file_add(za, std::string(entryName).c_str(), entry, ZIP_FL_ENC_UTF_8) < 0) {
        error = std::string("zip: ") + zip_strerror(za);
        // zip_file_add takes over the source only when it succeeds.
        if (entry)
            zip_source_free(entry);
        zip_discard(za);
        zip_source_free(buffer);
        return false;
    }
    if (zip_close(za) < 0) {
        error = std::string("zip: ") + zip_strerror(za);
        zip_discard(za);
        zip_source_free(buffer);
        return false;
    }
    archive.clear();
    if (zip_source_open(buffer) == 0) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            archive.resize(st.size);
            if (zip_source_read(buffer, archive.data(), st.size) != zip_int64_t(st.size))
                archive.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    // Empty stands for a failed open, stat or short read, since a one-entry archive has a size
    // above zero.
    if (archive.empty()) {
        error = "zip: the archive could not be read back";
        return false;
    }
    return true;
}

} // namespace pack
