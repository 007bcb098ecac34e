// mesh_renderer.h — MeshFilter (holds a Mesh) and MeshRenderer (draws it).
//
// The mesh's positions are in the object's local units and are drawn under its world
// matrix, vertex colours × the renderer's colour × canvas-group alpha. Any winding. With a
// texture and a texture coordinate per vertex, the colours are multiplied by the texture.
#pragma once

#include "platform/render/ui_graphic.h"

namespace plat {

class MeshFilter : public Behaviour {
public:
    Mesh& mesh() { return mesh_; }
    const Mesh& mesh() const { return mesh_; }
    void setMesh(Mesh m) { mesh_ = std::move(m); }

private:
    Mesh mesh_;
};

class MeshRenderer : public UiGraphic {
public:
    MeshRenderer() { setRaycastTarget(false); }
    void draw(UiDrawContext& ctx) override;
    // A mesh whose index list is out of range logs one warning and is not drawn.
    void setTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

private:
    std::shared_ptr<Texture> texture_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    bool warned_ = false;
};

} // namespace plat
