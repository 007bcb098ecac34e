// SVG text → scene: elements, inherited presentation attributes, use/symbol, viewBox.
#include "platform/limits.h"
#include "platform/log.h"
#include "platform/svg/svg_detail.h"
#include "platform/svg/svg_style.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <unordered_map>

namespace plat {

using namespace svgdetail;

namespace {

// Thrown to abandon the whole parse; caught in parseSvg.
struct ParseFailure {
    std::string message;
};

// Strips only the "svg:" prefix, so "svg:rect" and "rect" compare equal while "inkscape:path"
// keeps its colon, which element() uses to skip foreign elements. The view points into the
// caller's string and lives no longer than it does.
std::string_view localName(const char* name) {
    std::string_view n(name);
    if (n.starts_with("svg:"))
        n.remove_prefix(4);
    return n;
}

// Turns one document into one scene and is then spent. parse() loads the XML, indexes ids and
// settles the outer viewport, then element() and children() recurse with style and transform as
// arguments, so siblings cannot affect each other, and shape() appends the results to scene_.
// viewport_, useStack_ and clipStack_ are members that follow the recursion and must be put back
// on the way out. A ParseFailure may leave them half changed, which is harmless because the parser
// is dropped with it.
class Parser final : public StyleContext {
public:
    explicit Parser(const SvgParseOptions& options) : options_(options) {
        dpi_ = options.dotsPerInch > 0 ? options.dotsPerInch : 96.0f;
        // One budget for the whole document: path commands and polyline points from all shapes
        // draw it down together.
        commandBudget_ = options.limits.maxPathCommands;
    }

    SvgScene parse(std::string_view text) {
        // A cheap bound before the tree is built. An element has at most two '<' (start and end
        // tag), and 16 more leave room for a declaration or comments: with maxElements 1000, up to
        // 2016 pass. count() enforces the exact limit later.
        size_t angles = std::count(text.begin(), text.end(), '<');
        if (angles > 2 * options_.limits.maxElements + 16)
            throw ParseFailure{"more than " + std::to_string(options_.limits.maxElements) + " elements"};
        // load_buffer works on its own copy of the text, so names and values read from nodes live
        // as long as doc_, not as long as the argument.
        pugi::xml_parse_result result =
            doc_.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!result)
            throw ParseFailure{std::string("malformed XML: ") + result.description() + " at offset " +
                               std::to_string(result.offset)};
        pugi::xml_node root = doc_.document_element();
        if (!root || localName(root.name()) != "svg")
            throw ParseFailure{"the document element is not <svg>"};
        // Must precede the walk and the root's style, because a reference may point to an element
        // further down the document.
        collectIds(root);

        // The outermost viewport: width/height, else the caller's viewport, else the viewBox.
        auto viewBox = readViewBox(root);
        float fallbackW = options_.viewportWidth > 0 ? options_.viewportWidth : viewBox ? viewBox->width : 0;
        float fallbackH = options_.viewportHeight > 0 ? options_.viewportHeight
                          : viewBox                   ? viewBox->height
                                                      : 0;
        // Set before width and height are read so that width="50%" has a base. The 100 serves only
        // as that base: a root with no width and no fallback still gets width 0.
        viewport_ = {fallbackW > 0 ? fallbackW : 100, fallbackH > 0 ? fallbackH : 100};
        float width = lengthAttr(root, "width", Axis::X, fallbackW);
        float height = lengthAttr(root, "height", Axis::Y, fallbackH);
        // Written as negated comparisons so that NaN is refused too, while zero passes.
        if (!(width >= 0) || !(height >= 0))
            throw ParseFailure{"negative width or height on <svg>"};

        float ppu = options_.pixelsPerUnit > 0 ? options_.pixelsPerUnit : 1;
        // The unit scaling stands on the left and so applies last. With viewBox 0 0 100 100, width
        // and height 200 and 2 pixels per unit, x = 50 maps to 100 pixels and then to 50 scene
        // units, in a scene viewport 100 wide.
        Affine2 rootTransform = Affine2::scaling(1 / ppu, 1 / ppu);
        if (viewBox)
            rootTransform = rootTransform * viewBoxTransform(*viewBox, width, height, root);
        scene_.viewport = {0, 0, width / ppu, height / ppu};
        scene_.clipViewport = options_.clipViewport;
        scene_.limits = options_.limits;
        // From here on percentages refer to the content's own units: with a viewBox, 50% is half
        // the viewBox width, not half of the width attribute.
        viewport_ = viewBox ? Vec2f{viewBox->width, viewBox->height} : Vec2f{width, height};

        Style style;
        applyPresentation(root, style);
        // The root itself is not passed to count(); its children start at depth 1. A root with
        // display off yields an empty scene, not a failure.
        if (style.displayed)
            children(root, style, rootTransform, 1);
        return std::move(scene_);
    }

private:
    // ---- lookup -----------------------------------------------------------------------

    void collectIds(pugi::xml_node root) {
        // Iterative, so a deep document cannot overflow the stack before the depth check.
        std::vector<pugi::xml_node> stack{root};
        while (!stack.empty()) {
            pugi::xml_node n = stack.back();
            stack.pop_back();
            // emplace leaves an existing entry alone, so "first" depends on visiting nodes in
            // document order.
            if (const char* id = n.attribute("id").value(); *id)
                ids_.emplace(id, n); // the first element with an id wins
            // Children are pushed last to first so that the stack pops them first to last, which
            // keeps the walk in document order.
            for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
                if (c.type() == pugi::node_element)
                    stack.push_back(c);
        }
    }

    // Resolves only "#id" within this document. Other forms and unknown ids give a null node,
    // which tests false, so callers need one check for both.
    pugi::xml_node byReference(std::string_view ref) {
        ref = trim(ref);
        if (!ref.starts_with("#"))
            return {};
        auto it = ids_.find(std::string(ref.substr(1)));
        return it == ids_.end() ? pugi::xml_node() : it->second;
    }

    // A plain href wins over a prefixed one such as xlink:href, and the prefix itself is not
    // checked. Without either the result is "", never null, and byReference() then finds nothing.
    static const char* href(pugi::xml_node n) {
        if (auto a = n.attribute("href"))
            return a.value();
        for (pugi::xml_attribute a : n.attributes()) {
            std::string_view name(a.name());
            if (name.size() > 5 && name.ends_with(":href"))
                return a.value();
        }
        return "";
    }

    // ---- values -----------------------------------------------------------------------

    void warnOnce(const std::string& kind, const std::string& message) {
        // insert() reports whether the kind is new, so a fault repeated a thousand times in a
        // drawing logs one line.
        if (warned_.insert(kind).second)
            logWarning("SVG: " + message);
    }

    // The key holds the property but not the value, so a second bad width with different text
    // stays quiet. The value is cut to 40 characters to keep the log line short.
    void invalid(std::string_view property, std::string_view value) override {
        warnOnce("value:" + std::string(property), "invalid " + std::string(property) + " \"" +
                                                       std::string(value.substr(0, 40)) + "\" ignored");
    }

    // Converts a number with an optional unit to user units. At 96 dots per inch "1in" gives 96
    // and "72pt" gives 72 * 96 / 72 = 96. An unknown unit, a missing number or a result outside
    // float range gives nullopt, and the caller chooses the fallback.
    std::optional<float> length(std::string_view text, Axis axis) override {
        text = trim(text);
        size_t pos = 0;
        auto v = readNumber(text, pos);
        if (!v)
            return std::nullopt;
        std::string_view unit = text.substr(pos);
        // em and ex below use fixed factors, so they do not follow font-size.
        float scale = 1;
        if (unit.empty() || unit == "px")
            scale = 1;
        else if (unit == "in")
            scale = dpi_;
        else if (unit == "cm")
            scale = dpi_ / 2.54f;
        else if (unit == "mm")
            scale = dpi_ / 25.4f;
        else if (unit == "pt")
            scale = dpi_ / 72;
        else if (unit == "pc")
            scale = dpi_ / 6;
        else if (unit == "em")
            scale = 16;
        else if (unit == "ex")
            scale = 8;
        else if (unit == "%") {
            // Lengths tied to neither axis, such as a circle's r, use the diagonal divided by the
            // square root of 2. For a 300 by 400 viewport that is 500 / 1.414 = 353.6, so 10% is
            // about 35.4.
            float base = axis == Axis::X ? viewport_.x
                         : axis == Axis::Y
                             ? viewport_.y
                             : std::hypot(viewport_.x, viewport_.y) / std::numbers::sqrt2_v<float>;
            scale = base / 100;
        } else
            return std::nullopt;
        // Checked after scaling, because a finite number can still overflow once multiplied by its
        // unit.
        float result = *v * scale;
        if (!std::isfinite(result))
            return std::nullopt;
        return result;
    }

    // A missing attribute falls back silently, an unreadable one falls back with a warning.
    // Percentages resolve against viewport_ as it is at the call, so the moment of calling matters
    // around nestedViewport().
    float lengthAttr(pugi::xml_node n, const char* name, Axis axis, float fallback) {
        pugi::xml_attribute a = n.attribute(name);
        if (!a)
            return fallback;
        auto v = length(a.value(), axis);
        if (!v) {
            invalid(name, a.value());
            return fallback;
        }
        return *v;
    }

    std::optional<Rectf> readViewBox(pugi::xml_node n) {
        pugi::xml_attribute a = n.attribute("viewBox");
        if (!a)
            return std::nullopt;
        auto v = readNumberList(a.value());
        // Needs exactly four numbers and a positive size. viewBoxTransform() divides by width and
        // height and relies on this; the negated form also turns away NaN.
        if (!v || v->size() != 4 || !((*v)[2] > 0) || !((*v)[3] > 0)) {
            invalid("viewBox", a.value());
            return std::nullopt;
        }
        return Rectf{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    }

    // viewBox → viewport of width × height, honouring preserveAspectRatio (default
    // xMidYMid meet).
    Affine2 viewBoxTransform(const Rectf& box, float width, float height, pugi::xml_node n) {
        std::string par(trim(n.attribute("preserveAspectRatio").as_string("xMidYMid meet")));
        if (par.starts_with("defer"))
            par = std::string(trim(std::string_view(par).substr(5)));
        float sx = width / box.width, sy = height / box.height;
        Affine2 toOrigin = Affine2::translation(-box.x, -box.y);
        // "none" stretches both axes independently, so no room is left over and alignment does not
        // matter.
        if (par.starts_with("none"))
            return Affine2::scaling(sx, sy) * toOrigin;
        bool slice = par.find("slice") != std::string::npos;
        // meet takes the smaller scale so the whole box fits, slice the larger so the viewport is
        // covered. A 100 by 50 box in 200 by 200 has sx = 2 and sy = 4: meet scales by 2, slice by
        // 4.
        float s = slice ? std::max(sx, sy) : std::min(sx, sy);
        // Splits the leftover room; a name with neither Min nor Max counts as Mid. In the 100 by
        // 50 example meet leaves 200 - 100 = 100 vertically, so ty = 50. With slice the room is
        // negative, 200 - 400 = -200, and tx = -100 centres the overflow.
        auto align = [&](std::string_view minKey, std::string_view maxKey, float room) {
            if (par.find(minKey) != std::string::npos)
                return 0.0f;
            if (par.find(maxKey) != std::string::npos)
                return room;
            return room / 2;
        };
        float tx = align("xMin", "xMax", width - box.width * s);
        float ty = align("YMin", "YMax", height - box.height * s);
        // Read right to left: move the box corner to the origin, scale, then shift into alignment.
        // The shift is in viewport units because it comes after the scaling.
        return Affine2::translation(tx, ty) * Affine2::scaling(s, s) * toOrigin;
    }

    // Gradients stand in as one colour: the average of their stops (through href when a
    // gradient has none of its own).
    std::optional<ColorF> gradientColor(pugi::xml_node g) {
        // The hop count ends href chains that loop, such as two stopless gradients naming each
        // other. After eight gradients without stops the result is nullopt.
        for (int hops = 0; g && hops < 8; ++hops) {
            ColorF sum{0, 0, 0, 0};
            int count = 0;
            for (pugi::xml_node stop : g.children()) {
                if (localName(stop.name()) != "stop")
                    continue;
                ColorF c{0, 0, 0, 1};
                float opacity = 1;
                // Shared by attributes and style declarations; the style pass runs second and so
                // overrides. An unreadable value leaves what was there before, initially opaque
                // black.
                auto take = [&](std::string_view name, std::string_view value) {
                    if (name == "stop-color") {
                        if (auto col = readColor(value))
                            c = *col;
                    } else if (name == "stop-opacity") {
                        if (auto o = readUnitValue(value))
                            opacity = *o;
                    }
                };
                for (pugi::xml_attribute a : stop.attributes())
                    take(a.name(), a.value());
                forEachDeclaration(stop.attribute("style").value(), take);
                sum.r += c.r;
                sum.g += c.g;
                sum.b += c.b;
                // Stops count equally whatever their offset, and colour is not weighted by alpha.
                // Opaque red with blue at stop-opacity 0 averages to (0.5, 0, 0.5) with alpha 0.5.
                sum.a += c.a * opacity;
                ++count;
            }
            if (count > 0)
                return ColorF{sum.r / count, sum.g / count, sum.b / count, sum.a / count};
            g = byReference(href(g));
        }
        return std::nullopt;
    }

    // Has three outcomes: a colour, an empty Paint meaning "draw nothing", and nullopt for a
    // missing or unsupported target, which leaves the choice to the caller's fallback. Keep the
    // last two apart when adding paint kinds.
    std::optional<Paint> paintServer(std::string_view reference) override {
        pugi::xml_node target = byReference(reference);
        if (!target)
            return std::nullopt;
        std::string_view kind = localName(target.name());
        if (kind == "linearGradient" || kind == "radialGradient") {
            if (auto c = gradientColor(target))
                return Paint{Paint::Kind::Color, *c};
            return Paint{}; // a gradient without stops paints nothing
        }
        warnOnce("paint:" + std::string(kind),
                 "<" + std::string(kind) + "> paint not supported; fallback used");
        return std::nullopt;
    }

    // Presentation attributes, then the style attribute, which wins.
    void applyPresentation(pugi::xml_node n, Style& s) {
        // display does not inherit, so it starts afresh for each element even though s arrives as
        // a copy of the parent's style.
        s.displayed = true;
        for (pugi::xml_attribute a : n.attributes())
            applyProperty(a.name(), a.value(), s, *this);
        forEachDeclaration(n.attribute("style").value(),
                           [&](std::string_view k, std::string_view v) { applyProperty(k, v, s, *this); });
    }

    Affine2 elementTransform(pugi::xml_node n) {
        pugi::xml_attribute a = n.attribute("transform");
        if (!a)
            return {};
        // An unreadable transform list is reported and dropped whole; no leading part of it is
        // applied.
        auto t = readTransform(a.value());
        if (!t) {
            invalid("transform", a.value());
            return {};
        }
        return *t;
    }

    // ---- tree walk --------------------------------------------------------------------

    void count(int depth) {
        // Counts visits, not distinct elements: content drawn through <use> or a clip path counts
        // again each time. This bounds nested reuse, where three levels of ten <use> elements
        // would turn one shape into a thousand.
        if (++elements_ > options_.limits.maxElements)
            throw ParseFailure{"more than " + std::to_string(options_.limits.maxElements) + " elements"};
        // Bounds the recursion of element(), children() and use(), which all pass a growing depth.
        if (depth > options_.limits.maxDepth)
            throw ParseFailure{"elements nested deeper than " + std::to_string(options_.limits.maxDepth)};
    }

    void children(pugi::xml_node parent, const Style& style, const Affine2& ctm, int depth) {
        for (pugi::xml_node c : parent.children())
            if (c.type() == pugi::node_element)
                element(c, style, ctm, depth);
    }

    // Draws one element and what is below it. The order matters: count first so that skipped
    // elements count too, then filter by name, settle style, extend the transform, push the clip,
    // and only then dispatch by kind.
    void element(pugi::xml_node n, const Style& parentStyle, const Affine2& parentCtm, int depth) {
        count(depth);
        std::string_view name = localName(n.name());
        if (name.find(':') != std::string_view::npos)
            return; // editor metadata in other namespaces (sodipodi:, inkscape:, ...)
        // These produce nothing where they stand and need no warning. Symbols, gradients and clip
        // paths take effect through references, which use(), paintServer() and pushClip() resolve.
        static const std::set<std::string_view> kSilent{"defs",           "symbol",   "linearGradient",
                                                        "radialGradient", "stop",     "title",
                                                        "desc",           "metadata", "clipPath"};
        if (kSilent.count(name))
            return;
        static const std::set<std::string_view> kShapes{"path", "rect",     "circle", "ellipse",
                                                        "line", "polyline", "polygon"};
        bool container = name == "g" || name == "a" || name == "switch" || name == "svg" || name == "use";
        if (!container && !kShapes.count(name)) {
            warnOnce("element:" + std::string(name), "<" + std::string(name) + "> is not supported; skipped");
            return;
        }
        Style style = parentStyle;
        applyPresentation(n, style);
        // Drops the whole subtree. Visibility is tested in shape() instead, because a child of a
        // hidden group may turn itself visible again.
        if (!style.displayed)
            return;
        // The parent stands on the left, so a point goes through the element's own transform
        // first. The clip path below is read with this ctm, in the element's user space.
        Affine2 ctm = parentCtm * elementTransform(n);
        const bool clipped = pushClip(n, ctm, depth);
        // Pops the clip however the function is left, including by a ParseFailure, so pushes and
        // pops stay paired.
        struct PopClip {
            Parser* parser;
            bool on;
            ~PopClip() {
                if (on)
                    parser->clipStack_.pop_back();
            }
        } popClip{this, clipped};
        if (name == "g" || name == "a") {
            children(n, style, ctm, depth + 1);
        } else if (name == "switch") {
            // Draws the first child element and ignores its siblings, even when that first child
            // turns out to be skipped or hidden.
            for (pugi::xml_node c : n.children())
                if (c.type() == pugi::node_element) {
                    element(c, style, ctm, depth + 1);
                    break;
                }
        } else if (name == "svg") {
            // Missing sizes mean the full current viewport. They are read here, before
            // nestedViewport() replaces viewport_, so percentages refer to the outer one.
            nestedViewport(n, n, style, ctm, depth, lengthAttr(n, "width", Axis::X, viewport_.x),
                           lengthAttr(n, "height", Axis::Y, viewport_.y));
        } else if (name == "use") {
            use(n, style, ctm, depth);
        } else {
            shape(n, name, style, ctm);
        }
    }

    // A nested <svg> or an instantiated <symbol>: content of `content` inside a viewport of
    // width × height at the element's x, y.
    void nestedViewport(pugi::xml_node placement, pugi::xml_node content, const Style& style, Affine2 ctm,
                        int depth, float width, float height) {
        // Applies only when the placed element is an <svg>; a symbol is placed by its <use>. An
        // <svg x="5"> reached through <use x="10"> lands at 15, since both shifts add up.
        if (localName(placement.name()) == "svg")
            ctm = ctm * Affine2::translation(lengthAttr(placement, "x", Axis::X, 0),
                                             lengthAttr(placement, "y", Axis::Y, 0));
        // Saved after x and y are resolved against the outer viewport, and restored below so that
        // later siblings measure percentages as before.
        Vec2f saved = viewport_;
        if (auto box = readViewBox(content)) {
            ctm = ctm * viewBoxTransform(*box, width, height, content);
            viewport_ = {box->width, box->height};
        } else {
            viewport_ = {width, height};
        }
        children(content, style, ctm, depth + 1);
        viewport_ = saved;
    }

    void use(pugi::xml_node n, const Style& style, Affine2 ctm, int depth) {
        pugi::xml_node target = byReference(href(n));
        if (!target) {
            warnOnce("use:missing",
                     std::string("<use> refers to a missing element \"") + href(n) + "\"; skipped");
            return;
        }
        // Starts at the <use> itself, so a direct self-reference is caught along with a reference
        // to an enclosing group.
        for (pugi::xml_node up = n; up; up = up.parent())
            if (up == target)
                throw ParseFailure{std::string("<use> refers to its own ancestor \"") + href(n) + "\""};
        // Catches loops that pass through other targets. If group a holds a use of b and b holds a
        // use of a, drawing a stacks b, then a, and the next use finds b already there.
        if (std::find(useStack_.begin(), useStack_.end(), target) != useStack_.end())
            throw ParseFailure{std::string("<use> reference cycle through \"") + href(n) + "\""};
        if (static_cast<int>(useStack_.size()) >= options_.limits.maxUseDepth)
            throw ParseFailure{"<use> nested deeper than " + std::to_string(options_.limits.maxUseDepth)};
        useStack_.push_back(target);
        // ctm already holds the <use> element's own transform, so x and y are shifts inside that
        // transform.
        ctm = ctm * Affine2::translation(lengthAttr(n, "x", Axis::X, 0), lengthAttr(n, "y", Axis::Y, 0));
        std::string_view kind = localName(target.name());
        if (kind == "symbol" || kind == "svg") {
            // element() would skip a symbol as silent, so its counting, style and transform are
            // done here before the viewport is set up.
            count(depth + 1);
            Style inner = style;
            applyPresentation(target, inner);
            if (inner.displayed) {
                // The size on the <use> wins, then the target's own, then the current viewport.
                float width =
                    lengthAttr(n, "width", Axis::X, lengthAttr(target, "width", Axis::X, viewport_.x));
                float height =
                    lengthAttr(n, "height", Axis::Y, lengthAttr(target, "height", Axis::Y, viewport_.y));
                nestedViewport(target, target, inner, ctm * elementTransform(target), depth + 1, width,
                               height);
            }
        } else {
            // Drawn as if it were a child of the <use>: it inherits the style here, not that of
            // the place where it is defined.
            element(target, style, ctm, depth + 1);
        }
        useStack_.pop_back();
    }

    // ---- clip paths -------------------------------------------------------------------

    // The clip path an element names (clip-path attribute or style declaration), read in the
    // element's user space and pushed for everything drawn inside it. False when it names none.
    bool pushClip(pugi::xml_node n, const Affine2& ctm, int depth) {
        // This also stops recursion, since content of a clip path that names a clip path would
        // otherwise start collecting again.
        if (collectingClip_)
            return false; // a clip path's own content is geometry only
        std::string_view ref = n.attribute("clip-path").value();
        forEachDeclaration(n.attribute("style").value(), [&](std::string_view k, std::string_view v) {
            if (k == "clip-path")
                ref = v;
        });
        ref = trim(ref);
        if (ref.empty() || ref == "none")
            return false;
        if (!ref.starts_with("url(") || !ref.ends_with(")")) {
            invalid("clip-path", ref);
            return false;
        }
        // Removes the 4 characters of "url(" and the closing bracket: "url(#c)" has 7 characters,
        // so 2 remain, "#c". The shortest text to get here is "url()", so size - 5 cannot wrap.
        std::string_view inner = trim(ref.substr(4, ref.size() - 5));
        if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\''))
            inner = inner.substr(1, inner.size() - 2);
        pugi::xml_node clip = byReference(inner);
        if (!clip || localName(clip.name()) != "clipPath") {
            warnOnce("clip:missing",
                     "clip-path refers to a missing clip path \"" + std::string(inner) + "\"; ignored");
            return false;
        }
        if (std::string_view(clip.attribute("clipPathUnits").value()) == "objectBoundingBox") {
            warnOnce("clip:units", "clip paths in objectBoundingBox units are not applied");
            return false;
        }
        SvgClip out;
        // The clip path's own transform applies inside the user space of the element being
        // clipped, not where the clip path is written.
        const Affine2 clipCtm = ctm * elementTransform(clip);
        collectingClip_ = true;
        // Clip content goes through the ordinary shape code and lands at the end of scene_.shapes.
        // Entries from this index on are then moved into the clip and cut off again, so they are
        // not drawn as shapes.
        const size_t before = scene_.shapes.size();
        Style geometry; // fill rules aside, a clip path's paint does not matter
        for (pugi::xml_node c : clip.children())
            if (c.type() == pugi::node_element)
                element(c, geometry, clipCtm, depth + 1);
        collectingClip_ = false;
        for (size_t i = before; i < scene_.shapes.size(); ++i)
            out.pieces.push_back({std::move(scene_.shapes[i].subpaths), scene_.shapes[i].transform});
        scene_.shapes.resize(before);
        clipStack_.push_back(std::move(out)); // an empty clip path hides everything, as SVG says
        return true;
    }

    // ---- shapes -----------------------------------------------------------------------

    void shape(pugi::xml_node n, std::string_view name, const Style& style, const Affine2& ctm) {
        std::vector<SvgSubpath> subpaths;
        auto len = [&](const char* attr, Axis axis) { return lengthAttr(n, attr, axis, 0); };
        if (name == "path") {
            std::string error;
            subpaths = readPathData(n.attribute("d").value(), commandBudget_, &error);
            if (!error.empty()) {
                // readPathData() reports both bad syntax and an exhausted budget through error. A
                // budget of 0 is taken as the limit and ends the parse; otherwise the readable
                // part of the path is kept.
                if (commandBudget_ == 0)
                    throw ParseFailure{"more than " + std::to_string(options_.limits.maxPathCommands) +
                                       " path commands"};
                warnOnce("path-data", "path data error (" + error + "); drawn up to the error");
            }
        } else if (name == "rect") {
            // A missing rx or ry takes the other's value.
            bool hasRx = n.attribute("rx"), hasRy = n.attribute("ry");
            float rx = len("rx", Axis::X), ry = len("ry", Axis::Y);
            if (auto o = rectOutline(len("x", Axis::X), len("y", Axis::Y), len("width", Axis::X),
                                     len("height", Axis::Y), hasRx ? rx : ry, hasRy ? ry : rx))
                subpaths.push_back(std::move(*o));
        } else if (name == "circle") {
            float r = len("r", Axis::Other);
            if (auto o = ellipseOutline(len("cx", Axis::X), len("cy", Axis::Y), r, r))
                subpaths.push_back(std::move(*o));
        } else if (name == "ellipse") {
            bool hasRx = n.attribute("rx"), hasRy = n.attribute("ry");
            float rx = len("rx", Axis::X), ry = len("ry", Axis::Y);
            if (auto o =
                    ellipseOutline(len("cx", Axis::X), len("cy", Axis::Y), hasRx ? rx : ry, hasRy ? ry : rx))
                subpaths.push_back(std::move(*o));
        } else if (name == "line") {
            // A segment left at its default kind is a straight line, so only p[0], the end point,
            // is set.
            SvgSubpath sp;
            sp.start = {len("x1", Axis::X), len("y1", Axis::Y)};
            SvgSegment s;
            s.p[0] = {len("x2", Axis::X), len("y2", Axis::Y)};
            sp.segments.push_back(s);
            subpaths.push_back(sp);
        } else { // polyline, polygon
            std::string_view text = n.attribute("points").value();
            std::vector<float> values;
            size_t pos = 0;
            skipSeparators(text, pos);
            while (pos < text.size()) {
                auto v = readNumber(text, pos);
                if (!v) {
                    warnOnce("points", "bad number in points; drawn up to the error");
                    break;
                }
                values.push_back(*v);
                skipSeparators(text, pos);
            }
            // Compared before subtracting because the budget is unsigned and would wrap.
            if (values.size() / 2 > commandBudget_)
                throw ParseFailure{"more than " + std::to_string(options_.limits.maxPathCommands) +
                                   " path commands"};
            commandBudget_ -= values.size() / 2;
            if (values.size() >= 4) {
                SvgSubpath sp;
                sp.start = {values[0], values[1]};
                // A trailing odd number is ignored: "1,2 3,4 5" gives a start at (1,2) and one
                // line to (3,4).
                for (size_t i = 2; i + 1 < values.size(); i += 2) {
                    SvgSegment s;
                    s.p[0] = {values[i], values[i + 1]};
                    sp.segments.push_back(s);
                }
                sp.closed = name == "polygon";
                subpaths.push_back(std::move(sp));
            }
        }
        if (subpaths.empty() || !style.visible)
            return;
        if (scene_.shapes.size() >= options_.limits.maxShapes)
            throw ParseFailure{"more than " + std::to_string(options_.limits.maxShapes) + " shapes"};
        SvgShape out;
        out.subpaths = std::move(subpaths);
        out.transform = ctm;
        // Shapes drawn through <use> carry the id and offset of the element they come from, so
        // several shapes may share them.
        out.id = n.attribute("id").value();
        out.element = std::string(name);
        // offset_debug() is negative when the position is unknown; that is stored as 0.
        out.sourceOffset = size_t(n.offset_debug() > 0 ? n.offset_debug() : 0);
        out.fillGiven = style.fillGiven;
        // A copy of all enclosing clips, outermost first, so the shape stays complete once the
        // walk has moved on and the stack is popped.
        out.clips = clipStack_;
        // currentColor is resolved here, against the element's final colour. Alpha 1 with
        // fill-opacity 0.5 and opacity 0.5 ends as 0.25.
        auto resolve = [&](const Paint& p, float opacity) -> std::optional<ColorF> {
            if (p.kind == Paint::Kind::None)
                return std::nullopt;
            ColorF c = p.kind == Paint::Kind::CurrentColor ? style.color : p.color;
            // Folding opacity into alpha keeps an opaque colour's alpha exactly 1.
            c.a = c.a * opacity * style.opacity;
            return c;
        };
        if (auto c = resolve(style.fill, style.fillOpacity))
            out.fill = SvgFill{*c, style.fillRule};
        if (auto c = resolve(style.stroke, style.strokeOpacity); c && style.strokeWidth > 0)
            out.stroke = SvgStroke{*c, style.strokeWidth, style.join, style.cap, style.miterLimit};
        if (!(out.fill || out.stroke))
            return;
        // Comes after the stroke is set because the check reads its width.
        if (!withinDrawing(out)) {
            warnOnce("range", "coordinates not finite or far outside the drawing; shape skipped");
            return;
        }
        scene_.shapes.push_back(std::move(out));
    }

    // Whether every point, radius and stroke width of the shape is finite and lies within
    // limits::coordinateSpan drawing sizes of the drawing's centre, in scene units. A circle of
    // radius 1e38 or a viewBox of 1e-30 would otherwise reach the tessellator and the
    // rasteriser with sizes no flattening budget or clip can bound in time.
    bool withinDrawing(const SvgShape& shape) const {
        const Rectf& v = scene_.viewport;
        // At least 1, so that an empty or tiny drawing still leaves a usable bound.
        const double size = std::max({static_cast<double>(v.width), static_cast<double>(v.height), 1.0});
        const double bound = limits::coordinateSpan * size;
        const double cx = v.x + v.width / 2.0, cy = v.y + v.height / 2.0;
        const Affine2& m = shape.transform;
        // The length of the longer transformed unit axis, used to carry radii and widths into
        // scene units. A scaling by 3 and 4 gives 4.
        const double stretch = std::sqrt(std::max({m.a * m.a + m.b * m.b, m.c * m.c + m.d * m.d, 0.0f}));
        auto near = [&](Vec2f p, double radius) {
            // A float product that overflows becomes infinite, or NaN after adding, and isfinite
            // then rejects the shape.
            const double x = m.a * p.x + m.c * p.y + m.e, y = m.b * p.x + m.d * p.y + m.f;
            const double r = radius * stretch;
            return std::isfinite(x) && std::isfinite(y) && std::isfinite(r) &&
                   std::abs(x - cx) + r <= bound && std::abs(y - cy) + r <= bound;
        };
        if (shape.stroke && !(std::isfinite(shape.stroke->width) && shape.stroke->width * stretch <= bound))
            return false;
        for (const SvgSubpath& sp : shape.subpaths) {
            if (!near(sp.start, 0))
                return false;
            for (const SvgSegment& seg : sp.segments) {
                // Control points are tested along with end points; a Bézier curve lies within the
                // hull of its points, so the curve needs no sampling.
                const int points = seg.kind == SvgSegment::Kind::Cubic  ? 3
                                   : seg.kind == SvgSegment::Kind::Line ? 1
                                                                        : 2;
                const double radius =
                    seg.kind == SvgSegment::Kind::Arc ? std::max(std::abs(seg.rx), std::abs(seg.ry)) : 0;
                // For an arc p[0] is the centre, so it is tested with the radius and covers the
                // full ellipse; p[1] is its end point.
                for (int i = 0; i < points; ++i)
                    if (!near(seg.p[i], i == 0 ? radius : 0))
                        return false;
            }
        }
        return true;
    }

    // Held by reference, so the options must outlive the parser.
    const SvgParseOptions& options_;
    float dpi_ = 96;
    // Owns the tree that the node handles in ids_ and useStack_ point into.
    pugi::xml_document doc_;
    std::unordered_map<std::string, pugi::xml_node> ids_;
    std::set<std::string> warned_;
    // Targets being instantiated right now, outermost first.
    std::vector<pugi::xml_node> useStack_;
    std::vector<SvgClip> clipStack_;
    bool collectingClip_ = false;
    Vec2f viewport_; // the nearest viewport's size, for percentages
    size_t elements_ = 0;
    size_t commandBudget_ = 0;
    SvgScene scene_;
};

} // namespace

// Returns a complete scene or nothing: failures are logged and no partly built scene comes out.
// The size check runs before any work on the text. Exceptions other than the two caught here pass
// through to the caller.
std::optional<SvgScene> parseSvg(std::string_view text, const SvgParseOptions& options) {
    if (text.size() > options.limits.maxTextBytes) {
        logError("SVG rejected: " + std::to_string(text.size()) + " bytes, more than the limit of " +
                 std::to_string(options.limits.maxTextBytes));
        return std::nullopt;
    }
    try {
        return Parser(options).parse(text);
    } catch (const ParseFailure& failure) {
        logError("SVG rejected: " + failure.message);
    } catch (const std::bad_alloc&) {
        logError("SVG rejected: out of memory");
    }
    return std::nullopt;
}

} // namespace plat
