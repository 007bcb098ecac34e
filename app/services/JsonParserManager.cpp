/*
 * Turns JSON text into shared records. A reader fills a freshly made object, and a refusal becomes
 * an error line, an optional reason for the caller and a null result. The delayed form hands its
 * text and callback to a routine on the host, which later runs the same synchronous parse.
 */
#include "app/services/JsonParserManager.h"

#include "model/TextureInfoReader.h"
#include "platform/log.h"

#include <utility>

namespace Tintora1 {

namespace {

// Both parameters are taken by value so the suspended routine owns them; a view or reference could
// dangle once the caller has returned.
plat::Routine parseTextureInfoLater(std::string json,
                                    std::function<void(std::shared_ptr<TextureInfo>)> callBack) {
    co_await plat::nextFrame();
    std::shared_ptr<TextureInfo> info = JsonParserManager::ParseTextureInfo(json);
    // Calling an empty std::function would throw, so it is skipped; the parse has still run and
    // logged a bad document.
    if (callBack) {
        callBack(std::move(info));
    }
}

} // namespace

JsonParserManager::JsonParserManager(GlobalControl* globalControl, plat::Behaviour* routineHost)
    : BaseManager(globalControl), routineHost_(routineHost) {}

std::shared_ptr<TextureInfo> JsonParserManager::ParseTextureInfo(std::string_view json, std::string* error) {
    auto info = std::make_shared<TextureInfo>();
    std::string why;
    if (!ReadRasterTextureInfo(json, *info, why)) {
        plat::logError("ParseTextureInfo: texture info rejected: " + why);
        if (error) {
            *error = why;
        }
        // Whatever the reader filled in before refusing is dropped here, so callers get a complete
        // record or null.
        return nullptr;
    }
    return info;
}

void JsonParserManager::ParseTextureInfoAsyn(std::string json,
                                             std::function<void(std::shared_ptr<TextureInfo>)> callBack) {
    plat::Behaviour* host = routineHost_.get();
    // On this path callBack is never called, not even with null, so a caller must not wait for an
    // answer.
    if (!host) {
        plat::logError("ParseTextureInfoAsyn: no routine host, request dropped");
        return;
    }
    host->startRoutine(parseTextureInfoLater(std::move(json), std::move(callBack)), "ParseTextureInfoAsyn");
}

std::shared_ptr<HistoricalObject> JsonParserManager::ParseHistoricalObject(std::string_view json,
                                                                           std::string* error) {
    auto record = std::make_shared<HistoricalObject>();
    std::string why;
    if (!HistoricalObject::FromJson(json, *record, why)) {
        plat::logError("ParseHistoricalObject: " + why);
        if (error) {
            *error = why;
        }
        return nullptr;
    }
    return record;
}

} // namespace Tintora1
