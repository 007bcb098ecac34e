#include "platform/codec.h"

#include <array>

namespace plat {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& value : table) {
        value = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}

constexpr auto decodeTable = makeDecodeTable();

// Every group but the last (which may carry padding) into `out`, without a test per
// character: false when any of them holds a character outside the alphabet.
bool decodeFullGroups(std::string_view text, std::vector<uint8_t>& out) {
    const size_t groups = text.size() / 4 - 1;
    out.resize(groups * 3);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
    uint8_t* to = out.data();
    int bad = 0;
    for (size_t g = 0; g < groups; ++g, in += 4, to += 3) {
        const int a = decodeTable[in[0]], b = decodeTable[in[1]], c = decodeTable[in[2]],
                  d = decodeTable[in[3]];
        bad |= a | b | c | d; // negative when any is
        const uint32_t bits = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
        to[0] = static_cast<uint8_t>(bits >> 16);
        to[1] = static_cast<uint8_t>(bits >> 8);
        to[2] = static_cast<uint8_t>(bits);
    }
    return bad >= 0;
}

} // namespace

bool decodeBase64(std::string_view text, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    if (text.size() % 4 != 0) {
        error = "Base64 length " + std::to_string(text.size()) + " is not a multiple of 4";
        return false;
    }
    out.reserve(text.size() / 4 * 3);
    size_t first = 0;
    if (text.size() > 4 && decodeFullGroups(text, out))
        first = text.size() - 4; // only the last group is left
    else
        out.clear(); // group by group, to name the offset of what is wrong
    for (size_t group = first; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[group + i];
            if (c == '=' && last && i >= 2) {
                ++padding;
                values[i] = 0;
                continue;
            }
            values[i] = decodeTable[static_cast<unsigned char>(c)];
            if (values[i] < 0 || padding > 0) {
                error = "invalid Base64 character at offset " + std::to_string(group + i);
                out.clear();
                return false;
            }
        }
        const uint32_t bits = (uint32_t(values[0]) << 18) | (uint32_t(values[1]) << 12) |
                              (uint32_t(values[2]) << 6) | uint32_t(values[3]);
        // Bits that padding drops are ignored, as common decoders do; encoders write zeros there.
        out.push_back(static_cast<uint8_t>(bits >> 16));
        if (padding < 2) {
            out.push_back(static_cast<uint8_t>(bits >> 8));
        }
        if (padding < 1) {
            out.push_back(static_cast<uint8_t>(bits));
        }
    }
    return true;
}

bool checkBase64(std::string_view text, size_t& bytes, std::string& error) {
    bytes = 0;
    if (text.size() % 4 == 0 && !text.empty()) {
        // Every character but the last two from the alphabet, those two from it or padding
        // ("x=" is not).
        int bad = 0;
        for (size_t i = 0; i + 2 < text.size(); ++i)
            bad |= decodeTable[static_cast<unsigned char>(text[i])];
        const char c = text[text.size() - 2], d = text[text.size() - 1];
        const int padding = d != '=' ? 0 : c == '=' ? 2 : 1;
        if (padding < 2)
            bad |= decodeTable[static_cast<unsigned char>(c)];
        if (padding < 1)
            bad |= decodeTable[static_cast<unsigned char>(d)];
        if (bad >= 0) {
            bytes = text.size() / 4 * 3 - static_cast<size_t>(padding);
            return true;
        }
    } else if (text.empty()) {
        return true;
    }
    // Something is wrong: the decoder says what.
    std::vector<uint8_t> out;
    if (decodeBase64(text, out, error)) {
        bytes = out.size();
        return true;
    }
    return false;
}

std::string encodeBase64(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t bits = (uint32_t(bytes[i]) << 16) | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                              (left > 2 ? uint32_t(bytes[i + 2]) : 0);
        text.push_back(alphabet[(bits >> 18) & 63]);
        text.push_back(alphabet[(bits >> 12) & 63]);
        text.push_back(left > 1 ? alphabet[(bits >> 6) & 63] : '=');
        text.push_back(left > 2 ? alphabet[bits & 63] : '=');
    }
    return text;
}

} // namespace plat
