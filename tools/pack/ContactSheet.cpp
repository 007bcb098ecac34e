/*
 * Turns a built pack into one PNG that shows its finished pictures album by album. PackReader
 * loads the catalogue, the picture lists and each picture's files, and appends whatever it cannot
 * read to a shared list of problems instead of stopping. makeContactSheet first gathers the
 * albums, then works out the sheet's size, and only then draws with cairo and encodes the result.
 * Decoded images keep their rows from the bottom while cairo counts downwards, so rows are flipped
 * once when a picture is drawn and once more when the sheet is handed to the encoder.
 */
#include "tools/pack/ContactSheet.h"

#include "model/TextureInfo.h"
#include "model/TextureInfoReader.h"
#include "platform/cairo_font.h"
#include "platform/codec.h"
#include "platform/json.h"
#include "platform/png.h"
#include "tools/pack/Catalogue.h"
#include "tools/pack/Preview.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace pack {

namespace fs = std::filesystem;

namespace {

// Sheet geometry, pixels. A cell is the picture with its two caption lines under it.
constexpr int Margin = 24, Gap = 12, CaptionHeight = 50, HeaderHeight = 52, TitleHeight = 56;
constexpr double NameSize = 17, DetailSize = 14, HeaderSize = 24, TitleSize = 28;

// What one tile needs for drawing. An entry that cannot be read keeps its place with readable
// false, and the label stays at the canvas centre when a picture has no regions.
struct SheetPicture {
    std::string name;
    bool readable = false;
    size_t regions = 0, colours = 0;
    plat::Image finished;                 // 1024 x 1024 RGBA, rows from the bottom
    int smallestX = 512, smallestY = 512; // label of the smallest region, pixels, rows from the bottom
};

// What the largest zoom shows of the canvas across the screen's width (1080 / 15), pixels.
constexpr int DeepestSpan = 72;

// The label of the region with the smallest number size (the first of those).
template <typename Parts> const Tintora1::Part* smallestPart(const Parts& parts) {
    // The strict comparison keeps the earlier of two equal sizes, so the choice is stable. An
    // empty list gives null, which the callers test before they move the label.
    const Tintora1::Part* best = nullptr;
    for (const Tintora1::Part& part : parts)
        if (!best || part.MaxR < best->MaxR)
            best = &part;
    return best;
}

// One album of the catalogue with its pictures in list order; it is kept only if the list named at
// least one picture.
struct SheetAlbum {
    std::string name, folder;
    std::vector<SheetPicture> pictures;
};

// Loads pack files by paths relative to the root. A failed read adds one line to the caller's
// vector and returns false, so callers need not report it again. The vector is held by reference
// and must outlive the reader.
class PackReader {
public:
    PackReader(fs::path root, std::vector<std::string>& problems)
        : root_(std::move(root)), problems_(problems) {}

    // Binary mode matters because the same function fetches archives and PNG files, whose bytes
    // must arrive unchanged.
    bool text(const std::string& relative, std::string& out) {
        std::ifstream in(root_ / relative, std::ios::binary);
        if (!in) {
            problems_.push_back(relative + ": missing");
            return false;
        }
        std::stringstream s;
        s << in.rdbuf();
        out = s.str();
        return true;
    }
    bool json(const std::string& relative, nlohmann::json& out) {
        std::string body, error;
        if (!text(relative, body))
            return false;
        if (!plat::parseJson(body, out, error)) {
            problems_.push_back(relative + ": " + error);
            return false;
        }
        return true;
    }
    // Takes the first entry of the archive whatever its name, so a picture's document must come
    // first in its zip.
    bool unzip(const std::string& relative, std::string& out) {
        std::string body;
        if (!text(relative, body))
            return false;
        const plat::ZipEntry entry =
            plat::readFirstZipEntry(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
        if (entry.status != plat::ZipStatus::Ok) {
            problems_.push_back(relative + ": " + entry.error);
            return false;
        }
        out.assign(entry.bytes.begin(), entry.bytes.end());
        return true;
    }
    // Gives back both forms of the file: the encoded bytes, which CreatePureVector takes, and the
    // decoded pixels. The fixed size and four channels let picture() walk two images with one
    // offset.
    bool png(const std::string& relative, std::vector<uint8_t>& bytes, plat::Image& image) {
        std::string body, error;
        if (!text(relative, body))
            return false;
        bytes.assign(body.begin(), body.end());
        // A PNG that decodes but has the wrong size leaves error empty, and then the message ends
        // without a reason after the colon.
        if (!plat::decodePng(bytes, image, error) || image.width != 1024 || image.height != 1024 ||
            image.channels != 4) {
            problems_.push_back(relative + ": not a 1024 x 1024 PNG" + (error.empty() ? "" : ": " + error));
            return false;
        }
        return true;
    }

    // The finished picture as the game shows it once every region is filled.
    void picture(const std::string& folder, const nlohmann::json& entry, SheetPicture& out) {
        // An entry without the key counts as a raster picture.
        const bool pureVector = entry.value("isPureVector", false);
        const std::string base = "Testing/" + folder + "/";
        std::string document, error;
        if (!unzip(base + "Json/" + out.name + ".zip", document))
            return;
        std::vector<plat::Color32> colours;
        if (pureVector) {
            std::vector<uint8_t> recolorBytes, lineBytes;
            plat::Image map, line;
            if (!png(base + "Recolor/" + out.name + ".png", recolorBytes, map) ||
                !png(base + "LineDraft/" + out.name + ".png", lineBytes, line))
                return;
            // The SVG only matters for drawing; the regions and their keys are in the array.
            std::shared_ptr<Tintora1::TextureInfo> info =
                Tintora1::TextureInfo::CreatePureVector(out.name, document, "", recolorBytes, true, &error);
            if (!info) {
                problems_.push_back(folder + "/" + out.name + ": region array: " + error);
                return;
            }
            // Maps a region's key colour in the recolour map to the colour it is filled with. The
            // key packs red, green and blue into one number, so (1, 2, 3) becomes 0x010203; if two
            // parts share a key, the later one wins.
            std::map<uint32_t, plat::Color32> fill;
            for (const Tintora1::Part& part : info->PartsList) {
                fill[uint32_t(part.ColorIndex.r) << 16 | uint32_t(part.ColorIndex.g) << 8 |
                     part.ColorIndex.b] = part.PartColor;
                colours.push_back(part.PartColor);
            }
            // The map's own buffer becomes the finished picture. The loop below overwrites it in
            // place, which works because a pixel's key is looked up before that pixel is written.
            out.finished = std::move(map);
            std::vector<uint8_t>& px = out.finished.pixels;
            // Transparent map pixels and keys that belong to no region stay paper white under the
            // line drawing.
            for (size_t p = 0; p < px.size(); p += 4) {
                plat::Color32 c = UncolouredPaper;
                if (px[p + 3] != 0) {
                    const auto it = fill.find(uint32_t(px[p]) << 16 | uint32_t(px[p + 1]) << 8 | px[p + 2]);
                    if (it != fill.end())
                        c = it->second;
                }
                // The line drawing lies over the colours.
                const unsigned a = line.pixels[p + 3];
                // Integer blend of line over colour; the 127 rounds to the nearest value. A black
                // line pixel with alpha 128 over a colour of 200 gives (0 + 200 * 127 + 127) / 255
                // = 100. Alpha 255 yields the line alone, alpha 0 the colour alone.
                px[p] = uint8_t((line.pixels[p] * a + c.r * (255 - a) + 127) / 255);
                px[p + 1] = uint8_t((line.pixels[p + 1] * a + c.g * (255 - a) + 127) / 255);
                px[p + 2] = uint8_t((line.pixels[p + 2] * a + c.b * (255 - a) + 127) / 255);
                px[p + 3] = 255;
            }
            out.regions = info->PartsList.size();
            if (const Tintora1::Part* small = smallestPart(info->PartsList)) {
                out.smallestX = small->CenterPoint.x;
                out.smallestY = 1023 - small->CenterPoint.y; // the array counts rows downwards
            }
        } else {
            auto info = std::make_shared<Tintora1::TextureInfo>();
            // For raster pictures the recolour image already holds the finished colours, so it is
            // used as it is; the texture info supplies just the regions, their colours and the
            // label.
            if (!Tintora1::ReadRasterTextureInfo(document, *info, error)) {
                problems_.push_back(folder + "/" + out.name + ": texture info: " + error);
                return;
            }
            std::vector<uint8_t> bytes;
            if (!png(base + "Recolor/" + out.name + ".png", bytes, out.finished))
                return;
            for (const Tintora1::Part& part : info->PartsList)
                colours.push_back(part.PartColor);
            out.regions = info->PartsList.size();
            if (const Tintora1::Part* small = smallestPart(info->PartsList)) {
                out.smallestX = small->CenterPoint.x;
                out.smallestY = small->CenterPoint.y;
            }
        }
        // Regions often share a colour, so the caption counts distinct red, green and blue values;
        // alpha plays no part.
        std::set<uint32_t> distinct;
        for (const plat::Color32& c : colours)
            distinct.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
        out.colours = distinct.size();
        // Set last on purpose: each early return above leaves the picture unreadable, and the
        // sheet then draws a crossed tile for it.
        out.readable = true;
    }

    static constexpr plat::Color32 UncolouredPaper{255, 255, 255, 255};

private:
    fs::path root_;
    std::vector<std::string>& problems_;
};

// The captions' face, regular or emboldened, opened once per process: cairo keeps faces in
// its cache beyond their last reference, so neither they nor their FreeType faces are closed.
cairo_font_face_t* captionFace(const std::string& file, bool bold, std::string& error) {
    // These statics are shared by all callers, so the lock is held for the whole call, opening
    // included. Regular and bold of one file are separate entries.
    static std::mutex lock;
    static FT_Library library = nullptr;
    static std::map<std::pair<std::string, bool>, cairo_font_face_t*> faces;
    const std::lock_guard<std::mutex> hold(lock);
    if (const auto it = faces.find({file, bold}); it != faces.end())
        return it->second;
    // The library is started on first use. After a failure the pointer goes back to null, so a
    // later call tries again.
    if (!library && FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        error = "FreeType cannot be started";
        return nullptr;
    }
    FT_Face ft = nullptr;
    // A face that fails to open is not put in the map; the next request for it opens the file
    // anew.
    cairo_font_face_t* face = plat::openCairoFontFace(library, file, 0, bold, ft, error);
    if (!face)
        return nullptr;
    faces[{file, bold}] = face;
    return face;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Splits 0xRRGGBB into cairo's 0..1 channels: the red of 0xECEAE6 is 236, hence 236 / 255 = 0.925.
void setColour(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

// Draws the text with its left end at x on the baseline y, shrunk to `width` if longer.
void label(cairo_t* cr, cairo_font_face_t* face, const std::string& text, double x, double y, double size,
           double width, uint32_t rgb) {
    // Face and size are set before measuring, because the extents depend on both.
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // The advance grows in proportion to the size, so one correction is enough: size 17 with an
    // advance of 300 in a width of 232 becomes 17 * 232 / 300 = 13.15. Shorter text keeps its
    // size.
    if (extents.x_advance > width) {
        cairo_set_font_size(cr, size * width / extents.x_advance);
    }
    setColour(cr, rgb);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

// Copies the image into a temporary cairo surface and paints it as a square of `edge` pixels with
// its top left corner at (x, y). RGB24 has no alpha, so the pixels are taken as opaque; picture()
// sets alpha to 255 for composed pictures.
void drawImage(cairo_t* cr, const plat::Image& image, double x, double y, double edge,
               cairo_filter_t filter = CAIRO_FILTER_GOOD) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height),
                    cairo_surface_destroy);
    // Cairo requires a flush before its pixel memory is touched directly and mark_dirty
    // afterwards; otherwise it may work from stale contents.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    // A row may be padded, so rows are reached through the stride and not through width * 4.
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int row = 0; row < image.height; ++row) {
        uint32_t* out = reinterpret_cast<uint32_t*>(data + size_t(row) * stride);
        // Decoded images hold their rows from the bottom; cairo's go downwards.
        const uint8_t* in = &image.pixels[size_t(image.height - 1 - row) * image.width * 4];
        for (int col = 0; col < image.width; ++col, in += 4)
            out[col] = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    }
    cairo_surface_mark_dirty(surface.get());
    // Save and restore keep the translation and scaling below from leaking into whatever is drawn
    // next.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, edge / image.width, edge / image.height);
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    // GOOD averages every source pixel under a target pixel: thin lines stay visible. NEAREST
    // shows enlarged pixels as the blocks they are.
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    // The rectangle is given in image pixels because the scale is already in force: 1024 units at
    // a scale of 232 / 1024 cover exactly one default tile.
    cairo_rectangle(cr, 0, 0, image.width, image.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

// The square of DeepestSpan pixels about (cx, cy), kept inside the canvas; rows from the bottom.
plat::Image crop(const plat::Image& image, int cx, int cy, int& x0, int& y0) {
    // Near an edge the window shifts instead of shrinking. On a canvas of 1024, cx = 512 gives
    // 476, cx = 10 gives 0 and cx = 1000 gives 952, so 72 pixels remain in each case. The corner
    // goes back to the caller, which marks it on the picture.
    x0 = std::clamp(cx - DeepestSpan / 2, 0, image.width - DeepestSpan);
    y0 = std::clamp(cy - DeepestSpan / 2, 0, image.height - DeepestSpan);
    plat::Image out;
    out.width = out.height = DeepestSpan;
    out.channels = 4;
    out.pixels.resize(size_t(DeepestSpan) * DeepestSpan * 4);
    for (int row = 0; row < DeepestSpan; ++row)
        std::copy_n(&image.pixels[(size_t(y0 + row) * image.width + x0) * 4], DeepestSpan * 4,
                    &out.pixels[size_t(row) * DeepestSpan * 4]);
    return out;
}

} // namespace

// Every failure returns before the PNG is filled. Counts and problems are already in the result
// when the failure comes after the catalogue was read, so a caller can still report them.
bool makeContactSheet(const fs::path& pack, const SheetOptions& options, SheetResult& result,
                      std::string& error) {
    result = {};
    // Checked before anything else because columns is used as a divisor and the tile edge sets the
    // sheet's size.
    if (options.columns < 1 || options.columns > 20 || options.tile < 64 || options.tile > 1024) {
        error = "columns must lie in 1..20 and the tile edge in 64..1024 pixels";
        return false;
    }
    const fs::path root = fs::is_directory(pack / "merged") ? pack / "merged" : pack;
    if (!fs::is_directory(root)) {
        error = pack.string() + ": not a folder";
        return false;
    }
    std::vector<std::string> problems;
    PackReader reader(root, problems);
    nlohmann::json catalogue;
    if (!reader.json("Testing/album_config.json", catalogue) || !catalogue.is_object() ||
        !catalogue.contains("AlbumCategory") || !catalogue["AlbumCategory"].is_array()) {
        error = root.string() + ": no readable catalogue (Testing/album_config.json with \"AlbumCategory\")";
        return false;
    }
    std::vector<SheetAlbum> albums;
    for (const nlohmann::json& a : catalogue["AlbumCategory"]) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("folder") ||
            !a["folder"].is_string())
            continue;
        SheetAlbum album{a["name"].get<std::string>(), a["folder"].get<std::string>(), {}};
        // Albums with these two names are left out before their lists are read, so their entries
        // add neither tiles nor counts.
        if (album.name == FeaturedAlbum || album.name == RecommendedAlbum)
            continue;
        nlohmann::json list;
        const std::string listPath = "Testing/" + album.folder + "/images.json";
        if (!reader.json(listPath, list))
            continue;
        if (!list.is_object() || !list.contains("TextureItems") || !list["TextureItems"].is_array()) {
            problems.push_back(listPath + ": no \"TextureItems\" array");
            continue;
        }
        for (const nlohmann::json& entry : list["TextureItems"]) {
            if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) {
                problems.push_back(listPath + ": an entry without a name");
                continue;
            }
            SheetPicture picture;
            picture.name = entry["name"].get<std::string>();
            // picture() returns nothing; success shows in its readable flag. The entry is kept and
            // counted either way, so the title's number includes crossed tiles.
            reader.picture(album.folder, entry, picture);
            album.pictures.push_back(std::move(picture));
            ++result.pictures;
        }
        // An album that ends up without pictures gets no header and does not count.
        if (!album.pictures.empty())
            albums.push_back(std::move(album));
    }
    // Stored before the check for an empty catalogue, so the reasons reach the caller together
    // with the error. The reader must not be used past this point, since its vector is moved away.
    result.albums = albums.size();
    result.problems = std::move(problems);
    if (result.pictures == 0) {
        error = root.string() + ": the catalogue lists no picture";
        return false;
    }

    const std::string fontFile = gameFontPath(options.fontPath);
    if (fontFile.empty()) {
        error = "no font for the captions (give --font)";
        return false;
    }
    cairo_font_face_t* regular = captionFace(fontFile, false, error);
    // Bold is tried only after regular has opened, so a null here covers both cases and error
    // still holds the first reason.
    cairo_font_face_t* bold = regular ? captionFace(fontFile, true, error) : nullptr;
    if (!bold) {
        error = "the caption font " + fontFile + ": " + error;
        return false;
    }

    // With `deepest` a cell holds two tiles and half a gap: 2 * 232 + 6 = 470 pixels; without it,
    // 232. A default cell is then 244 wide and 232 + 50 + 12 = 294 high.
    const int imagesW = options.deepest ? 2 * options.tile + Gap / 2 : options.tile;
    const int cellW = imagesW + Gap, cellH = options.tile + CaptionHeight + Gap;
    // This sum must match the steps of y in the drawing loop below. Rows are rounded up: 15
    // pictures in 7 columns take (15 + 6) / 7 = 3 rows.
    int height = Margin + TitleHeight;
    for (const SheetAlbum& album : albums)
        height += HeaderHeight + int((album.pictures.size() + options.columns - 1) / options.columns) * cellH;
    height += Margin;
    // The last column needs no gap after it: 48 + 7 * 244 - 12 = 1744 pixels for the defaults.
    const int width = 2 * Margin + options.columns * cellW - Gap;
    // PNG writers and viewers take no more than this on a side.
    constexpr int MaxSide = 8192;
    // Tested before the surface is created, so an oversized request costs no memory. Twenty
    // default columns with `deepest` would need 48 + 20 * 482 - 12 = 9676 pixels and are refused.
    if (width > MaxSide || height > MaxSide) {
        error = "the sheet would be " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, more than " + std::to_string(MaxSide) +
                " on a side: give other --columns or a smaller --tile";
        return false;
    }
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
    Context cr(cairo_create(sheet.get()), cairo_destroy);
    // A context made from a failed surface carries that surface's error, so this one test covers
    // both creations.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot draw the sheet: ") + cairo_status_to_string(cairo_status(cr.get()));
        return false;
    }
    // The same glyphs on every machine that has the font: no hinting from the system's settings.
    cairo_font_options_t* fontOptions = cairo_font_options_create();
    cairo_font_options_set_antialias(fontOptions, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr.get(), fontOptions);
    // The context keeps its own copy of the options, so they can be released at once.
    cairo_font_options_destroy(fontOptions);

    setColour(cr.get(), 0xECEAE6); // a grey paper, so the pictures' white regions show their edges
    cairo_paint(cr.get());
    const double textWidth = imagesW;
    label(cr.get(), bold,
          std::to_string(result.pictures) + " pictures in " + std::to_string(albums.size()) + " albums",
          Margin, Margin + TitleSize, TitleSize, width - 2 * Margin, 0x222222);
    // y is the top of the current album's header; it moves down by the header and then by whole
    // rows of cells.
    double y = Margin + TitleHeight;
    for (const SheetAlbum& album : albums) {
        label(cr.get(), bold,
              album.name + "   " + album.folder + " · " + std::to_string(album.pictures.size()) + " pictures",
              Margin, y + HeaderSize + 8, HeaderSize, width - 2 * Margin, 0x333333);
        setColour(cr.get(), 0xB8B4AD);
        cairo_rectangle(cr.get(), Margin, y + HeaderHeight - 8, width - 2 * Margin, 2);
        cairo_fill(cr.get());
        y += HeaderHeight;
        for (size_t i = 0; i < album.pictures.size(); ++i) {
            const SheetPicture& p = album.pictures[i];
            // Index 9 with 7 columns falls in column 2 of row 1, so x = 24 + 2 * 244 = 512 and top
            // lies 294 below the first row.
            const double x = Margin + double(i % options.columns) * cellW;
            const double top = y + double(i / options.columns) * cellH;
            // A frame, so that where a picture ends is plain on the paper.
            setColour(cr.get(), 0x8A8680);
            // Filled one pixel larger than the tile on each side; the picture painted over it
            // leaves a thin border.
            cairo_rectangle(cr.get(), x - 1, top - 1, options.tile + 2, options.tile + 2);
            cairo_fill(cr.get());
            if (options.deepest) {
                cairo_rectangle(cr.get(), x + options.tile + Gap / 2 - 1, top - 1, options.tile + 2,
                                options.tile + 2);
                cairo_fill(cr.get());
            }
            if (p.readable) {
                drawImage(cr.get(), p.finished, x, top, options.tile);
                if (options.deepest) {
                    int x0 = 0, y0 = 0;
                    const plat::Image deep = crop(p.finished, p.smallestX, p.smallestY, x0, y0);
                    drawImage(cr.get(), deep, x + options.tile + Gap / 2, top, options.tile,
                              CAIRO_FILTER_NEAREST);
                    // Where that is on the picture (cairo's rows go downwards).
                    const double k = double(options.tile) / p.finished.width;
                    setColour(cr.get(), 0xE0201A);
                    cairo_set_line_width(cr.get(), 2);
                    // y0 counts from the bottom, so the square's upper edge is height - y0 - 72:
                    // with y0 = 100 that is row 852. The factor k then brings canvas pixels to
                    // tile pixels.
                    cairo_rectangle(cr.get(), x + x0 * k, top + (p.finished.height - y0 - DeepestSpan) * k,
                                    DeepestSpan * k, DeepestSpan * k);
                    cairo_stroke(cr.get());
                }
            } else {
                // A white tile with a red cross holds the place of an unreadable picture, so its
                // neighbours keep their positions.
                setColour(cr.get(), 0xFFFFFF);
                cairo_rectangle(cr.get(), x, top, options.tile, options.tile);
                cairo_fill(cr.get());
                setColour(cr.get(), 0xD0302A);
                cairo_set_line_width(cr.get(), 6);
                cairo_move_to(cr.get(), x + 12, top + 12);
                cairo_line_to(cr.get(), x + options.tile - 12, top + options.tile - 12);
                cairo_move_to(cr.get(), x + options.tile - 12, top + 12);
                cairo_line_to(cr.get(), x + 12, top + options.tile - 12);
                cairo_stroke(cr.get());
            }
            const double captionTop = top + options.tile;
            label(cr.get(), bold, p.name, x, captionTop + 4 + NameSize, NameSize, textWidth,
                  p.readable ? 0x1E1E1E : 0xD0302A);
            label(cr.get(), regular,
                  album.name + " · " +
                      (p.readable ? std::to_string(p.regions) + " regions · " + std::to_string(p.colours) +
                                        " colours"
                                  : std::string("unreadable")),
                  x, captionTop + 10 + NameSize + DetailSize, DetailSize, textWidth, 0x5A5652);
        }
        // The same rounding up as in the height above, so the next header starts below a partly
        // filled row.
        y += double((album.pictures.size() + options.columns - 1) / options.columns) * cellH;
    }
    // Finishes pending drawing before the pixels are read, and the status then shows an error from
    // any earlier step on the surface.
    cairo_surface_flush(sheet.get());
    if (cairo_surface_status(sheet.get()) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot draw the sheet: ") +
                cairo_status_to_string(cairo_surface_status(sheet.get()));
        return false;
    }
    plat::Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.pixels.resize(size_t(width) * height * 4);
    const unsigned char* data = cairo_image_surface_get_data(sheet.get());
    const int stride = cairo_image_surface_get_stride(sheet.get());
    for (int row = 0; row < height; ++row) {
        // Cairo stores a pixel as one native 32-bit number, so reading it whole and shifting gives
        // red, green and blue whatever the byte order of the machine.
        const uint32_t* in = reinterpret_cast<const uint32_t*>(data + size_t(row) * stride);
        uint8_t* out = &image.pixels[size_t(height - 1 - row) * width * 4]; // the coder's rows: bottom first
        for (int col = 0; col < width; ++col, out += 4) {
            out[0] = uint8_t(in[col] >> 16);
            out[1] = uint8_t(in[col] >> 8);
            out[2] = uint8_t(in[col]);
            out[3] = 255;
        }
    }
    if (!plat::encodePng(image, result.png, error)) {
        error = "PNG encoding failed: " + error;
        return false;
    }
    return true;
}

} // namespace pack
