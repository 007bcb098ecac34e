// ArtworkScan.h — what the content tool reads of an SVG before the drawing parser does.
//
// Drawing programs and icon sets style shapes through <style> blocks; the drawing parser
// only reads presentation attributes and style attributes. The scan folds the blocks' rules
// into the elements' style attributes (a rule of a class, tag or id selector, by
// specificity and then order, under the element's own style attribute, as CSS does) and
// names every element the parser will not draw as the artist wrote it: one warning line per
// element, with its tag, id and line in the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

struct ScannedArtwork {
    // The text for the drawing parser: the input itself when nothing was folded in,
    // otherwise the rewritten document, each element carrying its original line number in
    // a "data-tintora-line" attribute.
    std::string text;
    bool rewritten = false;
    std::vector<std::string> warnings; // without the file name; callers add it
};

// False only when the text is not XML at all (the drawing parser then says why).
bool scanArtwork(std::string_view text, ScannedArtwork& out);

// The 1-based line of a byte offset in `text`.
size_t lineAt(std::string_view text, size_t offset);

} // namespace pack
