/*
 * Builds pure-vector pictures from their region records and looks after what a picture gains
 * later: decoded pixel lists and tessellated shapes. Records become regions first, and a second
 * pass over PartsList deals out the palette numbers. ParseParts and ClearParts work as a pair
 * around IsParseParts, while BindSvgGeometry sends SVGStr through TessellateSvgText and then
 * BindTessellated, which leaves the matching of shapes to SetSVGGeometry. Bad region records
 * surface as an exception from the constructor; the other steps report failure through their
 * result.
 */
#include "model/TextureInfo.h"

#include "model/ColorKey.h"
#include "model/TempInfo.h"
#include "platform/log.h"

#include <unordered_map>
#include <utility>

namespace Tintora1 {

TextureInfo::TextureInfo(std::string name, std::string_view json, std::string svgstr,
                         std::vector<uint8_t> recolor, bool isPureVector)
    : Name(std::move(name)) {
    std::vector<TempInfo> records;
    std::string error;
    if (!TempInfo::ParseArray(json, records, error)) {
        throw TextureInfoError(error);
    }
    PartsList.reserve(records.size());
    for (size_t index = 0; index < records.size(); ++index) {
        const TempInfo& record = records[index];
        if (record.numberSize == 0) {
            continue;
        }
        plat::Color32 key, fill;
        if (!TempInfo::ParseColor(record.color, key, error) ||
            !TempInfo::ParseColor(record.colorFamily, fill, error)) {
            throw TextureInfoError("region array[" + std::to_string(index) + "]: " + error);
        }
        // The index counts skipped records too: numberSize values 2, 0 and 1 give regions with
        // PartId 0 and 2, so a PartId is not a position in PartsList.
        PartsList.emplace_back(static_cast<int32_t>(index), Vec2(record.X, record.Y), key, fill,
                               record.numberSize, record.XMin, record.XMax, record.YMin, record.YMax);
    }
    // Palette numbers in order of first appearance of each fill colour.
    std::unordered_map<uint32_t, int32_t> numbers;
    for (Part& part : PartsList) {
        // The size is read before the insertion, so a new colour gets the next number, while a
        // known one keeps its own: fills red, blue, red give 1, 2, 1.
        auto [it, added] =
            numbers.try_emplace(ColorKey(part.PartColor), static_cast<int32_t>(numbers.size() + 1));
        part.SetColorId(it->second);
    }
    SVGStr = std::move(svgstr);
    RecolorPng = std::move(recolor);
    IsPureVector = isPureVector;
}

std::shared_ptr<TextureInfo> TextureInfo::CreatePureVector(std::string name, std::string_view json,
                                                           std::string svgstr, std::vector<uint8_t> recolor,
                                                           bool isPureVector, std::string* error) {
    // A copy for the log line below: `name` has been moved from by the time the handler runs.
    const std::string pictureName = name;
    try {
        return std::make_shared<TextureInfo>(std::move(name), json, std::move(svgstr), std::move(recolor),
                                             isPureVector);
    } catch (const TextureInfoError& e) {
        // Other exceptions, such as running out of memory, are not caught here and reach the
        // caller.
        plat::logError("pure-vector picture " + pictureName + " rejected: " + e.what());
        if (error) {
            *error = e.what();
        }
        return nullptr;
    }
}

bool TextureInfo::ParseParts() {
    if (IsParseParts) {
        return true;
    }
    for (Part& part : PartsList) {
        std::string error;
        if (!part.ParsePixelsVectors(&error)) {
            plat::logError("picture " + Name + " cannot be played: " + error);
            // Clearing walks the whole list, so it also undoes the regions decoded before the bad
            // one, and a later call starts again from the first region.
            ClearParts();
            return false;
        }
    }
    IsParseParts = true;
    return true;
}

void TextureInfo::ClearParts() {
    for (Part& part : PartsList) {
        part.ClearPixelsVectors();
    }
    IsParseParts = false;
}

bool TextureInfo::ContainsPartId(int32_t id) const {
    for (const Part& part : PartsList) {
        if (part.PartId == id) {
            return true;
        }
    }
    return false;
}

void TextureInfo::ClearHistoricalColored() {
    for (Part& part : PartsList) {
        part.isColored = false;
    }
}

std::optional<std::vector<plat::SvgGeometryPtr>>
TextureInfo::TessellateSvgText(const std::string& svg, float samplingStepSize, std::string& why) {
    plat::SvgParseOptions parse;
    parse.dotsPerInch = 0;
    parse.pixelsPerUnit = 1;
    parse.viewportWidth = 0;
    parse.viewportHeight = 0;
    parse.clipViewport = false;
    std::optional<plat::SvgScene> scene = plat::parseSvg(svg, parse);
    if (!scene) {
        why = "its SVG drawing cannot be read";
        return std::nullopt;
    }
    plat::SvgTessellationOptions tess;
    tess.stepDistance = 1;
    tess.samplingStepSize = samplingStepSize;
    tess.maxCordDeviation = 0;
    tess.maxTanAngleDeviation = 0;
    std::optional<std::vector<plat::SvgGeometryPtr>> geometry = plat::tessellateSvg(*scene, tess);
    if (!geometry)
        why = "its SVG drawing cannot be tessellated";
    return geometry;
}

bool TextureInfo::BindTessellated(const std::vector<plat::SvgGeometryPtr>& geometry, std::string& why) {
    if (!SetSVGGeometry(geometry)) {
        // SetSVGGeometry can fail before it rebuilds the chunks, so those of an earlier binding
        // may still be here; BindSvgGeometry would take them for a finished binding.
        List_PureVectorGeometrys.reset();
        why = "its regions do not all bind to shapes of the drawing";
        return false;
    }
    return true;
}

bool TextureInfo::BindSvgGeometry(float samplingStepSize, std::string& why) {
    if (IsPureVector ? List_PureVectorGeometrys.has_value() : SVGGeometry.has_value())
        return true;
    if (!SVGStr) {
        why = "it has no SVG drawing";
        return false;
    }
    std::optional<std::vector<plat::SvgGeometryPtr>> geometry =
        TessellateSvgText(*SVGStr, samplingStepSize, why);
    // When tessellation fails, `why` already holds its reason and the empty optional is not
    // dereferenced.
    return geometry && BindTessellated(*geometry, why);
}

} // namespace Tintora1
