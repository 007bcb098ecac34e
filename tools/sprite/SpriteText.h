// SpriteText.h — the <text> elements of a sprite source, read and drawn with cairo.
//
// The engine's SVG parser skips text, so the sprite tool reads it itself. Each <text>
// element becomes a TextRun, and in the document it turns into a group with the element's
// own attributes around a 1 × 1 probe rectangle. The engine then resolves for the probe what
// it resolves for any shape: the transform (ancestors, use instances and the viewBox), the
// fill colour with fill-opacity and opacity folded in, display, and the place in drawing
// order, so text is painted exactly where a shape in its place would be.
//
// What a run supports (own attribute or style property, or inherited from an ancestor where
// SVG inherits it):
//   x, y                  the anchor point, user units (the first number of a list; "px" ok)
//   font-size             user units, default 16
//   text-anchor           start | middle | end (x is where the text's advance starts,
//                         centres or ends)
//   font-weight           bold (or a number ≥ 600) draws an emboldened face; others normal
//   dominant-baseline     auto/alphabetic: y is the baseline; middle/central: the centre of
//                         the text's ink box lies on y (centres labels in buttons)
//   fill, fill-opacity, opacity, transform, display   through the probe, as for shapes
// A stroke on text is not drawn. The text-only properties above inherit from the element's
// ancestors in the document (for a label placed by <use>, from those of its definition).
// The content is every character inside the element (tspan text included, tspan attributes
// ignored), white space collapsed as SVG does by default. font-family is ignored: every run
// is drawn in the one face the tool is given; a character the face has no glyph for is an
// error, so a label never shows a missing-glyph box.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/svg.h"

namespace pugi {
class xml_document;
}

namespace sprite {

enum class TextAnchor { Start, Middle, End };
enum class TextBaseline { Alphabetic, Middle };

// One <text> element, in its own user units.
struct TextRun {
    std::string text; // UTF-8, white space collapsed
    float x = 0, y = 0;
    float fontSize = 16;
    TextAnchor anchor = TextAnchor::Start;
    TextBaseline baseline = TextBaseline::Alphabetic;
    bool bold = false;
};

// The id a probe rectangle carries, and the run index it stands for (none for other ids).
std::string probeId(size_t index);
std::optional<size_t> probeIndex(std::string_view id);

// Reads every <text> element of the document into runs (index i = probeId(i)) and turns
// each into its probe. False with `error` naming the element when a value is unusable.
bool takeTextRuns(pugi::xml_document& document, std::vector<TextRun>& runs, std::string& error);

// A font file opened with FreeType for cairo; the regular and the emboldened face are made
// on first use and kept for the life of the process (cairo caches faces beyond their last
// reference, so they are never closed).
class SpriteFont {
public:
    // file: a TrueType/OpenType font or collection; faceIndex: the face inside a collection.
    SpriteFont(std::string file, int faceIndex = 0);
    // The face for the weight; null with `error` set when the file cannot be opened.
    cairo_font_face_t* face(bool bold, std::string& error);
    // Whether the face has a glyph for every character of the UTF-8 text; the first one it
    // lacks (as "U+XXXX") in `missing`.
    bool covers(std::string_view text, std::string& missing, std::string& error);
    const std::string& file() const { return file_; }

private:
    std::string file_;
    int faceIndex_;
};

// Draws one run in the current cairo frame: `transform` maps the run's user units into the
// surface, `color` is the resolved fill. False with `error` set when the font fails or lacks
// a glyph of the text.
bool drawTextRun(cairo_t* cr, const TextRun& run, const plat::Affine2& transform, const plat::ColorF& color,
                 SpriteFont& font, std::string& error);

} // namespace sprite
