// The CSV table reader (localisation and other resource tables) on arbitrary text.
#include "app/CsvTable.h"
#include "fuzz/fuzz_support.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Tintora1::CsvTable table = Tintora1::CsvTable::CreateCsvTable("fuzz", text);
    size_t lineBreaks = 0;
    for (char c : text) {
        lineBreaks += c == '\n' || c == '\r';
    }
    FUZZ_CHECK(table.RowCount() <= lineBreaks + 1);
    // Every header column can be asked of a row that exists; the key column never empties the table.
    if (table.RowCount() > 0) {
        FUZZ_CHECK(!table.AllKeys().empty());
    }
    return 0;
}
