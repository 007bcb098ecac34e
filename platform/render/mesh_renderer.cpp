/*
 * Draws the mesh held by the MeshFilter on the same object. Each draw checks the index list, takes
 * the vertices through the world matrix, tints them and hands the triangles to the renderer in one
 * call, less those beyond the current clip. The vertex and index lists are members but are
 * refilled on each draw that gets that far.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/log.h"

#include <algorithm>

namespace plat {

void MeshRenderer::draw(UiDrawContext& ctx) {
    MeshFilter* filter = gameObject().getComponent<MeshFilter>();
    if (!filter)
        return;
    const Mesh& mesh = filter->mesh();
    if (mesh.indices.size() < 3 || mesh.positions.empty())
        return;
    const size_t n = mesh.positions.size();
    // Checked before anything is built, because the loops below index vertices_ unguarded. warned_
    // holds the message to one until a mesh passes, which rearms it.
    for (uint32_t i : mesh.indices)
        if (i >= n) {
            if (!warned_)
                logWarning("mesh: " + gameObject().path() + " has an index past its " + std::to_string(n) +
                           " vertices; not drawn");
            warned_ = true;
            return;
        }
    warned_ = false;
    Color32 own = drawColor(ctx.alpha);
    if (own.a == 0)
        return;
    Affine2 m = transform().worldMatrix();
    // Without exactly one coordinate per vertex the texture is dropped and the mesh is drawn in
    // plain colours.
    Texture* texture = texture_ && mesh.uvs.size() == n ? texture_.get() : nullptr;
    vertices_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Color32 vc = i < mesh.colors.size() ? mesh.colors[i] : Color32{255, 255, 255, 255};
        Color32 c{static_cast<uint8_t>(vc.r * own.r / 255), static_cast<uint8_t>(vc.g * own.g / 255),
                  static_cast<uint8_t>(vc.b * own.b / 255), static_cast<uint8_t>(vc.a * own.a / 255)};
        vertices_[i] = {m.apply(mesh.positions[i]), c, texture ? mesh.uvs[i] : Vec2f{}};
    }
    // Leftover indices that make no full triangle are dropped: 8 indices give 6.
    const size_t whole = mesh.indices.size() - mesh.indices.size() % 3;
    if (!ctx.renderer.hasClip()) {
        indices_.assign(mesh.indices.begin(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(whole));
    } else {
        // Triangles wholly outside the clip (a zoomed board's mask) are left out: a software
        // rasteriser sets up every triangle handed to it, seen or not.
        const Rectf clip = ctx.renderer.currentClip();
        indices_.clear();
        for (size_t i = 0; i < whole; i += 3) {
            const Vec2f a = vertices_[mesh.indices[i]].position, b = vertices_[mesh.indices[i + 1]].position,
                        c = vertices_[mesh.indices[i + 2]].position;
            // Tests the bounding box, so a slanted triangle that misses the clip may be kept, but
            // one that reaches into it is not lost.
            if (std::max({a.x, b.x, c.x}) < clip.x || std::min({a.x, b.x, c.x}) > clip.xMax() ||
                std::max({a.y, b.y, c.y}) < clip.y || std::min({a.y, b.y, c.y}) > clip.yMax())
                continue;
            indices_.insert(indices_.end(),
                            {static_cast<int>(mesh.indices[i]), static_cast<int>(mesh.indices[i + 1]),
                             static_cast<int>(mesh.indices[i + 2])});
        }
        if (indices_.empty())
            return;
    }
    ctx.renderer.drawTriangles(vertices_, indices_, texture);
}

} // namespace plat
