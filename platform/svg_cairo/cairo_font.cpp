/*
 * Opens a font file with FreeType and wraps the result in a cairo font face, giving the caller
 * both or neither. The caller must keep ft alive as long as cairo uses the returned face, because
 * cairo does not take over the FT_Face.
 */
#include "platform/cairo_font.h"

namespace plat {

cairo_font_face_t* openCairoFontFace(FT_Library library, const std::string& file, long index, bool bold,
                                     FT_Face& ft, std::string& error) {
    ft = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &ft) != 0) {
        ft = nullptr;
        error = "cannot open the font " + file + (index == 0 ? "" : " (face " + std::to_string(index) + ")");
        return nullptr;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        error =
            "cairo cannot use the font " + file + ": " + cairo_status_to_string(cairo_font_face_status(face));
        // The cairo face refers to ft, so it is released first.
        cairo_font_face_destroy(face);
        FT_Done_Face(ft);
        ft = nullptr;
        return nullptr;
    }
    if (bold)
        cairo_ft_font_face_set_synthesize(face, CAIRO_FT_SYNTHESIZE_BOLD);
    return face;
}

} // namespace plat
