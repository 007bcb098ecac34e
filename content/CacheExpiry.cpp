/*
 * Fetches the server's date, compares it with the stored one and, if the server's is later,
 * deletes the cache folder. Every failure ends the routine early, so the new date is stored only
 * at the very end.
 */
#include "content/CacheExpiry.h"

#include "content/ContentAddress.h"
#include "content/ResourceLoaderManager.h"
#include "platform/fs.h"
#include "platform/limits.h"
#include "platform/log.h"

#include <algorithm>
#include <optional>

namespace Tintora1 {

// packageId is taken by value because the coroutine goes on after the caller has returned.
plat::Routine ClearCache(PrefsManager* prefs, plat::Fetcher* fetcher, std::string packageId) {
    if (!prefs || !fetcher) {
        plat::logError("ClearCache: no stored dates or no fetcher, cache expiry skipped");
        co_return;
    }
    const std::string address = ContentAddress::ClearCacheDate(packageId);
    plat::FetchOptions options;
    options.maxBodyBytes = std::min(plat::limits::dateFileBytes, fetcher->limits().maxBodyBytes);
    std::shared_ptr<plat::FetchRequest> request = fetcher->get(address, options);
    // A named wait: GCC 12 can free a temporary awaiter built inside the co_await operand.
    plat::WaitAwaiter fetched = plat::waitForFetch(request);
    co_await fetched;
    if (!request->ok()) {
        plat::logError("ClearCache " + address + ": " + request->error());
        co_return;
    }
    const plat::DateTime lastClear = prefs->GetLastClearCacheDate();
    const std::optional<plat::DateTime> serverDate = plat::DateTime::parse(request->text());
    if (!serverDate) {
        plat::logError("ClearCache fail.");
        plat::logInfo("ClearCache: the date file of " + address + " holds no date");
        co_return;
    }
    // Equal dates mean that this clearing has already been done.
    if (lastClear >= *serverDate) {
        co_return;
    }
    plat::logInfo("清除缓存" + serverDate->toText());
    std::string error;
    if (!plat::fs::deleteFolder(ResourceLoaderManager::CacheFolder(), error)) {
        plat::logError("ClearCache fail.");
        plat::logInfo("ClearCache: " + error);
        co_return;
    }
    // Stores the server's date, not the current time, so the device's clock plays no part in the
    // next comparison.
    prefs->SetLastClearCacheDate(*serverDate);
}

} // namespace Tintora1
