/*
 * Turns SVG artwork into a picture of numbered colour regions on an N by N canvas, with a report
 * on how playable it is. The artwork is rasterised to shape numbers and a line mask, flooded into
 * areas of one colour, and those areas are merged until they become the regions. Most steps share
 * two structures: the per-pixel area ids and the area table they index, where id 0 means no area.
 * Merging moves pixels first and measures later, so region records, palette, report and output
 * documents are built only once the areas are settled. A false return comes with an error text,
 * while findings about a usable picture go into the report and do not stop it.
 */
#include "tools/pack/Picture.h"

#include "platform/codec.h"
#include "platform/json.h"
#include "platform/png.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/CanvasRaster.h"
#include "tools/pack/ColorDistance.h"
#include "tools/pack/DistanceTransform.h"
#include "tools/pack/LineTrace.h"
#include "tools/pack/SvgWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <set>

namespace pack {

namespace {

// Canvas width and height in pixels. Pixel (x, y) is stored at y * N + x in every per-pixel array
// here.
constexpr int N = CanvasSize;

// Inclusive pixel bounds. The empty box starts inside out (minimum N, maximum -1), so the first
// add sets all four sides and uniting with an empty box gives back the other box unchanged.
struct Box {
    int xmin = N, xmax = -1, ymin = N, ymax = -1;
    bool empty() const { return xmax < xmin; }
    void add(int x, int y) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    static Box unite(const Box& a, const Box& b) {
        return {std::min(a.xmin, b.xmin), std::max(a.xmax, b.xmax), std::min(a.ymin, b.ymin),
                std::max(a.ymax, b.ymax)};
    }
};

// What one region shape currently owns on the map.
struct ShapeStats {
    // Counts all pixels with the shape's id, including paint under line art, whereas radius and
    // label below consider only pixels clear of the lines.
    int64_t pixels = 0;
    Box box;
    // Distance in pixels from the label pixel's centre to the nearest pixel centre outside the
    // tappable area. A lone pixel has radius 1 and a 3 by 3 square has 2.
    double radius = 0;
    int labelX = 0, labelY = 0;
    bool alive = false;
    int mergedInto = 0; // shape id it was merged into (0 = none)
};

// The pixel of the shape's tappable area (its pixels not under line art) farthest from
// everything else, and that distance. Pixels off the canvas count as outside.
void inscribedCircle(const std::vector<int32_t>& ids, const std::vector<uint8_t>& line, int32_t id,
                     const Box& box, ShapeStats& stats) {
    // These defaults remain when the box is empty or all the pixels lie under line art: radius 0,
    // so the area counts as too small, with the label at the box corner.
    stats.radius = 0;
    stats.labelX = box.xmin;
    stats.labelY = box.ymin;
    if (box.empty())
        return;
    // One spare cell on each side of the box stays 0 and stands for the outside. A box from x = 10
    // to 14 gives w = 7, and grid column 0 is canvas column 9. The border also makes the canvas
    // edge act as a boundary.
    const int w = box.xmax - box.xmin + 3, h = box.ymax - box.ymin + 3;
    // Stands for "distance not yet known". The zero border puts a zero at both ends of every
    // column, so no such value is left after the column pass.
    constexpr float inf = 1e20f;
    std::vector<float> grid(size_t(w) * h, 0.0f);
    bool any = false;
    for (int y = box.ymin; y <= box.ymax; ++y) {
        for (int x = box.xmin; x <= box.xmax; ++x) {
            const size_t p = size_t(y) * N + x;
            if (ids[p] == id && !line[p]) {
                grid[size_t(y - box.ymin + 1) * w + (x - box.xmin + 1)] = inf;
                any = true;
            }
        }
    }
    if (!any)
        return;
    // The scratch buffers serve both passes, so they must fit the longer side; z needs one entry
    // more than the others.
    const int longest = std::max(w, h);
    std::vector<float> f(longest), d(longest), z(longest + 1);
    std::vector<int> v(longest);
    // The squared distance transform splits into two one-dimensional passes. This one leaves in
    // each cell the squared distance to the nearest outside cell in its own column, and the row
    // pass then combines those across columns.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            f[y] = grid[size_t(y) * w + x];
        distance1d(f.data(), h, d.data(), v.data(), z.data());
        for (int y = 0; y < h; ++y)
            grid[size_t(y) * w + x] = d[y];
    }
    float best = -1;
    for (int y = 0; y < h; ++y) {
        float* row = grid.data() + size_t(y) * w;
        std::copy(row, row + w, f.begin());
        distance1d(f.data(), w, d.data(), v.data(), z.data());
        for (int x = 0; x < w; ++x) {
            // The strict comparison keeps the first of equal maxima in reading order, so the label
            // position is the same on every run.
            if (d[x] > best) {
                best = d[x];
                // Takes off the one-cell border again: grid column 1 is canvas column box.xmin.
                stats.labelX = box.xmin + x - 1;
                stats.labelY = box.ymin + y - 1;
            }
        }
    }
    // The passes work on squared distances, so the root is taken once, for the winner alone.
    stats.radius = std::sqrt(double(best));
}

// Recounts pixels, box and inscribed circle from the map itself. The area must lie wholly inside
// `within`, since nothing outside is looked at. `within` is passed by value because callers hand
// in stats.box, which is reset before the scan.
void measure(const std::vector<int32_t>& ids, const std::vector<uint8_t>& line, int32_t id, const Box within,
             ShapeStats& stats) {
    stats.pixels = 0;
    stats.box = Box{};
    for (int y = within.ymin; y <= within.ymax; ++y) {
        for (int x = within.xmin; x <= within.xmax; ++x) {
            if (ids[size_t(y) * N + x] == id) {
                ++stats.pixels;
                stats.box.add(x, y);
            }
        }
    }
    inscribedCircle(ids, line, id, stats.box, stats);
}

// The neighbour that shares the most pixel edges with `id` (0 when none); among the
// neighbours `sameColour` accepts, when there is one.
int32_t longestBorderNeighbour(const std::vector<int32_t>& ids, int32_t id, const Box& box,
                               const std::function<bool(int32_t)>& sameColour = {}) {
    // Counts edges, not pixels: a pixel with the same neighbour on two sides adds 2. Unassigned
    // pixels (id 0) are not counted, so an area bordered only by bare line art has no neighbour.
    std::map<int32_t, int64_t> shared;
    for (int y = box.ymin; y <= box.ymax; ++y) {
        for (int x = box.xmin; x <= box.xmax; ++x) {
            if (ids[size_t(y) * N + x] != id)
                continue;
            const int nx[4] = {x - 1, x + 1, x, x};
            const int ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= N || ny[k] >= N)
                    continue;
                const int32_t other = ids[size_t(ny[k]) * N + nx[k]];
                if (other != 0 && other != id)
                    ++shared[other];
            }
        }
    }
    int32_t best = 0, bestSame = 0;
    int64_t most = 0, mostSame = 0;
    // The map runs in ascending id order and the comparisons are strict, so equal borders go to
    // the lower id.
    for (const auto& [other, count] : shared) {
        if (count > most) {
            most = count;
            best = other;
        }
        if (sameColour && count > mostSame && sameColour(other)) {
            mostSame = count;
            bestSame = other;
        }
    }
    // A neighbour of the accepted colour wins even with a shorter border: with 3 edges to it and
    // 40 to another, the 3 decide.
    return bestSame ? bestSame : best;
}

// One decimal, for the messages of the report.
std::string formatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

void writeColor(plat::JsonWriter& w, std::string_view key, plat::Color32 c) {
    w.key(key)
        .beginObject()
        .member("r", int(c.r))
        .member("g", int(c.g))
        .member("b", int(c.b))
        .member("a", int(c.a));
    w.endObject();
}

void writePosition(plat::JsonWriter& w, std::string_view key, int x, int y) {
    w.key(key).beginObject().member("x", x).member("y", y).endObject();
}

// Writes the raster form as JSON, one part per region with its pixels as a bit mask. It reads
// regions, regionMap and lineArtSvg, so all three must be filled first, and regionMap must hold
// region index + 1.
std::string rasterDocument(const Picture& pic) {
    plat::JsonWriter w;
    w.beginObject().member("Name", pic.name).member("TexWidth", N).member("TexHeight", N).key("SVGStr");
    // The line art as a drawing keeps outlines sharp at any zoom; a document without it
    // (an older pack) shows the line-drawing image instead.
    if (pic.lineArtSvg.empty())
        w.nullValue();
    else
        w.value(pic.lineArtSvg);
    w.member("IsPureVector", false)
        .member("SVGWidth", pic.lineArtSvg.empty() ? 0 : N)
        .member("SVGHeight", pic.lineArtSvg.empty() ? 0 : N)
        .key("PartsList")
        .beginArray();
    for (size_t i = 0; i < pic.regions.size(); ++i) {
        const RegionInfo& r = pic.regions[i];
        // Texture rows count upwards: canvas row y is texture row N - 1 - y.
        const int bottom = plat::Board::flipRow(r.ymax), top = plat::Board::flipRow(r.ymin);
        // Both bounds are inclusive, hence the + 1. Flipping swaps the order: the canvas's lowest
        // row, ymax, gives the smaller texture row.
        const int width = r.xmax - r.xmin + 1, height = top - bottom + 1;
        // Rows follow each other without padding, so only the last byte can have spare bits. A
        // part of 3 by 3 has 9 bits and takes 2 bytes.
        std::vector<uint8_t> bits((size_t(width) * height + 7) / 8, 0);
        const int32_t id = int32_t(i + 1);
        for (int row = 0; row < height; ++row) {
            // Mask row 0 is the bottom row of the part, so the canvas is read upwards from ymax.
            const int canvasY = N - 1 - (bottom + row);
            const int32_t* line = pic.regionMap.data() + size_t(canvasY) * N + r.xmin;
            for (int col = 0; col < width; ++col) {
                if (line[col] == id) {
                    // Row by row, lowest bit first. With width 3, the pixel in row 1, column 2 is
                    // k = 5: byte 0, bit 5.
                    const size_t k = size_t(row) * width + col;
                    bits[k / 8] |= uint8_t(1u << (k % 8));
                }
            }
        }
        // PartId counts from 0, one less than the id the same region has in regionMap.
        w.beginObject().member("PartId", int32_t(i)).member("MaxR", r.numberSize);
        writePosition(w, "CenterPoint", r.labelX, plat::Board::flipRow(r.labelY));
        w.member("ColorId", r.colorId);
        writeColor(w, "PartColor", r.color);
        writePosition(w, "PartStartPoint", r.xmin, bottom);
        w.member("PartWidth", width)
            .member("PartHeight", height)
            .member("PosXMin", r.xmin)
            .member("PosXMax", r.xmax)
            .member("PosYMin", bottom)
            .member("PosYMax", top)
            .member("Base64Str", plat::encodeBase64(bits))
            .key("PixelsVectors")
            .nullValue()
            .member("isColored", false)
            .member("NumberSize", r.numberSize);
        // ColorIndex carries the region's unique key, while PartColor above is the colour it is
        // filled with, which several regions may share.
        writeColor(w, "ColorIndex", r.key);
        w.key("Geom").nullValue().member("GeomIndex", 0).endObject();
    }
    w.endArray()
        .key("RecolorPng")
        .nullValue()
        .member("IsParseParts", false)
        .key("SVGGeometry")
        .nullValue()
        .key("List_PureVectorGeometrys")
        .nullValue()
        .endObject();
    return w.text();
}

// Writes the region list for the pure vector form. Its coordinates are canvas coordinates with y
// growing downwards, unlike the flipped ones in rasterDocument. "color" is the region's key, and
// "colorFamily" the colour it is filled with.
std::string regionArray(const Picture& pic) {
    plat::JsonWriter w;
    w.beginArray();
    for (const RegionInfo& r : pic.regions) {
        w.beginObject()
            .member("X", r.labelX)
            .member("Y", r.labelY)
            .member("color", hexColor(r.key))
            .member("colorFamily", hexColor(r.color))
            .member("numberSize", r.numberSize)
            .member("XMin", r.xmin)
            .member("XMax", r.xmax)
            .member("YMin", r.ymin)
            .member("YMax", r.ymax)
            .endObject();
    }
    w.endArray();
    return w.text();
}

// Adds context to the encoder's message, so both kinds of caller below can return false without
// wording their own error.
bool encode(const plat::Image& image, std::vector<uint8_t>& out, std::string& error) {
    if (!plat::encodePng(image, out, error)) {
        error = "PNG encoding failed: " + error;
        return false;
    }
    return true;
}

} // namespace

// The key identifies a region in the recolour image, the keyed SVG and the region list, so it must
// be unique within a picture. Index 0 gives (38, 12, 98). No channel is ever 0 or 255, so a key is
// neither black nor white. Red repeats only after 254 indices and green has then shifted by 61,
// which keeps more than 64,000 keys distinct.
plat::Color32 keyColor(size_t index) {
    // Spread over the cube so neighbouring regions get visibly different keys in a viewer.
    const size_t v = index + 1;
    return {uint8_t(1 + (v * 37) % 254), uint8_t(1 + ((v / 254) * 61 + v * 11) % 254),
            uint8_t(1 + (v * 97) % 251), 255};
}

int32_t numberSizeFor(double radius) {
    // Radius 10 gives 14, and from about 45.7 upwards the size stays at 64.
    const int s = std::clamp(int(std::floor(radius * 1.4)), 1, 64);
    // Small values use another scale, on which a size stands for twice as many units, as
    // numberFontUnits reads it back. Radius 3 gives s = 4 and stays 4; radius 2.5 gives s = 3 and
    // becomes 1. The sizes 2 and 3 never result.
    return s >= 4 ? s : std::max(1, s / 2);
}

namespace {

// One connected area of one colour (or of no shape at all) while regions are being found.
struct Area {
    plat::Color32 color;
    // Bare canvas that no region shape covers. Its colour is UncolouredWhite and its shape list is
    // empty.
    bool hole = false;
    bool alive = true;
    // A traced area is written to the keyed SVG as its own outline instead of by recolouring its
    // shape.
    bool traced = false;                            // several shapes, a piece of one or a hole
    std::vector<std::pair<size_t, int64_t>> shapes; // region-shape number → pixels, as drawn
    ShapeStats stats;
    bool dirty = false;         // took pixels since it was last measured
    bool tracedByMerge = false; // took a hole or a touching area of its colour
};

// Packs a colour into 24 bits and leaves alpha out, so colours that differ only in alpha flood
// together.
uint32_t colorKey(plat::Color32 c) {
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}
// One above the largest colour key, 0xFFFFFF, so bare canvas never floods into a shape painted
// white.
constexpr uint32_t HoleKey = 1u << 24;

std::string at(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

} // namespace

// Collects the findings that count as refusals, in a fixed order. Warnings, notes and colour pairs
// that look alike only under a simulated deficiency are left out.
std::vector<std::string> PictureReport::refusals() const {
    std::vector<std::string> out = limits;
    out.insert(out.end(), closeColours.begin(), closeColours.end());
    out.insert(out.end(), nearWhite.begin(), nearWhite.end());
    out.insert(out.end(), holes.begin(), holes.end());
    out.insert(out.end(), unreadable.begin(), unreadable.end());
    return out;
}

// Undoes the two scales of numberSizeFor: size 4 is a box of 4 and gives 2.4 units, size 1 is a
// box of 2 and gives 1.2.
double numberFontUnits(int32_t numberSize) {
    const double box = numberSize >= 4 ? numberSize : 2.0 * numberSize;
    return 0.6 * box;
}

// The zoom at which the number reaches ReadableNumberPixels, and never below 1. A size of 0 or
// less can never be read and gives infinity.
double readableZoom(int32_t numberSize) {
    const double font = numberFontUnits(numberSize);
    return font > 0 ? std::max(1.0, ReadableNumberPixels / font) : std::numeric_limits<double>::infinity();
}

// `forms` is a bit set choosing which documents are written; the two PNGs, the region map and the
// report are made in any case. `out` is cleared at the start and may be partly filled when the
// result is false.
bool makePicture(std::string_view svg, const std::string& name, unsigned forms, Picture& out,
                 std::string& error, const std::string& source) {
    out = Picture{};
    out.name = name;
    Artwork art;
    if (!loadArtwork(svg, art, error, MaxArtworkBytes, source)) {
        error = filePrefix(art) + error;
        return false;
    }
    out.report.warnings = art.warnings;
    const std::string file = filePrefix(art);
    if (art.regionShapes == 0) {
        error = file + "artwork has no colour regions: every filled shape is black or unfilled";
        return false;
    }

    const std::vector<int32_t> drawn = rasteriseRegionIds(art); // region-shape number, 0 = none
    out.lineMask = rasteriseLineMask(art);
    const std::vector<uint8_t>& line = out.lineMask;

    // Region shape number (1-based) → scene shape index.
    std::vector<size_t> shapeOf(art.regionShapes + 1, 0);
    // Numbers the region shapes from 1 in the order of art.shapes. This has to agree with the
    // numbers in `drawn`, since every lookup of a shape from a pixel goes through this table.
    // Entry 0 is a placeholder.
    for (size_t i = 0, n = 0; i < art.shapes.size(); ++i) {
        if (art.shapes[i].fill == FillRole::Region)
            shapeOf[++n] = i;
    }
    // Two pixels may share an area only if their keys are equal. It compares colours, not shapes,
    // so touching shapes of one colour flood together.
    auto keyOf = [&](size_t p) { return drawn[p] ? colorKey(art.shapes[shapeOf[drawn[p]]].color) : HoleKey; };

    // Areas: 4-connected pixels of one colour, line art excluded. Four-connected, so a line
    // drawn without antialiasing (eight-connected at worst) always separates the two sides.
    std::vector<int32_t> ids(size_t(N) * N, 0);
    std::vector<Area> areas(1); // areas[0] stands for "none"
    {
        // lastArea remembers the last area that met a shape and slot where the shape stands in
        // that area's list. Comparing ids replaces clearing the tables for each area.
        std::vector<int32_t> lastArea(art.regionShapes + 1, 0);
        std::vector<size_t> slot(art.regionShapes + 1, 0);
        std::vector<size_t> queue;
        queue.reserve(size_t(N) * N);
        // Seeds are taken in reading order, so area ids run from top to bottom, left to right.
        // Later ties rest on this order.
        for (size_t seed = 0; seed < ids.size(); ++seed) {
            if (line[seed] || ids[seed])
                continue;
            const int32_t id = int32_t(areas.size());
            Area a;
            a.hole = drawn[seed] == 0;
            a.color = a.hole ? UncolouredWhite : art.shapes[shapeOf[drawn[seed]]].color;
            const uint32_t key = keyOf(seed);
            queue.clear();
            queue.push_back(seed);
            // A pixel gets its id when it is queued, not when it is visited, so none enters the
            // queue twice and the queue length is the area's pixel count.
            ids[seed] = id;
            for (size_t head = 0; head < queue.size(); ++head) {
                const size_t p = queue[head];
                const int x = int(p % N), y = int(p / N);
                a.stats.box.add(x, y);
                if (const int32_t s = drawn[p]) {
                    if (lastArea[s] != id) {
                        lastArea[s] = id;
                        slot[s] = a.shapes.size();
                        a.shapes.push_back({size_t(s), 0});
                    }
                    // Counts only pixels clear of line art; paint under the lines is added later
                    // to the area's total but not to these counts.
                    ++a.shapes[slot[s]].second;
                }
                // At the canvas edge the missing neighbour is replaced by p itself, which already
                // has an id and is therefore ignored.
                const size_t next[4] = {x > 0 ? p - 1 : p, x + 1 < N ? p + 1 : p, y > 0 ? p - N : p,
                                        y + 1 < N ? p + N : p};
                for (size_t q : next) {
                    if (!ids[q] && !line[q] && keyOf(q) == key) {
                        ids[q] = id;
                        queue.push_back(q);
                    }
                }
            }
            a.stats.pixels = int64_t(queue.size());
            a.stats.alive = true;
            areas.push_back(std::move(a));
        }
        // The paint under line art belongs to the area of its colour beside it, so that the
        // recolour map has no gaps under the lines.
        queue.clear();
        // Starts from every assigned pixel at once, so the areas advance one step at a time and a
        // line pixel goes to the area that reaches it in the fewest steps through its colour. Line
        // pixels reached by no area of their colour keep id 0.
        for (size_t p = 0; p < ids.size(); ++p) {
            if (ids[p])
                queue.push_back(p);
        }
        for (size_t head = 0; head < queue.size(); ++head) {
            const size_t p = queue[head];
            const int x = int(p % N), y = int(p / N);
            const size_t next[4] = {x > 0 ? p - 1 : p, x + 1 < N ? p + 1 : p, y > 0 ? p - N : p,
                                    y + 1 < N ? p + N : p};
            for (size_t q : next) {
                // The hole test matters because a hole's colour is UncolouredWhite: without it,
                // bare canvas would claim white paint lying under a line. Line art over bare
                // canvas has no drawn shape and stays unassigned.
                if (!ids[q] && line[q] && drawn[q] && keyOf(q) == colorKey(areas[ids[p]].color) &&
                    !areas[ids[p]].hole) {
                    ids[q] = ids[p];
                    ++areas[ids[p]].stats.pixels;
                    areas[ids[p]].stats.box.add(int(q % N), int(q / N));
                    queue.push_back(q);
                }
            }
        }
    }
    // How many areas each shape was drawn into: a shape split by line art is traced per piece.
    std::vector<int> piecesOf(art.regionShapes + 1, 0);
    std::vector<int64_t> drawnPixels(art.regionShapes + 1, 0);
    for (int32_t s : drawn)
        ++drawnPixels[s];
    for (size_t id = 1; id < areas.size(); ++id) {
        for (const auto& [s, count] : areas[id].shapes)
            ++piecesOf[s];
    }
    for (size_t id = 1; id < areas.size(); ++id) {
        Area& a = areas[id];
        // The shape's own geometry can stand for the region only when one unclipped shape makes up
        // the whole area and appears in no other. Otherwise the region needs a traced outline.
        a.traced = a.hole || a.shapes.size() != 1 || piecesOf[a.shapes[0].first] != 1 ||
                   !art.scene.shapes[shapeOf[a.shapes[0].first]].clips.empty();
        // Pixels and box are known from the flood, so only the circle has to be found.
        inscribedCircle(ids, line, int32_t(id), a.stats.box, a.stats);
    }
    for (size_t id = 1; id < areas.size(); ++id) {
        const Area& a = areas[id];
        // Has to run before any merging, while the shape lists still tell which shapes touched as
        // drawn. At most four are named: six shapes give four names "and 2 more".
        if (a.shapes.size() > 1) {
            std::string names;
            for (size_t k = 0; k < a.shapes.size() && k < 4; ++k)
                names += (k ? ", " : "") + describeShape(art, shapeOf[a.shapes[k].first]);
            if (a.shapes.size() > 4)
                names += " and " + std::to_string(a.shapes.size() - 4) + " more";
            out.report.notes.push_back(names + " share the colour " + hexColor(a.color) +
                                       " and touch: one region at " + at(a.stats.labelX, a.stats.labelY));
        }
    }

    // Gives every pixel of `from` to `to`, or drops them when `to` is 0. Pixel count and box are
    // updated at once, but the target's radius and label stay as they were, so it is marked dirty.
    // Shape lists and the traced flag are left to the caller.
    auto moveInto = [&](int32_t from, int32_t to) {
        const Box box = areas[from].stats.box;
        for (int y = box.ymin; y <= box.ymax; ++y) {
            for (int x = box.xmin; x <= box.xmax; ++x) {
                int32_t& p = ids[size_t(y) * N + x];
                if (p == from)
                    p = to;
            }
        }
        areas[from].alive = false;
        areas[from].stats.alive = false;
        areas[from].stats.mergedInto = to;
        if (to == 0)
            return;
        ShapeStats& t = areas[to].stats;
        t.pixels += areas[from].stats.pixels;
        t.box = Box::unite(t.box, box);
        areas[to].dirty = true;
    };
    // An area that is not a hole has at least the shape of its seed pixel, so front() is valid.
    auto describeArea = [&](const Area& a) {
        return a.hole ? std::string("the uncovered area")
                      : describeShape(art, shapeOf[a.shapes.front().first]);
    };

    // Areas too small to tap go into their longest-border neighbour, smallest first. A
    // neighbour's inscribed circle only grows when it takes pixels, so it is measured again
    // only while it might itself be too small.
    {
        // Decides only whether a merge gets its own note or is counted in the summary, not whether
        // it happens.
        constexpr int64_t SliverPixels = 16;
        size_t slivers = 0;
        using Entry = std::pair<double, int32_t>;
        // Smallest radius on top; equal radii come out by lower id, which keeps the result
        // repeatable.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> small;
        for (size_t id = 1; id < areas.size(); ++id) {
            if (areas[id].stats.radius < MinTapRadius)
                small.push({areas[id].stats.radius, int32_t(id)});
        }
        while (!small.empty()) {
            const auto [radius, id] = small.top();
            small.pop();
            Area& a = areas[id];
            // Entries are never removed from the queue when an area changes. One whose area was
            // merged away, or whose radius has changed since, is out of date and is skipped here.
            if (!a.alive || radius != a.stats.radius)
                continue;
            // A piece cut off by a line goes back to its own colour beside it, so no speck of
            // another colour shows at the line.
            const int32_t target = longestBorderNeighbour(ids, id, a.stats.box, [&](int32_t other) {
                return !a.hole && !areas[other].hole && areas[other].color == a.color;
            });
            const std::string what = describeArea(a) + " at " + at(a.stats.labelX, a.stats.labelY) +
                                     " is too small to tap (radius " + formatNumber(a.stats.radius) + " px)";
            // Slivers left between abutting shapes or where lines meet are no news.
            const bool quiet = a.stats.pixels < SliverPixels ||
                               (!a.hole && a.shapes.size() == 1 && piecesOf[a.shapes[0].first] > 1);
            if (quiet)
                ++slivers;
            moveInto(id, target);
            if (target != 0) {
                if (!quiet)
                    out.report.notes.push_back(what + ": merged into " + describeArea(areas[target]));
                ShapeStats& t = areas[target].stats;
                // A target already large enough is not measured now. It stays dirty and is
                // measured once after all merging.
                if (t.radius < MinTapRadius) {
                    measure(ids, line, target, t.box, t);
                    areas[target].dirty = false;
                    small.push({t.radius, target});
                }
            } else if (!quiet) {
                out.report.notes.push_back(what + " and touches no region: dropped");
            }
        }
        if (slivers)
            out.report.notes.push_back(std::to_string(slivers) +
                                       " slivers too small to tap (left between abutting shapes or cut off "
                                       "by line art) went to their neighbours");
    }

    // Holes: one inside a single region joins it; any other is a white region of its own.
    for (size_t id = 1; id < areas.size(); ++id) {
        Area& a = areas[id];
        if (!a.alive || !a.hole)
            continue;
        // The distinct areas that touch the hole by a pixel edge. Pixels with id 0 are left out,
        // so a hole closed in by a line over bare canvas touches nothing and becomes a region of
        // its own.
        std::set<int32_t> around;
        bool edge = false;
        const Box box = a.stats.box;
        for (int y = box.ymin; y <= box.ymax; ++y) {
            for (int x = box.xmin; x <= box.xmax; ++x) {
                if (ids[size_t(y) * N + x] != int32_t(id))
                    continue;
                // Without this test, the bare background around a single shape would have just one
                // neighbour and be given to that shape.
                edge = edge || x == 0 || y == 0 || x == N - 1 || y == N - 1;
                const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= N || ny[k] >= N)
                        continue;
                    const int32_t o = ids[size_t(ny[k]) * N + nx[k]];
                    if (o != 0 && o != int32_t(id))
                        around.insert(o);
                }
            }
        }
        // Counts every hole that reaches this step, whether it joins its surroundings or becomes a
        // region.
        out.report.holePixels += a.stats.pixels;
        const std::string what = std::to_string(a.stats.pixels) + " canvas pixels around " +
                                 at(a.stats.labelX, a.stats.labelY) + " (box " + at(box.xmin, box.ymin) +
                                 "–" + at(box.xmax, box.ymax) + ") belong to no shape";
        if (!edge && around.size() == 1) {
            const int32_t into = *around.begin();
            out.report.holes.push_back(file + what + ": given to " + describeArea(areas[into]) +
                                       ", the region around them");
            moveInto(int32_t(id), into);
            // With the hole filled in, the shape's own geometry no longer matches the region.
            // tracedByMerge keeps the later clean-up from setting traced back to false.
            areas[into].traced = areas[into].tracedByMerge = true;
        } else {
            out.report.holes.push_back(file + what +
                                       (edge ? " (the bare canvas reaches the canvas edge)" : "") +
                                       ": made a white region of their own");
        }
    }

    // Touching areas of one colour after the merges are one region too.
    {
        // A union-find over area ids. Pixels are not moved while the canvas is scanned, so the ids
        // being compared stay valid and each area moves at most once, straight to its final root.
        std::vector<int32_t> parent(areas.size());
        for (size_t i = 0; i < parent.size(); ++i)
            parent[i] = int32_t(i);
        auto find = [&](int32_t v) {
            // Shortens the path while walking it, by pointing each visited entry at its
            // grandparent.
            while (parent[v] != v)
                v = parent[v] = parent[parent[v]];
            return v;
        };
        bool any = false;
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                const size_t p = size_t(y) * N + x;
                // Line pixels count as no area here, so two areas of one colour with only a line
                // between them stay separate regions.
                const int32_t a = line[p] ? 0 : ids[p];
                if (a == 0)
                    continue;
                // Looking right and down is enough to meet every pair of neighbouring pixels once.
                const size_t next[2] = {x + 1 < N ? p + 1 : p, y + 1 < N ? p + N : p};
                for (size_t q : next) {
                    const int32_t b = line[q] ? 0 : ids[q];
                    if (b != 0 && b != a && areas[a].color == areas[b].color && find(a) != find(b)) {
                        parent[find(b)] = find(a);
                        any = true;
                    }
                }
            }
        }
        if (any) {
            for (size_t id = 1; id < areas.size(); ++id) {
                const int32_t root = find(int32_t(id));
                if (!areas[id].alive || root == int32_t(id))
                    continue;
                // The root is an id whose pixels were met in the scan, so it is alive, and it is
                // never moved itself.
                Area& r = areas[root];
                // moveInto does not join shape lists, so it is done here. A shape can then be
                // listed twice, which is why the region's list is made unique later.
                r.shapes.insert(r.shapes.end(), areas[id].shapes.begin(), areas[id].shapes.end());
                r.hole = r.hole && areas[id].hole;
                r.traced = r.tracedByMerge = true;
                moveInto(int32_t(id), root);
            }
        }
    }
    // Brings radius and label up to date before they are copied into the regions. Number size,
    // readable zoom and label position all depend on it.
    for (size_t id = 1; id < areas.size(); ++id) {
        if (areas[id].alive && areas[id].dirty)
            measure(ids, line, int32_t(id), areas[id].stats.box, areas[id].stats);
    }
    // A shape whose other pieces were too small to keep still draws its one region whole.
    std::vector<int> regionsOf(art.regionShapes + 1, 0);
    for (size_t id = 1; id < areas.size(); ++id) {
        if (areas[id].alive)
            for (const auto& [s, count] : areas[id].shapes)
                ++regionsOf[s];
    }
    for (size_t s = 1; s <= art.regionShapes; ++s) {
        if (piecesOf[s] == 0 && drawnPixels[s] == 0)
            out.report.notes.push_back(describeShape(art, shapeOf[s]) +
                                       " is hidden by later shapes: dropped");
        else if (regionsOf[s] > 1)
            out.report.notes.push_back(describeShape(art, shapeOf[s]) + " is cut by line art into " +
                                       std::to_string(regionsOf[s]) + " regions");
    }
    // For example, a line cuts a speck off a shape and the speck was merged away: one region
    // remains, so its shape can be used as drawn. Areas that took in a hole or an area of their
    // colour stay traced, as do clipped shapes.
    for (size_t id = 1; id < areas.size(); ++id) {
        Area& a = areas[id];
        if (a.alive && !a.hole && a.shapes.size() == 1 && regionsOf[a.shapes[0].first] == 1 &&
            piecesOf[a.shapes[0].first] > 1 && !a.tracedByMerge &&
            art.scene.shapes[shapeOf[a.shapes[0].first]].clips.empty())
            a.traced = false;
    }

    // Regions in drawing order: holes (the bottom layer) first, then by their first shape.
    std::vector<int32_t> order;
    for (size_t id = 1; id < areas.size(); ++id) {
        if (areas[id].alive)
            order.push_back(int32_t(id));
    }
    auto firstShape = [&](int32_t id) {
        size_t first = NoShape;
        for (const auto& [s, count] : areas[id].shapes)
            first = std::min(first, s);
        // Shape numbers start at 1, so 0 puts holes before every shape.
        return areas[id].shapes.empty() ? size_t(0) : first;
    };
    // The stable sort leaves holes, and pieces of one shape, in their area order, which is reading
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return firstShape(a) < firstShape(b); });
    std::vector<int32_t> regionOfArea(areas.size(), 0); // area id → region index + 1
    for (int32_t id : order) {
        const Area& a = areas[id];
        RegionInfo r;
        r.hole = a.shapes.empty();
        int64_t most = -1;
        r.shapeIndex = NoShape;
        for (const auto& [s, count] : a.shapes) {
            r.shapes.push_back(shapeOf[s]);
            // The shape with the most visible pixels represents the region in messages; the first
            // listed wins a tie. A hole keeps NoShape.
            if (count > most) {
                most = count;
                r.shapeIndex = shapeOf[s];
            }
        }
        std::sort(r.shapes.begin(), r.shapes.end());
        r.shapes.erase(std::unique(r.shapes.begin(), r.shapes.end()), r.shapes.end());
        r.color = a.color;
        r.pixels = a.stats.pixels;
        r.xmin = a.stats.box.xmin;
        r.xmax = a.stats.box.xmax;
        r.ymin = a.stats.box.ymin;
        r.ymax = a.stats.box.ymax;
        r.labelX = a.stats.labelX;
        r.labelY = a.stats.labelY;
        r.radius = a.stats.radius;
        r.numberSize = numberSizeFor(r.radius);
        // Uses the index the region is about to get, so key and position in `regions` always
        // belong together.
        r.key = keyColor(out.regions.size());
        out.regions.push_back(r);
        regionOfArea[id] = int32_t(out.regions.size());
    }
    if (out.regions.empty() ||
        std::all_of(out.regions.begin(), out.regions.end(), [](const RegionInfo& r) { return r.hole; })) {
        error = file + "artwork has no region large enough to tap";
        return false;
    }
    out.regionMap.resize(ids.size());
    // Dropped pixels and uncovered line art stay 0. Every other id belongs to a living area,
    // because moveInto rewrites all the pixels of an area it retires.
    for (size_t p = 0; p < ids.size(); ++p)
        out.regionMap[p] = ids[p] > 0 ? regionOfArea[ids[p]] : 0;

    // Palette numbers follow the first appearance of each colour.
    std::vector<plat::Color32> palette;
    // Holes come first in region order, so when there is one, its white is colour 1.
    for (RegionInfo& r : out.regions) {
        auto it = std::find(palette.begin(), palette.end(), r.color);
        if (it == palette.end()) {
            palette.push_back(r.color);
            // push_back may have invalidated the iterator, so it is taken anew.
            it = palette.end() - 1;
        }
        r.colorId = int32_t(it - palette.begin()) + 1;
    }
    out.report.colours = palette.size();
    out.report.minRadius = std::numeric_limits<double>::infinity();
    for (const RegionInfo& r : out.regions)
        out.report.minRadius = std::min(out.report.minRadius, r.radius);
    const RegionInfo* smallest = nullptr;
    // Finds the region that needs the largest zoom. The first of equals is kept, and it is the one
    // named in the message.
    for (const RegionInfo& r : out.regions)
        if (!smallest || readableZoom(r.numberSize) > readableZoom(smallest->numberSize))
            smallest = &r;
    out.report.readableZoom = smallest ? readableZoom(smallest->numberSize) : 1;
    if (out.report.readableZoom > MaxBoardZoom)
        out.report.unreadable.push_back(
            file + "its smallest number (" +
            (smallest->hole ? std::string("a hole") : describeShape(art, smallest->shapeIndex)) + " at " +
            at(smallest->labelX, smallest->labelY) + ") is readable only from zoom " +
            formatNumber(out.report.readableZoom) + ", beyond the largest zoom " +
            formatNumber(MaxBoardZoom) + ": widen the region");
    // Zero also means that no pair has been compared yet, so a picture with a single colour
    // reports 0.
    out.report.minDeltaE = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        for (size_t j = i + 1; j < palette.size(); ++j) {
            const double d = deltaE(palette[i], palette[j]);
            if (out.report.minDeltaE == 0 || d < out.report.minDeltaE)
                out.report.minDeltaE = d;
            if (d < MinDistinctDeltaE)
                out.report.closeColours.push_back(file + "colours " + std::to_string(i + 1) + " " +
                                                  hexColor(palette[i]) + " and " + std::to_string(j + 1) +
                                                  " " + hexColor(palette[j]) + " look alike (ΔE " +
                                                  formatNumber(d) + ")");
            else
                for (Deficiency k : AllDeficiencies) {
                    const double seen = deltaE(simulate(palette[i], k), simulate(palette[j], k));
                    if (seen < MinDistinctDeltaE)
                        out.report.colourBlindCloseColours.push_back(
                            file + "colours " + std::to_string(i + 1) + " " + hexColor(palette[i]) + " and " +
                            std::to_string(j + 1) + " " + hexColor(palette[j]) + " look alike with " +
                            deficiencyName(k) + " (ΔE " + formatNumber(seen) + ", Machado 2009 simulation)");
                }
        }
        const double w = deltaE(palette[i], UncolouredWhite);
        if (w < MinDistinctDeltaE) {
            // The palette was built from the regions' colours, so a match is always found. The
            // first region of that colour is named as the place to look.
            const auto r = std::find_if(out.regions.begin(), out.regions.end(),
                                        [&](const RegionInfo& x) { return x.color == palette[i]; });
            out.report.nearWhite.push_back(
                file + "colour " + std::to_string(i + 1) + " " + hexColor(palette[i]) + " is within ΔE " +
                formatNumber(w) + " of the white of an uncoloured region: filled, it looks unfilled (" +
                (r->hole ? std::string("a hole") : describeShape(art, r->shapeIndex)) + " at " +
                at(r->labelX, r->labelY) + ")");
        }
    }
    // Counts outside the limits are recorded as findings; the picture is still finished and
    // returned.
    const size_t regions = out.regions.size();
    if (regions < MinRegions || regions > MaxRegions)
        out.report.limits.push_back(file + std::to_string(regions) + " regions, not " +
                                    std::to_string(MinRegions) + "–" + std::to_string(MaxRegions));
    if (palette.size() < MinColours || palette.size() > MaxColours)
        out.report.limits.push_back(file + std::to_string(palette.size()) + " colours, not " +
                                    std::to_string(MinColours) + "–" + std::to_string(MaxColours));
    // The notes were collected without the file prefix, unlike the other lists. Any note added
    // after this loop would lack it.
    for (std::string& n : out.report.notes)
        n = file + n;

    // Each shape is drawn in the colour of the region that took most of its pixels.
    std::vector<std::map<int32_t, int64_t>> takenBy(art.regionShapes + 1);
    // Counts paint under line art too, so a shape visible only beneath a line can still find an
    // owner.
    for (size_t p = 0; p < drawn.size(); ++p) {
        if (drawn[p] && out.regionMap[p])
            ++takenBy[drawn[p]][out.regionMap[p]];
    }
    std::vector<int32_t> ownerOfShape(art.regionShapes + 1, 0); // region index + 1
    for (size_t s = 1; s <= art.regionShapes; ++s) {
        int64_t most = 0;
        // A tie goes to the lower region number, since the map is in ascending order and the
        // comparison is strict.
        for (const auto& [r, count] : takenBy[s]) {
            if (count > most) {
                most = count;
                ownerOfShape[s] = r;
            }
        }
    }
    CanvasPixels finished = rasteriseFinished(art, [&](size_t number) -> std::optional<plat::Color32> {
        // The callback's number counts from 0, the tables here from 1. A shape without an owner
        // keeps the colour it was drawn in.
        const int32_t owner = ownerOfShape[number + 1];
        if (owner == 0)
            return art.shapes[shapeOf[number + 1]].color;
        return out.regions[owner - 1].color;
    });
    // A hole given to the region around it shows that region's colour.
    for (size_t p = 0; p < drawn.size(); ++p) {
        if (!drawn[p] && !line[p] && out.regionMap[p] && !out.regions[out.regionMap[p] - 1].hole) {
            const plat::Color32 c = out.regions[out.regionMap[p] - 1].color;
            finished.argb[p] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
    }
    if (!encode(toImage(finished), out.finishedPng, error) ||
        !encode(toImage(rasteriseLineDrawing(art)), out.lineDraftPng, error))
        return false;

    if (forms & RasterForm) {
        // Has to come before rasterDocument, which embeds this drawing and writes its size as 0
        // when it is missing.
        out.lineArtSvg = traceLineArt(art);
        out.rasterDocument = rasterDocument(out);
    }
    if (forms & PureVectorForm) {
        out.regionArray = regionArray(out);
        // A region drawn with exactly one shape that went wholly into it keeps that shape;
        // any other region is written as its outline on the canvas, over the shapes below it.
        std::vector<KeyedShape> keyed(art.shapes.size());
        std::vector<TracedRegion> traced;
        const std::vector<int32_t> lineIds = rasteriseLineIds(art);
        for (size_t s = 1; s <= art.regionShapes; ++s)
            keyed[shapeOf[s]] = {KeyedShape::Fill::Black, {}}; // merged or dropped: joins the line art
        for (size_t id = 1; id < areas.size(); ++id) {
            if (!areas[id].alive)
                continue;
            const RegionInfo& r = out.regions[regionOfArea[id] - 1];
            if (!areas[id].traced) {
                // An untraced area is never a hole and has exactly one shape, so shapes[0] exists
                // and stands for the whole region.
                keyed[shapeOf[areas[id].shapes[0].first]] = {KeyedShape::Fill::Key, r.key};
                continue;
            }
            size_t top = NoShape;
            // The outline replaces the fill of all these shapes, so they are hidden, and the
            // topmost one decides where the outline goes in the drawing order.
            for (const auto& [s, count] : areas[id].shapes) {
                keyed[shapeOf[s]] = {KeyedShape::Fill::Hidden, {}};
                top = top == NoShape ? shapeOf[s] : std::max(top, shapeOf[s]);
            }
            // Under line art drawn later the outline takes the line's pixels too, so no other
            // colour shows at the line's soft edge; line art drawn earlier must show through.
            // Drawn just before its topmost shape, whose stroke then lies over it as drawn.
            const size_t place = top;
            // With top = 5 the outline is entered after shape 4, just before 5. A line pixel of
            // shape 3 then meets the condition below, one of shape 5 or 7 does not. For a hole,
            // place is NoShape and the condition is never met.
            traced.push_back({top == NoShape ? NoShape : top - 1, r.key,
                              traceOutline(out.regionMap, regionOfArea[id], {r.xmin, r.ymin, r.xmax, r.ymax},
                                           [&](size_t p) {
                                               return line[p] && place != NoShape &&
                                                      size_t(lineIds[p] - 1) < place;
                                           })});
        }
        // A shape no pixel of which reached a region through view or under a line must not keep
        // the black default, or it would turn up in the line art.
        for (size_t s = 1; s <= art.regionShapes; ++s) {
            if (piecesOf[s] == 0 && takenBy[s].empty())
                keyed[shapeOf[s]] = {KeyedShape::Fill::Hidden, {}};
        }
        // The game draws no clip paths: clipped line art goes in as the outline of what shows.
        for (size_t i = 0; i < art.shapes.size(); ++i) {
            const ArtShape& a = art.shapes[i];
            if (art.scene.shapes[a.index].clips.empty() || (a.fill != FillRole::Line && !a.stroke))
                continue;
            // A region shape's fill is its region's; only its stroke is line art.
            const std::vector<uint8_t> painted = rasteriseShapeMask(art, i, a.fill == FillRole::Region);
            const std::vector<int32_t> map(painted.begin(), painted.end());
            traced.push_back({i, {0, 0, 0, 255}, traceOutline(map, 1, {0, 0, N - 1, N - 1})});
            // The outline now stands for the shape's line art, so drawing the shape as well would
            // show the part the clip removes. The region of a clipped shape is traced, so its fill
            // does not depend on this entry.
            keyed[i].omit = true;
        }
        out.keySvg = writeKeyedSvg(art, keyed, traced);
        plat::Image recolor;
        recolor.width = recolor.height = N;
        recolor.channels = 4;
        // Starts fully transparent, and pixels of no region stay so.
        recolor.pixels.assign(size_t(N) * N * 4, 0);
        for (int y = 0; y < N; ++y) {
            // The image is stored bottom row first, as texture rows count: canvas row 0 goes to
            // image row N - 1.
            uint8_t* row = recolor.pixels.data() + size_t(plat::Board::flipRow(y)) * N * 4;
            for (int x = 0; x < N; ++x) {
                const int32_t r = out.regionMap[size_t(y) * N + x];
                if (r == 0)
                    continue;
                // The same key as in regionArray and the keyed SVG, which is how a pixel of this
                // image leads back to its region.
                const plat::Color32 k = out.regions[r - 1].key;
                row[x * 4 + 0] = k.r;
                row[x * 4 + 1] = k.g;
                row[x * 4 + 2] = k.b;
                row[x * 4 + 3] = 255;
            }
        }
        if (!encode(recolor, out.recolorPng, error))
            return false;
    }
    return true;
}

} // namespace pack
