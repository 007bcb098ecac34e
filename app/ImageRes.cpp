/*
 * Reads a JSON document of sprite names and loads each named sprite into the matching list of a
 * new ImageRes. Missing text or a document that is not an object gives null, while a missing list
 * only stays empty with a warning.
 */
#include "app/ImageRes.h"

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/resources.h"

namespace Tintora1 {

std::shared_ptr<ImageRes> ImageRes::Load(std::string_view path) {
    std::optional<std::string> text = plat::Resources::loadText(path);
    if (!text) {
        plat::logError("ImageRes: resource " + std::string(path) + " is missing");
        return nullptr;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an object,
    // so the next test catches it too.
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        plat::logError("ImageRes: resource " + std::string(path) + " is not a JSON object");
        return nullptr;
    }
    auto res = std::make_shared<ImageRes>();
    auto list = [&](const char* key, std::vector<std::shared_ptr<plat::Sprite>>& out) {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_array()) {
            plat::logWarning(std::string("ImageRes: no list ") + key);
            return;
        }
        // An entry that is not a string becomes null instead of being skipped: in ["a", 5, "b"],
        // "b" stays at index 2.
        for (const auto& entry : *it)
            out.push_back(entry.is_string() ? plat::Sprite::load(entry.get<std::string>()) : nullptr);
    };
    list("Sprite_ScrollUp", res->Sprite_ScrollUp);
    list("Sprite_ScrollSpecial", res->Sprite_ScrollSpecial);
    list("Sprite_SpecialName", res->Sprite_SpecialName);
    list("Sprite_StyleBg", res->Sprite_StyleBg);
    list("Sprite_Sort", res->Sprite_Sort);
    return res;
}

} // namespace Tintora1
