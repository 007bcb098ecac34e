/*
 * Draws colouring pictures as SVG text from a small JSON description. generateArtwork looks up the
 * kind and the palette, seeds a random source from the seed and the kind, and lets the chosen
 * generator add shapes to a Drawing. Shapes go from back to front: a later one covers what lies
 * below it, and many steps rely on that to hide rough ends. Options are read through Params, which
 * remembers an error while the generator runs on with a fallback, so the error is checked after
 * drawing. Random numbers come from one sequence, so adding, removing or moving a call changes
 * whatever is drawn after it.
 */
#include "tools/pack/Generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>

namespace pack {

namespace {

constexpr double Pi = std::numbers::pi;

// splitmix64: the same numbers on every machine, unlike the standard distributions.
class Random {
public:
    // The factor is odd, so distinct seeds give distinct starting states; the arithmetic wraps at
    // 64 bits, which is defined for unsigned numbers.
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // The state just advances by a constant, and the shifts and products scramble a copy of it.
    // One call moves the sequence by exactly one step.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The upper 53 bits are as many as a double holds exactly, so the fraction lies from 0 to just
    // below 1. A fraction of 0.5 turns uniform(560, 700) into 630.
    double uniform(double lo = 0, double hi = 1) {
        return lo + (hi - lo) * double(next() >> 11) / double(1ull << 53);
    }
    // Gives 0..n-1. An n below 1 counts as 1 and gives 0, but still uses up one number of the
    // sequence.
    int below(int n) { return int(next() % uint64_t(std::max(1, n))); }

private:
    uint64_t state_;
};

// Generators pick colours by position, so the order inside a palette carries meaning and
// reordering one recolours its pictures. The palettes hold 9 to 12 colours; a higher index wraps
// around in Drawing::color.
const std::map<std::string, std::vector<std::string>>& palettes() {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"sunset",
         {"#2b2d63", "#5b3f8c", "#a44a8f", "#e0607e", "#f79a6b", "#fcd38a", "#fff3c4", "#7fc3c9", "#3f8fa8"}},
        {"garden",
         {"#f25c78", "#f9a03f", "#ffd84d", "#f7dfb4", "#b8e07a", "#5fb85a", "#2f7d4f", "#8fd3f4", "#c49be8",
          "#7b4fa0", "#e8b0c8"}},
        {"ocean",
         {"#0b3d5c", "#17668f", "#2aa1c7", "#7fd6e8", "#bfe6ec", "#f6d57a", "#f29b54", "#e8574c", "#5fc29a",
          "#2e8a66", "#b9a4e6"}},
        {"glass",
         {"#c1272d", "#f15a24", "#fbb03b", "#ffe48a", "#8cc63f", "#22b573", "#29abe2", "#0071bc", "#2e3192",
          "#93278f", "#d4145a", "#d4d4d4"}},
        {"earth",
         {"#5c3d2e", "#a0643c", "#d9a066", "#f2d6a2", "#e8d6c4", "#8aa05a", "#4e6b3a", "#6a8fb0", "#c2d6e8",
          "#d96c4f", "#9c3f4a"}},
        {"candy",
         {"#ff8fab", "#ffc2d1", "#fbe0f0", "#fb6f92", "#a0c4ff", "#bdb2ff", "#caffbf", "#fdffb6", "#ffd6a5",
          "#9bf6ff", "#7a5cc4", "#43aa8b"}},
        {"night",
         {"#0d1b2a", "#33416e", "#5f7aa3", "#a9bcd4", "#cdcec8", "#ffd166", "#f4a261", "#e76f51", "#8ecae6",
          "#b5838d", "#6d597a"}},
        {"royal",
         {"#1d3557", "#457b9d", "#a8dadc", "#d6ebcf", "#e63946", "#f4a261", "#e9c46a", "#2a9d8f", "#264653",
          "#9d4edd", "#ffafcc"}},
    };
    return table;
}

struct Point {
    double x = 0, y = 0;
};

// SVG's y axis points down, so growing angles turn clockwise on the picture and -Pi / 2 points up.
Point polar(Point c, double r, double a) {
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// Two decimals with the needless tail cut off: 12.50 becomes "12.5" and 3.00 becomes "3". Trimming
// stops at the point, so 100.00 keeps its zeros as "100". A tiny negative such as -0.001 prints as
// "-0.00" and ends as "0".
std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    std::string s = text;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

// Collects shapes; every one filled and outlined.
class Drawing {
public:
    Drawing(std::vector<std::string> palette, double outline)
        : palette_(std::move(palette)), outline_(outline) {}

    // The index wraps: 13 in a palette of 11 colours is colour 2. Generators can therefore add to
    // a random offset without a range check, though two different sums may meet in one colour.
    const std::string& color(int i) const { return palette_[size_t(i) % palette_.size()]; }
    size_t colors() const { return palette_.size(); }

    // The first point becomes a move, the others lines, and Z closes the outline, so callers do
    // not repeat the first point.
    void polygon(const std::vector<Point>& pts, const std::string& fill) {
        std::string d;
        for (size_t i = 0; i < pts.size(); ++i)
            d += (i ? " L" : "M") + num(pts[i].x) + " " + num(pts[i].y);
        path(d + " Z", fill);
    }
    void circle(Point c, double r, const std::string& fill) {
        body_ += "<circle cx=\"" + num(c.x) + "\" cy=\"" + num(c.y) + "\" r=\"" + num(r) + "\"" +
                 paint(fill) + "/>\n";
    }
    // Drawn about the origin, turned there and then moved to c, so it rotates about its own
    // centre. The angle is in degrees, unlike the radians that polar() takes.
    void ellipse(Point c, double rx, double ry, double angleDeg, const std::string& fill) {
        body_ += "<ellipse cx=\"0\" cy=\"0\" rx=\"" + num(rx) + "\" ry=\"" + num(ry) +
                 "\" transform=\"translate(" + num(c.x) + " " + num(c.y) + ") rotate(" + num(angleDeg) +
                 ")\"" + paint(fill) + "/>\n";
    }
    void rect(double x, double y, double w, double h, const std::string& fill) {
        body_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" +
                 num(h) + "\"" + paint(fill) + "/>\n";
    }
    void path(const std::string& d, const std::string& fill) {
        body_ += "<path d=\"" + d + "\"" + paint(fill) + "/>\n";
    }
    // Black line art: a filled shape without outline.
    void ink(const std::string& d) { body_ += "<path d=\"" + d + "\" fill=\"#000000\"/>\n"; }
    // The width is written into a shape when it is added, so this affects later shapes and leaves
    // earlier ones as they were.
    void setOutline(double w) { outline_ = w; }

    std::string svg() const {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" viewBox=\"0 0 1024 "
               "1024\">\n" +
               body_ + "</svg>\n";
    }

private:
    // Starts with a space because it is appended straight after the last attribute of an element.
    std::string paint(const std::string& fill) const {
        return " fill=\"" + fill + "\" stroke=\"#000000\" stroke-width=\"" + num(outline_) +
               "\" stroke-linejoin=\"round\"";
    }
    std::vector<std::string> palette_;
    double outline_;
    std::string body_;
};

// Typed access to the description with defaults. A bad value sets error and yields a usable
// fallback, so generators need no error paths; good values read later do not clear it. The
// description is held by reference and must outlive this object.
struct Params {
    const nlohmann::json& json;
    std::string error;
    int integer(const char* key, int fallback, int lo, int hi) {
        int v = fallback;
        // Presence is tested first because operator[] on a constant object may not be used with a
        // missing key.
        if (json.contains(key)) {
            // A number written as 5.0 is not an integer for the JSON library and is refused.
            if (!json[key].is_number_integer()) {
                error = std::string("\"") + key + "\" must be an integer";
                return fallback;
            }
            v = json[key].get<int>();
        }
        if (v < lo || v > hi) {
            error =
                std::string("\"") + key + "\" must lie in " + std::to_string(lo) + ".." + std::to_string(hi);
            return fallback;
        }
        return v;
    }
    // One of `allowed` (the first when the key is absent).
    std::string choice(const char* key, const std::vector<std::string>& allowed) {
        // An absent key means the first entry, so the order of `allowed` sets the default. A value
        // that is not a text, or not in the list, falls through to the error and also yields the
        // first entry.
        if (!json.contains(key))
            return allowed.front();
        if (json[key].is_string()) {
            const std::string v = json[key].get<std::string>();
            if (std::find(allowed.begin(), allowed.end(), v) != allowed.end())
                return v;
        }
        // Joins the permitted values for the message, for example "classic", "lace", "star".
        std::string list;
        for (const std::string& a : allowed)
            list += (list.empty() ? "\"" : ", \"") + a + "\"";
        error = std::string("\"") + key + "\" must be one of " + list;
        return allowed.front();
    }
    bool flag(const char* key) {
        if (!json.contains(key))
            return false;
        if (!json[key].is_boolean()) {
            error = std::string("\"") + key + "\" must be true or false";
            return false;
        }
        return json[key].get<bool>();
    }
};

// Petal from an inner point out to a tip, as two quadratic curves.
std::string petal(Point c, double r0, double r1, double halfWidth, double a) {
    // Both curves share the base and the tip and bend to opposite sides around the middle.
    const Point base = polar(c, r0, a), tip = polar(c, r1, a);
    const Point mid = polar(c, (r0 + r1) / 2, a);
    const Point side{-std::sin(a), std::cos(a)};
    // A quadratic curve goes half as far as its control point, so the factor 1.6 makes the petal
    // reach 0.8 * halfWidth to each side: a halfWidth of 14 gives 11.2 pixels.
    const Point c1{mid.x + side.x * halfWidth * 1.6, mid.y + side.y * halfWidth * 1.6};
    const Point c2{mid.x - side.x * halfWidth * 1.6, mid.y - side.y * halfWidth * 1.6};
    return "M" + num(base.x) + " " + num(base.y) + " Q" + num(c1.x) + " " + num(c1.y) + " " + num(tip.x) +
           " " + num(tip.y) + " Q" + num(c2.x) + " " + num(c2.y) + " " + num(base.x) + " " + num(base.y) +
           " Z";
}

// symmetry (6..20 petals a ring), rings (2..8).
void mandala(Drawing& d, Random& rnd, Params& p) {
    const int n = p.integer("symmetry", 12, 6, 20);
    const int rings = p.integer("rings", 5, 2, 8);
    const Point c{512, 512};
    // A random start in the palette; the colours below are steps from it, so one structure appears
    // in varying colours.
    const int offset = rnd.below(int(d.colors()));
    d.rect(0, 0, 1024, 1024, d.color(offset + 1));
    d.circle(c, 500, d.color(offset));
    // Works from the rim inwards. The inner radius of one ring is the outer radius of the next:
    // with 5 rings the first runs from 490 to 408.33 and the second begins at 408.33.
    for (int k = 0; k < rings; ++k) {
        const double outer = 490.0 * (1.0 - double(k) / (rings + 1));
        const double inner = 490.0 * (1.0 - double(k + 1) / (rings + 1));
        const double step = 2 * Pi / n;
        // Odd rings turn by half a step, so their shapes point into the gaps of the ring outside
        // them.
        const double turn = (k % 2) * step / 2;
        // One random number per ring chooses petals, circles or kites for the whole ring.
        const int style = (k + rnd.below(3)) % 3;
        const std::string a = d.color(offset + 2 + 2 * k), b = d.color(offset + 3 + 2 * k);
        for (int i = 0; i < n; ++i) {
            const double angle = turn + i * step;
            // Two colours alternate in even rings, while odd rings keep one. With an odd symmetry
            // the first and last shape of a ring share a colour.
            const std::string& fill = (i % 2 && (k % 2 == 0)) ? b : a;
            if (style == 0) {
                // The petal starts at 0.9 of the inner radius, inside the disc drawn after the
                // ring, so its pointed foot is hidden.
                d.path(petal(c, inner * 0.9, outer, outer * std::sin(step / 2) * 0.55, angle), fill);
            } else if (style == 1) {
                const double r = (outer - inner) * 0.42;
                // The radius is limited by the ring's width and by the room between neighbours,
                // whichever is smaller.
                d.circle(polar(c, (outer + inner) / 2, angle), std::min(r, outer * std::sin(step / 2) * 0.9),
                         fill);
            } else {
                const double w = outer * std::sin(step / 2) * 0.8;
                // A kite: its side corners are set off by w at right angles to the spoke, halfway
                // between the two radii.
                d.polygon({polar(c, inner * 0.95, angle),
                           polar(polar(c, (outer + inner) / 2, angle), w, angle + Pi / 2),
                           polar(c, outer, angle),
                           polar(polar(c, (outer + inner) / 2, angle), w, angle - Pi / 2)},
                          fill);
            }
        }
        // Covers the feet of this ring's shapes and serves as the ground for the next ring.
        d.circle(c, inner, d.color(offset + 4 + 3 * k));
    }
    d.circle(c, 490.0 / (rings + 1) * 0.5, d.color(offset + 5));
}

// count (2..7 flowers), petals (5..10).
void flowers(Drawing& d, Random& rnd, Params& p) {
    const int count = p.integer("count", 4, 2, 7);
    const int petals = p.integer("petals", 7, 5, 10);
    // Palette order of "garden": pinks and yellows first, greens in the middle, blues last.
    const double horizon = rnd.uniform(560, 700);
    // The sky reaches below the hills' lowest dip, so no canvas is left between them.
    d.rect(0, 0, 1024, horizon + 80, d.color(7));
    // T mirrors the previous control point, so the hill rises in the left half and dips in the
    // right. A control point 60 above the horizon lifts the curve by 30, and the mirrored one
    // lowers it by 30.
    d.path("M0 " + num(horizon) + " Q256 " + num(horizon - 60) + " 512 " + num(horizon) + " T1024 " +
               num(horizon) + " L1024 1024 L0 1024 Z",
           d.color(4));
    d.circle({rnd.uniform(120, 900), rnd.uniform(90, 200)}, 70, d.color(2));
    for (int f = 0; f < count; ++f) {
        // The width is cut into equal slots with a flower near the middle of each: with 4 flowers
        // the first stands at 128, give or take 30.
        const double x = 1024.0 * (f + 0.5) / count + rnd.uniform(-30, 30);
        const double y = rnd.uniform(300, 560);
        // More than four flowers are drawn at 0.8 of their size, because their slots are narrower.
        const double size = rnd.uniform(70, 110) * (count > 4 ? 0.8 : 1.0);
        // The stem begins at the flower's centre and is drawn before the petals, which then cover
        // its upper end.
        d.polygon({{x - 7, y}, {x + 7, y}, {x + 7, 1000}, {x - 7, 1000}}, d.color(6));
        d.ellipse({x + 40, y + 250}, 55, 20, -30, d.color(5));
        d.ellipse({x - 40, y + 330}, 55, 20, 30, d.color(5));
        // Three pairs of petal colours take turns from flower to flower.
        const std::string pa = d.color(f % 3 == 0 ? 0 : (f % 3 == 1 ? 1 : 8));
        const std::string pb = d.color(f % 3 == 0 ? 10 : (f % 3 == 1 ? 2 : 9));
        for (int i = 0; i < petals; ++i) {
            // A small random turn for each petal keeps the flowers from looking mechanical.
            const double a = 2 * Pi * i / petals + rnd.uniform(-0.05, 0.05);
            d.path(petal({x, y}, size * 0.2, size, size * std::sin(Pi / petals) * 0.9, a), i % 2 ? pb : pa);
        }
        // The disc is drawn last and is wider than the petals' starting radius of 0.2 * size, so
        // it hides where they meet.
        d.circle({x, y}, size * 0.28, d.color(2 + (f % 2)));
    }
}

// A skyline of points + 1 samples closed along the bottom of the canvas. The two sine weights add
// up to 1 and the random part only lifts, so y stays between base - 1.3 * amplitude and base +
// amplitude. `points` must be at least 1, as it is a divisor.
std::vector<Point> ridge(Random& rnd, double base, double amplitude, int points) {
    std::vector<Point> pts;
    double phase = rnd.uniform(0, 2 * Pi), phase2 = rnd.uniform(0, 2 * Pi);
    for (int i = 0; i <= points; ++i) {
        const double x = 1024.0 * i / points;
        const double y = base -
                         amplitude * (0.6 * std::sin(x / 170 + phase) + 0.4 * std::sin(x / 67 + phase2)) -
                         rnd.uniform(0, amplitude * 0.3);
        pts.push_back({x, y});
    }
    pts.push_back({1024, 1024});
    pts.push_back({0, 1024});
    return pts;
}

// layers (2..5 mountain ranges), trees (0..14).
void landscape(Drawing& d, Random& rnd, Params& p) {
    const int layers = p.integer("layers", 3, 2, 5);
    const int trees = p.integer("trees", 6, 0, 14);
    // "sunset": night blues first, then purples, pinks, oranges, pale yellows, teals.
    d.rect(0, 0, 1024, 1024, d.color(6));
    // Shorter rectangles over the full one make the sky three bands: 0 to 130, 130 to 260, and the
    // rest below.
    d.rect(0, 0, 1024, 260, d.color(5));
    d.rect(0, 0, 1024, 130, d.color(4));
    d.circle({rnd.uniform(200, 820), rnd.uniform(220, 330)}, rnd.uniform(70, 110),
             d.color(5 + rnd.below(2) * 0));
    // A cloud is a wide ellipse with a smaller one in the same colour up and to its right.
    for (int c = 0; c < 2; ++c) {
        const Point at{rnd.uniform(120, 900), rnd.uniform(80, 200)};
        d.ellipse(at, 90, 34, 0, d.color(7));
        d.ellipse({at.x + 60, at.y - 20}, 50, 30, 0, d.color(7));
    }
    // Far ranges come first and nearer ones lap over them. Three layers stand at 420, 520 and 620
    // with amplitudes of 140, 120 and 100, so nearer ridges are lower and flatter.
    for (int l = 0; l < layers; ++l) {
        const double base = 420 + l * (300.0 / layers);
        // The colour index runs 3, 2, 1, 0 for the first four ranges; a fifth would start again at
        // 3 and takes 3 + 5 = 8 instead.
        d.polygon(ridge(rnd, base, 140 - l * 20, 24 + l * 4), d.color(3 - (l % 4) + (l >= 4 ? 5 : 0)));
    }
    d.ellipse({512, 930}, 420, 70, 0, d.color(8));
    for (int t = 0; t < trees; ++t) {
        const double x = rnd.uniform(40, 984), y = rnd.uniform(760, 860), h = rnd.uniform(90, 150);
        d.rect(x - 8, y, 16, 40, d.color(0));
        // The crown reaches 4 pixels below the top of the trunk, so the two join without a gap.
        d.polygon({{x, y - h}, {x + h * 0.35, y + 4}, {x - h * 0.35, y + 4}}, d.color(t % 2 ? 1 : 7));
    }
}

// Clips a convex polygon by the half-plane of points closer to a than to b.
std::vector<Point> clipCloser(const std::vector<Point>& poly, Point a, Point b) {
    // m is the midpoint and n points from a to b, so side() is negative nearer a, zero on the
    // dividing line and positive nearer b. The corners of the result keep the order they had.
    const Point m{(a.x + b.x) / 2, (a.y + b.y) / 2}, n{b.x - a.x, b.y - a.y};
    auto side = [&](Point q) { return (q.x - m.x) * n.x + (q.y - m.y) * n.y; };
    std::vector<Point> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point p = poly[i], q = poly[(i + 1) % poly.size()];
        const double sp = side(p), sq = side(q);
        // Corners exactly on the line are kept, so neighbouring cells share their border.
        if (sp <= 0)
            out.push_back(p);
        // The edge changes sides, so the crossing is added between its ends: side values of -3 and
        // 1 give t = -3 / -4 = 0.75, three quarters of the way from p to q. The differing signs
        // also keep the divisor away from zero.
        if ((sp < 0) != (sq < 0) && sp != sq) {
            const double t = sp / (sp - sq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

// cells (15..200): a Voronoi window with thick leading.
void glass(Drawing& d, Random& rnd, Params& p) {
    const int cells = p.integer("cells", 60, 15, 200);
    std::vector<Point> seeds;
    // Seeds keep a distance that shrinks with their number: 60 cells give 700 / 7.75 = about 90
    // pixels. This avoids sliver cells too narrow to colour.
    const double minGap = 700.0 / std::sqrt(double(cells));
    // The tries are capped at 200 for each requested cell, so the loop ends even when no further
    // seed fits; the window then has fewer cells than asked for.
    for (int tries = 0; int(seeds.size()) < cells && tries < cells * 200; ++tries) {
        const Point s{rnd.uniform(0, 1024), rnd.uniform(0, 1024)};
        bool ok = true;
        for (const Point& o : seeds)
            ok = ok && std::hypot(o.x - s.x, o.y - s.y) >= minGap;
        if (ok)
            seeds.push_back(s);
    }
    // Must come before the cells are drawn, since the thick outline forms the leading between
    // them.
    d.setOutline(9);
    const std::vector<Point> square{{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}};
    for (size_t i = 0; i < seeds.size(); ++i) {
        // Every cell starts as the whole canvas and is cut once against each other seed, which
        // leaves the area nearest to its own. The work grows with the square of the number of
        // seeds, which is at most 200.
        std::vector<Point> cell = square;
        for (size_t j = 0; j < seeds.size() && !cell.empty(); ++j) {
            if (j != i)
                cell = clipCloser(cell, seeds[i], seeds[j]);
        }
        // Fewer than three corners enclose no area. A skipped cell also takes no random number for
        // its colour.
        if (cell.size() >= 3)
            d.polygon(cell, d.color(rnd.below(int(d.colors()))));
    }
    // The lead frame: outer and inner outlines wind opposite ways, so the middle stays open.
    d.ink("M0 0 L1024 0 L1024 1024 L0 1024 Z M28 28 L28 996 L996 996 L996 28 Z");
}

// pattern ("hex" or "diamond" by seed parity unless "pattern" says), size (50..160).
void tiling(Drawing& d, Random& rnd, Params& p) {
    const int size = p.integer("size", 90, 50, 160);
    // The fallback is built before the lookup, so this random number is used up even when
    // "pattern" is given; naming the pattern does not shift the colours that follow.
    const bool hex = p.json.value("pattern", std::string(rnd.below(2) ? "hex" : "diamond")) == "hex";
    const int a = rnd.below(int(d.colors()));
    d.rect(0, 0, 1024, 1024, d.color(a));
    if (hex) {
        // s is the hexagon's radius and w its width. Size 90 gives s = 45 and w = 77.94, with rows
        // 1.5 * 45 = 67.5 apart, so the points of one row fit between those of the next.
        const double s = size / 2.0, w = std::sqrt(3.0) * s;
        int row = 0;
        for (double y = 0; y < 1024 + s; y += 1.5 * s, ++row) {
            int col = 0;
            // Odd rows start half a width further right. Both loops run past the canvas edge, so
            // the right and bottom borders are covered as well.
            for (double x = (row % 2) * w / 2; x < 1024 + w; x += w, ++col) {
                std::vector<Point> outer, inner;
                for (int k = 0; k < 6; ++k) {
                    // Starting at 30 degrees puts corners at the top and bottom, which the row
                    // spacing above depends on.
                    outer.push_back(polar({x, y}, s, Pi / 6 + k * Pi / 3));
                    inner.push_back(polar({x, y}, s * 0.5, Pi / 6 + k * Pi / 3));
                }
                // Three shades repeat along a row, so neighbours to the left and right differ.
                const int shade = (col + 2 * row) % 3;
                d.polygon(outer, d.color(a + 1 + shade));
                d.polygon(inner, d.color(a + 4 + (col + row) % 2));
            }
        }
    } else {
        const double s = size;
        int row = 0;
        for (double y = 0; y < 1024; y += s, ++row) {
            int col = 0;
            for (double x = 0; x < 1024; x += s, ++col) {
                // A chequerboard of two colours, because row + col changes parity with every step
                // to the side or down.
                d.rect(x, y, s, s, d.color(a + 1 + (row + col) % 2));
                // The diamond keeps 6 pixels away from the square's sides, so the corners around
                // it join into one region instead of four.
                d.polygon(
                    {{x + s / 2, y + 6}, {x + s - 6, y + s / 2}, {x + s / 2, y + s - 6}, {x + 6, y + s / 2}},
                    d.color(a + 3 + (row % 2)));
                d.circle({x + s / 2, y + s / 2}, s * 0.16, d.color(a + 5 + (col % 2)));
            }
        }
    }
}

// blocks (3..7 a side).
void quilt(Drawing& d, Random& rnd, Params& p) {
    // The canvas is divided evenly, so the blocks fill it without a remainder: 5 a side makes them
    // 204.8 pixels wide.
    const int g = p.integer("blocks", 5, 3, 7);
    const double s = 1024.0 / g;
    for (int by = 0; by < g; ++by) {
        for (int bx = 0; bx < g; ++bx) {
            const double x = bx * s, y = by * s;
            const Point tl{x, y}, tr{x + s, y}, br{x + s, y + s}, bl{x, y + s}, c{x + s / 2, y + s / 2};
            // Two numbers per block, the design and its first colour; the other colours are fixed
            // steps from the first.
            const int k = rnd.below(4);
            const int c0 = rnd.below(int(d.colors()));
            if (k == 0) {
                d.polygon({tl, tr, bl}, d.color(c0));
                d.polygon({tr, br, bl}, d.color(c0 + 3));
            } else if (k == 1) {
                // Four triangles meet at the centre, opposite ones in the same colour.
                d.polygon({tl, tr, c}, d.color(c0));
                d.polygon({tr, br, c}, d.color(c0 + 2));
                d.polygon({br, bl, c}, d.color(c0));
                d.polygon({bl, tl, c}, d.color(c0 + 2));
            } else if (k == 2) {
                // Square, diamond and inner square lie on top of one another. The inner corners
                // fall exactly on the diamond's sides: at (s / 4, s / 4) the two offsets add up to
                // s / 2, as they do along that side.
                d.rect(x, y, s, s, d.color(c0));
                d.polygon({{x + s / 2, y}, {x + s, y + s / 2}, {x + s / 2, y + s}, {x, y + s / 2}},
                          d.color(c0 + 4));
                d.rect(x + s / 4, y + s / 4, s / 2, s / 2, d.color(c0 + 1));
            } else {
                // Eight triangles, two in each quarter of the block, one in either colour.
                // Together they cover the block, so no ground needs to be drawn beneath.
                const Point tm{x + s / 2, y}, rm{x + s, y + s / 2}, bm{x + s / 2, y + s}, lm{x, y + s / 2};
                d.polygon({tl, tm, c}, d.color(c0));
                d.polygon({tm, tr, rm}, d.color(c0));
                d.polygon({rm, br, c}, d.color(c0));
                d.polygon({bm, bl, lm}, d.color(c0));
                d.polygon({tl, c, lm}, d.color(c0 + 5));
                d.polygon({tm, rm, c}, d.color(c0 + 5));
                d.polygon({c, br, bm}, d.color(c0 + 5));
                d.polygon({lm, c, bm}, d.color(c0 + 5));
            }
        }
    }
}

// Eight arcs of 128 pixels bend alternately down and up, then the shape is closed along the
// bottom. Just the parity of phase matters, and the curve reaches half the amplitude: 26 gives 13
// pixels.
std::string wave(double top, double amplitude, double phase) {
    std::string d = "M0 " + num(top);
    for (int i = 0; i < 8; ++i) {
        const double x0 = 128.0 * i, x1 = x0 + 128;
        const double up = ((i + int(phase)) % 2 ? -1 : 1) * amplitude;
        d += " Q" + num(x0 + 64) + " " + num(top + up) + " " + num(x1) + " " + num(top);
    }
    return d + " L1024 1024 L0 1024 Z";
}

// fish (1..8), bubbles (0..20).
void ocean(Drawing& d, Random& rnd, Params& p) {
    const int fish = p.integer("fish", 4, 1, 8);
    const int bubbles = p.integer("bubbles", 8, 0, 20);
    d.rect(0, 0, 1024, 1024, d.color(4));
    // Each water layer fills down to the bottom and the next covers its lower part. Their tops lie
    // at 120, 310, 500 and 690 with colours 3 down to 0; the random number decides which way the
    // first arc bends.
    for (int b = 0; b < 4; ++b)
        d.path(wave(120 + b * 190, 26, b + rnd.below(2)), d.color(3 - b));
    d.path(wave(900, 18, 1), d.color(5));
    // A strand of seaweed is one closed path: six curves of 40 pixels up the left edge from 930 to
    // 690, across the top, and six back down the right edge.
    for (int w = 0; w < 4; ++w) {
        const double x = rnd.uniform(60, 960);
        std::string path = "M" + num(x - 12) + " 930";
        for (int k = 1; k <= 6; ++k)
            path += " Q" + num(x + (k % 2 ? 30 : -30)) + " " + num(930 - k * 40 + 20) + " " + num(x - 6) +
                    " " + num(930 - k * 40);
        path += " L" + num(x + 10) + " " + num(930 - 240);
        // Counts down through the same bends as the way up, so the two edges follow each other and
        // the strand keeps a similar width.
        for (int k = 6; k >= 1; --k)
            path += " Q" + num(x + (k % 2 ? 50 : -10)) + " " + num(930 - k * 40 + 20) + " " + num(x + 14) +
                    " " + num(930 - (k - 1) * 40);
        d.path(path + " Z", d.color(8 + (w % 2)));
    }
    for (int f = 0; f < fish; ++f) {
        // Spread evenly between 140 and 884: four fish start from 140, 388, 636 and 884. The max
        // avoids a division by zero for a single fish.
        const double x = 140 + (744.0 * f) / std::max(1, fish - 1) + rnd.uniform(-30, 30);
        const double y = rnd.uniform(220, 760);
        const double len = rnd.uniform(70, 110);
        const bool left = rnd.below(2) == 0;
        // Multiplies the horizontal offsets below, so one set of numbers draws a fish facing
        // either way.
        const double dir = left ? -1 : 1;
        // The tail begins at 0.8 of the body's length and is drawn first, so the body covers the
        // joint.
        d.polygon({{x - dir * len * 0.8, y},
                   {x - dir * len * 1.35, y - len * 0.45},
                   {x - dir * len * 1.35, y + len * 0.45}},
                  d.color(6 + (f % 2)));
        d.ellipse({x, y}, len, len * 0.55, 0, d.color(5 + (f % 3) * 2));
        // The fin leans 0.3 radians from upright, away from the head: to the right for a fish
        // facing left and to the left otherwise.
        d.path(
            petal({x - dir * len * 0.1, y}, 0, len * 0.7, len * 0.18, left ? -Pi / 2 + 0.3 : -Pi / 2 - 0.3),
            d.color(10));
        const Point eye{x + dir * len * 0.55, y - len * 0.12};
        // A circle as two half arcs of radius 9, because ink() accepts path data only.
        d.ink("M" + num(eye.x - 9) + " " + num(eye.y) + " A9 9 0 1 0 " + num(eye.x + 9) + " " + num(eye.y) +
              " A9 9 0 1 0 " + num(eye.x - 9) + " " + num(eye.y) + " Z");
    }
    for (int b = 0; b < bubbles; ++b)
        d.circle({rnd.uniform(40, 984), rnd.uniform(40, 860)}, rnd.uniform(10, 22), d.color(4));
}

// Ten points, 36 degrees apart, alternate between the tip radius and 0.45 of it. With turn 0 the
// first tip points straight up.
std::vector<Point> star(Point c, double r, double turn) {
    std::vector<Point> pts;
    for (int k = 0; k < 10; ++k)
        pts.push_back(polar(c, k % 2 ? r * 0.45 : r, turn - Pi / 2 + k * Pi / 5));
    return pts;
}

// stars (5..30), buildings (0..12).
void nightsky(Drawing& d, Random& rnd, Params& p) {
    const int stars = p.integer("stars", 14, 5, 30);
    const int buildings = p.integer("buildings", 7, 0, 12);
    d.rect(0, 0, 1024, 1024, d.color(0));
    // Huge discs centred below the canvas show just their upper arcs, at 1400 - 1000 = 400 and
    // 1500 - 900 = 600, as two bands of glow.
    d.circle({512, 1400}, 1000, d.color(1));
    d.circle({512, 1500}, 900, d.color(10));
    const Point moon{rnd.uniform(180, 840), rnd.uniform(140, 260)};
    d.circle(moon, 90, d.color(4));
    d.circle({moon.x + 30, moon.y - 20}, 18, d.color(3));
    d.circle({moon.x - 35, moon.y + 25}, 12, d.color(3));
    for (int s = 0; s < stars; ++s) {
        const Point at{rnd.uniform(40, 984), rnd.uniform(40, 520)};
        // A star too near the moon is dropped and not placed anew, so the picture may hold fewer
        // stars than asked for.
        if (std::hypot(at.x - moon.x, at.y - moon.y) < 140)
            continue;
        d.polygon(star(at, rnd.uniform(16, 30), rnd.uniform(-0.3, 0.3)), d.color(5 + (s % 3 == 0 ? 1 : 0)));
    }
    d.path("M0 760 Q256 660 512 740 T1024 720 L1024 1024 L0 1024 Z", d.color(2));
    double x = 0;
    // Buildings go from left to right with random widths and gaps; the row ends at the requested
    // number or once the right edge is passed.
    for (int b = 0; b < buildings && x < 1024; ++b) {
        const double w = rnd.uniform(90, 150), h = rnd.uniform(160, 320), top = 1024 - h;
        d.rect(x, top, w, h, d.color(b % 2 ? 9 : 1));
        // Windows stand 56 pixels apart vertically and 44 horizontally, and just those that fit
        // are drawn. In a house 100 wide, offsets 18 and 62 pass the test below 90, since 62 + 26
        // = 88, and 106 does not.
        for (double wy = top + 24; wy + 36 < 1024; wy += 56) {
            for (double wx = x + 18; wx + 26 < x + w - 10; wx += 44)
                d.rect(wx, wy, 24, 30, d.color(rnd.below(3) ? 5 : 7));
        }
        x += w + rnd.uniform(8, 40);
    }
}

// --- variants: each is chosen by a key the first pictures never set, so they keep their looks ---

// A star of `points` tips between radii r0 and r1.
std::vector<Point> starShape(Point c, double r0, double r1, int points, double turn) {
    // Tips are at the even steps, so `turn` is the direction of the first tip itself; star()
    // instead measures from straight up.
    std::vector<Point> pts;
    for (int k = 0; k < 2 * points; ++k)
        pts.push_back(polar(c, k % 2 ? r0 : r1, turn + k * Pi / points));
    return pts;
}

// "style": "lace": a scalloped rim, slim petals with a bead between every two.
// "style": "star": rings of spikes whose gaps are regions of their own, a star at the heart.
void mandalaVariant(Drawing& d, Random& rnd, int n, int rings, const std::string& style) {
    const Point c{512, 512};
    // Drawn before the style is looked at, so lace and star start from the same colour for one
    // seed.
    const int offset = rnd.below(int(d.colors()));
    const double step = 2 * Pi / n;
    d.rect(0, 0, 1024, 1024, d.color(offset + 1));
    if (style == "lace") {
        d.circle(c, 500, d.color(offset));
        // 2n beads sit on a circle of radius 448. Half the distance between neighbours is 448 *
        // sin(Pi / 2n), and the factor 1.1 makes them overlap into a closed scalloped edge; for n
        // = 12 the radius is 64.3.
        const double rim = 448, bead = rim * std::sin(Pi / (2 * n)) * 1.1;
        for (int i = 0; i < 2 * n; ++i)
            d.circle(polar(c, rim, i * Pi / n), bead, d.color(offset + 2 + (i % 2) * 5));
        // The inner disc stays 6 pixels inside the beads, so a thin ring of ground remains between
        // them.
        const double top = rim - bead - 6;
        d.circle(c, top, d.color(offset + 6));
        for (int k = 0; k < rings; ++k) {
            // The 4 pixels keep the petal tips off the circle that bounds the ring on the outside.
            const double outer = top * (1.0 - double(k) / (rings + 1)) - 4;
            const double inner = top * (1.0 - double(k + 1) / (rings + 1));
            const double turn = (k % 2) * step / 2;
            const std::string a = d.color(offset + 2 + 3 * k), b = d.color(offset + 4 + 3 * k);
            for (int i = 0; i < n; ++i)
                d.path(petal(c, inner * 0.92, outer, outer * std::sin(step / 2) * 0.42, turn + i * step),
                       i % 2 ? b : a);
            // Limited by the ring's width and by the room between two tips, so beads stay small in
            // both narrow and crowded rings.
            const double beadR = std::min((outer - inner) * 0.16, outer * std::sin(step / 2) * 0.28);
            for (int i = 0; i < n; ++i)
                d.circle(polar(c, outer - beadR - 3, turn + (i + 0.5) * step), beadR,
                         d.color(offset + 5 + k));
            // Hides the petals' feet, which begin at 0.92 of this radius, and becomes the ground
            // of the next ring.
            d.circle(c, inner, d.color(offset + 7 + 2 * k));
        }
        // The same value as the last ring's inner radius, since 1 - rings / (rings + 1) is 1 /
        // (rings + 1); the star at 0.85 of it fits inside.
        const double heart = top / (rings + 1);
        d.polygon(starShape(c, heart * 0.45, heart * 0.85, 8, 0), d.color(offset + 3));
        d.circle(c, heart * 0.3, d.color(offset + 8));
        return;
    }
    // star
    d.circle(c, 500, d.color(offset));
    for (int k = 0; k < rings; ++k) {
        const double outer = 490.0 * (1.0 - double(k) / (rings + 1));
        const double inner = 490.0 * (1.0 - double(k + 1) / (rings + 1));
        const double turn = (k % 2) * step / 2;
        // The ring's ground, then spikes from its inner edge to its outer one.
        d.circle(c, outer, d.color(offset + 6 + k));
        for (int i = 0; i < n; ++i) {
            const double a = turn + i * step;
            // The base spans 0.42 of a step to either side, so 0.16 of a step stays free between
            // neighbours and widens outwards. The ground showing there is what makes the gaps
            // regions; the tip ends 2 pixels short of the rim.
            d.polygon(
                {polar(c, inner, a - step * 0.42), polar(c, outer - 2, a), polar(c, inner, a + step * 0.42)},
                d.color(offset + 2 + 2 * k + (i % 2)));
        }
        d.circle(c, inner, d.color(offset + 3 + 3 * k));
    }
    const double heart = 490.0 / (rings + 1);
    // The division drops a half, so a symmetry of 13 gives a star of 6 tips.
    d.polygon(starShape(c, heart * 0.4, heart * 0.9, n / 2, -Pi / 2), d.color(offset + 4));
    d.circle(c, heart * 0.3, d.color(offset + 1));
}

// An annulus sector as a polygon: from angle a0 to a1 between radii r0 and r1.
std::vector<Point> sector(Point c, double r0, double r1, double a0, double a1) {
    std::vector<Point> pts;
    // About one straight piece per 24 pixels of the outer arc, at least three. An arc of 95.5
    // pixels takes 3.98, rounded up to 4 pieces.
    const int steps = std::max(3, int(std::ceil((a1 - a0) * r1 / 24)));
    // Out along the outer arc and back along the inner one. Both use the same angles, so
    // neighbouring sectors share their straight sides.
    for (int i = 0; i <= steps; ++i)
        pts.push_back(polar(c, r1, a0 + (a1 - a0) * i / steps));
    for (int i = steps; i >= 0; --i)
        pts.push_back(polar(c, r0, a0 + (a1 - a0) * i / steps));
    return pts;
}

// "layout": "rose": a round rose window, rings (2..7) of sectors, spokes (6..16) in the inner
// ring and more further out, a round light in each outer sector.
void roseWindow(Drawing& d, Random& rnd, Params& p) {
    const int rings = p.integer("rings", 5, 2, 7);
    const int spokes = p.integer("spokes", 10, 6, 16);
    const Point c{512, 512};
    const int offset = rnd.below(int(d.colors()));
    // Set before the first shape, as the lead lines are the outlines of the sectors.
    d.setOutline(9);
    d.rect(0, 0, 1024, 1024, d.color(offset));
    const double heart = 70, rim = 480;
    // At most half a sector of the inner ring, enough to vary the window without repeating a
    // position.
    const double spin = rnd.uniform(0, Pi / spokes);
    for (int k = 0; k < rings; ++k) {
        const double r0 = heart + (rim - heart) * k / rings, r1 = heart + (rim - heart) * (k + 1) / rings;
        // The division is whole, so the number of sectors grows every second ring: 10 spokes give
        // 10, 10, 20, 20 and 30.
        const int segments = spokes * (1 + k / 2);
        const double w = 2 * Pi / segments;
        const double turn = spin + (k % 2) * w / 2;
        for (int i = 0; i < segments; ++i) {
            // Mirror-symmetric colours: a window reads as one design.
            const int shade = (k + (i % 2) + (i % 4 == 0 ? 2 : 0)) % 4;
            d.polygon(sector(c, r0, r1, turn + i * w, turn + (i + 1) * w), d.color(offset + 1 + shade + k));
        }
        if (k == rings - 1) {
            // The lights are placed in the outermost ring, where the sectors are largest, and
            // sized to stay clear of the lead on all sides.
            const double light = std::min((r1 - r0) * 0.3, r1 * std::sin(w / 2) * 0.45);
            for (int i = 0; i < segments; ++i)
                d.circle(polar(c, (r0 + r1) / 2, turn + (i + 0.5) * w), light, d.color(offset + 6));
        }
    }
    // Fills part of the open middle inside the first ring; the ground drawn at the start shows
    // between its tips.
    d.polygon(starShape(c, heart * 0.5, heart, spokes / 2, spin), d.color(offset + 7));
    // Its opening runs from 28 to 996, while the rim of 480 about the centre spans 32 to 992, so
    // the frame does not cut into the window.
    d.ink("M0 0 L1024 0 L1024 1024 L0 1024 Z M28 28 L28 996 L996 996 L996 28 Z");
}

// "layout": "meadow": count (6..14) flowers at three depths, small far away and large near.
void meadow(Drawing& d, Random& rnd, Params& p) {
    const int count = p.integer("count", 10, 6, 14);
    const int petals = p.integer("petals", 8, 5, 10);
    d.rect(0, 0, 1024, 560, d.color(7));
    d.circle({rnd.uniform(140, 880), rnd.uniform(90, 170)}, 60, d.color(2));
    d.path("M0 420 Q300 330 620 420 T1024 400 L1024 1024 L0 1024 Z", d.color(5));
    d.path("M0 640 Q380 560 700 640 T1024 620 L1024 1024 L0 1024 Z", d.color(4));
    const int rows = 3;
    // Counts flowers over all rows. It decides how many are left for the next row and also drives
    // the colours.
    int placed = 0;
    for (int row = 0; row < rows; ++row) {
        // Divides what is left by the rows still to come, so the numbers add up exactly: 10
        // flowers become 3, 3 and 4.
        const int inRow = (count - placed) / (rows - row);
        // Sizes are 44, 66 and 88 at heights of about 470, 660 and 850. Far rows are drawn first,
        // so the nearer flowers stand in front.
        const double size = 44 + row * 22, baseY = 470 + row * 190;
        for (int f = 0; f < inRow; ++f, ++placed) {
            const double x = 1024.0 * (f + 0.5) / inRow + rnd.uniform(-20, 20) + (row % 2) * 30;
            const double y = baseY + rnd.uniform(-25, 25);
            d.polygon({{x - 5, y}, {x + 5, y}, {x + 5, 1024}, {x - 5, 1024}}, d.color(6));
            d.ellipse({x + size * 0.5, y + size * 1.4}, size * 0.5, size * 0.18, -30, d.color(5));
            // One of four colour pairs; the factor 7 makes neighbours in a row take different
            // ones.
            const int scheme = (placed * 7 + row) % 4;
            const std::string pa = d.color(scheme == 0 ? 0 : scheme == 1 ? 1 : scheme == 2 ? 8 : 10);
            const std::string pb = d.color(scheme == 0 ? 10 : scheme == 1 ? 2 : scheme == 2 ? 9 : 0);
            // One turn for the whole flower, so its petals stay evenly spaced.
            const double turn = rnd.uniform(0, Pi);
            for (int i = 0; i < petals; ++i)
                d.path(petal({x, y}, size * 0.2, size, size * std::sin(Pi / petals) * 0.9,
                             turn + 2 * Pi * i / petals),
                       i % 2 ? pb : pa);
            d.circle({x, y}, size * 0.26, d.color(2 + (placed % 2)));
        }
    }
}

// "style": "tulip": count (2..7) tulips with long leaves.
void tulips(Drawing& d, Random& rnd, Params& p) {
    const int count = p.integer("count", 5, 2, 7);
    d.rect(0, 0, 1024, 700, d.color(7));
    d.circle({rnd.uniform(150, 870), rnd.uniform(100, 180)}, 65, d.color(2));
    d.path("M0 640 Q260 590 512 640 T1024 630 L1024 1024 L0 1024 Z", d.color(4));
    for (int f = 0; f < count; ++f) {
        const double x = 1024.0 * (f + 0.5) / count + rnd.uniform(-25, 25);
        // With more than five tulips the heads shrink to 0.85, as the slots become narrow.
        const double y = rnd.uniform(330, 480), w = rnd.uniform(50, 70) * (count > 5 ? 0.85 : 1.0);
        d.polygon({{x - 6, y}, {x + 6, y}, {x + 6, 1024}, {x - 6, 1024}}, d.color(6));
        // Leaves lean left and right in turn, so those of neighbouring tulips vary.
        const double lean = f % 2 ? 1 : -1;
        // A leaf leaves the foot of the stem at 1000, curves out to its tip and returns along a
        // second curve to the same foot.
        d.path("M" + num(x) + " 1000 Q" + num(x + lean * 120) + " " + num(y + 300) + " " +
                   num(x + lean * 70) + " " + num(y + 160) + " Q" + num(x + lean * 40) + " " + num(y + 330) +
                   " " + num(x) + " 1000 Z",
               d.color(5));
        const std::string outer = d.color(f % 3 == 0 ? 0 : f % 3 == 1 ? 1 : 9);
        const std::string inner = d.color(f % 3 == 0 ? 10 : f % 3 == 1 ? 2 : 8);
        // Two side petals, the middle one in front of them.
        d.path("M" + num(x - w) + " " + num(y - w * 1.3) + " Q" + num(x - w * 1.1) + " " + num(y + w * 0.7) +
                   " " + num(x) + " " + num(y + w * 0.6) + " Q" + num(x - w * 0.2) + " " + num(y - w * 0.3) +
                   " " + num(x - w) + " " + num(y - w * 1.3) + " Z",
               outer);
        // The mirror image of the petal above: each horizontal offset changes its sign, so a
        // change to one needs the same change in the other.
        d.path("M" + num(x + w) + " " + num(y - w * 1.3) + " Q" + num(x + w * 1.1) + " " + num(y + w * 0.7) +
                   " " + num(x) + " " + num(y + w * 0.6) + " Q" + num(x + w * 0.2) + " " + num(y - w * 0.3) +
                   " " + num(x + w) + " " + num(y - w * 1.3) + " Z",
               outer);
        // The upper edge dips from both tips at y - 1.5 * w to y - 0.95 * w in the middle, which
        // gives the notch of a tulip. The lower end meets the side petals at y + 0.6 * w.
        d.path("M" + num(x - w * 0.55) + " " + num(y - w * 1.5) + " L" + num(x) + " " + num(y - w * 0.95) +
                   " L" + num(x + w * 0.55) + " " + num(y - w * 1.5) + " Q" + num(x + w * 0.75) + " " +
                   num(y + w * 0.5) + " " + num(x) + " " + num(y + w * 0.6) + " Q" + num(x - w * 0.75) + " " +
                   num(y + w * 0.5) + " " + num(x - w * 0.55) + " " + num(y - w * 1.5) + " Z",
               inner);
    }
}

// "fields": rows (2..10) of patchwork fields on the valley floor, split into up to
// "columns" (3..16) plots; "river": a river winding through them; "houses" (0..8).
void fieldsLandscape(Drawing& d, Random& rnd, Params& p, int rows) {
    const int columns = p.integer("columns", 8, 3, 16);
    const int trees = p.integer("trees", 6, 0, 14);
    const int houses = p.integer("houses", 0, 0, 8);
    const bool river = p.flag("river");
    // Colour roles in the order of "garden" and "earth": 7 sky, 2 sun, 3 cloud, 8 far hills,
    // 6 near hills, 0/9 roofs and doors, fields from the warm and green ones.
    d.rect(0, 0, 1024, 1024, d.color(7));
    d.circle({rnd.uniform(200, 820), rnd.uniform(150, 230)}, rnd.uniform(60, 90), d.color(2));
    for (int c = 0; c < 3; ++c) {
        const Point at{rnd.uniform(100, 920), rnd.uniform(70, 180)};
        d.ellipse(at, 80, 28, 0, d.color(3));
        d.ellipse({at.x + 50, at.y - 18}, 44, 26, 0, d.color(3));
    }
    // Two ridges, the far one higher and rougher. The second reaches down to the bottom, so the
    // fields are drawn over solid ground.
    d.polygon(ridge(rnd, 400, 110, 22), d.color(8));
    d.polygon(ridge(rnd, 470, 60, 18), d.color(6));
    // Plots get taller towards the viewer.
    const double top = 500;
    // The upper and lower borders of the rows. Heights grow with weights of 1 + 0.35 * r: six rows
    // sum to 11.25, so the first is 524 / 11.25 = 46.6 pixels high and the last 2.75 times that,
    // 128.1.
    std::vector<double> edges{top};
    double weight = 0;
    for (int r = 0; r < rows; ++r)
        weight += 1 + r * 0.35;
    for (int r = 0; r < rows; ++r)
        edges.push_back(edges.back() + (1024 - top) * (1 + r * 0.35) / weight);
    // Removes the rounding of the sums, so the last row ends exactly at the canvas edge.
    edges.back() = 1024;
    // Plots are laid out on the ground and seen in perspective: their sides run towards a
    // point above the middle of the horizon, so a row is wider the nearer it is.
    auto spread = [&](double y) { return 0.45 + 0.85 * (y - top) / (1024 - top); };
    for (int r = 0; r < rows; ++r) {
        // Far rows have fewer plots: with 6 rows and 8 columns the first has 6 or 5 and the last 8
        // or 7. At least two remain.
        const int cols = std::max(2, columns - (rows - 1 - r) / 2 - rnd.below(2));
        // Chosen so that half * spread is 512 at the row's upper edge, where the plots then reach
        // both sides of the canvas. Lower down they run past it, which leaves no gap at the sides.
        const double half = 512 / spread(edges[r]);
        std::vector<double> us{-half};
        // A border moves by at most a quarter of a plot, so two neighbouring borders stay at least
        // half a plot apart and cannot cross.
        for (int c = 1; c < cols; ++c)
            us.push_back(-half + 2 * half * (c + rnd.uniform(-0.25, 0.25)) / cols);
        us.push_back(half);
        const double f0 = spread(edges[r]), f1 = spread(edges[r + 1]);
        for (int c = 0; c < cols; ++c) {
            const int shade = (r * 3 + c * 2 + rnd.below(2)) % 5;
            const int colours[5] = {4, 2, 1, 5, 10};
            // The same ground positions are scaled by f0 above and f1 below, which makes a
            // trapezoid that widens downwards.
            d.polygon({{512 + us[c] * f0, edges[r]},
                       {512 + us[c + 1] * f0, edges[r]},
                       {512 + us[c + 1] * f1, edges[r + 1]},
                       {512 + us[c] * f1, edges[r + 1]}},
                      d.color(colours[shade]));
        }
    }
    // Drawn over the plots, so it splits them. It widens from 40 pixels at the horizon to 220 at
    // the bottom, and `sway` moves both banks together.
    if (river) {
        std::string path = "M470 500";
        const double sway = rnd.uniform(120, 200);
        path +=
            " C" + num(470 + sway) + " 600 " + num(470 - sway) + " 760 " + num(420 + sway * 0.3) + " 1024";
        path += " L" + num(640 + sway * 0.3) + " 1024";
        path += " C" + num(560 - sway) + " 780 " + num(540 + sway) + " 610 510 500 Z";
        d.path(path, d.color(7));
    }
    for (int h = 0; h < houses; ++h) {
        // Spread from 80 to 944: four houses start from 80, 368, 656 and 944 before the jitter.
        // The max serves the case of one house.
        const double x = 80 + (864.0 * h) / std::max(1, houses - 1) + rnd.uniform(-20, 20);
        const double y = rnd.uniform(600, 760), s = rnd.uniform(50, 70);
        d.rect(x - s / 2, y - s * 0.7, s, s * 0.7, d.color(3));
        // The roof is wider than the wall and begins 0.02 * s below its top, so no seam shows
        // between them.
        d.polygon({{x - s * 0.65, y - s * 0.68}, {x, y - s * 1.2}, {x + s * 0.65, y - s * 0.68}}, d.color(0));
        d.rect(x - s * 0.12, y - s * 0.4, s * 0.24, s * 0.4, d.color(9));
    }
    for (int t = 0; t < trees; ++t) {
        const double x = 40 + (944.0 * t) / std::max(1, trees - 1) + rnd.uniform(-15, 15);
        const double y = rnd.uniform(510, 560), r = rnd.uniform(20, 30);
        d.rect(x - 5, y, 10, 22, d.color(0));
        // The crown's lowest point lies 4 pixels below the top of the trunk, which hides the
        // joint.
        d.circle({x, y - r + 4}, r, d.color(t % 2 ? 5 : 6));
    }
}

// "pattern": "triangle": rows of triangles, size their edge; "scales": overlapping fish scales,
// size their radius.
void trianglesOrScales(Drawing& d, Random& rnd, int size, bool scales) {
    // Drawn before the pattern splits, so triangles and scales begin with the same colour for one
    // seed.
    const int a = rnd.below(int(d.colors()));
    d.rect(0, 0, 1024, 1024, d.color(a));
    if (!scales) {
        // The height of an equilateral triangle: an edge of 90 gives 77.94, which is also the
        // distance between rows.
        const double s = size, h = s * std::sqrt(3.0) / 2;
        int row = 0;
        for (double y = 0; y < 1024; y += h, ++row) {
            int col = 0;
            // Each step is half an edge, and triangles pointing up and down alternate. Odd rows
            // start half an edge further right, so a base meets the upper side of a triangle in
            // the next row.
            for (double x = -s / 2 + (row % 2) * s / 2; x < 1024; x += s / 2, ++col) {
                const bool up = col % 2 == 0;
                const std::vector<Point> tri =
                    up ? std::vector<Point>{{x, y + h}, {x + s / 2, y}, {x + s, y + h}}
                       : std::vector<Point>{{x, y}, {x + s, y}, {x + s / 2, y + h}};
                // Six-fold stars: colour by the triangle's place in a hexagon of six.
                const int hexagon = ((col + 3 * row) / 2) % 3;
                // Triangles pointing up take steps 1 to 3 and those pointing down 4 to 6. Sides
                // are shared only between the two sorts, so regions side by side get different
                // palette entries.
                d.polygon(tri, d.color(a + 1 + (up ? hexagon : 3 + (hexagon + 1) % 3)));
            }
        }
        return;
    }
    const double r = size;
    int row = 0;
    // From the bottom row up, so every row laps over the one below it and shows a scale.
    std::vector<std::pair<Point, int>> placed;
    // Rows are 0.75 of a radius apart and begin below the canvas, so the lower edge is covered.
    // With size 90 the rows lie 67.5 apart and the circles in a row 180.
    for (double y = 1024 + r; y > -r; y -= r * 0.75, ++row) {
        int col = 0;
        for (double x = (row % 2) * r; x < 1024 + r; x += 2 * r, ++col)
            placed.push_back({{x, y}, (row + col) % 3});
    }
    for (const auto& [c, shade] : placed) {
        d.circle(c, r, d.color(a + 1 + shade));
        // A smaller disc low in the scale adds a second region to it.
        d.circle({c.x, c.y + r * 0.35}, r * 0.45, d.color(a + 4 + shade % 2));
    }
}

// "style": "star": Ohio stars, each block a 3 x 3 grid with hourglass star points;
// "cabin": log cabins, a hearth with rounds (1..3) of logs, light on one side, dark on the other.
void quiltVariant(Drawing& d, Random& rnd, int g, const std::string& style, int rounds) {
    const double s = 1024.0 / g;
    for (int by = 0; by < g; ++by) {
        for (int bx = 0; bx < g; ++bx) {
            const double x = bx * s, y = by * s;
            // One colour per block, and both styles take the others as fixed steps from it.
            const int c0 = rnd.below(int(d.colors()));
            if (style == "star") {
                const double u = s / 3;
                for (int j = 0; j < 3; ++j) {
                    for (int i = 0; i < 3; ++i) {
                        const double px = x + i * u, py = y + j * u;
                        // With i + j even, i == 1 happens in the centre alone, which is why that
                        // test is enough to give the centre its own colour.
                        if ((i + j) % 2 == 0) { // corners and the centre
                            d.rect(px, py, u, u, d.color(i == 1 ? c0 + 5 : c0));
                            continue;
                        }
                        const Point tl{px, py}, tr{px + u, py}, br{px + u, py + u}, bl{px, py + u},
                            m{px + u / 2, py + u / 2};
                        // The two triangles along the block's middle line are the star's points.
                        const bool across = j == 1;
                        // The square's diagonals divide it into four triangles that meet at m. Two
                        // opposite ones take the star's colour c0 + 3; which pair it is depends on
                        // whether the square lies beside the centre or above and below it.
                        d.polygon({tl, tr, m}, d.color(across ? c0 + 3 : c0));
                        d.polygon({bl, br, m}, d.color(across ? c0 + 3 : c0 + 7));
                        d.polygon({tl, bl, m}, d.color(across ? c0 : c0 + 3));
                        d.polygon({tr, br, m}, d.color(across ? c0 + 7 : c0 + 3));
                    }
                }
            } else {
                // The hearth plus one log per round on either side: 2 rounds make 5 equal widths
                // across the block, with the hearth in the middle one.
                const int logs = 2 * rounds + 1;
                const double w = s / logs;
                double x0 = x + rounds * w, y0 = y + rounds * w, x1 = x0 + w, y1 = y0 + w;
                d.rect(x0, y0, w, w, d.color(c0 + 6));
                // x0, y0, x1 and y1 bound what is built so far and move after every log, so the
                // next log also spans the end of the one before. The order above, right, below,
                // left is therefore part of the pattern. After the last round the box equals the
                // block.
                for (int k = 0; k < rounds; ++k) {
                    const std::string light = d.color(c0 + 2 + k % 2), dark = d.color(c0 + 8 + k % 2);
                    d.rect(x0, y0 - w, x1 - x0, w, light); // above
                    y0 -= w;
                    d.rect(x1, y0, w, y1 - y0, light); // right
                    x1 += w;
                    d.rect(x0, y1, x1 - x0, w, dark); // below
                    y1 += w;
                    d.rect(x0 - w, y0, w, y1 - y0, dark); // left
                    x0 -= w;
                }
            }
        }
    }
}

// Ocean variants: "coral" (0..12) anemones and corals on the floor, "jellyfish" (0..6).
void oceanVariant(Drawing& d, Random& rnd, Params& p, int coral, int jellyfish) {
    const int fish = p.integer("fish", 3, 0, 8);
    const int bubbles = p.integer("bubbles", 8, 0, 20);
    d.rect(0, 0, 1024, 1024, d.color(4));
    for (int b = 0; b < 4; ++b)
        d.path(wave(100 + b * 170, 22, b + rnd.below(2)), d.color(3 - b));
    d.path(wave(860, 20, 0), d.color(5));
    // Even places get an anemone and odd ones a coral, spread evenly from 60 to 964 before the
    // jitter.
    for (int k = 0; k < coral; ++k) {
        const double x = 60 + (904.0 * k) / std::max(1, coral - 1) + rnd.uniform(-20, 20);
        const double y = 900 + rnd.uniform(-20, 30), h = rnd.uniform(110, 190);
        if (k % 2 == 0) {
            // An anemone: a fan of arms from a foot, a bead at each tip.
            d.ellipse({x, y}, 40, 20, 0, d.color(6));
            const int arms = 5 + rnd.below(3);
            for (int i = 0; i < arms; ++i) {
                // The arms fan out around straight up, 0.32 radians apart: five arms run from
                // -0.64 to 0.64 from the vertical.
                const double a = -Pi / 2 + (i - (arms - 1) / 2.0) * 0.32;
                d.path(petal({x, y - 10}, 0, h, 14, a), d.color(7 + (i % 2) * 3));
            }
            // A second pass over the same angles, so that every bead lies on top of the arms. Both
            // loops must use the same formula or the beads leave the tips.
            for (int i = 0; i < arms; ++i) {
                const double a = -Pi / 2 + (i - (arms - 1) / 2.0) * 0.32;
                d.circle(polar({x, y - 10}, h, a), 12, d.color(2));
            }
        } else {
            // A branching coral: a trunk of stacked lobes.
            for (int i = 0; i < 5; ++i) {
                const double side = i % 2 ? 1 : -1;
                // Lobes lean left and right in turn and climb by a sixth of the height each,
                // overlapping into a trunk.
                d.ellipse({x + side * 22, y - 30 - i * h / 6}, 34, 16, side * 30, d.color(9 + (i % 2)));
            }
            d.ellipse({x, y - h * 0.95}, 26, 22, 0, d.color(6));
        }
    }
    for (int j = 0; j < jellyfish; ++j) {
        const double x = 120 + (784.0 * j) / std::max(1, jellyfish - 1) + rnd.uniform(-30, 30);
        const double y = rnd.uniform(200, 560), w = rnd.uniform(60, 85);
        // Four tentacles at -0.6, -0.2, 0.2 and 0.6 of the width. They come before the bell, which
        // then covers their upper ends.
        for (int t = 0; t < 4; ++t) {
            const double tx = x - w * 0.6 + t * w * 0.4;
            d.path("M" + num(tx - 9) + " " + num(y) + " Q" + num(tx + 25) + " " + num(y + w * 0.9) + " " +
                       num(tx) + " " + num(y + w * 1.8) + " Q" + num(tx + 45) + " " + num(y + w * 0.9) + " " +
                       num(tx + 9) + " " + num(y) + " Z",
                   d.color(10));
        }
        // The bell is the upper half of an ellipse, closed by a curve that sags 11 pixels, half of
        // its control point's 22.
        d.path("M" + num(x - w) + " " + num(y) + " A" + num(w) + " " + num(w * 0.8) + " 0 0 1 " + num(x + w) +
                   " " + num(y) + " Q" + num(x) + " " + num(y + 22) + " " + num(x - w) + " " + num(y) + " Z",
               d.color(j % 2 ? 6 : 8));
        d.ellipse({x, y - w * 0.35}, w * 0.45, w * 0.18, 0, d.color(j % 2 ? 7 : 2));
    }
    // Unlike in ocean(), the number of fish may be 0 here, and then nothing is drawn; the max
    // below still protects the case of one.
    for (int f = 0; f < fish; ++f) {
        const double x = 160 + (704.0 * f) / std::max(1, fish - 1) + rnd.uniform(-30, 30);
        const double y = rnd.uniform(260, 640), len = rnd.uniform(60, 90);
        const double dir = rnd.below(2) ? 1 : -1;
        d.polygon({{x - dir * len * 0.8, y},
                   {x - dir * len * 1.3, y - len * 0.4},
                   {x - dir * len * 1.3, y + len * 0.4}},
                  d.color(6 + (f % 2)));
        d.ellipse({x, y}, len, len * 0.5, 0, d.color(5 + (f % 3) * 2));
        const Point eye{x + dir * len * 0.55, y - len * 0.1};
        d.ink("M" + num(eye.x - 8) + " " + num(eye.y) + " A8 8 0 1 0 " + num(eye.x + 8) + " " + num(eye.y) +
              " A8 8 0 1 0 " + num(eye.x - 8) + " " + num(eye.y) + " Z");
    }
    for (int b = 0; b < bubbles; ++b)
        d.circle({rnd.uniform(40, 984), rnd.uniform(40, 700)}, rnd.uniform(10, 20), d.color(4));
}

// Night variants: "aurora" (0..5) ribbons of light over mountains, "lanterns" (0..45) sky lanterns
// rising over a lake.
void nightVariant(Drawing& d, Random& rnd, Params& p, int aurora, int lanterns) {
    const int stars = p.integer("stars", 12, 0, 30);
    d.rect(0, 0, 1024, 1024, d.color(0));
    // Picked before the ribbons but drawn after them, so the moon stands in front of the light.
    const Point moon{rnd.uniform(160, 860), rnd.uniform(110, 200)};
    for (int b = 0; b < aurora; ++b) {
        const double top = 150 + b * 70, phase = rnd.uniform(0, 2 * Pi);
        // The upper edge runs left to right and the lower one back again, about 70 pixels below.
        // Its wave is shifted by 0.6, so the ribbon's thickness varies along the way.
        std::string path = "M0 " + num(top);
        for (int i = 1; i <= 8; ++i)
            path += " L" + num(128.0 * i) + " " + num(top + 45 * std::sin(i * 0.8 + phase));
        for (int i = 8; i >= 0; --i)
            path += " L" + num(128.0 * i) + " " + num(top + 70 + 40 * std::sin(i * 0.8 + phase + 0.6));
        d.path(path + " Z", d.color(b % 2 ? 8 : 3));
    }
    d.circle(moon, 70, d.color(4));
    // Lanterns fill the sky below 230; the stars keep above them.
    const double starFloor = lanterns > 0 ? 200 : 480;
    for (int s = 0; s < stars; ++s) {
        const Point at{rnd.uniform(40, 984), rnd.uniform(40, starFloor)};
        // The distance keeps stars clear of the moon's radius of 70; those too close are left out
        // without a replacement.
        if (std::hypot(at.x - moon.x, at.y - moon.y) < 120)
            continue;
        d.polygon(star(at, rnd.uniform(14, 24), rnd.uniform(-0.3, 0.3)), d.color(5));
    }
    // An aurora brings mountains and firs, and its absence a lake. With both aurora and lanterns
    // the lanterns rise over the mountains.
    if (aurora > 0) {
        d.polygon(ridge(rnd, 720, 150, 20), d.color(2));
        d.polygon(ridge(rnd, 840, 70, 16), d.color(1));
        for (int t = 0; t < 7; ++t) {
            const double x = 70 + t * 140 + rnd.uniform(-25, 25), y = rnd.uniform(930, 990),
                         h = rnd.uniform(90, 140);
            d.polygon({{x, y - h}, {x + h * 0.3, y}, {x - h * 0.3, y}}, d.color(10));
        }
    } else {
        d.path("M0 780 Q300 740 512 770 T1024 760 L1024 1024 L0 1024 Z", d.color(1));
    }
    // Lanterns on a jittered grid, small and high far off, large and low near.
    for (int l = 0, row = 0; l < lanterns; ++row) {
        // Rows hold 9, 8 and 7 lanterns in turn, the last one whatever is left: 45 lanterns make
        // 9, 8, 7, 9, 8 and 4. The inner loop advances l, so the outer loop steps only the row.
        const int inRow = std::min(lanterns - l, 9 - row % 3);
        const double s = 26 + row * 7;
        for (int col = 0; col < inRow; ++col, ++l) {
            // The two factors limit the shift to 0.15 of a slot, so lanterns of one row keep their
            // order.
            const double x = (col + 0.5) * 1024.0 / inRow + rnd.uniform(-0.3, 0.3) * 1024.0 / inRow * 0.5;
            const double y = 270 + row * 105 + rnd.uniform(-22, 22);
            // The body narrows downwards, from 1.4 * s at the top to s at the bottom; the band and
            // the flame below it share one colour.
            d.polygon(
                {{x - s * 0.7, y - s}, {x + s * 0.7, y - s}, {x + s * 0.5, y + s}, {x - s * 0.5, y + s}},
                d.color(l % 3 ? 6 : 7));
            d.rect(x - s * 0.62, y - s * 0.2, s * 1.24, s * 0.4, d.color(5));
            d.ellipse({x, y + s * 1.35}, s * 0.22, s * 0.3, 0, d.color(5));
        }
    }
}

// Each kind's entry: the first pictures' descriptions name no variant and take the first
// generator, drawing exactly what they always drew.
void mandalaKind(Drawing& d, Random& rnd, Params& p) {
    // An unknown style sets the error and returns "classic", so that picture is still drawn and
    // then discarded by generateArtwork.
    const std::string style = p.choice("style", {"classic", "lace", "star"});
    if (style == "classic")
        return mandala(d, rnd, p);
    mandalaVariant(d, rnd, p.integer("symmetry", 12, 6, 20), p.integer("rings", 5, 2, 8), style);
}

void flowersKind(Drawing& d, Random& rnd, Params& p) {
    const std::string style = p.choice("style", {"classic", "meadow", "tulip"});
    if (style == "meadow")
        return meadow(d, rnd, p);
    if (style == "tulip")
        return tulips(d, rnd, p);
    flowers(d, rnd, p);
}

void landscapeKind(Drawing& d, Random& rnd, Params& p) {
    // The presence of the key selects this generator, whatever its value; a value out of range is
    // reported and 6 rows are used for the drawing.
    if (p.json.contains("fields"))
        return fieldsLandscape(d, rnd, p, p.integer("fields", 6, 2, 10));
    landscape(d, rnd, p);
}

void glassKind(Drawing& d, Random& rnd, Params& p) {
    if (p.choice("layout", {"voronoi", "rose"}) == "rose")
        return roseWindow(d, rnd, p);
    glass(d, rnd, p);
}

void tilingKind(Drawing& d, Random& rnd, Params& p) {
    // An absent pattern stays empty and is passed on to tiling(), which then lets the random
    // source decide. choice() alone would give "hex".
    const std::string pattern =
        p.json.contains("pattern") ? p.choice("pattern", {"hex", "diamond", "triangle", "scales"}) : "";
    if (pattern == "triangle" || pattern == "scales")
        return trianglesOrScales(d, rnd, p.integer("size", 90, 50, 160), pattern == "scales");
    tiling(d, rnd, p);
}

void quiltKind(Drawing& d, Random& rnd, Params& p) {
    const std::string style = p.choice("style", {"classic", "star", "cabin"});
    if (style == "classic")
        return quilt(d, rnd, p);
    // The variants have their own default of 4 blocks and accept 2, while the classic quilt
    // defaults to 5 and starts at 3.
    quiltVariant(d, rnd, p.integer("blocks", 4, 2, 7), style, p.integer("rounds", 2, 1, 3));
}

void oceanKind(Drawing& d, Random& rnd, Params& p) {
    // Either key is enough, and the other then counts as 0.
    if (p.json.contains("coral") || p.json.contains("jellyfish"))
        return oceanVariant(d, rnd, p, p.integer("coral", 0, 0, 12), p.integer("jellyfish", 0, 0, 6));
    ocean(d, rnd, p);
}

void nightskyKind(Drawing& d, Random& rnd, Params& p) {
    // Naming a key with the value 0 also selects the variant: "aurora": 0 on its own gives a lake
    // under stars.
    if (p.json.contains("aurora") || p.json.contains("lanterns"))
        return nightVariant(d, rnd, p, p.integer("aurora", 0, 0, 5), p.integer("lanterns", 0, 0, 45));
    nightsky(d, rnd, p);
}

using Generator = void (*)(Drawing&, Random&, Params&);

// Built on first use and shared afterwards. A new kind needs its entry here, and generatorKinds()
// then lists it too.
const std::map<std::string, Generator>& generators() {
    static const std::map<std::string, Generator> table = {
        {"mandala", mandalaKind}, {"flowers", flowersKind},   {"landscape", landscapeKind},
        {"glass", glassKind},     {"tiling", tilingKind},     {"quilt", quiltKind},
        {"ocean", oceanKind},     {"nightsky", nightskyKind},
    };
    return table;
}

} // namespace

// The names come out in alphabetical order, because a map keeps its keys sorted.
std::vector<std::string> generatorKinds() {
    std::vector<std::string> names;
    for (const auto& [name, _] : generators())
        names.push_back(name);
    return names;
}

std::vector<std::string> paletteNames() {
    std::vector<std::string> names;
    for (const auto& [name, _] : palettes())
        names.push_back(name);
    return names;
}

// svg is written on success only; every failure leaves it untouched and puts the reason into
// error.
bool generateArtwork(const nlohmann::json& description, std::string& svg, std::string& error) {
    if (!description.is_object() || !description.contains("kind") || !description["kind"].is_string()) {
        error = "a generator description is an object with a \"kind\" text";
        return false;
    }
    const std::string kind = description["kind"].get<std::string>();
    const auto gen = generators().find(kind);
    if (gen == generators().end()) {
        error = "unknown generator kind \"" + kind + "\"";
        return false;
    }
    const std::string paletteName = description.value("palette", std::string("garden"));
    const auto pal = palettes().find(paletteName);
    if (pal == palettes().end()) {
        error = "unknown palette \"" + paletteName + "\"";
        return false;
    }
    // Holds a reference to the description, which lives as long as this call.
    Params params{description, {}};
    const int seed = params.integer("seed", 1, 0, 1 << 30);
    uint64_t kindHash = 1469598103934665603ull; // FNV-1a: stable on every machine
    // The kind is part of the seed, so different kinds usually do not run through the same numbers
    // for one seed. Renaming a kind would change its pictures.
    for (unsigned char ch : kind)
        kindHash = (kindHash ^ ch) * 1099511628211ull;
    // The remainder is below 1000 and the seeds are multiplied by 1000003, so two seeds of one
    // kind cannot meet. The largest seed, 2^30, stays far below the 64-bit limit.
    Random rnd(uint64_t(seed) * 1000003u + kindHash % 1000u);
    // Outlines are 3 pixels wide unless a generator sets another width.
    Drawing drawing(pal->second, 3);
    gen->second(drawing, rnd, params);
    // Checked after drawing because the options are read inside the generator; a picture made from
    // fallbacks is thrown away here.
    if (!params.error.empty()) {
        error = kind + ": " + params.error;
        return false;
    }
    svg = drawing.svg();
    return true;
}

} // namespace pack
