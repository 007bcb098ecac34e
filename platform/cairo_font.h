// cairo_font.h — font faces for the tools that set text with cairo (the sprite tool, the
// content tool's contact sheet). Desktop only (plat_cairo_font): it needs cairo's FreeType
// back end, which the phone build does not carry.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>

#include <string>

namespace plat {

// A cairo face for face `index` of a font file, emboldened by cairo when `bold`; `ft` gets
// the FreeType face it draws from (the caller keeps both open). Null with the reason when
// the file cannot be opened or cairo cannot use it. Each weight needs a face of its own:
// cairo shares one font face per FT_Face, so emboldening would reach the regular one too.
cairo_font_face_t* openCairoFontFace(FT_Library library, const std::string& file, long index, bool bold,
                                     FT_Face& ft, std::string& error);

} // namespace plat
