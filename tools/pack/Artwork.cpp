/*
 * Turns SVG text into an Artwork. loadArtwork checks the size, lets scanArtwork fold style rules
 * in, has plat::parseSvg build the scene from the resulting text, then works out the fit onto the
 * canvas and sorts the shapes. The text and scene of an Artwork belong together, because
 * describeShape uses a shape's source offset to look into that text. A failed load returns false
 * with error set and may leave the Artwork partly filled.
 */
#include "tools/pack/Artwork.h"

#include "tools/pack/ArtworkScan.h"

#include "platform/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace pack {

bool loadArtwork(std::string_view text, Artwork& out, std::string& error, size_t maxBytes,
                 const std::string& source) {
    out.source = source;
    out.warnings.clear();
    if (text.size() > maxBytes) {
        error = "artwork is " + std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(maxBytes) + " an artwork may have";
        return false;
    }
    ScannedArtwork scanned;
    if (scanArtwork(text, scanned)) {
        out.text = std::move(scanned.text);
        out.rewritten = scanned.rewritten;
        for (const std::string& w : scanned.warnings)
            out.warnings.push_back(filePrefix(out) + w);
    } else {
        out.text = std::string(text);
    }
    // What the drawing parser says about this file is the artist's to read, with the file named.
    std::vector<std::string> said;
    // The sink keeps lines from this thread only: other threads may log during the parse, and said
    // has no lock. It holds a reference to said, so it is removed before the lines are read.
    const std::thread::id self = std::this_thread::get_id();
    const int sink = plat::addLogSink([&said, self](plat::LogLevel, std::string_view line) {
        if (std::this_thread::get_id() == self && line.starts_with("SVG"))
            said.emplace_back(line);
    });
    std::optional<plat::SvgScene> scene = plat::parseSvg(out.text);
    plat::removeLogSink(sink);
    std::string rejected;
    for (const std::string& line : said) {
        // The 14 characters of "SVG rejected: " are cut off and the reason goes into the error.
        // Other lines lose their first word and become warnings.
        if (line.starts_with("SVG rejected: "))
            rejected = line.substr(14);
        else if (line.find("is not supported; skipped") == std::string::npos) // the scan names those
            out.warnings.push_back(filePrefix(out) + line.substr(line.find(' ') + 1));
    }
    if (!scene) {
        error = "artwork is not a readable SVG drawing" + (rejected.empty() ? "" : ": " + rejected);
        return false;
    }
    out.scene = std::move(*scene);
    const plat::Rectf& vp = out.scene.viewport;
    // Written as a negated "greater than zero" so that NaN is refused too. This has to come before
    // the division by the larger side.
    if (!(vp.width > 0 && vp.height > 0) || !std::isfinite(vp.width) || !std::isfinite(vp.height)) {
        error = "artwork has no drawing area (give the svg element a viewBox or width and height)";
        return false;
    }
    // The larger side fills the canvas and the other is centred. On 1024 pixels a 200 by 100
    // viewport gets scale 5.12, offsetX 0 and offsetY (1024 - 512) / 2 = 256. Subtracting vp.x *
    // scale brings a viewport that does not start at 0 back to the edge.
    const float scale = CanvasSize / std::max(vp.width, vp.height);
    const float offsetX = (CanvasSize - vp.width * scale) / 2 - vp.x * scale;
    const float offsetY = (CanvasSize - vp.height * scale) / 2 - vp.y * scale;
    out.toCanvas = plat::Affine2{scale, 0, 0, scale, offsetX, offsetY};

    out.shapes.clear();
    out.regionShapes = 0;
    for (size_t i = 0; i < out.scene.shapes.size(); ++i) {
        const plat::SvgShape& shape = out.scene.shapes[i];
        ArtShape art;
        art.index = i;
        // A line has no inside; a polyline is how artists draw an open stroke.
        const bool fillable = shape.element != "line" && (shape.element != "polyline" || shape.fillGiven);
        // Alpha is set to 1 before the comparison, so half-transparent black is still line art. A
        // fully transparent fill keeps FillRole::None.
        if (fillable && shape.fill && shape.fill->color.a > 0) {
            plat::ColorF c = shape.fill->color;
            c.a = 1;
            art.color = plat::toColor32(c);
            art.fill = art.color == plat::Color32{0, 0, 0, 255} ? FillRole::Line : FillRole::Region;
            if (art.fill == FillRole::Region)
                ++out.regionShapes;
        }
        art.stroke = shape.stroke && shape.stroke->color.a > 0 && shape.stroke->width > 0;
        out.shapes.push_back(art);
    }
    return true;
}

plat::Affine2 shapeToCanvas(const Artwork& art, const plat::SvgShape& shape) {
    // The shape's own transform applies first, then the fit onto the canvas.
    return art.toCanvas * shape.transform;
}

std::string filePrefix(const Artwork& art) {
    return art.source.empty() ? std::string() : art.source + ": ";
}

std::string describeShape(const Artwork& art, size_t shapeIndex) {
    if (shapeIndex >= art.scene.shapes.size())
        return "no shape";
    const plat::SvgShape& shape = art.scene.shapes[shapeIndex];
    std::string text = "<" + (shape.element.empty() ? std::string("shape") : shape.element);
    if (!shape.id.empty())
        text += " id=\"" + shape.id + "\"";
    size_t line = lineAt(art.text, shape.sourceOffset);
    if (art.rewritten) {
        // The rewritten text carries each element's own line in the original.
        const size_t end = art.text.find('>', shape.sourceOffset);
        const std::string_view tag = std::string_view(art.text).substr(
            shape.sourceOffset, end == std::string::npos ? std::string::npos : end - shape.sourceOffset);
        const size_t at = tag.find("data-tintora-line=\"");
        if (at != std::string_view::npos)
            line = size_t(std::atol(std::string(tag.substr(at + 19, 12)).c_str()));
    }
    return text + "> (line " + std::to_string(line) + ")";
}

std::string hexColor(plat::Color32 c) {
    // Room for "#", six digits and the terminating zero. Alpha is left out, so {255, 128, 0} gives
    // "#ff8000".
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

} // namespace pack
