// The saved-progress document reader; an accepted record writes a document that reads back the same.
#include "fuzz/fuzz_support.h"
#include "progress/HistoricalObject.h"

#include <string_view>

namespace {

// Equality is exact on every field listed, so a value that shifts at all on its way through text
// counts as a different record. A new saved field has to be added here to be compared.
bool sameRecord(const Tintora1::HistoricalObject& a, const Tintora1::HistoricalObject& b) {
    return a.AlbumName == b.AlbumName && a.TextureInfoName == b.TextureInfoName &&
           a.TextureInfoFolderName == b.TextureInfoFolderName && a.ColoringProgress == b.ColoringProgress &&
           a.NumberOfPrompts == b.NumberOfPrompts && a.StorageTime == b.StorageTime &&
           a.List_HistoricalColoring == b.List_HistoricalColoring && a.IsPureVector == b.IsPureVector &&
           a.IsLoad == b.IsLoad;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Tintora1::HistoricalObject record;
    std::string error;
    if (!Tintora1::HistoricalObject::FromJson(text, record, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const std::string written = record.ToJson();
    Tintora1::HistoricalObject again;
    // The written text is compared with a second writing, not with the input, which may be laid
    // out differently.
    FUZZ_CHECK(Tintora1::HistoricalObject::FromJson(written, again, error));
    FUZZ_CHECK(sameRecord(record, again));
    // Comparing the texts too covers anything ToJson writes that sameRecord does not list.
    FUZZ_CHECK(again.ToJson() == written);
    return 0;
}
