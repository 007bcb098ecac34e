// geometry.h — small value types shared by every platform kind, and the coordinate spaces.
//
// Vectors, 2D affine matrices, rectangles, the two colour types and a triangle mesh.
// Header only.
//
// Coordinate spaces. Every number that is a position is in one of these; a comment where it
// is used says which. Converters below unless another header is named.
//
//   space        origin         axes               unit
//   screen       bottom-left    x right, y up      pixel of the drawing area (margins excluded)
//   world        = screen       (canvases are screen-space; RectTransform::worldToScreen drops z)
//   script       top-left       x right, y down    screen pixel (scripts, dumpScene, SDL input)
//   local        a rect's pivot x right, y up      unit of that RectTransform's parent scale
//   board pixels bottom-left    x right, y up      texel of the Board::size-square picture
//   texture rows bottom-left    row 0 at the foot  Texture, Image and region pixel lists;
//                                                  byte (x + y · width) · 4
//   file rows    top-left       x right, y down    pixel; line drawings and recolour maps as
//                                                  PNG stores them, pure-vector boxes and
//                                                  label points in the content files
//   SVG user     top-left       x right, y down    user unit of the drawing (its viewBox)
//   canvas       top-left       x right, y down    pixel of the content tool's Board::size
//                                                  canvas (SVG user units under the artwork's
//                                                  fit transform)
//   board units  board centre   x right, y up      the colouring board object's local units:
//                                                  one per board pixel (SVG meshes hang from
//                                                  its top-left corner, flipped: svg.h)
//
//   screen <-> script         screenToScript, scriptToScreen (the drawing area's height)
//   screen <-> local          RectTransform::worldToLocal, screenPointToLocal (scene/rect_transform.h)
//   SVG user -> canvas        the artwork's toCanvas transform (tools/pack/Artwork.h)
//   texture rows <-> file rows  flipRow(row, height): a pixel row, counted from the other edge
//   board pixels <-> file rows  Board::flipRow (pixel rows), Board::flipY (edges and points)
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace plat {

struct Vec2f {
    float x = 0, y = 0;
    friend Vec2f operator+(Vec2f a, Vec2f b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2f operator-(Vec2f a, Vec2f b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2f operator*(Vec2f a, float s) { return {a.x * s, a.y * s}; }
    friend Vec2f operator*(float s, Vec2f a) { return {a.x * s, a.y * s}; }
    friend Vec2f operator/(Vec2f a, float s) { return {a.x / s, a.y / s}; }
    Vec2f& operator+=(Vec2f b) {
        x += b.x;
        y += b.y;
        return *this;
    }
    Vec2f& operator-=(Vec2f b) {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    friend bool operator==(Vec2f a, Vec2f b) = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

inline float dot(Vec2f a, Vec2f b) {
    return a.x * b.x + a.y * b.y;
}
inline float cross(Vec2f a, Vec2f b) {
    return a.x * b.y - a.y * b.x;
}
inline float distance(Vec2f a, Vec2f b) {
    return (a - b).length();
}

struct Vec3f {
    float x = 0, y = 0, z = 0;
    friend bool operator==(Vec3f a, Vec3f b) = default;
};

// 2D affine transform: [a c e; b d f; 0 0 1], applied to column vectors (x, y, 1).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Affine2 identity() { return {}; }
    static Affine2 translation(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
    static Affine2 scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise rotation by radians (y up).
    static Affine2 rotation(float radians) {
        float cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // this ∘ o: apply o first, then this.
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
    }
    Vec2f apply(Vec2f p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // Applies only the linear part (for directions and sizes).
    Vec2f applyVector(Vec2f v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    float determinant() const { return a * d - b * c; }
    // The inverse; identity when the matrix is singular.
    Affine2 inverse() const {
        float det = determinant();
        if (det == 0)
            return {};
        float id = 1.0f / det;
        Affine2 r{d * id, -b * id, -c * id, a * id, 0, 0};
        r.e = -(r.a * e + r.c * f);
        r.f = -(r.b * e + r.d * f);
        return r;
    }
};

// Axis-aligned rectangle: x, y is the minimum corner (bottom-left where y is up).
struct Rectf {
    float x = 0, y = 0, width = 0, height = 0;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2f center() const { return {x + width / 2, y + height / 2}; }
    bool contains(Vec2f p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const Rectf&, const Rectf&) = default;
    // The overlap of two rectangles (zero size when they do not meet).
    static Rectf intersection(const Rectf& p, const Rectf& q) {
        float x0 = std::max(p.x, q.x), y0 = std::max(p.y, q.y);
        float x1 = std::min(p.xMax(), q.xMax()), y1 = std::min(p.yMax(), q.yMax());
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
};

// Screen <-> script: the same pixel, its y counted from the other edge of a drawing area
// `height` pixels tall. The two are one flip, so either converts both ways.
inline Vec2f screenToScript(Vec2f screen, float height) {
    return {screen.x, height - screen.y};
}
inline Vec2f scriptToScreen(Vec2f script, float height) {
    return {script.x, height - script.y};
}

// A pixel row of an image `height` rows tall counted from the other edge (texture rows,
// bottom first <-> file rows, top first).
constexpr int flipRow(int row, int height) {
    return height - 1 - row;
}

// The picture board: every picture, line drawing and recolour map is this square.
struct Board {
    static constexpr int size = 1024;
    // A pixel row counted from the other edge of the board (texture rows <-> file rows).
    static constexpr int flipRow(int row) { return size - 1 - row; }
    // A y that is an edge or a point, not a pixel row, measured from the other edge.
    template <class T> static constexpr T flipY(T y) { return static_cast<T>(size) - y; }
};

// 8-bit RGBA colour; equal when all four bytes are equal.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(Color32, Color32) = default;
};

// Float RGBA colour, 0..1 per channel.
struct ColorF {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(ColorF, ColorF) = default;
};

// Float to 8-bit: clamp each channel to 0..1, multiply by 255, truncate.
inline uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}
inline Color32 toColor32(ColorF c) {
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}
// 8-bit to float: divide by 255.
inline ColorF toColorF(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Vertex-coloured triangles in the local units of whatever holds the mesh.
struct Mesh {
    std::vector<Vec2f> positions;
    std::vector<Color32> colors;   // one per position
    std::vector<uint32_t> indices; // three per triangle
    // Texture coordinates (v from the bottom), used by a renderer with a texture when there
    // is one per position; otherwise the mesh is drawn in its vertex colours alone.
    std::vector<Vec2f> uvs;
    void clear() {
        positions.clear();
        colors.clear();
        indices.clear();
        uvs.clear();
    }
};

} // namespace plat
