/*
 * Turns a folder of JSON documents into button image records. LoadAll lists the folder, reads each
 * JSON file and hands its text to Parse, which checks the fields and loads the sprites. A bad file
 * costs only its own record, while a folder that cannot be listed gives an empty result.
 */
#include "app/BtnImagesAsset.h"

#include <nlohmann/json.hpp>

#include "platform/fs.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace Tintora1 {

std::optional<BtnImagesAsset> BtnImagesAsset::Parse(std::string_view json, const std::string& what) {
    // With exceptions switched off, malformed text yields a discarded value, which the object
    // check below rejects together with arrays and plain numbers.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object()) {
        plat::logError("BtnImagesAsset " + what + ": not a JSON object");
        return std::nullopt;
    }
    // A missing key and a value of another type look the same to the caller: "btnName": 5 counts
    // as absent instead of making get throw.
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    BtnImagesAsset asset;
    auto name = text("btnName");
    if (!name || name->empty()) {
        plat::logError("BtnImagesAsset " + what + ": no btnName");
        return std::nullopt;
    }
    asset.btnName = *name;
    asset.btnPrimaryKey = text("btnPrimaryKey").value_or("");
    if (auto on = text("sprite_on"))
        asset.sprite_on = plat::Sprite::load(*on);
    if (auto off = text("sprite_off"))
        asset.sprite_off = plat::Sprite::load(*off);
    // Only the name is mandatory; the record is still returned with a null sprite, so users of
    // either image must check it.
    if (!asset.sprite_on || !asset.sprite_off)
        plat::logWarning("BtnImagesAsset " + what + ": a sprite is missing");
    return asset;
}

std::vector<BtnImagesAsset> BtnImagesAsset::LoadAll(const std::string& resourceFolder) {
    std::vector<BtnImagesAsset> out;
    std::vector<std::string> files;
    std::string error;
    if (!plat::fs::listFiles(plat::Resources::root() + "/" + resourceFolder, files, error)) {
        plat::logError("BtnImagesAsset: cannot list " + resourceFolder + ": " + error);
        return out;
    }
    for (const std::string& file : files) {
        // The length test comes first because size() - 5 would wrap around for a shorter name; for
        // "a.json" the comparison starts at index 1.
        if (file.size() < 5 || file.compare(file.size() - 5, 5, ".json") != 0)
            continue;
        std::string text;
        if (!plat::fs::readText(file, text, error)) {
            plat::logError("BtnImagesAsset: " + error);
            continue;
        }
        if (auto asset = Parse(text, file))
            out.push_back(std::move(*asset));
    }
    return out;
}

} // namespace Tintora1
