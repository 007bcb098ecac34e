/*
 * Fills a table of lambdas and hands it to GlobalControl, which can run them later. Each manager
 * lambda builds its service, stores a plain pointer to it in the control and returns the ownership
 * as a BaseManager. The cache-expiry lambda builds on one of those stored pointers.
 */
#include "app/services/ServiceFactories.h"

#include "app/AppPrefs.h"
#include "app/services/GlobalControl.h"
#include "app/services/JsonParserManager.h"
#include "content/CacheExpiry.h"
#include "content/PrefsManager.h"
#include "content/ResourceLoaderManager.h"
#include "progress/HistoricalManager.h"

namespace Tintora1 {

void InstallServiceFactories() {
    GlobalControl::ServiceFactories f;
    f.jsonParserManager = [](GlobalControl& gc) -> std::unique_ptr<BaseManager> {
        auto service = std::make_unique<JsonParserManager>(&gc, &gc);
        // The concrete type is kept here because the return converts to BaseManager; this pointer
        // owns nothing and is valid only while the returned service lives.
        gc.jsonParserManager = service.get();
        return service;
    };
    f.historicalManager = [](GlobalControl& gc) -> std::unique_ptr<BaseManager> {
        auto service = std::make_unique<HistoricalManager>(&gc, &gc);
        gc.historicalManager = service.get();
        return service;
    };
    f.resourceLoaderManager = [](GlobalControl& gc) -> std::unique_ptr<BaseManager> {
        auto service = std::make_unique<ResourceLoaderManager>(&gc, &gc);
        gc.resourceLoaderManager = service.get();
        return service;
    };
    f.prefsManager = [](GlobalControl& gc) -> std::unique_ptr<BaseManager> {
        auto service = std::make_unique<PrefsManager>(&gc, &AppPrefs());
        gc.prefsManager = service.get();
        return service;
    };
    // gc.prefsManager is read when this lambda runs, so the prefsManager factory has to run before
    // it.
    f.cacheExpiry = [](GlobalControl& gc) { return ClearCache(gc.prefsManager, &plat::appFetcher()); };
    GlobalControl::SetServiceFactories(std::move(f));
}

} // namespace Tintora1
