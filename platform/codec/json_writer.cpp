/*
 * Builds compact JSON text piece by piece, with strings escaped down to printable ASCII.
 * JsonWriter appends to one string; before a key, a value or an opening bracket, separate() works
 * out whether a comma is due from a stack holding one flag per open object or array. The caller
 * must pair begin and end calls and write one value after each key.
 */
#include "platform/json.h"

#include <charconv>
#include <cmath>

namespace plat {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// Writes the low 16 bits only, so callers split larger code points first.
void appendEscape(std::string& out, uint32_t unit) {
    out += "\\u";
    out.push_back(hexDigits[(unit >> 12) & 15]);
    out.push_back(hexDigits[(unit >> 8) & 15]);
    out.push_back(hexDigits[(unit >> 4) & 15]);
    out.push_back(hexDigits[unit & 15]);
}

// The code point starting at text[i], advancing i; U+FFFD for a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF included).
uint32_t nextCodePoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    int length = 0;
    uint32_t point = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // minimum is the smallest code point that needs this length. The bytes C0 80 decode to 0,
        // below 0x80, and are refused as overlong.
        length = 2, point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, minimum = 0x10000;
    } else {
        // Each failure skips a single byte, so the loop in quoteJsonString always advances and a
        // valid character after a bad byte survives: C3 41 gives U+FFFD, then "A".
        ++i;
        return 0xFFFD;
    }
    // Must come before the continuation bytes are read, or a sequence cut off at the end would
    // read past the text.
    if (i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return point;
}

} // namespace

std::string quoteJsonString(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    out.push_back('"');
    size_t i = 0;
    while (i < utf8.size()) {
        const uint32_t point = nextCodePoint(utf8, i);
        if (point == '"' || point == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(point));
        } else if (point >= 0x20 && point < 0x7F) {
            out.push_back(static_cast<char>(point));
        } else if (point < 0x10000) {
            appendEscape(out, point);
        } else {
            // Code points above U+FFFF become a surrogate pair: U+1F600 has offset 0xF600, giving
            // D83D and DE00.
            const uint32_t offset = point - 0x10000;
            appendEscape(out, 0xD800 + (offset >> 10));
            appendEscape(out, 0xDC00 + (offset & 0x3FF));
        }
    }
    out.push_back('"');
    return out;
}

void JsonWriter::separate() {
    // The key already wrote any comma and its colon, so the value after it adds nothing. In
    // {"a":1,"b":2} the comma comes from key "b".
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!firstInScope_.empty()) {
        if (!firstInScope_.back()) {
            text_.push_back(',');
        }
        firstInScope_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    // Runs before the push because the comma belongs to the enclosing scope, whose flag it also
    // clears for the next sibling.
    separate();
    text_.push_back('{');
    firstInScope_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    text_.push_back('}');
    if (!firstInScope_.empty()) {
        firstInScope_.pop_back();
    }
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    text_.push_back('[');
    firstInScope_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    text_.push_back(']');
    if (!firstInScope_.empty()) {
        firstInScope_.pop_back();
    }
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    text_ += quoteJsonString(name);
    text_.push_back(':');
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    text_ += quoteJsonString(text);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    text_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    // JSON has no NaN or infinity. nullValue calls separate itself, so this test must precede the
    // call below or an array would get two commas.
    if (!std::isfinite(number)) {
        return nullValue();
    }
    separate();
    char buffer[32];
    // Gives the shortest text that reads back to the same double, whatever the locale; 1.0 becomes
    // "1". No terminator is written, hence the append up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    text_.append(buffer, result.ptr);
    return *this;
}

JsonWriter& JsonWriter::nullValue() {
    separate();
    text_ += "null";
    return *this;
}

} // namespace plat
