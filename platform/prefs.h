// prefs.h — the key-value preference store.
//
// Integer and string values under text keys, kept between runs in one JSON file of
// the data directory ("prefs.json" for the app's store). Every change rewrites the file
// atomically (see fs.h), so a crash mid-write leaves the old store or the new one, and
// then writes the same text to the last good copy beside it ("prefs.json.bak"). A key
// holds one value: setting an integer replaces a string of the same key and the other
// way round; reading a key as the other kind gives the default.
//
// Damage from outside (a truncated or garbled file, bad UTF-8, a file past
// limits::prefsFileBytes, a FIFO or device where the file belongs) never silently loses
// the player's settings: the live file is refused with an error line, kept aside as
// "prefs.json.damaged", and the store opens from the last good copy (logged); only when
// that is unusable too does it start empty, again with an error line. Opening the store
// removes the temporary files that killed rewrites left beside it.
//
// A Batch holds writes back while it lives and writes once at its end, for callers that
// set many values in one go (the picture list's first-seen dates).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
    // Every key that starts with `prefix`, in key order.
    std::vector<std::string> keysWithPrefix(std::string_view prefix) const;

    // Store the value and write the file; false (logged) when the write failed, the value is then
    // held in memory and written with the next change or save().
    bool setInt(std::string_view key, int32_t value);
    bool setString(std::string_view key, std::string_view value);
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // Writes the store file now.
    bool save();

    const std::string& path() const { return path_; }
    // The last good copy kept beside the store file.
    std::string backupPath() const { return path_ + ".bak"; }

    // While one lives, changes stay in memory; the last one to end writes them in one save.
    class Batch {
    public:
        explicit Batch(Prefs& prefs) : prefs_(prefs) { ++prefs_.batchDepth_; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Prefs& prefs_;
    };

private:
    void load();
    // Reads one store file into values_; false with the reason when it is unusable.
    bool loadFile(const std::string& file, std::string& why);
    bool changed();
    std::string storeText() const;

    std::string path_;
    int batchDepth_ = 0;
    bool unsaved_ = false; // values_ holds changes the file does not
    std::map<std::string, std::variant<int32_t, std::string>, std::less<>> values_;
};

// The app's store, "prefs.json" in the data root, opened on first use. Main thread only.
Prefs& appPrefs();

} // namespace plat
