// TextureInfo.h — one picture: its name, its numbered regions and its drawing data.
//
// Two kinds, told apart by IsPureVector:
// - raster: regions carry pixel masks inside a TexWidth x TexHeight picture (texture
//   pixels, rows counted upwards); the line art may come as SVG text (SVGStr, scaled by
//   SVGWidth). ParseParts decodes every mask into pixel lists; ClearParts drops them.
// - pure-vector: an SVG drawing whose every region is one shape filled in the region's
//   key colour, plus a 1024 x 1024 recolour map (RecolorPng) painting each region in its
//   key colour. SetSVGGeometry binds the tessellated shapes to the regions.
//
// Pictures are shared (std::shared_ptr) between the tile that loaded them and the
// screens that show them; everything runs on the main thread. Fields are public and
// named as in the content files.
#pragma once

#include "model/Part.h"
#include "platform/svg.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Tintora1 {

// Malformed picture content: the pure-vector constructor throws it.
class TextureInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pure-vector shapes are drawn in meshes of this many geometries each.
inline constexpr size_t PureVectorGeometryChunk = 10;

class TextureInfo {
public:
    std::string Name;     // picture name, also the progress key
    int32_t TexWidth = 0; // raster: picture size, pixels
    int32_t TexHeight = 0;
    std::optional<std::string> SVGStr; // SVG text (line art, or the drawing)
    bool IsPureVector = false;
    int32_t SVGWidth = 0; // raster: size of the SVG drawing
    int32_t SVGHeight = 0;
    std::vector<Part> PartsList;                                  // all regions, in file order
    std::optional<std::vector<uint8_t>> RecolorPng;               // pure-vector: recolour map, PNG bytes
    bool IsParseParts = false;                                    // every region's pixel list is decoded
    std::optional<std::vector<plat::SvgGeometryPtr>> SVGGeometry; // raster: tessellated line art
    std::optional<std::vector<std::vector<plat::SvgGeometryPtr>>>
        List_PureVectorGeometrys; // pure-vector: shapes in chunks

    // An empty picture (the raster reader fills it).
    TextureInfo() = default;

    // A pure-vector picture from its region array document, SVG text and recolour map.
    // Records with numberSize 0 are skipped but use up their PartId; palette numbers
    // follow the first appearance of each fill colour. SVGStr and RecolorPng are the
    // inputs unchanged. Throws TextureInfoError when the document is malformed.
    TextureInfo(std::string name, std::string_view json, std::string svgstr, std::vector<uint8_t> recolor,
                bool isPureVector);

    // The constructor above without the throw: null and a logged error on bad content.
    static std::shared_ptr<TextureInfo> CreatePureVector(std::string name, std::string_view json,
                                                         std::string svgstr, std::vector<uint8_t> recolor,
                                                         bool isPureVector, std::string* error = nullptr);

    // Decodes every region's pixel mask, once; a second call does nothing. On a bad mask
    // nothing stays decoded, IsParseParts stays false and the error is logged: the
    // picture cannot be played.
    bool ParseParts();
    // Drops every region's pixel list; IsParseParts becomes false.
    void ClearParts();
    // Whether some region has this PartId.
    bool ContainsPartId(int32_t id) const;
    // Marks every region uncoloured.
    void ClearHistoricalColored();

    // Attaches the tessellated SVG (geometry in document order, scene units). Raster: kept
    // as SVGGeometry, nothing else changes. Pure-vector: shapes sharing a fill colour get
    // distinct variant colours, each region is bound to the shape of its key colour, every
    // filled non-black shape is reset to white and the list is cut into chunks of 10.
    // False (logged) when a region's key colour has no shape; regions bound before it
    // keep their shape and the chunks are not rebuilt.
    bool SetSVGGeometry(const std::vector<plat::SvgGeometryPtr>& geometry);

    // Parses SVGStr, tessellates it (curves sampled every `samplingStepSize` scene units) and
    // binds it with SetSVGGeometry, unless the geometry is there already. False with the
    // reason when there is no drawing or it cannot be read, tessellated or bound; a half-bound
    // pure-vector picture then has no geometry, so it is not taken for a bound one next time.
    bool BindSvgGeometry(float samplingStepSize, std::string& why);
    // What BindSvgGeometry does in two parts: reading and tessellating SVG text, which
    // touches nothing of a picture and may run on any thread (a drawing at the limits
    // takes a second or more), then binding the shapes on the main thread. None with the
    // reason when the text cannot be read or tessellated.
    static std::optional<std::vector<plat::SvgGeometryPtr>>
    TessellateSvgText(const std::string& svg, float samplingStepSize, std::string& why);
    bool BindTessellated(const std::vector<plat::SvgGeometryPtr>& geometry, std::string& why);
};

} // namespace Tintora1
