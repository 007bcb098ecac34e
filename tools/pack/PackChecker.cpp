/*
 * Reads a built pack back from disk and collects what is wrong with it as lines of text. checkPack
 * settles which folder is the server tree and hands it to a Checker, which compares the test and
 * overseas catalogues and then walks the test server's albums picture by picture. A picture takes
 * a raster or a pure-vector path; both turn its regions into a map of pixel owners and share
 * lookOfRegions for the visual tests. The built-in album resources come last, when a resource root
 * was given. The read helpers report their own failures and return false, so a caller just skips
 * what depended on the file.
 */
#include "tools/pack/PackChecker.h"

#include "model/TextureInfo.h"
#include "model/TextureInfoReader.h"
#include "platform/codec.h"
#include "platform/datetime.h"
#include "platform/json.h"
#include "platform/png.h"
#include "platform/svg.h"
#include "tools/pack/Artwork.h"
#include "tools/pack/Catalogue.h"
#include "tools/pack/ColorDistance.h"
#include "tools/pack/Picture.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace pack {

namespace fs = std::filesystem;

namespace {

// Holds the state of one check. A method that returns false has already added its problem, so
// callers must not report the same failure again.
class Checker {
public:
    Checker(fs::path root, fs::path resources) : root_(std::move(root)), resources_(std::move(resources)) {}

    // Call this once per Checker: the last statement moves result_ out, which leaves the object
    // without its counts and problems.
    CheckResult run() {
        std::string text;
        // The date is parsed only after a successful read, so a missing file gives one problem and
        // not two.
        if (read(root_ / "ClearCacheDate.txt", text) && !plat::DateTime::parse(text))
            problem("ClearCacheDate.txt: \"" + text + "\" is not a date");
        nlohmann::json ads;
        // The is_object and contains tests have to come before the [] access: on a non-const json
        // value, [] would add a missing key or throw on a type that is not an object.
        if (readJson("Testing/configads.json", ads) &&
            !(ads.is_object() && ads.contains("isHasAd") && ads["isHasAd"].is_object()))
            problem("Testing/configads.json: no \"isHasAd\" object");
        const auto albums = catalogue("Testing/album_config.json");
        const auto overseas = catalogue("album_config.json");
        // The comparison covers names, folders and their order. A catalogue that could not be read
        // comes back empty, so it also shows up here as a difference from a readable one.
        if (albums != overseas)
            problem("album_config.json: the overseas catalogue differs from the test server's");
        // The test server's catalogue drives the walk. An album listed only overseas is not
        // visited; the comparison above is what reveals it.
        for (const auto& [name, folder] : albums) {
            if (name == FeaturedAlbum || name == RecommendedAlbum)
                continue;
            nlohmann::json list;
            if (!readJson("Testing/" + folder + "/images.json", list) ||
                !pictureList(list, "Testing/" + folder))
                continue;
            // A missing or differing overseas list is reported but does not stop the album: its
            // pictures are still checked from the test server's list.
            nlohmann::json overseasList;
            if (readJson("TextureInfoFolder_v4/" + folder + "/images.json", overseasList) &&
                overseasList != list)
                problem("TextureInfoFolder_v4/" + folder +
                        "/images.json differs from the test server's list");
            // pictureList has vetted the entries by now, so picture() can take "name" as a string
            // without testing it.
            for (const nlohmann::json& entry : list["TextureItems"])
                picture(folder, entry);
        }
        if (!resources_.empty())
            builtIn(albums);
        // The member is moved out explicitly, since returning a member by name would copy the
        // whole problem list.
        return std::move(result_);
    }

private:
    fs::path root_, resources_;
    // Gathers the counts and problems of the whole run; the helpers below write to it directly.
    CheckResult result_;

    void problem(std::string text) { result_.problems.push_back(std::move(text)); }

    // Returns the file's exact bytes; binary mode keeps line endings untranslated, which the
    // archive and PNG readers built on it need. A file that cannot be opened is reported as
    // missing, with its path relative to the server tree. The file count goes up on opening,
    // whether or not the content later parses.
    bool read(const fs::path& path, std::string& text) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            problem(fs::relative(path, root_).string() + ": missing");
            return false;
        }
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
        ++result_.files;
        return true;
    }
    bool readBytes(const fs::path& path, std::vector<uint8_t>& bytes) {
        std::string text;
        if (!read(path, text))
            return false;
        bytes.assign(text.begin(), text.end());
        return true;
    }
    // An empty `base` means the server tree; builtIn passes the Album folder instead. `out` should
    // be used only after a true result.
    bool readJson(const std::string& relative, nlohmann::json& out, const fs::path& base = {}) {
        std::string text, error;
        if (!read((base.empty() ? root_ : base) / relative, text))
            return false;
        if (!plat::parseJson(text, out, error)) {
            problem(relative + ": " + error);
            return false;
        }
        return true;
    }
    // The first entry of an archive, as the loader reads it.
    bool unzip(const std::string& relative, std::string& text) {
        std::vector<uint8_t> bytes;
        if (!readBytes(root_ / relative, bytes))
            return false;
        plat::ZipEntry entry = plat::readFirstZipEntry(bytes);
        if (entry.status != plat::ZipStatus::Ok) {
            problem(relative + ": " + entry.error);
            return false;
        }
        text.assign(entry.bytes.begin(), entry.bytes.end());
        return true;
    }
    // `what` names the image in a decoding problem, while a missing file is reported by its path.
    bool png(const fs::path& path, plat::Image& image, const std::string& what) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!readBytes(path, bytes))
            return false;
        if (!plat::decodePng(bytes, image, error)) {
            problem(what + ": " + error);
            return false;
        }
        return true;
    }

    // Returns (name, folder) pairs in file order. A malformed entry is reported and skipped while
    // the good ones are kept, so one bad album does not hide problems in the others.
    std::vector<std::pair<std::string, std::string>> catalogue(const std::string& relative) {
        std::vector<std::pair<std::string, std::string>> albums;
        nlohmann::json doc;
        if (!readJson(relative, doc))
            return albums;
        if (!doc.is_object() || !doc.contains("AlbumCategory") || !doc["AlbumCategory"].is_array()) {
            problem(relative + ": no \"AlbumCategory\" array");
            return albums;
        }
        for (const nlohmann::json& a : doc["AlbumCategory"]) {
            if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("folder") ||
                !a["folder"].is_string()) {
                problem(relative + ": an album entry without \"name\" and \"folder\"");
                continue;
            }
            albums.emplace_back(a["name"].get<std::string>(), a["folder"].get<std::string>());
        }
        // The size test comes first because the two index accesses after it need two entries.
        // Skipped malformed entries do not count towards the positions.
        if (albums.size() < 2 || albums[0].first != FeaturedAlbum || albums[1].first != RecommendedAlbum)
            problem(relative + std::string(": the first two albums must be ") + FeaturedAlbum + " and " +
                    RecommendedAlbum);
        return albums;
    }

    // All or nothing, unlike catalogue(): one malformed entry rejects the whole list. That lets
    // callers read "name" from the entries without further tests.
    bool pictureList(const nlohmann::json& list, const std::string& where) {
        if (!list.is_object() || !list.contains("TextureItems") || !list["TextureItems"].is_array()) {
            problem(where + "/images.json: no \"TextureItems\" array");
            return false;
        }
        for (const nlohmann::json& e : list["TextureItems"]) {
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("isLock") ||
                !e["isLock"].is_boolean() || !e.contains("isNew") || !e["isNew"].is_boolean()) {
                problem(where + "/images.json: an entry without \"name\", \"isLock\" and \"isNew\"");
                return false;
            }
        }
        return true;
    }

    // Checks one picture on the test and overseas servers, then passes its document to the raster
    // or pure-vector checks. Without the test server's document there is nothing to check against,
    // so the method stops there.
    void picture(const std::string& folder, const nlohmann::json& entry) {
        const std::string name = entry["name"].get<std::string>();
        const bool pureVector = entry.value("isPureVector", false);
        const std::string where = folder + "/" + name;
        ++result_.pictures;
        std::string document;
        const std::string test = "Testing/" + folder + "/", overseas = "TextureInfoFolder_v4/" + folder + "/";
        if (!unzip(test + "Json/" + name + ".zip", document))
            return;
        std::string overseasDocument;
        // Only an overseas document that unpacks is compared; unzip reports a missing or broken
        // one itself. The comparison is on unpacked text, so archives may differ in compression
        // and still match.
        if (unzip(overseas + "Json/" + name + ".zip", overseasDocument) && overseasDocument != document)
            problem(where + ": the overseas texture info differs from the test server's");
        plat::Image line;
        // The result is ignored on purpose: the remaining checks still run on a failed drawing,
        // and lookOfRegions returns at once when the image has no pixels.
        png(root_ / (test + "LineDraft/" + name + ".png"), line, where + " line drawing");
        // The overseas line drawing is only tested for existence and counted by hand, because it
        // does not go through read().
        if (fs::exists(root_ / (overseas + "LineDraft/" + name + ".png")))
            ++result_.files;
        else
            problem(overseas + "LineDraft/" + name + ".png: missing");
        if (pureVector)
            pureVectorPicture(folder, name, document, line);
        else
            rasterPicture(where, document, line);
    }

    // What the player sees of the regions: no bare canvas, no two touching regions that look
    // like one, no colour that looks unfilled when filled. `owner` is the region (index into
    // `colours`, -1 none) of every pixel, image rows; line art is where the line drawing shows.
    void lookOfRegions(const std::string& where, const std::vector<int32_t>& owner,
                       const std::vector<plat::Color32>& colours, const plat::Image& line) {
        const int n = plat::Board::size;
        if (line.pixels.empty())
            return; // already reported: the line drawing is missing or does not decode
        // The loops below index the drawing and `owner` by the same pixel number with four bytes
        // per pixel, so these sizes must hold before any access.
        if (line.width != n || line.height != n || line.channels != 4 || owner.size() != size_t(n) * n) {
            problem(where + ": the line drawing is not a 1024 x 1024 RGBA image");
            return;
        }
        // A pixel counts as line art as soon as its alpha is not zero, so faint antialiased edges
        // count too. Pixel 5, for example, has its alpha at byte 5 * 4 + 3 = 23.
        auto isLine = [&](size_t p) { return line.pixels[p * 4 + 3] != 0; };
        int64_t bare = 0;
        int bareX = 0, bareY = 0;
        bool touching = false;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const size_t p = size_t(y) * n + x;
                if (isLine(p))
                    continue;
                if (owner[p] < 0) {
                    // Counts the bare pixels but remembers only the first one's position, so a
                    // large hole gives one problem line and not thousands.
                    if (bare++ == 0) {
                        bareX = x;
                        bareY = plat::Board::flipRow(y);
                    }
                    continue;
                }
                // Looking right and down is enough to meet each horizontal or vertical pair once;
                // diagonal contact does not count. In the last column or row the neighbour is the
                // pixel itself, which the equal-owner test below then discards.
                const size_t next[2] = {x + 1 < n ? p + 1 : p, y + 1 < n ? p + n : p};
                for (size_t q : next) {
                    // The owner tests must precede the colour lookup, since -1 is no valid index
                    // into `colours`. `touching` limits the report to the first pair found in a
                    // picture.
                    if (touching || isLine(q) || owner[q] < 0 || owner[q] == owner[p] ||
                        colours[owner[q]] != colours[owner[p]])
                        continue;
                    touching = true;
                    problem(where + ": regions " + std::to_string(owner[p]) + " and " +
                            std::to_string(owner[q]) + " share the colour " + hexColor(colours[owner[p]]) +
                            " and touch at (" + std::to_string(x) + ", " +
                            std::to_string(plat::Board::flipRow(y)) + ")");
                }
            }
        }
        if (bare)
            problem(where + ": " + std::to_string(bare) +
                    " canvas pixels belong to no region and are not line art, the first at (" +
                    std::to_string(bareX) + ", " + std::to_string(bareY) + ")");
        // Remembers the colours already reported, packed as 0xRRGGBB, so a colour shared by many
        // regions is named once. For example (255, 128, 0) becomes 0xFF8000.
        std::set<uint32_t> said;
        for (const plat::Color32& c : colours) {
            if (deltaE(c, UncolouredWhite) < MinDistinctDeltaE &&
                said.insert(uint32_t(c.r) << 16 | c.g << 8 | c.b).second)
                problem(where + ": the colour " + hexColor(c) +
                        " looks like an uncoloured region when filled");
        }
    }

    // Checks a picture whose regions are stored as pixel masks. A wrong size or an empty region
    // list is reported without stopping; a document or mask that cannot be decoded ends the check,
    // as the later steps need the pixels.
    void rasterPicture(const std::string& where, const std::string& document, const plat::Image& line) {
        std::string error;
        auto info = std::make_shared<Tintora1::TextureInfo>();
        if (!Tintora1::ReadRasterTextureInfo(document, *info, error)) {
            problem(where + ": texture info: " + error);
            return;
        }
        if (info->TexWidth != plat::Board::size || info->TexHeight != plat::Board::size)
            problem(where + ": the picture is not 1024 x 1024");
        if (info->PartsList.empty())
            problem(where + ": no regions");
        if (!info->ParseParts()) {
            problem(where + ": a region mask does not decode");
            return;
        }
        // Starts with no owner anywhere, so pixels no mask covers stay at -1 and lookOfRegions can
        // find them.
        std::vector<int32_t> owner(size_t(plat::Board::size) * plat::Board::size, -1);
        std::vector<plat::Color32> colours;
        for (const Tintora1::Part& part : info->PartsList) {
            const auto& pixels = *part.PixelsVectors;
            if (std::find(pixels.begin(), pixels.end(), part.CenterPoint) == pixels.end())
                problem(where + ": the label of region " + std::to_string(part.PartId) + " at " +
                        part.CenterPoint.ToString() + " lies outside the region");
            for (const Tintora1::Vec2& v : pixels) {
                // The bounds test keeps a mask with stray coordinates, or a picture of another
                // size, from writing outside `owner`. colours.size() is this region's index
                // because its colour is appended after the loop: the first region writes 0, the
                // second 1. Where masks overlap, the later region wins.
                if (v.x >= 0 && v.x < plat::Board::size && v.y >= 0 && v.y < plat::Board::size)
                    owner[size_t(v.y) * plat::Board::size + v.x] = int32_t(colours.size());
            }
            colours.push_back(part.PartColor);
        }
        lookOfRegions(where, owner, colours, line);
        // The finished image comes from the test server unless it is built in.
        if (!fs::exists(root_ / ("Testing/" + where.substr(0, where.find('/')) + "/Recolor/" +
                                 where.substr(where.find('/') + 1) + ".png")))
            problem(where + ": no finished image on the test server");
    }

    // Checks a picture whose regions are shapes of an SVG, found through a recolour map in which a
    // region's pixels carry its key colour. It tests the map against the regions first and the SVG
    // against them last.
    void pureVectorPicture(const std::string& folder, const std::string& name, const std::string& regions,
                           const plat::Image& line) {
        const std::string where = folder + "/" + name;
        const std::string domestic = "Quorvane/TextureInfoFolder_v4/" + folder + "/";
        std::string svg;
        std::vector<uint8_t> recolor, overseasRecolor;
        // The SVG and the recolour map are both needed to build the texture info, so the check
        // ends if either cannot be read.
        if (!unzip(domestic + "SVG/" + name + ".zip", svg) ||
            !readBytes(root_ / ("Testing/" + folder + "/Recolor/" + name + ".png"), recolor))
            return;
        if (readBytes(root_ / (domestic + "Recolor/" + name + ".png"), overseasRecolor) &&
            overseasRecolor != recolor)
            problem(where + ": the domestic recolour map differs from the test server's");
        std::string error;
        std::shared_ptr<Tintora1::TextureInfo> info =
            Tintora1::TextureInfo::CreatePureVector(name, regions, svg, recolor, true, &error);
        if (!info) {
            problem(where + ": region array: " + error);
            return;
        }
        if (info->PartsList.empty())
            problem(where + ": no regions");
        plat::Image map;
        // The size is settled here because the loops below address the map's pixels by board
        // position.
        if (!plat::decodePng(recolor, map, error) || map.width != plat::Board::size ||
            map.height != plat::Board::size) {
            problem(where + ": the recolour map is not a 1024 x 1024 PNG" +
                    (error.empty() ? "" : ": " + error));
            return;
        }
        // Every painted pixel of the map must name a region, or a tap there finds nothing.
        std::set<uint32_t> keys;
        // Collects the regions' key colours, packed without alpha, for fast lookup while scanning
        // the map.
        for (const Tintora1::Part& part : info->PartsList)
            keys.insert(uint32_t(part.ColorIndex.r) << 16 | uint32_t(part.ColorIndex.g) << 8 |
                        part.ColorIndex.b);
        size_t strangers = 0;
        for (size_t p = 0; p < map.pixels.size(); p += 4) {
            const uint8_t* px = &map.pixels[p];
            if (px[3] != 0 && !keys.contains(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]))
                ++strangers;
        }
        if (strangers)
            problem(where + ": " + std::to_string(strangers) +
                    " recolour-map pixels have a colour no region has");
        {
            // Leads from a key colour to the region's place in `colours`, which holds the colour
            // the player sees. The index is taken before the append, so the two stay in step.
            std::map<uint32_t, int32_t> index;
            std::vector<plat::Color32> colours;
            for (const Tintora1::Part& part : info->PartsList) {
                index[uint32_t(part.ColorIndex.r) << 16 | uint32_t(part.ColorIndex.g) << 8 |
                      part.ColorIndex.b] = int32_t(colours.size());
                colours.push_back(part.PartColor);
            }
            // Transparent pixels and pixels with an unknown key keep -1. An unknown key is
            // therefore counted above and, unless line art covers it, again as bare canvas in
            // lookOfRegions.
            std::vector<int32_t> owner(size_t(plat::Board::size) * plat::Board::size, -1);
            for (size_t p = 0; p < owner.size(); ++p) {
                const uint8_t* px = &map.pixels[p * 4];
                if (px[3] == 0)
                    continue;
                const auto it = index.find(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
                if (it != index.end())
                    owner[p] = it->second;
            }
            lookOfRegions(where, owner, colours, line);
        }
        for (const Tintora1::Part& part : info->PartsList) {
            // File rows count downwards.
            const int x = part.CenterPoint.x, y = plat::Board::flipRow(part.CenterPoint.y);
            constexpr int n = plat::Board::size;
            // A label outside the board gives a null pointer, so the map is never read out of
            // range. Otherwise this is the map pixel under the label: x = 10, row 2 lies at byte
            // (2 * 1024 + 10) * 4 = 8232.
            const uint8_t* px =
                x >= 0 && x < n && y >= 0 && y < n ? &map.pixels[(size_t(y) * n + x) * 4] : nullptr;
            // The pixel under the label must equal the region's key colour in all four channels;
            // the lookups above compare only red, green and blue.
            if (!px || plat::Color32{px[0], px[1], px[2], px[3]} != part.ColorIndex)
                problem(where + ": the label of region " + std::to_string(part.PartId) + " at " +
                        part.CenterPoint.ToString() + " lies outside the region");
        }
        // Parsing, tessellating and binding depend on one another, so the first failure ends the
        // check.
        std::optional<plat::SvgScene> scene = plat::parseSvg(svg);
        if (!scene) {
            problem(where + ": the SVG does not parse");
            return;
        }
        plat::SvgTessellationOptions options;
        options.stepDistance = 1;
        options.samplingStepSize = 0.1f;
        std::optional<std::vector<plat::SvgGeometryPtr>> geometry = plat::tessellateSvg(*scene, options);
        if (!geometry) {
            problem(where + ": the SVG does not tessellate");
            return;
        }
        // Binds the tessellated shapes to the regions of `info`; a false result becomes one
        // problem for the picture, without naming the region.
        if (!info->SetSVGGeometry(*geometry))
            problem(where + ": a region's key colour matches no shape of the SVG");
    }

    // Checks the app's own album folder against the catalogue read from the test server. Unlike
    // the walk in run(), it also reads the lists of the featured and recommended albums.
    void builtIn(const std::vector<std::pair<std::string, std::string>>& albums) {
        const fs::path album = resources_ / "Album";
        // Holds ordinary picture names and, with the prefix "recommended:", the recommended ones.
        // They are matched only after the loop, because the recommended album comes near the front
        // of the catalogue, before albums its pictures may belong to.
        std::set<std::string> names;
        for (const auto& [name, folder] : albums) {
            nlohmann::json list;
            if (!readJson(folder + "/images.json", list, album) || !pictureList(list, "Album/" + folder))
                continue;
            const bool recommended = name == RecommendedAlbum;
            for (const nlohmann::json& e : list["TextureItems"]) {
                const std::string picture = e["name"].get<std::string>();
                if (recommended) {
                    names.insert("recommended:" + picture);
                    continue;
                }
                // An entry without the key counts as true, so it must have its finished image.
                names.insert(picture);
                // The finished image of an isLoad picture ships with the app.
                const bool isLoad = e.value("isLoad", true);
                if (isLoad && !fs::exists(album / folder / "Recolor" / (picture + ".png")))
                    problem("Album/" + folder + "/Recolor/" + picture + ".png: missing");
                const fs::path json = album / folder / "Json" / (picture + ".json");
                // The document is optional: its absence is no problem, but one that is present
                // must parse.
                if (fs::exists(json)) {
                    std::string text;
                    read(json, text);
                    std::string error;
                    Tintora1::TextureInfo info;
                    if (!Tintora1::ReadRasterTextureInfo(text, info, error))
                        problem("Album/" + folder + "/Json/" + picture + ".json: " + error);
                }
            }
        }
        // The prefix is 12 characters long, so substr(12) gives back the bare name:
        // "recommended:cat" is looked up as "cat".
        for (const std::string& n : names) {
            if (n.rfind("recommended:", 0) == 0 && !names.contains(n.substr(12)))
                problem("Album/" + std::string(RecommendationFolder) + "/images.json: " + n.substr(12) +
                        " is in no album");
        }
    }
};

} // namespace

CheckResult checkPack(const fs::path& pack, const fs::path& resources) {
    // A folder with a merged/ subfolder is taken as a pack folder; any other is taken as the
    // server tree itself.
    const fs::path root = fs::is_directory(pack / "merged") ? pack / "merged" : pack;
    if (!fs::is_directory(root)) {
        CheckResult r;
        r.problems.push_back(pack.string() + ": not a folder");
        return r;
    }
    return Checker(root, resources).run();
}

} // namespace pack
