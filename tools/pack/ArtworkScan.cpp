/*
 * Prepares SVG text for the drawing parser and collects warnings about what will look different.
 * One walk over the tree lists the elements in document order, reads style blocks into rules and
 * notes gradient ids; a second pass reports where those gradients are used. If there are style
 * blocks, a last pass writes the matching rules into style attributes and saves the document anew.
 * Line numbers are worked out from node offsets into the input text, so they still refer to the
 * artist's file after the rewrite.
 */
#include "tools/pack/ArtworkScan.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace pack {

namespace {

// Elements may be written with the "svg:" prefix, so "svg:path" and "path" compare equal. Other
// prefixes stay in the name. The view points into the given string.
std::string_view localName(const char* name) {
    std::string_view n(name);
    if (n.starts_with("svg:"))
        n.remove_prefix(4);
    return n;
}

std::string_view trim(std::string_view s) {
    // The cast matters: std::isspace is undefined for negative char values, which bytes of UTF-8
    // text can be.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// One compound selector with at most one tag, one id and one class.
struct Selector {
    std::string tag, id, cls; // empty = any
    int specificity = 0;
};

struct Rule {
    Selector selector;
    std::string declarations;
    size_t order = 0;
};

// "tag", ".cls", "#id", "tag.cls", "tag#id"; anything else (descendants, attributes,
// pseudo-classes) is not read.
bool readSelector(std::string_view text, Selector& out) {
    text = trim(text);
    if (text.empty())
        return false;
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
    size_t i = 0;
    // A leading name is the tag. It is empty when the selector starts with "." or "#".
    while (i < text.size() && isName(text[i]))
        ++i;
    out.tag = std::string(text.substr(0, i));
    if (!out.tag.empty())
        out.specificity += 1;
    // Each further part is a marker and a name. A marker without a name, a second class or id, or
    // another marker such as a space or ":" makes the selector unreadable.
    while (i < text.size()) {
        const char kind = text[i++];
        const size_t start = i;
        while (i < text.size() && isName(text[i]))
            ++i;
        if (i == start)
            return false;
        const std::string name(text.substr(start, i - start));
        if (kind == '.' && out.cls.empty()) {
            out.cls = name;
            // The weights keep the kinds apart, since each kind counts at most once: "path.sky"
            // gets 101 and still loses to "#sun" with 10000.
            out.specificity += 100;
        } else if (kind == '#' && out.id.empty()) {
            out.id = name;
            out.specificity += 10000;
        } else {
            return false;
        }
    }
    if (out.tag == "*")
        out.tag.clear();
    return true;
}

// Appends to rules, so blocks read one after the other keep their order across the whole document.
// Selectors that cannot be read go to skipped for the caller to report.
void readStyleSheet(std::string text, std::vector<Rule>& rules, std::vector<std::string>& skipped) {
    // Comments go first, so that braces or commas inside them do not split a rule. An unclosed
    // comment removes the rest of the sheet.
    for (size_t c; (c = text.find("/*")) != std::string::npos;) {
        const size_t end = text.find("*/", c + 2);
        text.erase(c, end == std::string::npos ? std::string::npos : end + 2 - c);
    }
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('{', pos);
        if (open == std::string::npos)
            break;
        // Without a closing brace the body runs to the end of the text, and pos then ends the
        // loop.
        const size_t close = text.find('}', open);
        const std::string_view selectors = std::string_view(text).substr(pos, open - pos);
        const std::string body =
            text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        pos = close == std::string::npos ? text.size() : close + 1;
        if (trim(selectors).starts_with("@")) {
            skipped.push_back(std::string(trim(selectors)));
            continue;
        }
        size_t start = 0;
        // A selector list gives one rule per entry, all with the same body. The last entry has no
        // comma, so comma becomes the size and start ends one past it. Empty entries, as after a
        // trailing comma, are dropped without a warning.
        while (start <= selectors.size()) {
            size_t comma = selectors.find(',', start);
            if (comma == std::string_view::npos)
                comma = selectors.size();
            Selector s;
            const std::string_view one = selectors.substr(start, comma - start);
            if (readSelector(one, s))
                rules.push_back({s, body, rules.size()});
            else if (!trim(one).empty())
                skipped.push_back(std::string(trim(one)));
            start = comma + 1;
        }
    }
}

// Compares whole words, so "sky" does not match class="skyline". A missing attribute reads as
// empty and matches nothing.
bool hasClass(pugi::xml_node n, const std::string& cls) {
    std::istringstream words(n.attribute("class").value());
    std::string w;
    while (words >> w) {
        if (w == cls)
            return true;
    }
    return false;
}

// All parts the selector names must fit; an empty part accepts any element.
bool matches(const Selector& s, pugi::xml_node n) {
    if (!s.tag.empty() && localName(n.name()) != s.tag)
        return false;
    if (!s.id.empty() && s.id != n.attribute("id").value())
        return false;
    return s.cls.empty() || hasClass(n, s.cls);
}

std::string describe(pugi::xml_node n, std::string_view text) {
    std::string d = "<" + std::string(localName(n.name()));
    if (const char* id = n.attribute("id").value(); *id)
        d += " id=\"" + std::string(id) + "\"";
    d += "> (line " + std::to_string(lineAt(text, size_t(std::max<ptrdiff_t>(0, n.offset_debug())))) + ")";
    return d;
}

// Elements the drawing parser leaves out, and why the artist should care.
const std::map<std::string_view, std::string_view> unsupported = {
    {"text", "text is not drawn; convert it to outlines"},
    {"image", "embedded images are not drawn"},
    {"mask", "masks are not applied"},
    {"filter", "filters are not applied"},
    {"pattern", "patterns are not drawn; the shape takes its fallback colour"},
    {"foreignObject", "foreign content is not drawn"},
    {"marker", "markers are not drawn"},
};

} // namespace

size_t lineAt(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return size_t(std::count(text.begin(), text.begin() + ptrdiff_t(offset), '\n')) + 1;
}

bool scanArtwork(std::string_view text, ScannedArtwork& out) {
    out = ScannedArtwork{};
    // The input is the result until a style block calls for a rewrite, and it stays in place when
    // parsing fails.
    out.text = std::string(text);
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
        return false;
    pugi::xml_node root = doc.document_element();

    std::vector<Rule> rules;
    std::vector<pugi::xml_node> styleBlocks, all;
    std::set<std::string> gradients;
    {
        std::vector<pugi::xml_node> stack{root};
        // An explicit stack takes the place of recursion, so deep nesting does not use up the call
        // stack. Children are pushed last to first, which makes them come off in document order;
        // rule order and the first use of a gradient depend on that.
        while (!stack.empty()) {
            pugi::xml_node n = stack.back();
            stack.pop_back();
            all.push_back(n);
            const std::string_view name = localName(n.name());
            if (name == "style") {
                styleBlocks.push_back(n);
                std::vector<std::string> skipped;
                readStyleSheet(n.text().get(), rules, skipped);
                for (const std::string& s : skipped)
                    out.warnings.push_back(describe(n, text) + ": the rule \"" + s.substr(0, 60) +
                                           "\" is not read (only tag, .class and #id selectors are)");
                continue;
            }
            if (name == "linearGradient" || name == "radialGradient") {
                if (const char* id = n.attribute("id").value(); *id)
                    gradients.insert(id);
            }
            // At most one of these warnings is given per element: an unsupported element is not
            // also reported for its mask or filter attribute.
            if (auto it = unsupported.find(name); it != unsupported.end())
                out.warnings.push_back(describe(n, text) + ": " + std::string(it->second));
            else if (n.attribute("mask"))
                out.warnings.push_back(describe(n, text) + ": its mask is not applied");
            else if (n.attribute("filter"))
                out.warnings.push_back(describe(n, text) + ": its filter is not applied");
            if (name == "clipPath" || name == "mask" || name == "text" || name == "pattern")
                continue; // their content is no separate warning
            for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
                if (c.type() == pugi::node_element)
                    stack.push_back(c);
        }
    }
    // A gradient paint becomes one colour; name the file's first use of each gradient.
    std::set<std::string> named;
    // Runs after the walk because a gradient may be defined further down than the shape that uses
    // it.
    for (pugi::xml_node n : all) {
        std::string paints = std::string(n.attribute("fill").value()) + " " + n.attribute("stroke").value() +
                             " " + n.attribute("style").value();
        for (size_t at = 0; (at = paints.find("url(", at)) != std::string::npos; at += 4) {
            // In "url(#sky)" the "#" is at 4 and the ")" at 8, so the id is the 3 characters from
            // 5. A "#" behind the bracket belongs to something else, such as a colour, and is
            // passed over.
            size_t start = paints.find('#', at), end = paints.find(')', at);
            if (start == std::string::npos || end == std::string::npos || start > end)
                continue;
            std::string id(trim(std::string_view(paints).substr(start + 1, end - start - 1)));
            // With quotes, as in url('#sky'), the closing quote is still attached to the id.
            if (!id.empty() && (id.back() == '"' || id.back() == '\''))
                id.pop_back();
            // insert reports whether the id is new, so a gradient used by many shapes is named
            // once.
            if (gradients.contains(id) && named.insert(id).second)
                out.warnings.push_back(describe(n, text) + ": the gradient \"" + id +
                                       "\" is drawn as the average of its colours");
        }
    }
    if (styleBlocks.empty())
        return true;

    // Rules sit between presentation attributes and the style attribute, so they go in
    // front of the element's own declarations.
    for (pugi::xml_node n : all) {
        std::vector<const Rule*> hits;
        for (const Rule& r : rules) {
            if (matches(r.selector, n))
                hits.push_back(&r);
        }
        if (!hits.empty()) {
            // Later declarations win, so rules go from weakest to strongest. The stable sort keeps
            // sheet order among equals.
            std::stable_sort(hits.begin(), hits.end(), [](const Rule* a, const Rule* b) {
                return a->selector.specificity < b->selector.specificity;
            });
            std::string style;
            for (const Rule* r : hits)
                style += r->declarations + ";";
            pugi::xml_attribute a = n.attribute("style");
            if (!a)
                a = n.append_attribute("style");
            // With fill:red from a class, fill:blue from an id and the element's own stroke:none,
            // the result is "fill:red;fill:blue;stroke:none".
            a.set_value((style + a.value()).c_str());
        }
        // Set on elements without a matching rule as well, because the raw output below drops the
        // line layout for the whole document.
        n.append_attribute("data-tintora-line")
            .set_value(
                std::to_string(lineAt(text, size_t(std::max<ptrdiff_t>(0, n.offset_debug())))).c_str());
    }
    // Removed only after the loop above, since the style nodes are in all too and removing a node
    // makes its handle invalid.
    for (pugi::xml_node s : styleBlocks)
        s.parent().remove_child(s);
    std::ostringstream rewritten;
    doc.save(rewritten, "", pugi::format_raw | pugi::format_no_declaration);
    out.text = rewritten.str();
    out.rewritten = true;
    return true;
}

} // namespace pack
