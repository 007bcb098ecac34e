/*
 * Moves text from the XML tree into runs and later paints those runs with one font. All text
 * elements are collected and read first, and only then is each swapped for a marker rectangle
 * whose id carries the run's index; that index links the engine's resolved shape back to its run.
 * Drawing checks glyph coverage, then measures and places the text in the run's own units. Faces
 * live in a process-wide table shared by all font objects, so an object is just a file name and an
 * index.
 */
#include "tools/sprite/SpriteText.h"

#include "platform/cairo_font.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace sprite {

namespace {

constexpr std::string_view probePrefix = "tintora-sprite-text-";

// The result is a view into the argument's storage, so it is valid only as long as that storage.
std::string_view trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Lets prefixed documents match too: "svg:text" gives "text".
std::string_view localName(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The property as the element itself states it: its style declaration wins over the
// presentation attribute. Empty when the element does not state it.
std::string ownProperty(pugi::xml_node n, std::string_view name) {
    // Each pass cuts one declaration off the front. For "fill:red; font-size: 12px" and the name
    // font-size, the first is skipped and the second gives "12px" after trimming.
    std::string_view style = n.attribute("style").value();
    std::string found;
    while (!style.empty()) {
        const size_t end = style.find(';');
        const std::string_view declaration = style.substr(0, end);
        style = end == std::string_view::npos ? std::string_view() : style.substr(end + 1);
        const size_t colon = declaration.find(':');
        if (colon != std::string_view::npos && trim(declaration.substr(0, colon)) == name)
            found = std::string(trim(declaration.substr(colon + 1))); // the last declaration wins
    }
    // A declaration with an empty value counts as not stated, so the attribute still gets its
    // turn.
    if (!found.empty())
        return found;
    return std::string(trim(n.attribute(std::string(name).c_str()).value()));
}

// The property of the element or, when it does not state it (or says "inherit"), of the
// nearest ancestor that does. Empty when none does.
std::string inheritedProperty(pugi::xml_node n, std::string_view name) {
    // The walk stops at the document node, which is not an element.
    for (; n && n.type() == pugi::node_element; n = n.parent()) {
        std::string value = ownProperty(n, name);
        if (!value.empty() && value != "inherit")
            return value;
    }
    return {};
}

// The whole text must be one finite number. "12em" fails because from_chars stops before the end,
// "+5" because from_chars takes no plus sign, and "inf" because of the finiteness check.
std::optional<float> readNumber(std::string_view text) {
    text = trim(text);
    float value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A length in user units: a number, optionally followed by "px".
std::optional<float> readLength(std::string_view text) {
    text = trim(text);
    if (text.ends_with("px"))
        text.remove_suffix(2);
    // readNumber trims again, so "12 px" reads as 12.
    return readNumber(text);
}

// The first entry of a coordinate list ("10", "10 20 30", "10,20"); 0 when absent.
std::optional<float> readFirstCoordinate(std::string_view text) {
    text = trim(text);
    if (text.empty())
        return 0.0f;
    // "10px,20" is cut to "10px" and gives 10. A value that is present but unreadable, such as
    // "5%", gives none rather than 0, which lets readRun tell it from an absent one.
    const size_t end = text.find_first_of(" ,\t\n\r");
    return readLength(text.substr(0, end));
}

// Every character inside the element, white space treated as SVG does by default: newlines
// removed, tabs as spaces, runs of spaces collapsed, leading and trailing spaces dropped.
std::string collapsedContent(pugi::xml_node text) {
    std::string raw;
    // Text nodes at any depth are appended in document order, so nested tspan content joins the
    // string where it stands.
    struct Collect : pugi::xml_tree_walker {
        std::string* out;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
                *out += n.value();
            return true;
        }
    } collect;
    collect.out = &raw;
    text.traverse(collect);
    std::string out;
    for (char c : raw) {
        // A newline vanishes without leaving a space, so "a\nb" becomes "ab", while "a\n  b"
        // becomes "a b" through its indentation.
        if (c == '\n' || c == '\r')
            continue;
        if (c == '\t')
            c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Names the element for messages, counting from 1: index 0 is "<text> #1".
std::string describe(pugi::xml_node n, size_t index) {
    std::string what = "<text> #" + std::to_string(index + 1);
    if (const char* id = n.attribute("id").value(); *id)
        what += " (id \"" + std::string(id) + "\")";
    return what;
}

// Must run before makeProbe, which deletes the content read here. Position comes from the element
// alone; the other properties may come from ancestors. On failure `run` can be partly filled.
bool readRun(pugi::xml_node n, size_t index, TextRun& run, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = describe(n, index) + ": " + why;
        return false;
    };
    run.text = collapsedContent(n);

    const std::optional<float> x = readFirstCoordinate(n.attribute("x").value());
    const std::optional<float> y = readFirstCoordinate(n.attribute("y").value());
    if (!x || !y)
        return fail("x and y must be numbers in user units");
    run.x = *x;
    run.y = *y;

    // When no size is stated anywhere, the run keeps its default.
    if (const std::string size = inheritedProperty(n, "font-size"); !size.empty()) {
        const std::optional<float> value = readLength(size);
        if (!value || *value <= 0)
            return fail("font-size \"" + size + "\" is not a positive number of user units");
        run.fontSize = *value;
    }

    const std::string anchor = inheritedProperty(n, "text-anchor");
    if (anchor.empty() || anchor == "start")
        run.anchor = TextAnchor::Start;
    else if (anchor == "middle")
        run.anchor = TextAnchor::Middle;
    else if (anchor == "end")
        run.anchor = TextAnchor::End;
    else
        return fail("text-anchor \"" + anchor + "\" is not start, middle or end");

    const std::string weight = inheritedProperty(n, "font-weight");
    if (weight.empty() || weight == "normal" || weight == "lighter") {
        run.bold = false;
    } else if (weight == "bold" || weight == "bolder") {
        // Numbers split at 600: "600" is bold, "599" is not. "bolder" and "lighter" are taken as
        // fixed weights, not relative to the parent's.
        run.bold = true;
    } else if (std::optional<float> number = readNumber(weight)) {
        run.bold = *number >= 600;
    } else {
        return fail("font-weight \"" + weight + "\" is not normal, bold or a number");
    }

    const std::string baseline = inheritedProperty(n, "dominant-baseline");
    if (baseline.empty() || baseline == "auto" || baseline == "alphabetic")
        run.baseline = TextBaseline::Alphabetic;
    else if (baseline == "middle" || baseline == "central")
        run.baseline = TextBaseline::Middle;
    else
        return fail("dominant-baseline \"" + baseline + "\" is not auto, alphabetic, middle or central");
    return true;
}

// Turns the <text> element into a group holding a 1 × 1 rectangle at the user-space origin.
// The group keeps every attribute (id, so <use> still finds it; fill, opacity, transform,
// style, display), which the rectangle inherits or sits under as the text would.
void makeProbe(pugi::xml_node n, size_t index) {
    // A copy, because set_name below replaces the string that n.name() points to.
    std::string name = n.name();
    // The element was chosen for its local name "text", so the last four characters can be cut:
    // "svg:text" leaves "svg:", giving "svg:g" and "svg:rect". Keeping the prefix keeps both
    // elements in the SVG namespace.
    const std::string prefix = name.substr(0, name.size() - 4); // a namespace prefix ("svg:text")
    n.set_name((prefix + "g").c_str());
    while (n.first_child())
        n.remove_child(n.first_child());
    pugi::xml_node probe = n.append_child((prefix + "rect").c_str());
    probe.append_attribute("x") = "0";
    probe.append_attribute("y") = "0";
    probe.append_attribute("width") = "1";
    probe.append_attribute("height") = "1";
    probe.append_attribute("id") = probeId(index).c_str();
}

// One UTF-8 code point at pos (advanced past it); none for a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view s, size_t& pos) {
    // pos must be below s.size(), as the lead byte is read unchecked. pos moves only on success.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || pos + length > s.size())
        return std::nullopt;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
    // Bytes E2 82 AC start with 2, become 0x82 after the second byte and 0x20AC after the third.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    return cp;
}

// FreeType faces and their cairo faces, opened once per (file, index, weight) and kept for
// the process: cairo may keep a face in its caches after the last reference is dropped.
struct OpenFonts {
    FT_Library library = nullptr;
    std::map<std::tuple<std::string, int, bool>, std::pair<FT_Face, cairo_font_face_t*>> faces;
};

OpenFonts& openFonts() {
    static OpenFonts* fonts = new OpenFonts; // never destroyed, see above
    return *fonts;
}

// The returned pointer stays valid while other faces are added, since std::map does not move its
// elements and none is erased. A failed open is not stored, so the next call tries again.
const std::pair<FT_Face, cairo_font_face_t*>* openFace(const std::string& file, int index, bool bold,
                                                       std::string& error) {
    if (file.empty()) {
        error = "the drawing has text but no font was given";
        return nullptr;
    }
    OpenFonts& fonts = openFonts();
    const auto key = std::make_tuple(file, index, bold);
    if (auto it = fonts.faces.find(key); it != fonts.faces.end())
        return &it->second;
    // The library starts with the first face needed. Resetting the pointer on failure lets a later
    // call try again.
    if (!fonts.library && FT_Init_FreeType(&fonts.library) != 0) {
        fonts.library = nullptr;
        error = "FreeType cannot be started";
        return nullptr;
    }
    FT_Face ft = nullptr;
    cairo_font_face_t* face = plat::openCairoFontFace(fonts.library, file, index, bold, ft, error);
    if (!face)
        return nullptr;
    return &fonts.faces.emplace(key, std::make_pair(ft, face)).first->second;
}

} // namespace

std::string probeId(size_t index) {
    return std::string(probePrefix) + std::to_string(index);
}

// Inverse of probeId. Everything after the prefix must be a decimal number that fits size_t: the
// prefix followed by "7" gives 7, while "7b", nothing at all or an overflowing number gives none.
std::optional<size_t> probeIndex(std::string_view id) {
    if (!id.starts_with(probePrefix))
        return std::nullopt;
    id.remove_prefix(probePrefix.size());
    size_t index = 0;
    auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), index);
    if (ec != std::errc() || ptr != id.data() + id.size())
        return std::nullopt;
    return index;
}

bool takeTextRuns(pugi::xml_document& document, std::vector<TextRun>& runs, std::string& error) {
    std::vector<pugi::xml_node> texts;
    struct Find : pugi::xml_tree_walker {
        std::vector<pugi::xml_node>* out;
        bool for_each(pugi::xml_node& n) override {
            // A <text> inside another is content of the outer one (read as tspan text).
            if (n.type() == pugi::node_element && localName(n.name()) == "text") {
                bool nested = false;
                // Skipping nested elements also keeps the collected handles valid, because
                // makeProbe removes the children of the outer one.
                for (pugi::xml_node p = n.parent(); p && !nested; p = p.parent())
                    nested = p.type() == pugi::node_element && localName(p.name()) == "text";
                if (!nested)
                    out->push_back(n);
            }
            return true;
        }
    } find;
    find.out = &texts;
    // The traversal is depth first, so run indexes follow document order.
    document.traverse(find);

    runs.clear();
    runs.reserve(texts.size());
    // Reading is finished for every element before any is changed, so a failure leaves the
    // document as it was, though `runs` then holds those read so far.
    for (size_t i = 0; i < texts.size(); ++i) {
        TextRun run;
        if (!readRun(texts[i], i, run, error))
            return false;
        runs.push_back(std::move(run));
    }
    for (size_t i = 0; i < texts.size(); ++i)
        makeProbe(texts[i], i);
    return true;
}

// Opens nothing: an empty file name becomes an error only once a face is asked for.
SpriteFont::SpriteFont(std::string file, int faceIndex) : file_(std::move(file)), faceIndex_(faceIndex) {}

// The face belongs to the shared table, so callers must not destroy it.
cairo_font_face_t* SpriteFont::face(bool bold, std::string& error) {
    const auto* opened = openFace(file_, faceIndex_, bold, error);
    return opened ? opened->second : nullptr;
}

// False has two meanings: with `error` set, the font or the text is unusable; with only `missing`
// set, a glyph is lacking. The regular face answers for both weights, as both come from the same
// file and index.
bool SpriteFont::covers(std::string_view text, std::string& missing, std::string& error) {
    const auto* opened = openFace(file_, faceIndex_, false, error);
    if (!opened)
        return false;
    for (size_t pos = 0; pos < text.size();) {
        const std::optional<char32_t> cp = nextCodePoint(text, pos);
        if (!cp) {
            error = "the text is not valid UTF-8";
            return false;
        }
        // Glyph index 0 is FreeType's answer for a character the face does not map.
        if (FT_Get_Char_Index(opened->first, *cp) == 0) {
            char code[16];
            // At least four digits: 0xE9 becomes "U+00E9", 0x1F600 becomes "U+1F600".
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*cp));
            missing = code;
            return false;
        }
    }
    return true;
}

bool drawTextRun(cairo_t* cr, const TextRun& run, const plat::Affine2& transform, const plat::ColorF& color,
                 SpriteFont& font, std::string& error) {
    // Returning before the font is touched means an empty label needs no font file.
    if (run.text.empty())
        return true;
    std::string missing;
    if (!font.covers(run.text, missing, error)) {
        // Tells a lacking glyph from a font failure, which relies on `error` being empty when
        // drawTextRun is called.
        if (error.empty())
            error = "the font " + font.file() + " has no glyph for " + missing + " in \"" + run.text + "\"";
        return false;
    }
    cairo_font_face_t* face = font.face(run.bold, error);
    if (!face)
        return false;

    cairo_save(cr);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.e, transform.f);
    // Multiplies onto the current matrix, so the caller's shift of the viewport still applies.
    cairo_transform(cr, &matrix);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, run.fontSize);
    // Unhinted outlines with grey antialiasing: the same shapes at any position or scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);

    cairo_text_extents_t extents;
    // Measured only after face, size and options are set, because the extents depend on them. They
    // are in the run's user units, like x and y.
    cairo_text_extents(cr, run.text.c_str(), &extents);
    // With x 100 and an advance of 40, the text starts at 100, 80 or 60 for start, middle or end.
    double x = run.x;
    if (run.anchor == TextAnchor::Middle)
        x -= extents.x_advance / 2;
    else if (run.anchor == TextAnchor::End)
        x -= extents.x_advance;
    double y = run.y;
    // y_bearing runs from the baseline to the top of the ink and is negative above it. With y 50,
    // a bearing of -14 and a height of 20, the baseline moves to 54 and the ink spans 40 to 60,
    // centred on 50.
    if (run.baseline == TextBaseline::Middle)
        y -= extents.y_bearing + extents.height / 2;
    cairo_move_to(cr, x, y);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_show_text(cr, run.text.c_str());
    cairo_restore(cr);

    // A cairo context keeps its first error, so one check here covers all the calls above.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cairo cannot draw \"") + run.text +
                "\": " + cairo_status_to_string(cairo_status(cr));
        return false;
    }
    return true;
}

} // namespace sprite
