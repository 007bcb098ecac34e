#include "platform/prefs.h"

#include "platform/fs.h"
#include "platform/log.h"

#include <filesystem>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

namespace plat {

Prefs::Prefs(std::string path) : path_(std::move(path)) {
    load();
}

void Prefs::load() {
    // A rewrite cut off by a crash leaves its temporary file beside the store.
    const std::filesystem::path file(path_);
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    fs::removeLeftoverTemporaries(folder, file.filename().string());
    if (!fs::fileExists(path_)) {
        return;
    }
    std::string text, error;
    if (!fs::readText(path_, text, error)) {
        logError("preference store unreadable, starting empty: " + error);
        return;
    }
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) {
        logError("preference store " + path_ + " is not a JSON object, starting empty");
        return;
    }
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            values_[key] = value.get<std::string>();
        } else if (value.is_number_integer() && value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                   value.get<int64_t>() <= std::numeric_limits<int32_t>::max()) {
            values_[key] = static_cast<int32_t>(value.get<int64_t>());
        } else {
            logWarning("preference '" + key + "' in " + path_ +
                       " is neither text nor a 32-bit integer; dropped");
        }
    }
}

bool Prefs::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int32_t Prefs::getInt(std::string_view key, int32_t fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<int32_t>(it->second)) {
        return fallback;
    }
    return std::get<int32_t>(it->second);
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) {
        return std::string(fallback);
    }
    return std::get<std::string>(it->second);
}

bool Prefs::setInt(std::string_view key, int32_t value) {
    values_[std::string(key)] = value;
    return save();
}

bool Prefs::setString(std::string_view key, std::string_view value) {
    values_[std::string(key)] = std::string(value);
    return save();
}

bool Prefs::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return true;
    }
    values_.erase(it);
    return save();
}

bool Prefs::deleteAll() {
    values_.clear();
    return save();
}

bool Prefs::save() {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (std::holds_alternative<int32_t>(value)) {
            document[key] = std::get<int32_t>(value);
        } else {
            document[key] = std::get<std::string>(value);
        }
    }
    // Invalid UTF-8 in a value is replaced rather than thrown, so a save always writes.
    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string error;
    if (!fs::writeText(path_, text, error)) {
        logError("preference store not saved: " + error);
        return false;
    }
    return true;
}

Prefs& appPrefs() {
    static std::unique_ptr<Prefs> store;
    if (!store) {
        store = std::make_unique<Prefs>(fs::dataRoot() + "/prefs.json");
    }
    return *store;
}

} // namespace plat
