/*
 * Keeps dates as text in a preference store. The getters go through GetOrInit, which writes a
 * starting date when the key is missing and replaces one that cannot be parsed, so a getter may
 * also write. Picture keys share one prefix, which pruning uses to find them and to recover the
 * names.
 */
#include "content/PrefsManager.h"

#include "platform/log.h"

#include <optional>

namespace Tintora1 {

PrefsManager::PrefsManager(GlobalControl* globalControl, plat::Prefs* prefs)
    : BaseManager(globalControl), prefs_(prefs ? prefs : &plat::appPrefs()) {}

plat::DateTime PrefsManager::GetApplicationFirstLaunchDate() {
    return GetOrInit(s_applicationFirstLaunchDate, plat::DateTime::now());
}

plat::DateTime PrefsManager::GetLastClearCacheDate() {
    return GetOrInit(s_lastClearCacheDate, plat::DateTime::now().addDays(-1));
}

void PrefsManager::SetLastClearCacheDate(const plat::DateTime& dateTime) {
    prefs_->setString(s_lastClearCacheDate, dateTime.toText());
}

plat::DateTime PrefsManager::GetTextureItemDate(std::string_view textureInfoName) {
    return GetOrInit(TextureItemDateKey(textureInfoName), plat::DateTime::now());
}

size_t PrefsManager::PruneTextureItemDates(const std::set<std::string, std::less<>>& listed) {
    // Lives until the function returns, so the deletions below all fall inside the batch.
    plat::Prefs::Batch oneWrite(*prefs_);
    size_t removed = 0;
    for (const std::string& key : prefs_->keysWithPrefix(s_textureItemDatePrefix)) {
        // "TextureItemDate_cat" is looked up as "cat". An empty set removes every picture's date,
        // and a pruned picture that is asked for again starts over with the current time.
        if (!listed.contains(std::string_view(key).substr(s_textureItemDatePrefix.size()))) {
            prefs_->deleteKey(key);
            ++removed;
        }
    }
    if (removed > 0) {
        plat::logInfo("PrefsManager: removed the first-seen dates of " + std::to_string(removed) +
                      " pictures no list holds any more");
    }
    return removed;
}

std::string PrefsManager::TextureItemDateKey(std::string_view textureInfoName) {
    return std::string(s_textureItemDatePrefix) + std::string(textureInfoName);
}

plat::DateTime PrefsManager::GetOrInit(std::string_view key, const plat::DateTime& initial) {
    if (!prefs_->hasKey(key)) {
        prefs_->setString(key, initial.toText());
    }
    // Read back even when just written, so the first call answers the same whole-second value as
    // later ones.
    const std::string text = prefs_->getString(key);
    if (std::optional<plat::DateTime> stored = plat::DateTime::parse(text)) {
        return *stored;
    }
    plat::logError("PrefsManager: stored date \"" + text + "\" under " + std::string(key) +
                   " cannot be read; replaced by " + initial.toText());
    prefs_->setString(key, initial.toText());
    return initial;
}

} // namespace Tintora1
