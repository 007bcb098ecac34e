/*
 * Renders artwork to PNG by way of the pure-vector form instead of drawing the artwork directly.
 * renderPreview has makePicture build that form, loads it into a TextureInfo, tessellates the key
 * SVG, binds the geometry to the regions, draws meshes and then numbers, and reads the frame back.
 * Each stage needs the one before it, and a failing stage returns false with a message in error. A
 * font that is not found is no failure: the numbers are simply left out.
 */
#include "tools/pack/Preview.h"

#include "model/TextureInfo.h"
#include "platform/render.h"
#include "platform/svg.h"
#include "tools/pack/Picture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace pack {

std::string gameFontPath(const std::string& given) {
    if (!given.empty())
        return given;
    // The resources' copy counts only when the file exists, so a wrong directory falls through to
    // the system font. A path given by the caller is returned unchecked.
    if (const char* resources = std::getenv("TINTORA_RESOURCES")) {
        const std::string path = std::string(resources) + "/Fonts/wqy-microhei.ttc";
        if (std::filesystem::exists(path))
            return path;
    }
    const std::string system = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    return std::filesystem::exists(system) ? system : std::string();
}

bool renderPreview(std::string_view svg, const PreviewOptions& options, std::vector<uint8_t>& png,
                   std::string& error) {
    Picture pic;
    if (!makePicture(svg, "preview", PureVectorForm, pic, error))
        return false;
    std::shared_ptr<Tintora1::TextureInfo> info = Tintora1::TextureInfo::CreatePureVector(
        "preview", pic.regionArray, pic.keySvg, pic.recolorPng, true, &error);
    if (!info)
        return false;
    // The key SVG is parsed, not the caller's artwork, because these shapes must bind to the
    // regions of info, which was made from the same text.
    std::optional<plat::SvgScene> scene = plat::parseSvg(pic.keySvg);
    if (!scene) {
        error = "the picture's SVG does not parse";
        return false;
    }
    plat::SvgTessellationOptions tess;
    tess.stepDistance = 1;
    tess.samplingStepSize = 0.1f;
    std::optional<std::vector<plat::SvgGeometryPtr>> geometry = plat::tessellateSvg(*scene, tess);
    if (!geometry || !info->SetSVGGeometry(*geometry)) {
        error = "the picture's shapes do not bind to its regions";
        return false;
    }
    // Has to come before fillSvgMesh below, which builds the vertex colours the frame is drawn
    // with.
    if (options.filled) {
        for (Tintora1::Part& part : info->PartsList)
            part.Geom->color = plat::toColorF(part.PartColor);
    }

    plat::RendererOptions ro;
    ro.headless = true;
    ro.width = options.width;
    ro.height = options.height;
    std::unique_ptr<plat::Renderer> renderer = plat::Renderer::create(ro);
    if (!renderer) {
        error = "no headless renderer (SDL offscreen driver with a GL renderer)";
        return false;
    }
    renderer->beginFrame({255, 255, 255, 255});
    // Canvas pixels (rows down) to screen pixels from the bottom-left.
    const float halfW = options.width / 2.0f, halfH = options.height / 2.0f;
    std::vector<plat::Vertex> vertices;
    std::vector<int> indices;
    for (const std::vector<plat::SvgGeometryPtr>& chunk : *info->List_PureVectorGeometrys) {
        plat::Mesh mesh;
        plat::fillSvgMesh(mesh, chunk, 1);
        vertices.clear();
        indices.clear();
        // The subtraction in y flips the rows: with default options canvas point (512, 0) lands at
        // 512 - (0 - 512) * 1 = 1024, the top edge.
        for (size_t i = 0; i < mesh.positions.size(); ++i) {
            const plat::Vec2f p = mesh.positions[i];
            vertices.push_back({{halfW + (p.x - options.centerX) * options.scale,
                                 halfH - (p.y - options.centerY) * options.scale},
                                mesh.colors[i],
                                {0, 0}});
        }
        for (uint32_t index : mesh.indices)
            indices.push_back(int(index));
        renderer->drawTriangles(vertices, indices, nullptr);
    }
    // Numbers of uncoloured regions, sized as the colouring screen sizes them: a label of
    // class s is s canvas pixels (2s below 4), the digits about three quarters of it.
    const std::string font = options.filled ? std::string() : gameFontPath(options.fontPath);
    for (const Tintora1::Part& part : info->PartsList) {
        if (font.empty())
            break;
        const float label = float(part.MaxR < 4 ? 2 * part.MaxR : part.MaxR);
        plat::TextStyle style;
        style.fontPath = font;
        // MaxR 3 gives a label of 6, so at scale 4 the text is 6 * 0.75 * 4 = 18 pixels.
        style.pixelSize = std::clamp(int(label * 0.75f * options.scale), 4, 400);
        style.color = {90, 90, 90, 255};
        const plat::TextBlock block = plat::renderText(std::to_string(part.ColorId), style);
        if (!block.texture)
            continue;
        // The added half moves from the pixel's corner to its centre, on which the quad below is
        // centred.
        const float x = halfW + (float(part.CenterPoint.x) + 0.5f - options.centerX) * options.scale;
        const float y = halfH - (float(part.CenterPoint.y) + 0.5f - options.centerY) * options.scale;
        renderer->drawQuad(
            plat::Affine2::translation(x, y),
            {-block.width / 2.0f, -block.height / 2.0f, float(block.width), float(block.height)},
            {255, 255, 255, 255}, block.texture.get());
    }
    plat::Image image;
    // Read before present(), since a back buffer's contents are not guaranteed after the swap.
    if (!renderer->readPixels({0, 0, options.width, options.height}, image)) {
        error = "cannot read the rendered frame back";
        return false;
    }
    renderer->present();
    // png is first handed on here, so an earlier failure leaves the caller's bytes as they were.
    if (!plat::encodePng(image, png, error)) {
        error = "PNG encoding failed: " + error;
        return false;
    }
    return true;
}

} // namespace pack
