// Number and list readers for SVG attribute text.
#include "platform/svg/svg_detail.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace plat::svgdetail {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A second comma stays at pos, so "1,,2" makes readNumberList fail when readNumber meets it.
void skipSeparators(std::string_view text, size_t& pos) {
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == ',') {
        ++pos;
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
    }
}

// On failure pos is left where it was, since the scan runs on the copy i.
std::optional<float> readNumber(std::string_view text, size_t& pos) {
    // The extent is found by the SVG number grammar first, so that "1.5.5" and "2-3" split
    // where SVG says and from_chars never sees "inf", "nan" or hex forms.
    size_t i = pos;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digitsBefore = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    bool intDigits = i > digitsBefore;
    bool fracDigits = false;
    if (i < text.size() && text[i] == '.') {
        size_t f = i + 1;
        while (f < text.size() && isDigit(text[f]))
            ++f;
        fracDigits = f > i + 1;
        // A point needs digits on at least one side: "5." and ".5" are taken whole, a lone "." is
        // refused.
        if (fracDigits || intDigits)
            i = f;
    }
    if (!intDigits && !fracDigits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        size_t expDigits = e;
        while (e < text.size() && isDigit(text[e]))
            ++e;
        // Without exponent digits i stays before the "e", leaving it for the caller.
        if (e > expDigits) // "1em" keeps its unit
            i = e;
    }
    size_t begin = pos;
    if (text[begin] == '+')
        ++begin; // from_chars takes no plus sign
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + begin, text.data() + i, value);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is refused below.
        bool tiny = false;
        // Both range errors give the same code, so a minus right after the "e" is taken as the
        // sign of underflow: "1e-400" becomes 0, while "1e400" gives none. The number's own
        // leading minus does not count, and k > begin keeps text[k - 1] inside the number.
        for (size_t k = begin; k < i; ++k)
            if (text[k] == '-' && k > begin && (text[k - 1] == 'e' || text[k - 1] == 'E'))
                tiny = true;
        if (!tiny)
            return std::nullopt;
        value = 0;
    } else if (ec != std::errc() || end != text.data() + i) {
        return std::nullopt;
    }
    // The value is parsed as a double, so it must be checked against the float range before the
    // narrowing cast: "1e39" fits a double but is refused here.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    pos = i;
    return static_cast<float>(value);
}

std::optional<std::vector<float>> readNumberList(std::string_view text) {
    std::vector<float> values;
    size_t pos = 0;
    skipSeparators(text, pos);
    // Each successful read moves pos forward by at least one digit, so the loop ends. Separators
    // are optional, so "1-2" yields 1 and -2; empty or blank text yields an empty list, not none.
    while (pos < text.size()) {
        auto v = readNumber(text, pos);
        if (!v)
            return std::nullopt;
        values.push_back(*v);
        skipSeparators(text, pos);
    }
    return values;
}

} // namespace plat::svgdetail
