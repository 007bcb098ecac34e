// The raster texture-info document: read it, then decode every region's pixel mask as a
// picture being opened does.
#include "fuzz/fuzz_support.h"
#include "model/TextureInfoReader.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    Tintora1::TextureInfo info;
    std::string error;
    if (!Tintora1::ReadRasterTextureInfo(json, info, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(!info.IsParseParts);
    if (!info.ParseParts()) {
        FUZZ_CHECK(!info.IsParseParts);
        return 0;
    }
    FUZZ_CHECK(info.IsParseParts);
    for (const Tintora1::Part& part : info.PartsList) {
        FUZZ_CHECK(part.PixelsVectors.has_value());
        // Every decoded pixel lies in its region's box.
        for (const Tintora1::Vec2& p : *part.PixelsVectors) {
            FUZZ_CHECK(p.x >= part.PartStartPoint.x && p.x < int64_t{part.PartStartPoint.x} + part.PartWidth);
            FUZZ_CHECK(p.y >= part.PartStartPoint.y &&
                       p.y < int64_t{part.PartStartPoint.y} + part.PartHeight);
        }
        FUZZ_CHECK(info.ContainsPartId(part.PartId));
    }
    info.ClearParts();
    FUZZ_CHECK(!info.IsParseParts);
    return 0;
}
