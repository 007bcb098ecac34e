// TextureInfo::SetSVGGeometry: binding tessellated shapes to the regions of a picture.
#include "model/ColorKey.h"
#include "model/TextureInfo.h"
#include "platform/log.h"

#include <unordered_map>
#include <unordered_set>

namespace Tintora1 {

namespace {

constexpr plat::ColorF opaqueBlack{0, 0, 0, 1};
constexpr plat::ColorF opaqueWhite{1, 1, 1, 1};

// Counters deal 15 bits into three 5-bit offsets; beyond that the candidates repeat.
constexpr uint32_t variantCount = 1u << 15;

bool isRegionShape(const plat::SvgGeometryPtr& geometry) {
    return geometry && geometry->fill && geometry->color != opaqueBlack;
}

// The variant number c of a base colour: c's bits go in turn to red, green and blue
// offsets, and each channel moves by its offset towards the middle of the range.
plat::Color32 variantColor(plat::Color32 base, uint32_t c) {
    int offset[3] = {0, 0, 0};
    for (int bit = 0; bit < 15; ++bit) {
        if ((c >> bit) & 1u) {
            offset[bit % 3] += 1 << (bit / 3);
        }
    }
    auto move = [](uint8_t channel, int by) {
        return static_cast<uint8_t>(channel <= 128 ? channel + by : channel - by);
    };
    return {move(base.r, offset[0]), move(base.g, offset[1]), move(base.b, offset[2]), 255};
}

struct Shape {
    plat::SvgGeometryPtr geometry;
    int32_t index = 0;
};

} // namespace

bool TextureInfo::SetSVGGeometry(const std::vector<plat::SvgGeometryPtr>& geometry) {
    if (!IsPureVector) {
        SVGGeometry = geometry;
        return true;
    }

    // Grouping: every region shape gets a colour of its own, so that the recolour map's
    // key colours (and the regions' ColorIndex) find exactly one shape.
    std::unordered_map<uint32_t, Shape> shapes;
    std::unordered_set<uint32_t> inUse;
    std::unordered_map<uint32_t, std::vector<plat::Color32>> handedOut;
    for (size_t index = 0; index < geometry.size(); ++index) {
        const plat::SvgGeometryPtr& shape = geometry[index];
        if (!isRegionShape(shape)) {
            continue;
        }
        const plat::Color32 key = plat::toColor32(shape->color);
        const int32_t position = static_cast<int32_t>(index);
        if (!shapes.contains(ColorKey(key))) {
            shapes[ColorKey(key)] = {shape, position};
            inUse.insert(ColorKey(key));
            handedOut[ColorKey(key)] = {key};
            continue;
        }
        auto list = handedOut.find(ColorKey(key));
        if (list == handedOut.end()) {
            // The drawing itself uses a colour handed out earlier as a variant; its shapes
            // cannot all be told apart by colour, so this one is treated as a new base.
            plat::logWarning("picture " + Name + ": shape " + std::to_string(index) + " is filled " +
                             ColorText(key) + ", a variant colour of an earlier shape");
            list = handedOut.emplace(ColorKey(key), std::vector<plat::Color32>{key}).first;
        }
        uint32_t c = static_cast<uint32_t>(list->second.size());
        plat::Color32 candidate = variantColor(key, c);
        while (inUse.contains(ColorKey(candidate)) && c < variantCount) {
            candidate = variantColor(key, ++c);
        }
        if (c >= variantCount) {
            plat::logError("picture " + Name + ": no variant colour left for shape " + std::to_string(index) +
                           " filled " + ColorText(key));
            return false;
        }
        shape->color = plat::toColorF(candidate);
        shapes[ColorKey(candidate)] = {shape, position};
        list->second.push_back(candidate);
        inUse.insert(ColorKey(candidate));
    }

    for (Part& part : PartsList) {
        const auto found = shapes.find(ColorKey(part.ColorIndex));
        if (found == shapes.end()) {
            plat::logError("!GeoDict.ContainsKey(item.ColorIndex)");
            plat::logInfo("picture " + Name + ": region " + std::to_string(part.PartId) + " has key colour " +
                          ColorText(part.ColorIndex) + " and no shape of that colour");
            return false;
        }
        part.SetGeometry(found->second.geometry, found->second.index);
    }

    // Every region starts uncoloured; black line art and strokes keep their colours.
    for (const plat::SvgGeometryPtr& shape : geometry) {
        if (isRegionShape(shape)) {
            shape->color = opaqueWhite;
        }
    }

    std::vector<std::vector<plat::SvgGeometryPtr>> chunks((geometry.size() + PureVectorGeometryChunk - 1) /
                                                          PureVectorGeometryChunk);
    for (size_t i = 0; i < geometry.size(); ++i) {
        chunks[i / PureVectorGeometryChunk].push_back(geometry[i]);
    }
    List_PureVectorGeometrys = std::move(chunks);
    return true;
}

} // namespace Tintora1
