// Colour values of SVG paint: hexadecimal, rgb()/rgba() and the CSS colour names.
#include "platform/svg/svg_detail.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace plat::svgdetail {

namespace {

// Turns the text of one SVG colour value into a ColorF with channels 0..1, or none when the text
// is not understood. readColor is the way in: it trims the text, sends a leading '#' to readHex,
// sends rgb( or rgba( to readFunctional, and looks anything else up in a sorted name table. Colour
// channels from all three routes pass through byteToUnit, so "red", "#f00" and "rgb(255,0,0)" give
// identical floats. Nothing is logged here and no state is kept between calls; a caller learns of
// bad input only from the empty result.
struct NamedColor {
    // Lower case, and in ascending order across the table: readColor lower-cases its input and
    // searches by halving, so an entry out of order could make itself or others unfindable. The
    // array's declared size must match the number of entries, as too few would leave null names at
    // the end for the search to compare with.
    const char* name;
    // Packed as 0xRRGGBB without alpha; readColor adds an alpha of 1.
    uint32_t rgb;
};

// CSS Color Module names, sorted for binary search.
constexpr std::array<NamedColor, 148> kNamedColors{{
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};

// Value 0..15 of a hex digit in either case, or -1 for any other character, which readHex takes as
// its sign to give up.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes the digits after '#'. Alpha is optional in both the short and the long form.
std::optional<ColorF> readHex(std::string_view hex) {
    int d[8];
    // This check also keeps the loop below inside d, which has room for eight digits.
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    for (size_t i = 0; i < hex.size(); ++i)
        if ((d[i] = hexDigit(hex[i])) < 0)
            return std::nullopt;
    // Alpha starts at 255, so forms with three or six digits come out opaque.
    int bytes[4] = {0, 0, 0, 255};
    if (hex.size() <= 4) {
        // Times 17 repeats the digit: 8 becomes 8 * 16 + 8 = 136, the same as "88", and f becomes
        // 255.
        for (size_t i = 0; i < hex.size(); ++i)
            bytes[i] = d[i] * 17;
    } else {
        for (size_t i = 0; i < hex.size() / 2; ++i)
            bytes[i] = d[2 * i] * 16 + d[2 * i + 1];
    }
    return ColorF{byteToUnit(bytes[0]), byteToUnit(bytes[1]), byteToUnit(bytes[2]), byteToUnit(bytes[3])};
}

// rgb(…)/rgba(…): three channels as numbers 0..255 or percentages, optional alpha 0..1 or %.
std::optional<ColorF> readFunctional(std::string_view args) {
    // Both function names share this reader, so rgb() may carry an alpha and rgba() may omit it,
    // in which case the preset 1 stays.
    size_t pos = 0;
    float channel[4] = {0, 0, 0, 1};
    int count = 0;
    skipSeparators(args, pos);
    while (pos < args.size()) {
        // Input is left over although four values are already read, so a fifth value rejects the
        // whole colour.
        if (count == 4)
            return std::nullopt;
        auto v = readNumber(args, pos);
        if (!v)
            return std::nullopt;
        // The percent sign is looked for directly behind the number, and each value decides for
        // itself, so percentages and plain numbers may be mixed.
        bool percent = pos < args.size() && args[pos] == '%';
        if (percent)
            ++pos;
        float value = *v;
        if (count < 3) {
            // Whole bytes keep their exact float; percentages and fractions round to a byte,
            // as browsers do.
            float byte = percent ? value * 255.0f / 100.0f : value;
            // 50% gives 127.5, which rounds to 128 and ends as 128/255. Clamping comes before
            // rounding, so 300 counts as 255 and a negative number as 0 instead of failing.
            channel[count] = byteToUnit(static_cast<int>(std::lround(std::clamp(byte, 0.0f, 255.0f))));
        } else {
            // Alpha is clamped but not rounded to a byte, so 0.3 stays 0.3.
            channel[3] = std::clamp(percent ? value / 100.0f : value, 0.0f, 1.0f);
        }
        ++count;
        skipSeparators(args, pos);
        if (pos < args.size() && args[pos] == '/') { // rgb(r g b / a)
            ++pos;
            skipSeparators(args, pos);
        }
    }
    // Empty parentheses end up here too, since the loop then never runs.
    if (count < 3)
        return std::nullopt;
    return ColorF{channel[0], channel[1], channel[2], channel[3]};
}

} // namespace

float byteToUnit(int byte) {
    // byte / 255 in float comes back through "× 255, truncate" as the same byte for every
    // byte (checked by the tests); the clamp keeps stray values in range.
    return static_cast<float>(std::clamp(byte, 0, 255)) / 255.0f;
}

// Hex text is handled before the lower-cased copy is made, as hexDigit accepts both cases itself.
std::optional<ColorF> readColor(std::string_view text) {
    text = trim(text);
    if (text.empty())
        return std::nullopt;
    if (text.front() == '#')
        return readHex(text.substr(1));
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* fn : {"rgba(", "rgb("}) {
        std::string_view prefix(fn);
        if (lower.starts_with(prefix)) {
            // Besides demanding the closing parenthesis, this keeps the length below from
            // wrapping: a bare "rgb(" ends in '(' and stops here, so the shortest text to pass is
            // "rgb()", with 5 - 4 - 1 = 0 characters of arguments.
            if (lower.back() != ')')
                return std::nullopt;
            return readFunctional(
                std::string_view(lower).substr(prefix.size(), lower.size() - prefix.size() - 1));
        }
    }
    // Needs its own case because table entries cannot express an alpha of 0.
    if (lower == "transparent")
        return ColorF{0, 0, 0, 0};
    // The comparison answers whether the entry's name sorts before the wanted one, which is the
    // order lower_bound needs.
    auto it =
        std::lower_bound(kNamedColors.begin(), kNamedColors.end(), lower,
                         [](const NamedColor& c, const std::string& n) { return n.compare(c.name) > 0; });
    // The search yields the first name not below the wanted one, not necessarily a match: "blu"
    // lands on "blue". Text sorting after "yellowgreen" yields end(), which must be ruled out
    // before the entry is read.
    if (it == kNamedColors.end() || lower != it->name)
        return std::nullopt;
    // For steelblue, 0x4682b4 splits into 70, 130 and 180.
    return ColorF{byteToUnit((it->rgb >> 16) & 255), byteToUnit((it->rgb >> 8) & 255),
                  byteToUnit(it->rgb & 255), 1};
}

} // namespace plat::svgdetail
