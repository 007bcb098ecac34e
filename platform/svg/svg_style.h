// svg_style.h — presentation properties of SVG elements (internal to the SVG parser).
//
// A Style is what flows down the element tree: paint, opacity, stroke geometry. Property
// values are read from presentation attributes and style declarations alike; the document
// being read answers for lengths (units, percentages) and paint references.
#pragma once

#include "platform/svg.h"
#include "platform/svg/svg_detail.h"

#include <optional>
#include <string_view>

namespace plat::svgdetail {

struct Paint {
    enum class Kind { None, Color, CurrentColor };
    Kind kind = Kind::None;
    ColorF color;
};

struct Style {
    Paint fill{Paint::Kind::Color, {0, 0, 0, 1}}; // SVG fills black by default
    bool fillGiven = false; // a fill was set on the element or an ancestor (not the default)
    Paint stroke;
    float fillOpacity = 1, strokeOpacity = 1;
    float opacity = 1; // product of the element's and its ancestors' opacity
    float strokeWidth = 1;
    SvgFillRule fillRule = SvgFillRule::NonZero;
    SvgLineJoin join = SvgLineJoin::Miter;
    SvgLineCap cap = SvgLineCap::Butt;
    float miterLimit = 4;
    ColorF color{0, 0, 0, 1}; // what currentColor means
    bool visible = true;
    bool displayed = true; // display: none (not inherited; each element starts displayed)
};

// Which viewport dimension a percentage refers to.
enum class Axis { X, Y, Other };

// What property values need from the document being read.
class StyleContext {
public:
    virtual ~StyleContext() = default;
    // A length in user units (units and percentages of the nearest viewport); none when malformed.
    virtual std::optional<float> length(std::string_view text, Axis axis) = 0;
    // The paint a reference such as "#grad" stands for; none when it leads to nothing usable
    // (the caller then takes the fallback colour).
    virtual std::optional<Paint> paintServer(std::string_view reference) = 0;
    // Reports a value that is ignored.
    virtual void invalid(std::string_view property, std::string_view value) = 0;
};

// Applies one property (name: value) to the style; unknown names are not properties and
// change nothing, malformed values are reported and change nothing.
void applyProperty(std::string_view name, std::string_view value, Style& style, StyleContext& context);

// A number 0..1 or a percentage, clamped to 0..1 (opacities).
std::optional<float> readUnitValue(std::string_view text);

// Calls take(name, value) for each declaration of a style attribute ("fill: red; ...").
template <typename F> void forEachDeclaration(std::string_view style, F&& take) {
    while (!style.empty()) {
        size_t semi = style.find(';');
        std::string_view decl = style.substr(0, semi);
        style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
        size_t colon = decl.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = trim(decl.substr(colon + 1));
        if (value.ends_with("!important"))
            value = trim(value.substr(0, value.size() - 10));
        take(trim(decl.substr(0, colon)), value);
    }
}

} // namespace plat::svgdetail
