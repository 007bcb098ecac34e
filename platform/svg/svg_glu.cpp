// Polygon triangulation with the GLU tessellator (no GL context needed).
#include "platform/svg/svg_detail.h"

#include <GL/glu.h>

#include <array>
#include <cstdint>
#include <memory>

namespace plat::svgdetail {

namespace {

// Vertex data handed to GLU is the vertex index + 1 (never null); GLU only passes it back.
struct TessState {
    SvgGeometry* out = nullptr;
    GLenum error = 0;
};

void* toData(uint32_t index) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(index) + 1);
}
uint32_t fromData(void* data) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data) - 1);
}

void GLAPIENTRY onBegin(GLenum, void*) {}
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {} // registered only to get plain triangles
void GLAPIENTRY onEnd(void*) {}

void GLAPIENTRY onVertex(void* vertexData, void* user) {
    auto* state = static_cast<TessState*>(user);
    state->out->indices.push_back(fromData(vertexData));
}

// A new vertex where edges cross. GLU keeps its coordinates itself; the data it gets back is
// an index, which stays valid however the vertex list grows.
void GLAPIENTRY onCombine(GLdouble coords[3], void* [4], GLfloat[4], void** outData, void* user) {
    auto* state = static_cast<TessState*>(user);
    uint32_t index = static_cast<uint32_t>(state->out->vertices.size());
    state->out->vertices.push_back({static_cast<float>(coords[0]), static_cast<float>(coords[1])});
    *outData = toData(index);
}

void GLAPIENTRY onError(GLenum error, void* user) {
    auto* state = static_cast<TessState*>(user);
    if (state->error == 0)
        state->error = error;
}

struct TessDeleter {
    void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};

} // namespace

bool tessellateContours(const Contours& contours, Winding winding, SvgGeometry& out) {
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess)
        return false;
    TessState state;
    state.out = &out;
    size_t firstIndex = out.indices.size();
    size_t firstVertex = out.vertices.size();

    gluTessCallback(tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(onBegin));
    gluTessCallback(tess.get(), GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(onEdgeFlag));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(onVertex));
    gluTessCallback(tess.get(), GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(onEnd));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(onCombine));
    gluTessCallback(tess.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(onError));
    GLdouble rule = winding == Winding::EvenOdd    ? GLU_TESS_WINDING_ODD
                    : winding == Winding::Positive ? GLU_TESS_WINDING_POSITIVE
                                                   : GLU_TESS_WINDING_NONZERO;
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, rule);
    // A fixed normal keeps GLU from guessing the plane (and failing on degenerate input).
    gluTessNormal(tess.get(), 0, 0, 1);

    // GLU reads the coordinates only during gluTessEndPolygon, so they must outlive it.
    std::vector<std::array<GLdouble, 3>> coords;
    coords.reserve(contours.points.size());

    gluTessBeginPolygon(tess.get(), &state);
    for (size_t k = 0; k < contours.count(); ++k) {
        if (contours.end(k) - contours.begin(k) < 3)
            continue;
        gluTessBeginContour(tess.get());
        for (size_t i = contours.begin(k); i < contours.end(k); ++i) {
            const Point& p = contours.points[i];
            coords.push_back({p.x, p.y, 0});
            uint32_t index = static_cast<uint32_t>(out.vertices.size());
            out.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
            gluTessVertex(tess.get(), coords.back().data(), toData(index));
        }
        gluTessEndContour(tess.get());
    }
    gluTessEndPolygon(tess.get());

    if (state.error != 0 || (out.indices.size() - firstIndex) % 3 != 0) {
        out.indices.resize(firstIndex);
        out.vertices.resize(firstVertex);
        return false;
    }
    // Drop the vertices no triangle uses (GLU leaves out collinear and degenerate ones).
    std::vector<Vec2f> added(out.vertices.begin() + firstVertex, out.vertices.end());
    std::vector<uint32_t> remap(added.size(), UINT32_MAX);
    out.vertices.resize(firstVertex);
    for (size_t i = firstIndex; i < out.indices.size(); ++i) {
        uint32_t& slot = remap[out.indices[i] - firstVertex];
        if (slot == UINT32_MAX) {
            slot = static_cast<uint32_t>(out.vertices.size());
            out.vertices.push_back(added[out.indices[i] - firstVertex]);
        }
        out.indices[i] = slot;
    }
    return true;
}

} // namespace plat::svgdetail
