// Zip first-entry extraction on arbitrary bytes, with the extraction cap the downloads use.
#include "fuzz/fuzz_support.h"
#include "platform/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const plat::ZipEntry entry = plat::readFirstZipEntry({data, size});
    switch (entry.status) {
    case plat::ZipStatus::Ok:
        FUZZ_CHECK(!entry.bytes.empty());
        FUZZ_CHECK(entry.bytes.size() <= plat::maxZipEntryBytes);
        break;
    case plat::ZipStatus::NoEntry:
    case plat::ZipStatus::Damaged:
        FUZZ_CHECK(entry.bytes.empty());
        FUZZ_CHECK(!entry.error.empty());
        break;
    }
    // A small cap turns a larger entry into a damaged archive, never into a cut-off one.
    const plat::ZipEntry capped = plat::readFirstZipEntry({data, size}, 64);
    if (capped.status == plat::ZipStatus::Ok) {
        FUZZ_CHECK(capped.bytes.size() <= 64);
        FUZZ_CHECK(entry.status == plat::ZipStatus::Ok && capped.bytes == entry.bytes);
    }
    return 0;
}
