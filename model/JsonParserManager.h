// JsonParserManager.h — the service that reads content documents into the app's records.
//
// Pictures: ParseTextureInfo reads a raster texture-info document (TextureInfoReader.h);
// the asynchronous form answers one frame later. Saved progress: ParseHistoricalObject.
// Bad documents are logged with the reason and answered with null; nothing throws.
//
// The asynchronous form runs as a routine on the routine host given at construction (the
// global control's behaviour in the app, any behaviour in tests and tools).
#pragma once

#include "app/BaseManager.h"
#include "model/TextureInfo.h"
#include "platform/scene.h"
#include "progress/HistoricalObject.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Tintora1 {

class JsonParserManager : public BaseManager {
public:
    JsonParserManager(GlobalControl* globalControl, plat::Behaviour* routineHost);

    // A raster picture from its texture-info document, regions without pixel lists; null
    // (and an error line) when the document is malformed. `error`, if given, gets the reason.
    static std::shared_ptr<TextureInfo> ParseTextureInfo(std::string_view json, std::string* error = nullptr);

    // Waits one frame, then answers ParseTextureInfo(json) (null for a bad document).
    // When the routine host is gone the request is dropped with an error line.
    void ParseTextureInfoAsyn(std::string json, std::function<void(std::shared_ptr<TextureInfo>)> callBack);

    // A progress record from its document; null (and an error line) when it cannot be read.
    static std::shared_ptr<HistoricalObject> ParseHistoricalObject(std::string_view json,
                                                                   std::string* error = nullptr);

private:
    plat::Ref<plat::Behaviour> routineHost_;
};

} // namespace Tintora1
