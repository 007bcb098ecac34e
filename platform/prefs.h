// prefs.h — the key-value preference store.
//
// Integer and string values under text keys, kept between runs in one JSON file of
// the data directory ("prefs.json" for the app's store). Every change rewrites the file
// atomically (see fs.h), so a crash mid-write leaves the old store or the new one. A
// key holds one value: setting an integer replaces a string of the same key and the
// other way round; reading a key as the other kind gives the default. A store file
// that is broken or unreadable is logged and the store starts empty. Opening the store
// removes the temporary files that killed rewrites left beside it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace plat {

class Prefs {
public:
    // Opens the store kept in that file (absolute or relative to the data root).
    explicit Prefs(std::string path);

    bool hasKey(std::string_view key) const;
    // The integer under the key; fallback when missing or a string.
    int32_t getInt(std::string_view key, int32_t fallback = 0) const;
    // The string under the key; fallback when missing or an integer.
    std::string getString(std::string_view key, std::string_view fallback = {}) const;

    // Store the value and write the file; false (logged) when the write failed, the value is then
    // held in memory and written with the next change or save().
    bool setInt(std::string_view key, int32_t value);
    bool setString(std::string_view key, std::string_view value);
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // Writes the store file now.
    bool save();

    const std::string& path() const { return path_; }

private:
    void load();

    std::string path_;
    std::map<std::string, std::variant<int32_t, std::string>, std::less<>> values_;
};

// The app's store, "prefs.json" in the data root, opened on first use. Main thread only.
Prefs& appPrefs();

} // namespace plat
