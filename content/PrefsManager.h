// PrefsManager.h — the stored dates: first launch, last cache clearing, and when each
// picture's tile was first made.
//
// Dates are kept as text in the preference store in DateTime's one text form
// ("2024-03-05 07:08:09"), so every value read back has whole-second precision. Each get
// stores its initial value first when the key is missing — now for the first launch and
// for a picture, now minus one day for the last clearing — and then answers the value
// parsed back from the store. A stored text that no longer parses (a damaged or foreign
// store) is logged and replaced by the initial value, so callers always get a date.
#pragma once

#include "model/BaseManager.h"
#include "platform/datetime.h"
#include "platform/prefs.h"

#include <set>
#include <string>
#include <string_view>

namespace Tintora1 {

class PrefsManager : public BaseManager {
public:
    static constexpr std::string_view s_applicationFirstLaunchDate = "ApplicationFirstLaunchDate";
    static constexpr std::string_view s_lastClearCacheDate = "LastClearCacheDate";
    static constexpr std::string_view s_textureItemDatePrefix = "TextureItemDate_";

    // Keeps its values in `prefs` (plat::appPrefs() when null), which must outlive it.
    explicit PrefsManager(GlobalControl* globalControl, plat::Prefs* prefs = nullptr);

    // Local time of the app's first launch (stored as now on the first call).
    plat::DateTime GetApplicationFirstLaunchDate();
    // Local time of the last cache clearing (stored as now minus one day on the first call).
    plat::DateTime GetLastClearCacheDate();
    // Stores the local time of the last cache clearing (to the second).
    void SetLastClearCacheDate(const plat::DateTime& dateTime);
    // Local time the picture's tile was first made (stored as now on the first call for that name).
    plat::DateTime GetTextureItemDate(std::string_view textureInfoName);

    // Removes the dates of pictures not in `listed` (every picture of every list the game
    // holds), in one store write; the number removed. Without it the store keeps one key for
    // every picture name it ever saw, and every later write grows with them.
    size_t PruneTextureItemDates(const std::set<std::string, std::less<>>& listed);

    // The preference key of a picture's date: "TextureItemDate_" + name.
    static std::string TextureItemDateKey(std::string_view textureInfoName);

private:
    plat::DateTime GetOrInit(std::string_view key, const plat::DateTime& initial);

    plat::Prefs* prefs_;
};

} // namespace Tintora1
