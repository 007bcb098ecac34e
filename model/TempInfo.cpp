/*
 * Reads a JSON array of region records into plain structs, and separately turns colour text into
 * 8-bit channels. ParseArray keeps colours as text, so a malformed colour is not noticed until
 * ParseColor is called on it. Both report failure through an error text and leave their output
 * untouched.
 */
#include "model/TempInfo.h"

#include "platform/json.h"

#include <optional>

namespace Tintora1 {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Lies outside 0..15, so the caller can tell a bad character from the digit 0.
    return -1;
}

} // namespace

bool TempInfo::ParseColor(std::string_view text, plat::Color32& out, std::string& error) {
    // Guarantees that indexes 1 to 6 exist for the loop below; characters past the seventh are
    // ignored.
    if (text.size() < 7) {
        error = "colour \"" + std::string(text) + "\" is shorter than #RRGGBB";
        return false;
    }
    uint8_t channels[3];
    for (int c = 0; c < 3; ++c) {
        const int high = hexValue(text[1 + 2 * c]);
        const int low = hexValue(text[2 + 2 * c]);
        if (high < 0 || low < 0) {
            error = "colour \"" + std::string(text) + "\" is not #RRGGBB hexadecimal";
            return false;
        }
        // For "#1A2B3C", channel 1 comes from characters 3 and 4: 2 * 16 + 11 = 43.
        channels[c] = static_cast<uint8_t>(high * 16 + low);
    }
    out = {channels[0], channels[1], channels[2], 255};
    return true;
}

bool TempInfo::ParseArray(std::string_view json, std::vector<TempInfo>& out, std::string& error) {
    nlohmann::json document;
    if (!plat::parseJson(json, document, error)) {
        error = "region array is not JSON: " + error;
        return false;
    }
    if (!document.is_array()) {
        error = std::string("region array: expected an array, found ") + document.type_name();
        return false;
    }
    // Records are gathered aside and moved out only at the end, so one bad record rejects the
    // whole array without leaving a partial list. An empty array succeeds and empties the output.
    std::vector<TempInfo> records;
    records.reserve(document.size());
    for (size_t i = 0; i < document.size(); ++i) {
        TempInfo record;
        // Text members may be null; they then read as empty (and are malformed if used).
        std::optional<std::string> color, colorFamily;
        // The index in the label lets the error name the failing record.
        plat::JsonObjectReader reader(document[i], "region array[" + std::to_string(i) + "]");
        reader.read("X", record.X)
            .read("Y", record.Y)
            .read("color", color)
            .read("colorFamily", colorFamily)
            .read("numberSize", record.numberSize)
            .read("XMin", record.XMin)
            .read("XMax", record.XMax)
            .read("YMin", record.YMin)
            .read("YMax", record.YMax);
        if (!reader.ok()) {
            error = reader.error();
            return false;
        }
        record.color = color.value_or("");
        record.colorFamily = colorFamily.value_or("");
        records.push_back(std::move(record));
    }
    out = std::move(records);
    return true;
}

} // namespace Tintora1
