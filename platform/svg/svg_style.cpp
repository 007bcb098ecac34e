// Presentation property values.
#include "platform/svg/svg_style.h"

#include <algorithm>

namespace plat::svgdetail {

namespace {

// Turns the text of presentation properties into fields of a Style. applyProperty picks a reader
// by property name and stores the result only when the reading succeeds, so a refused value leaves
// the inherited one in place and is reported through the context. The same context resolves stroke
// widths and paint references, while colours, numbers and keywords are read without it.
std::optional<Paint> readPaint(std::string_view text, StyleContext& context) {
    text = trim(text);
    if (text == "none")
        return Paint{};
    if (text == "currentColor")
        return Paint{Paint::Kind::CurrentColor, {}};
    if (text.starts_with("url(")) {
        // For "url(#a) red", close is 6: the reference passed on is "#a" and the fallback is
        // "red".
        size_t close = text.find(')');
        if (close == std::string_view::npos)
            return std::nullopt;
        if (auto paint = context.paintServer(text.substr(4, close - 4)))
            return paint;
        // The fallback colour after the reference, else none (never another reference, so
        // a long chain cannot recurse).
        std::string_view fallback = trim(text.substr(close + 1));
        if (fallback.empty() || fallback.starts_with("url("))
            return Paint{};
        // Recursion goes one level deep at most, since the fallback cannot start with "url(" here.
        // An unreadable fallback makes the whole value malformed.
        return readPaint(fallback, context);
    }
    if (auto c = readColor(text))
        return Paint{Paint::Kind::Color, *c};
    return std::nullopt;
}

// Matches the whole word, case included; without a match target keeps its value and the caller
// reports the failure.
template <typename T>
bool setKeyword(std::string_view value, std::initializer_list<std::pair<std::string_view, T>> keywords,
                T& target) {
    for (const auto& [word, v] : keywords)
        if (value == word) {
            target = v;
            return true;
        }
    return false;
}

} // namespace

std::optional<float> readUnitValue(std::string_view text) {
    text = trim(text);
    size_t pos = 0;
    auto v = readNumber(text, pos);
    if (!v)
        return std::nullopt;
    // "50%" gives 0.5 and "150%" is clamped to 1; any other text left after the number makes the
    // value malformed.
    if (pos < text.size() && text.substr(pos) == "%")
        return std::clamp(*v / 100, 0.0f, 1.0f);
    if (pos != text.size())
        return std::nullopt;
    return std::clamp(*v, 0.0f, 1.0f);
}

void applyProperty(std::string_view name, std::string_view value, Style& s, StyleContext& context) {
    value = trim(value);
    if (value == "inherit")
        return; // the inherited value is already in place
    // Stays true for names no branch handles, so unknown properties pass without a report.
    bool ok = true;
    if (name == "fill" || name == "stroke") {
        auto paint = readPaint(value, context);
        if ((ok = paint.has_value())) {
            (name == "fill" ? s.fill : s.stroke) = *paint;
            // An explicit "none" counts as given too, which keeps it distinct from the default
            // black.
            if (name == "fill")
                s.fillGiven = true;
        }
    } else if (name == "fill-opacity" || name == "stroke-opacity" || name == "opacity") {
        auto v = readUnitValue(value);
        if ((ok = v.has_value())) {
            // Multiplied rather than assigned: 0.5 inside a parent at 0.5 gives 0.25.
            if (name == "opacity")
                s.opacity *= *v; // group opacity folds into every descendant
            else
                (name == "fill-opacity" ? s.fillOpacity : s.strokeOpacity) = *v;
        }
    } else if (name == "stroke-width") {
        auto w = context.length(value, Axis::Other);
        // Zero is valid and results in no stroke; negative widths are reported.
        if ((ok = w && *w >= 0))
            s.strokeWidth = *w;
    } else if (name == "fill-rule") {
        ok = setKeyword(value, {{"nonzero", SvgFillRule::NonZero}, {"evenodd", SvgFillRule::EvenOdd}},
                        s.fillRule);
    } else if (name == "stroke-linejoin") {
        // miter-clip and arcs (SVG 2) draw as miter, their SVG 1.1 fallback.
        ok = setKeyword(value,
                        {{"miter", SvgLineJoin::Miter},
                         {"round", SvgLineJoin::Round},
                         {"bevel", SvgLineJoin::Bevel},
                         {"miter-clip", SvgLineJoin::Miter},
                         {"arcs", SvgLineJoin::Miter}},
                        s.join);
    } else if (name == "stroke-linecap") {
        ok = setKeyword(
            value, {{"butt", SvgLineCap::Butt}, {"round", SvgLineCap::Round}, {"square", SvgLineCap::Square}},
            s.cap);
    } else if (name == "stroke-miterlimit") {
        size_t pos = 0;
        auto v = readNumber(value, pos);
        // The number must use up the whole value, so "4px" is refused. Limits below 1 are refused
        // as well: the miter ratio they are compared with, 1 / cos(phi / 2), is never less than 1.
        if ((ok = v && pos == value.size() && *v >= 1))
            s.miterLimit = *v;
    } else if (name == "color") {
        auto c = readColor(value);
        if ((ok = c.has_value()))
            s.color = *c;
    } else if (name == "display") {
        s.displayed = value != "none";
    } else if (name == "visibility") {
        // Both "hidden" and "collapse" hide the element.
        s.visible = value == "visible";
    }
    if (!ok)
        context.invalid(name, value);
}

} // namespace plat::svgdetail
