// The date parser: any text either fails or gives a reading that round-trips as text.
#include "fuzz/fuzz_support.h"
#include "platform/datetime.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<plat::DateTime> parsed = plat::DateTime::parse(text);
    if (!parsed) {
        return 0;
    }
    FUZZ_CHECK(parsed->year() >= 1 && parsed->year() <= 9999);
    FUZZ_CHECK(parsed->month() >= 1 && parsed->month() <= 12);
    FUZZ_CHECK(parsed->day() >= 1 && parsed->day() <= 31);
    const std::string canonical = parsed->toText();
    const std::optional<plat::DateTime> again = plat::DateTime::parse(canonical);
    FUZZ_CHECK(again && *again == *parsed);
    const std::optional<plat::DateTime> rebuilt = plat::DateTime::fromParts(
        parsed->year(), parsed->month(), parsed->day(), parsed->hour(), parsed->minute(), parsed->second());
    FUZZ_CHECK(rebuilt && *rebuilt == *parsed);
    // Stepping a day each way and back lands on the same reading.
    FUZZ_CHECK(parsed->addDays(1).addDays(-1) == *parsed);
    return 0;
}
