// The transform attribute.
#include "platform/svg/svg_detail.h"

#include <cmath>
#include <numbers>

namespace plat::svgdetail {

namespace {

float radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// The argument count is part of each match, so a known name with a wrong count, such as rotate
// with two numbers, falls through to nullopt just as an unknown name does. Names are compared
// case-sensitively.
std::optional<Affine2> makeTransform(std::string_view name, const std::vector<float>& v) {
    size_t n = v.size();
    if (name == "matrix" && n == 6)
        return Affine2{v[0], v[1], v[2], v[3], v[4], v[5]};
    if (name == "translate" && (n == 1 || n == 2))
        return Affine2::translation(v[0], n == 2 ? v[1] : 0);
    // A single factor scales both axes alike, while the single number of translate above leaves y
    // at 0.
    if (name == "scale" && (n == 1 || n == 2))
        return Affine2::scaling(v[0], n == 2 ? v[1] : v[0]);
    if (name == "rotate" && (n == 1 || n == 3)) {
        Affine2 r = Affine2::rotation(radians(v[0]));
        if (n == 1)
            return r;
        // The rightmost factor acts on a point first: the centre moves to the origin, the turn
        // happens there, and the centre moves back. With rotate(90 10 10) the point (10, 10)
        // therefore stays in place.
        return Affine2::translation(v[1], v[2]) * r * Affine2::translation(-v[1], -v[2]);
    }
    if (name == "skewX" && n == 1)
        return Affine2{1, 0, std::tan(radians(v[0])), 1, 0, 0};
    if (name == "skewY" && n == 1)
        return Affine2{1, std::tan(radians(v[0])), 0, 1, 0, 0};
    return std::nullopt;
}

} // namespace

std::optional<Affine2> readTransform(std::string_view text) {
    Affine2 result;
    size_t pos = 0;
    skipSeparators(text, pos);
    while (pos < text.size()) {
        size_t nameStart = pos;
        while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos])))
            ++pos;
        std::string_view name = text.substr(nameStart, pos - nameStart);
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
        if (name.empty() || pos >= text.size() || text[pos] != '(')
            return std::nullopt;
        size_t close = text.find(')', pos);
        if (close == std::string_view::npos)
            return std::nullopt;
        auto args = readNumberList(text.substr(pos + 1, close - pos - 1));
        if (!args)
            return std::nullopt;
        auto t = makeTransform(name, *args);
        if (!t)
            return std::nullopt;
        // Multiplying on the right makes the entry listed last act on a point first:
        // "translate(10) scale(2)" takes x = 3 to 6 and then to 16.
        result = result * *t;
        pos = close + 1;
        skipSeparators(text, pos);
    }
    return result;
}

} // namespace plat::svgdetail
