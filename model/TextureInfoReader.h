// TextureInfoReader.h — reading a raster picture's texture-info document.
//
// The document is one JSON object naming TextureInfo members, regions with their Base64
// pixel masks included. Reading is strict about types (a fraction, text or null where a
// number belongs rejects the document) and about content that would break play: a mask
// that is not Base64 or is shorter than its box, or a box outside the picture. Missing
// keys leave defaults, unknown keys are ignored. The result has no pixel lists yet.
#pragma once

#include "model/TextureInfo.h"

#include <string>
#include <string_view>

namespace Tintora1 {

// Fills `out` (a default-constructed picture) from a raster document; false with the
// reason, `out` then unspecified.
bool ReadRasterTextureInfo(std::string_view json, TextureInfo& out, std::string& error);

} // namespace Tintora1
