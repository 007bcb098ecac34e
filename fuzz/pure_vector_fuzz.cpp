// Pure-vector pictures: the region array document, then binding the regions to the shapes
// of the drawing. The input is the region array, optionally followed by a NUL byte and
// the SVG text of the drawing.
#include "fuzz/fuzz_support.h"
#include "model/TextureInfo.h"

#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view json = input.substr(0, split);
    const std::string_view svg =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    std::string error;
    std::shared_ptr<Tintora1::TextureInfo> info =
        Tintora1::TextureInfo::CreatePureVector("fuzz", json, std::string(svg), {}, true, &error);
    if (!info) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(info->IsPureVector);
    for (const Tintora1::Part& part : info->PartsList) {
        FUZZ_CHECK(part.ColorId >= 1 && size_t(part.ColorId) <= info->PartsList.size());
        FUZZ_CHECK(info->ContainsPartId(part.PartId));
    }
    if (svg.empty()) {
        return 0;
    }
    const std::optional<plat::SvgScene> scene = plat::parseSvg(svg);
    if (!scene) {
        return 0;
    }
    // Binding needs the shapes, not fine curves: a coarse tessellation takes the same paths
    // through the binding several times faster (the SVG harness covers the fine one).
    const auto geometry = plat::tessellateSvg(*scene, {.stepDistance = 0, .samplingStepSize = 1.0f});
    if (!geometry) {
        return 0;
    }
    if (info->SetSVGGeometry(*geometry)) {
        FUZZ_CHECK(info->List_PureVectorGeometrys.has_value());
        size_t chunked = 0;
        for (const auto& chunk : *info->List_PureVectorGeometrys) {
            FUZZ_CHECK(!chunk.empty() && chunk.size() <= Tintora1::PureVectorGeometryChunk);
            chunked += chunk.size();
        }
        FUZZ_CHECK(chunked == geometry->size());
        for (const Tintora1::Part& part : info->PartsList) {
            FUZZ_CHECK(part.Geom != nullptr);
            FUZZ_CHECK(part.GeomIndex >= 0 && size_t(part.GeomIndex) < geometry->size());
            FUZZ_CHECK((*geometry)[size_t(part.GeomIndex)] == part.Geom);
        }
    }
    return 0;
}
