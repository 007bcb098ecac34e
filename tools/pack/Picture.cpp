#include "tools/pack/Picture.h"

#include "platform/codec.h"
#include "platform/json.h"
#include "platform/png.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/CanvasRaster.h"
#include "tools/pack/ColorDistance.h"
#include "tools/pack/SvgWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace pack {

namespace {

constexpr int N = CanvasSize;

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
    int64_t pixels = 0;
    Box box;
    double radius = 0;
    int labelX = 0, labelY = 0;
    bool alive = false;
    int mergedInto = 0; // shape id it was merged into (0 = none)
};

// Squared Euclidean distance transform of one line (Felzenszwalb and Huttenlocher).
void distance1d(const float* f, int n, float* d, int* v, float* z) {
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<float>::infinity();
    z[1] = std::numeric_limits<float>::infinity();
    for (int q = 1; q < n; ++q) {
        float s;
        for (;;) {
            const int p = v[k];
            s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.0f * (q - p));
            if (s > z[k] || k == 0)
                break;
            --k;
        }
        if (s <= z[k] && k == 0) {
            v[0] = q;
            z[0] = -std::numeric_limits<float>::infinity();
            z[1] = std::numeric_limits<float>::infinity();
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<float>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q)
            ++k;
        const float dq = float(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

// The pixel of the shape's tappable area (its pixels not under line art) farthest from
// everything else, and that distance. Pixels off the canvas count as outside.
void inscribedCircle(const std::vector<int32_t>& ids, const std::vector<uint8_t>& line, int32_t id,
                     const Box& box, ShapeStats& stats) {
    stats.radius = 0;
    stats.labelX = box.xmin;
    stats.labelY = box.ymin;
    if (box.empty())
        return;
    const int w = box.xmax - box.xmin + 3, h = box.ymax - box.ymin + 3;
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
    const int longest = std::max(w, h);
    std::vector<float> f(longest), d(longest), z(longest + 1);
    std::vector<int> v(longest);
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
            if (d[x] > best) {
                best = d[x];
                stats.labelX = box.xmin + x - 1;
                stats.labelY = box.ymin + y - 1;
            }
        }
    }
    stats.radius = std::sqrt(double(best));
}

void measure(const std::vector<int32_t>& ids, const std::vector<uint8_t>& line, int32_t id, const Box& within,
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

// The neighbouring shape that shares the most pixel edges with `id` (0 when none).
int32_t longestBorderNeighbour(const std::vector<int32_t>& ids, int32_t id, const Box& box) {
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
    int32_t best = 0;
    int64_t most = 0;
    for (const auto& [other, count] : shared) {
        if (count > most) {
            most = count;
            best = other;
        }
    }
    return best;
}

std::string shapeName(const Artwork& art, size_t shapeIndex) {
    const std::string& id = art.scene.shapes[shapeIndex].id;
    return "shape " + std::to_string(shapeIndex) + (id.empty() ? "" : " (id \"" + id + "\")");
}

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

std::string rasterDocument(const Picture& pic) {
    plat::JsonWriter w;
    w.beginObject()
        .member("Name", pic.name)
        .member("TexWidth", N)
        .member("TexHeight", N)
        .key("SVGStr")
        .nullValue()
        .member("IsPureVector", false)
        .member("SVGWidth", 0)
        .member("SVGHeight", 0)
        .key("PartsList")
        .beginArray();
    for (size_t i = 0; i < pic.regions.size(); ++i) {
        const RegionInfo& r = pic.regions[i];
        // Texture rows count upwards: canvas row y is texture row N - 1 - y.
        const int bottom = N - 1 - r.ymax, top = N - 1 - r.ymin;
        const int width = r.xmax - r.xmin + 1, height = top - bottom + 1;
        std::vector<uint8_t> bits((size_t(width) * height + 7) / 8, 0);
        const int32_t id = int32_t(i + 1);
        for (int row = 0; row < height; ++row) {
            const int canvasY = N - 1 - (bottom + row);
            const int32_t* line = pic.regionMap.data() + size_t(canvasY) * N + r.xmin;
            for (int col = 0; col < width; ++col) {
                if (line[col] == id) {
                    const size_t k = size_t(row) * width + col;
                    bits[k / 8] |= uint8_t(1u << (k % 8));
                }
            }
        }
        w.beginObject().member("PartId", int32_t(i)).member("MaxR", r.numberSize);
        writePosition(w, "CenterPoint", r.labelX, N - 1 - r.labelY);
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

bool encode(const plat::Image& image, std::vector<uint8_t>& out, std::string& error) {
    if (!plat::encodePng(image, out, error)) {
        error = "PNG encoding failed: " + error;
        return false;
    }
    return true;
}

} // namespace

plat::Color32 keyColor(size_t index) {
    // Spread over the cube so neighbouring regions get visibly different keys in a viewer.
    const size_t v = index + 1;
    return {uint8_t(1 + (v * 37) % 254), uint8_t(1 + ((v / 254) * 61 + v * 11) % 254),
            uint8_t(1 + (v * 97) % 251), 255};
}

int32_t numberSizeFor(double radius) {
    const int s = std::clamp(int(std::floor(radius * 1.4)), 1, 64);
    return s >= 4 ? s : std::max(1, s / 2);
}

bool makePicture(std::string_view svg, const std::string& name, unsigned forms, Picture& out,
                 std::string& error) {
    out = Picture{};
    out.name = name;
    Artwork art;
    if (!loadArtwork(svg, art, error))
        return false;
    if (art.regionShapes == 0) {
        error = "artwork has no colour regions: every filled shape is black or unfilled";
        return false;
    }

    std::vector<int32_t> ids = rasteriseRegionIds(art);
    out.lineMask = rasteriseLineMask(art);
    const std::vector<uint8_t>& line = out.lineMask;

    // Region shape number (1-based) → scene shape index.
    std::vector<size_t> shapeOf(art.regionShapes + 1, 0);
    for (size_t i = 0, n = 0; i < art.shapes.size(); ++i) {
        if (art.shapes[i].fill == FillRole::Region)
            shapeOf[++n] = i;
    }
    std::vector<ShapeStats> stats(art.regionShapes + 1);
    {
        std::vector<Box> boxes(art.regionShapes + 1);
        for (int y = 0; y < N; ++y) {
            for (int x = 0; x < N; ++x) {
                const int32_t id = ids[size_t(y) * N + x];
                if (id > 0) {
                    ++stats[id].pixels;
                    boxes[id].add(x, y);
                }
            }
        }
        for (size_t id = 1; id < stats.size(); ++id) {
            stats[id].box = boxes[id];
            stats[id].alive = stats[id].pixels > 0;
            if (!stats[id].alive)
                out.report.notes.push_back(shapeName(art, shapeOf[id]) +
                                           " is hidden by later shapes: dropped");
            if (stats[id].alive)
                inscribedCircle(ids, line, int32_t(id), boxes[id], stats[id]);
        }
    }

    // Regions too small to tap go into their longest-border neighbour, smallest first.
    for (;;) {
        int32_t smallest = 0;
        for (size_t id = 1; id < stats.size(); ++id) {
            if (stats[id].alive && stats[id].radius < MinTapRadius &&
                (smallest == 0 || stats[id].radius < stats[smallest].radius))
                smallest = int32_t(id);
        }
        if (smallest == 0)
            break;
        ShapeStats& small = stats[smallest];
        const int32_t target = longestBorderNeighbour(ids, smallest, small.box);
        const Box box = small.box;
        for (int y = box.ymin; y <= box.ymax; ++y) {
            for (int x = box.xmin; x <= box.xmax; ++x) {
                int32_t& p = ids[size_t(y) * N + x];
                if (p == smallest)
                    p = target;
            }
        }
        small.alive = false;
        small.mergedInto = target;
        if (target != 0) {
            out.report.notes.push_back(shapeName(art, shapeOf[smallest]) + " is too small to tap (radius " +
                                       formatNumber(small.radius) + " px): merged into " +
                                       shapeName(art, shapeOf[target]));
            measure(ids, line, target, Box::unite(box, stats[target].box), stats[target]);
        } else {
            out.report.notes.push_back(shapeName(art, shapeOf[smallest]) + " is too small to tap (radius " +
                                       formatNumber(small.radius) + " px) and touches no region: dropped");
        }
    }

    std::vector<int32_t> regionOfShape(stats.size(), 0); // shape id → region index + 1
    for (size_t id = 1; id < stats.size(); ++id) {
        if (!stats[id].alive)
            continue;
        const ArtShape& a = art.shapes[shapeOf[id]];
        RegionInfo r;
        r.shapeIndex = a.index;
        r.color = a.color;
        r.pixels = stats[id].pixels;
        r.xmin = stats[id].box.xmin;
        r.xmax = stats[id].box.xmax;
        r.ymin = stats[id].box.ymin;
        r.ymax = stats[id].box.ymax;
        r.labelX = stats[id].labelX;
        r.labelY = stats[id].labelY;
        r.radius = stats[id].radius;
        r.numberSize = numberSizeFor(r.radius);
        r.key = keyColor(out.regions.size());
        out.regions.push_back(r);
        regionOfShape[id] = int32_t(out.regions.size());
    }
    if (out.regions.empty()) {
        error = "artwork has no region large enough to tap";
        return false;
    }
    out.regionMap.resize(ids.size());
    for (size_t p = 0; p < ids.size(); ++p)
        out.regionMap[p] = ids[p] > 0 ? regionOfShape[ids[p]] : 0;

    // Touching regions of one colour would look like one region that needs two taps.
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            const size_t p = size_t(y) * N + x;
            const int32_t a = line[p] ? 0 : out.regionMap[p];
            if (a == 0)
                continue;
            const size_t next[2] = {x + 1 < N ? p + 1 : p, y + 1 < N ? p + N : p};
            for (size_t q : next) {
                const int32_t b = line[q] ? 0 : out.regionMap[q];
                if (b != 0 && b != a && out.regions[a - 1].color == out.regions[b - 1].color) {
                    error = shapeName(art, out.regions[a - 1].shapeIndex) + " and " +
                            shapeName(art, out.regions[b - 1].shapeIndex) + " share the colour " +
                            hexColor(out.regions[a - 1].color) + " and touch at (" + std::to_string(x) +
                            ", " + std::to_string(y) +
                            "): give one another colour, join them or separate them with a line";
                    return false;
                }
            }
        }
    }

    // Palette numbers follow the first appearance of each colour.
    std::vector<plat::Color32> palette;
    for (RegionInfo& r : out.regions) {
        auto it = std::find(palette.begin(), palette.end(), r.color);
        if (it == palette.end()) {
            palette.push_back(r.color);
            it = palette.end() - 1;
        }
        r.colorId = int32_t(it - palette.begin()) + 1;
    }
    out.report.colours = palette.size();
    out.report.minRadius = std::numeric_limits<double>::infinity();
    for (const RegionInfo& r : out.regions)
        out.report.minRadius = std::min(out.report.minRadius, r.radius);
    out.report.minDeltaE = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        for (size_t j = i + 1; j < palette.size(); ++j) {
            const double d = deltaE(palette[i], palette[j]);
            if (out.report.minDeltaE == 0 || d < out.report.minDeltaE)
                out.report.minDeltaE = d;
            if (d < MinDistinctDeltaE)
                out.report.closeColours.push_back(hexColor(palette[i]) + " and " + hexColor(palette[j]) +
                                                  " look alike (ΔE " + formatNumber(d) + ")");
        }
    }

    // Drawings: a merged shape shows the colour of the region that took it over.
    std::vector<int32_t> ownerOfShape(stats.size(), 0); // shape id → region index + 1, following merges
    for (size_t id = 1; id < stats.size(); ++id) {
        int32_t at = int32_t(id);
        for (int guard = 0; at != 0 && !stats[at].alive && guard < int(stats.size()); ++guard)
            at = stats[at].mergedInto;
        ownerOfShape[id] = at != 0 && stats[at].alive ? regionOfShape[at] : 0;
    }
    const CanvasPixels finished = rasteriseFinished(art, [&](size_t number) -> std::optional<plat::Color32> {
        const int32_t owner = ownerOfShape[number + 1];
        if (owner == 0)
            return plat::Color32{255, 255, 255, 255};
        return out.regions[owner - 1].color;
    });
    if (!encode(toImage(finished), out.finishedPng, error) ||
        !encode(toImage(rasteriseLineDrawing(art)), out.lineDraftPng, error))
        return false;

    if (forms & RasterForm)
        out.rasterDocument = rasterDocument(out);
    if (forms & PureVectorForm) {
        out.regionArray = regionArray(out);
        std::vector<KeyedShape> keyed(art.shapes.size());
        for (size_t id = 1; id < stats.size(); ++id) {
            KeyedShape& k = keyed[shapeOf[id]];
            if (regionOfShape[id] != 0)
                k = {KeyedShape::Fill::Key, out.regions[regionOfShape[id] - 1].key};
            else if (stats[id].box.empty() && stats[id].mergedInto == 0 && stats[id].pixels == 0)
                k = {KeyedShape::Fill::Hidden, {}};
            else
                k = {KeyedShape::Fill::Black, {}}; // merged or dropped: it joins the line art
        }
        out.keySvg = writeKeyedSvg(art, keyed);
        plat::Image recolor;
        recolor.width = recolor.height = N;
        recolor.channels = 4;
        recolor.pixels.assign(size_t(N) * N * 4, 0);
        for (int y = 0; y < N; ++y) {
            uint8_t* row = recolor.pixels.data() + size_t(N - 1 - y) * N * 4;
            for (int x = 0; x < N; ++x) {
                const int32_t r = out.regionMap[size_t(y) * N + x];
                if (r == 0)
                    continue;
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
