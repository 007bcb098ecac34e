// Picture.h — one artwork turned into the game's two picture forms.
//
// makePicture rasterises the artwork onto the 1024-pixel canvas and finds its regions: each
// connected area of one colour that line art does not cross is one region, however many
// shapes the artist drew it with (touching shapes of one colour are one region; a line drawn
// across a shape makes two). Canvas pixels that no shape covers and no line art takes are
// holes: a hole inside one region joins it, any other becomes a white region of its own
// (the letterbox of a non-square viewBox is such a background region), and both are reported.
// Regions too small to tap go into the neighbour they share the longest border with (or are
// dropped when they have none). Each number label sits at the region's pole of
// inaccessibility. The outputs:
//   raster form:      texture-info document with Base64 masks (rows counted upwards)
//   pure-vector form: region array, the SVG with every region filled in its key colour and
//                     the recolour map in exact key colours (rows counted downwards in the
//                     array, as the game reads it)
//   both:             line drawing (line art on transparent) and finished image.
// Canvas positions in this header are pixels with rows counted DOWNWARDS unless said.
#pragma once

#include "platform/geometry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

// A region must hold a point this far (canvas pixels, centre to centre) from its edge: at
// zoom 15 that is a spot about 45 screen pixels wide, a fingertip.
inline constexpr double MinTapRadius = 2.0;

// Limits our own pictures must keep to be pleasant to colour.
inline constexpr size_t MinRegions = 15, MaxRegions = 250;
inline constexpr size_t MinColours = 4, MaxColours = 24;

// An uncoloured region is drawn in this white; a palette colour this close to it (ΔE,
// CIELAB) looks unfilled when filled.
inline constexpr plat::Color32 UncolouredWhite{255, 255, 255, 255};

// Number labels as the game draws them: a label of size class s sits in a box of s board
// units (2s below class 4) and its font is 0.6 of the box; a number is drawn only from
// ReadableNumberPixels screen pixels of font size up. At zoom 1 on the reference 1080-pixel
// wide screen a board unit is one screen pixel; the largest zoom is MaxBoardZoom.
inline constexpr double ReadableNumberPixels = 12;
inline constexpr double MaxBoardZoom = 15;
// Font size of a label of size class s, board units.
double numberFontUnits(int32_t numberSize);
// The zoom from which a label of size class s is drawn (1 when it is readable at once).
double readableZoom(int32_t numberSize);

enum PictureForm : unsigned { RasterForm = 1, PureVectorForm = 2, BothForms = 3 };

struct RegionInfo {
    size_t shapeIndex = 0;      // its main shape (most pixels) in the artwork's scene; NoShape for a hole
    std::vector<size_t> shapes; // every shape it was drawn with (empty for a hole)
    bool hole = false;          // made of canvas that no shape covers
    plat::Color32 color;        // the artwork colour (fill when coloured correctly)
    plat::Color32 key;          // its unique key colour
    int32_t colorId = 0;        // palette number from 1, by first appearance
    int64_t pixels = 0;         // canvas pixels it owns (line art over it included)
    int xmin = 0, xmax = 0;     // inclusive box, canvas pixels
    int ymin = 0, ymax = 0;     //   rows downwards
    int labelX = 0, labelY = 0; // number-label pixel, rows downwards
    double radius = 0;          // largest inscribed circle, canvas pixels
    int32_t numberSize = 0;     // label size class (MaxR / numberSize)
};

struct PictureReport {
    size_t colours = 0;
    double minRadius = 0;                  // smallest inscribed radius over the regions
    double minDeltaE = 0;                  // closest pair of palette colours (0 with one colour)
    std::vector<std::string> notes;        // regions merged, split or dropped
    std::vector<std::string> closeColours; // palette pairs players cannot tell apart
    std::vector<std::string> nearWhite;    // palette colours that look unfilled when filled
    std::vector<std::string> holes;        // canvas that no shape covers
    std::vector<std::string> limits;       // region and colour counts outside our limits
    std::vector<std::string> warnings;     // what of the SVG is not drawn as written
    int64_t holePixels = 0;                // canvas pixels of all holes
    double readableZoom = 1;               // zoom from which the smallest number is drawn
    std::vector<std::string> unreadable;   // a number no zoom makes readable

    // What `build` refuses for our own art (limits, look-alike colours, holes).
    std::vector<std::string> refusals() const;
    // palette pairs apart in normal vision that a colour-blind player cannot tell apart
    std::vector<std::string> colourBlindCloseColours;
};

inline constexpr size_t NoShape = size_t(-1);

struct Picture {
    std::string name;
    std::vector<RegionInfo> regions;
    std::vector<int32_t> regionMap; // 1024 x 1024, rows down: region index + 1, 0 = none
    std::vector<uint8_t> lineMask;  // 1024 x 1024, rows down: 1 where line art shows
    PictureReport report;

    std::string rasterDocument;      // RasterForm
    std::string lineArtSvg;          // RasterForm: the line art alone, as SVG on the canvas
    std::string regionArray;         // PureVectorForm
    std::string keySvg;              // PureVectorForm
    std::vector<uint8_t> recolorPng; // PureVectorForm
    std::vector<uint8_t> lineDraftPng;
    std::vector<uint8_t> finishedPng;
};

// Builds the picture forms asked for from SVG artwork. False with a message when the
// artwork cannot make a picture: too large, not SVG, no region. `source` names the file in
// every message.
bool makePicture(std::string_view svg, const std::string& name, unsigned forms, Picture& out,
                 std::string& error, const std::string& source = {});

// The key colour of region index i: unique, opaque, never black.
plat::Color32 keyColor(size_t index);

// The label size class for an inscribed radius (canvas pixels): the game draws labels of
// class s ≥ 4 about s pixels tall and of class s < 4 about 2s, so small classes are halved.
int32_t numberSizeFor(double radius);

} // namespace pack
