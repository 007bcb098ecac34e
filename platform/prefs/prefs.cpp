/*
 * Keeps the preferences in a sorted map and mirrors them to a JSON file and its backup copy. The
 * constructor loads the store, falling back to the copy when the main file is missing or refused.
 * Setters and deletions edit the map and go through changed(), which marks it unsaved and calls
 * save() unless a Batch is open. Both files hold the text storeText makes and are read back by
 * loadFile.
 */
#include "platform/prefs.h"

#include "platform/fs.h"
#include "platform/limits.h"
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
    fs::removeLeftoverTemporaries(folder, std::filesystem::path(backupPath()).filename().string());
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    const bool present = std::filesystem::exists(status);
    // exists() follows links, so a link whose target is gone counts as absent; symlink_status
    // looks at the link itself to tell this from a first start.
    if (!present && std::filesystem::is_symlink(std::filesystem::symlink_status(path_, ec))) {
        logError("preference store " + path_ + " is a dangling link; refused");
    }
    std::string why;
    if (!present) {
        // A first start has neither file; a store lost while its copy survived is restored.
        if (!fs::fileExists(backupPath())) {
            return;
        }
        why = "missing";
    } else if (loadFile(path_, why)) {
        // A store from before the copy was kept (or whose copy was lost) gets one now, not
        // only at its next change.
        std::string error;
        if (!fs::fileExists(backupPath()) && !fs::writeText(backupPath(), storeText(), error)) {
            logWarning("preference store's last good copy not written: " + error);
        }
        return;
    } else {
        values_.clear();
        logError("preference store " + path_ + " refused: " + why);
        if (std::filesystem::is_regular_file(status)) {
            // Kept for a look later; the next save writes a fresh store file.
            std::filesystem::rename(path_, path_ + ".damaged", ec);
        }
    }
    std::string backupWhy;
    if (loadFile(backupPath(), backupWhy)) {
        logWarning("preference store " + path_ + " " + why + "; restored " + std::to_string(values_.size()) +
                   " values from the last good copy " + backupPath());
        save(); // a whole store file again, so the next start reads it without a word
        return;
    }
    // Nothing is written here, so the unusable copy stays on disk until a later save replaces it.
    values_.clear();
    logError("preference store " + path_ + ": the last good copy is unusable too (" + backupWhy +
             "); starting empty");
}

bool Prefs::loadFile(const std::string& file, std::string& why) {
    std::string text;
    if (!fs::readText(file, text, why, limits::prefsFileBytes)) {
        return false;
    }
    // With exceptions off, broken JSON gives a discarded value, which is not an object either, so
    // one check refuses both garbled text and a valid array.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object()) {
        why = "not a JSON object";
        return false;
    }
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            values_[key] = value.get<std::string>();
        } else if (value.is_number_integer() && value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                   value.get<int64_t>() <= std::numeric_limits<int32_t>::max()) {
            values_[key] = static_cast<int32_t>(value.get<int64_t>());
        } else {
            // A bad entry costs only itself: 2147483648 is one past the 32-bit maximum and 1.5 is
            // no integer, so either is dropped while the rest load.
            logWarning("preference '" + key + "' in " + file +
                       " is neither text nor a 32-bit integer; dropped");
        }
    }
    return true;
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

std::vector<std::string> Prefs::keysWithPrefix(std::string_view prefix) const {
    std::vector<std::string> keys;
    // Keys that share a prefix are neighbours in the sorted map, so the walk starts at the first
    // candidate and stops at the first key that differs.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it) {
        keys.push_back(it->first);
    }
    return keys;
}

bool Prefs::setInt(std::string_view key, int32_t value) {
    const auto it = values_.find(key);
    // An equal value skips the write only when nothing is unsaved; after a failed save, setting it
    // again retries. Variants of different kinds are unequal, so the integer 5 does not match the
    // string "5".
    if (it != values_.end() && it->second == std::variant<int32_t, std::string>(value) && !unsaved_) {
        return true;
    }
    values_[std::string(key)] = value;
    return changed();
}

bool Prefs::setString(std::string_view key, std::string_view value) {
    const auto it = values_.find(key);
    if (it != values_.end() && std::holds_alternative<std::string>(it->second) &&
        std::get<std::string>(it->second) == value && !unsaved_) {
        return true;
    }
    values_[std::string(key)] = std::string(value);
    return changed();
}

bool Prefs::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return true;
    }
    values_.erase(it);
    return changed();
}

bool Prefs::deleteAll() {
    values_.clear();
    return changed();
}

bool Prefs::changed() {
    unsaved_ = true;
    // In a batch this returns true before anything is on disk; a failed write at the batch's end
    // is only logged.
    return batchDepth_ > 0 || save();
}

Prefs::Batch::~Batch() {
    // Batches may nest: going from 2 to 1 writes nothing, and the step from 1 to 0 saves if
    // something changed.
    if (--prefs_.batchDepth_ == 0 && prefs_.unsaved_) {
        prefs_.save();
    }
}

bool Prefs::save() {
    const std::string text = storeText();
    std::string error;
    if (!fs::writeText(path_, text, error)) {
        logError("preference store not saved: " + error);
        // Set here too because save() can be called with nothing pending; the flag makes the next
        // set try again.
        unsaved_ = true;
        return false;
    }
    unsaved_ = false;
    // The copy is written after the store, so it is always a whole store that was good.
    if (!fs::writeText(backupPath(), text, error)) {
        logWarning("preference store's last good copy not written: " + error);
    }
    return true;
}

std::string Prefs::storeText() const {
    // Made an object at once, so an empty store is written as {} and not null, which loadFile
    // would refuse.
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        if (std::holds_alternative<int32_t>(value)) {
            document[key] = std::get<int32_t>(value);
        } else {
            document[key] = std::get<std::string>(value);
        }
    }
    // Invalid UTF-8 in a value is replaced rather than thrown, so a save always writes.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Prefs& appPrefs() {
    static std::unique_ptr<Prefs> store;
    // The first call fixes the path; a later change of the data root does not move the store.
    if (!store) {
        store = std::make_unique<Prefs>(fs::dataRoot() + "/prefs.json");
    }
    return *store;
}

} // namespace plat
