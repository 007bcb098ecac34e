// CacheExpiry.h — clears the download cache when the content server says so.
//
// The server publishes a date ("ClearCacheDate.txt", ContentAddress::ClearCacheDate);
// when it is later than the stored date of the last clearing, the whole cache folder
// (ResourceLoaderManager::CacheFolder) is deleted and the server's date stored. The stored
// date moves only after a deletion succeeded, so a start without a cache folder logs
// "ClearCache fail." and compares again at the next start. A failed download logs the
// fetch error; a body that is not a date logs "ClearCache fail."; neither changes
// anything. The comparison is to the second: a server date one second later clears.
#pragma once

#include "content/PrefsManager.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/scene.h"

#include <string>

namespace Tintora1 {

// The cache-expiry routine, started once on the first frame on the global control:
//   globalControl.startRoutine(ClearCache(prefsManager, &plat::appFetcher()), "ClearCache");
// prefs and fetcher must outlive the routine (both live for the whole run in the app).
// packageId decides which server's date is asked for.
plat::Routine ClearCache(PrefsManager* prefs, plat::Fetcher* fetcher,
                         std::string packageId = plat::packageId());

} // namespace Tintora1
