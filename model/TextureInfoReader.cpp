#include "model/TextureInfoReader.h"

#include "platform/limits.h"

#include "platform/json.h"

#include <optional>

namespace Tintora1 {

namespace {

using plat::JsonObjectReader;

// Nested objects may be null, which leaves the member as it was.
void readPosition(JsonObjectReader& parent, std::string_view key, Vec2& out) {
    const nlohmann::json* value = parent.find(key);
    if (!value || value->is_null()) {
        return;
    }
    JsonObjectReader reader(*value, std::string(key));
    reader.read("x", out.x).read("y", out.y);
    if (!reader.ok()) {
        parent.fail(key, reader.error());
    }
}

void readColor(JsonObjectReader& parent, std::string_view key, plat::Color32& out) {
    const nlohmann::json* value = parent.find(key);
    if (!value || value->is_null()) {
        return;
    }
    int32_t r = out.r, g = out.g, b = out.b, a = out.a;
    JsonObjectReader reader(*value, std::string(key));
    reader.readInRange("r", r, 0, 255)
        .readInRange("g", g, 0, 255)
        .readInRange("b", b, 0, 255)
        .readInRange("a", a, 0, 255);
    if (!reader.ok()) {
        parent.fail(key, reader.error());
        return;
    }
    out = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
           static_cast<uint8_t>(a)};
}

// Members computed at run time: the file may only leave them out or give null.
void requireNull(JsonObjectReader& reader, std::string_view key) {
    const nlohmann::json* value = reader.find(key);
    if (value && !value->is_null()) {
        reader.fail(key, std::string("expected null, found ") + value->type_name());
    }
}

void readText(JsonObjectReader& reader, std::string_view key, std::string& out) {
    std::optional<std::string> text;
    reader.read(key, text);
    if (reader.ok() && reader.find(key)) {
        out = text.value_or("");
    }
}

bool readPart(const nlohmann::json& object, size_t index, Part& part, std::string& error) {
    JsonObjectReader reader(object, "PartsList[" + std::to_string(index) + "]");
    reader.read("PartId", part.PartId).read("MaxR", part.MaxR);
    readPosition(reader, "CenterPoint", part.CenterPoint);
    reader.read("ColorId", part.ColorId);
    readColor(reader, "PartColor", part.PartColor);
    readPosition(reader, "PartStartPoint", part.PartStartPoint);
    reader.read("PartWidth", part.PartWidth)
        .read("PartHeight", part.PartHeight)
        .read("PosXMin", part.PosXMin)
        .read("PosXMax", part.PosXMax)
        .read("PosYMin", part.PosYMin)
        .read("PosYMax", part.PosYMax)
        .read("Base64Str", part.Base64Str)
        .read("NumberSize", part.NumberSize);
    requireNull(reader, "PixelsVectors");
    readColor(reader, "ColorIndex", part.ColorIndex);
    requireNull(reader, "Geom");
    reader.read("GeomIndex", part.GeomIndex).read("isColored", part.isColored);
    if (!reader.ok()) {
        error = reader.error();
        return false;
    }
    return true;
}

// Filling writes pixel (x, y) of a TexWidth x TexHeight buffer: a box outside it would
// write outside the buffer.
bool checkBox(const TextureInfo& info, const Part& part, size_t index, std::string& error) {
    if (part.PartWidth <= 0 || part.PartHeight <= 0) {
        return true;
    }
    const int64_t x0 = part.PartStartPoint.x, y0 = part.PartStartPoint.y;
    if (x0 < 0 || y0 < 0 || x0 + part.PartWidth > info.TexWidth || y0 + part.PartHeight > info.TexHeight) {
        error = "PartsList[" + std::to_string(index) + "]: box " + std::to_string(part.PartWidth) + " x " +
                std::to_string(part.PartHeight) + " at " + part.PartStartPoint.ToString() +
                " lies outside the " + std::to_string(info.TexWidth) + " x " +
                std::to_string(info.TexHeight) + " picture";
        return false;
    }
    return true;
}

} // namespace

bool ReadRasterTextureInfo(std::string_view json, TextureInfo& out, std::string& error) {
    nlohmann::json document;
    if (!plat::parseJson(json, document, error)) {
        error = "texture info is not JSON: " + error;
        return false;
    }
    JsonObjectReader reader(document, "TextureInfo");
    readText(reader, "Name", out.Name);
    reader.read("TexWidth", out.TexWidth)
        .read("TexHeight", out.TexHeight)
        .read("SVGStr", out.SVGStr)
        .read("IsPureVector", out.IsPureVector)
        .read("SVGWidth", out.SVGWidth)
        .read("SVGHeight", out.SVGHeight);
    requireNull(reader, "RecolorPng");
    bool parsed = false;
    reader.read("IsParseParts", parsed);
    requireNull(reader, "SVGGeometry");
    requireNull(reader, "List_PureVectorGeometrys");
    const nlohmann::json* parts = reader.find("PartsList");
    if (parts && !parts->is_null() && !parts->is_array()) {
        reader.fail("PartsList", std::string("expected an array, found ") + parts->type_name());
    }
    if (!reader.ok()) {
        error = reader.error();
        return false;
    }
    // Pixel lists are never in the file, whatever it claims about them.
    out.IsParseParts = false;
    out.PartsList.clear();
    if (parts && parts->is_array() && parts->size() > plat::limits::regions) {
        error = "PartsList: " + std::to_string(parts->size()) + " regions, more than the limit of " +
                std::to_string(plat::limits::regions);
        return false;
    }
    if (out.TexWidth > plat::limits::pictureSide || out.TexHeight > plat::limits::pictureSide) {
        error = "picture of " + std::to_string(out.TexWidth) + " x " + std::to_string(out.TexHeight) +
                " pixels, larger than the " + std::to_string(plat::limits::pictureSide) + " pixel canvas";
        return false;
    }
    if (parts && parts->is_array()) {
        out.PartsList.resize(parts->size());
        for (size_t i = 0; i < parts->size(); ++i) {
            Part& part = out.PartsList[i];
            if (!readPart((*parts)[i], i, part, error) || !checkBox(out, part, i, error)) {
                return false;
            }
            // Palette numbers are dense from 1, so none can pass the number of regions (0 is a
            // document that leaves them out); anything else would show as a palette button "-5".
            if (part.ColorId < 0 || static_cast<size_t>(part.ColorId) > parts->size()) {
                error = "PartsList[" + std::to_string(i) + "]: ColorId " + std::to_string(part.ColorId) +
                        " outside 0.." + std::to_string(parts->size());
                return false;
            }
            std::string maskError;
            if (!part.CheckMask(maskError)) {
                error = "PartsList[" + std::to_string(i) + "]: " + maskError;
                return false;
            }
        }
    }
    return true;
}

} // namespace Tintora1
