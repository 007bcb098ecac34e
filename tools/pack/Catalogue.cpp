/*
 * Turns the catalogue's JSON text into a Catalogue and stops at the first problem, with a message
 * that names the file and, where it applies, the album and picture. One pass over the albums fills
 * the result while sets of the names seen so far catch duplicates. The rules about the first two
 * albums and the recommendations come after that pass, because they need the complete list. The
 * result is filled as reading goes on, so after a false return it may hold part of a catalogue.
 */
#include "tools/pack/Catalogue.h"

#include "platform/datetime.h"
#include "platform/json.h"

#include <fstream>
#include <set>
#include <sstream>

namespace pack {

// The length counts bytes: 64 pass, 65 fail, and so does an empty name. Dots and slashes are
// refused, so a name cannot carry an extension or step into another folder.
bool isSafeName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (char c : name) {
        // A plain char may be negative, and isalnum is undefined for such values, hence the cast.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            return false;
    }
    return true;
}

namespace {

// A missing key succeeds and leaves out as it was, so the caller's default stands. A present key
// must be a real boolean: 1, "true" and null are refused.
bool readFlag(const nlohmann::json& j, const char* key, bool& out, std::string& error,
              const std::string& where) {
    if (!j.contains(key))
        return true;
    if (!j[key].is_boolean()) {
        error = where + ": \"" + key + "\" must be true or false";
        return false;
    }
    out = j[key].get<bool>();
    return true;
}

// Unlike readFlag, the key is required; an empty text still passes.
bool readText(const nlohmann::json& j, const char* key, std::string& out, std::string& error,
              const std::string& where) {
    if (!j.contains(key) || !j[key].is_string()) {
        error = where + ": \"" + key + "\" must be a text";
        return false;
    }
    out = j[key].get<std::string>();
    return true;
}

} // namespace

bool loadCatalogue(const std::filesystem::path& file, Catalogue& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    if (!plat::parseJson(text.str(), doc, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    // Cleared only once the text has parsed, so an unreadable or malformed file leaves the
    // caller's catalogue as it was.
    out = Catalogue{};
    out.folder = file.parent_path();
    const std::string where = file.filename().string();
    if (!doc.is_object() || !doc.contains("albums") || !doc["albums"].is_array()) {
        error = where + ": expected an object with an \"albums\" array";
        return false;
    }
    if (!readText(doc, "clearCacheDate", out.clearCacheDate, error, where))
        return false;
    if (!plat::DateTime::parse(out.clearCacheDate)) {
        error = where + ": clearCacheDate \"" + out.clearCacheDate + "\" is not a date the game reads";
        return false;
    }
    // These outlive the album loop's body: a picture name must be unique across albums, not just
    // within one, and the recommendations are looked up in the same set.
    std::set<std::string> names, folders, pictureNames;
    for (size_t i = 0; i < doc["albums"].size(); ++i) {
        const nlohmann::json& a = doc["albums"][i];
        const std::string at = where + ": album " + std::to_string(i);
        CatalogueAlbum album;
        // For an entry that is not an object, readText never runs and error is still empty, so the
        // message is set here; otherwise readText has already written one. This relies on the
        // caller passing in an empty error.
        if (!a.is_object() || !readText(a, "name", album.name, error, at) ||
            !readText(a, "folder", album.folder, error, at))
            return error.empty() ? (error = at + ": expected an object", false) : false;
        if (!isSafeName(album.folder)) {
            error = at + ": folder \"" + album.folder + "\" must be letters, digits, '_' or '-'";
            return false;
        }
        if (!names.insert(album.name).second || !folders.insert(album.folder).second) {
            error = at + ": album name or folder used twice";
            return false;
        }
        const bool special = album.name == FeaturedAlbum || album.name == RecommendedAlbum;
        // Catches ordinary albums only. If the featured album took this folder, either the
        // duplicate check above or the folder check on the second album would refuse it.
        if (!special && album.folder == RecommendationFolder) {
            error = at + ": folder " + RecommendationFolder + " holds the recommendation list";
            return false;
        }
        // The test is for the key, so the two special albums may not have even an empty array. An
        // ordinary album may leave it out and stays without pictures.
        if (a.contains("pictures")) {
            if (special) {
                error = at + ": the album \"" + album.name + "\" has no pictures of its own";
                return false;
            }
            if (!a["pictures"].is_array()) {
                error = at + ": \"pictures\" must be an array";
                return false;
            }
            for (size_t k = 0; k < a["pictures"].size(); ++k) {
                const nlohmann::json& p = a["pictures"][k];
                const std::string pat = at + " picture " + std::to_string(k);
                CataloguePicture pic;
                if (!p.is_object() || !readText(p, "name", pic.name, error, pat))
                    return error.empty() ? (error = pat + ": expected an object", false) : false;
                if (!isSafeName(pic.name)) {
                    error = pat + ": name \"" + pic.name + "\" must be letters, digits, '_' or '-'";
                    return false;
                }
                // Saved progress is keyed by the picture name alone.
                if (!pictureNames.insert(pic.name).second) {
                    error = pat + ": picture name \"" + pic.name + "\" is used twice";
                    return false;
                }
                // Counts the keys present: none gives 0 and "svg" with "photo" gives 2, both
                // refused.
                if (int(p.contains("svg")) + int(p.contains("generator")) + int(p.contains("photo")) != 1) {
                    error = pat + ": give exactly one of \"svg\", \"generator\" and \"photo\"";
                    return false;
                }
                if (p.contains("photo")) {
                    std::string rel;
                    if (!readText(p, "photo", rel, error, pat))
                        return false;
                    // An absolute path replaces the folder when joined with /. The file is not
                    // opened here, so this load does not notice a missing one.
                    pic.photo = out.folder / rel;
                } else if (p.contains("svg")) {
                    std::string rel;
                    if (!readText(p, "svg", rel, error, pat))
                        return false;
                    pic.svg = out.folder / rel;
                } else {
                    pic.generator = p["generator"];
                }
                if (!readFlag(p, "pureVector", pic.pureVector, error, pat) ||
                    !readFlag(p, "builtIn", pic.builtIn, error, pat) ||
                    !readFlag(p, "isNew", pic.isNew, error, pat) ||
                    !readFlag(p, "isLock", pic.isLock, error, pat))
                    return false;
                album.pictures.push_back(std::move(pic));
            }
        }
        out.albums.push_back(std::move(album));
    }
    // The gallery gives these two albums fixed places.
    if (out.albums.size() < 2 || out.albums[0].name != FeaturedAlbum ||
        out.albums[1].name != RecommendedAlbum) {
        error = where + std::string(": the first album must be \"") + FeaturedAlbum + "\" and the second \"" +
                RecommendedAlbum + "\"";
        return false;
    }
    if (out.albums[1].folder != RecommendationFolder) {
        error = where + std::string(": the album \"") + RecommendedAlbum + "\" must use the folder " +
                RecommendationFolder;
        return false;
    }
    if (doc.contains("recommend")) {
        if (!doc["recommend"].is_array()) {
            error = where + ": \"recommend\" must be an array of picture names";
            return false;
        }
        // The order of the file is kept, and a name listed twice is added twice.
        for (const nlohmann::json& r : doc["recommend"]) {
            if (!r.is_string() || !pictureNames.contains(r.get<std::string>())) {
                error = where + ": recommended picture " + r.dump() + " is not in any album";
                return false;
            }
            out.recommend.push_back(r.get<std::string>());
        }
    }
    return true;
}

} // namespace pack
