/*
 * Polls the fetcher each frame; it must outlive the hook.
 */
#include "platform/http.h"

namespace plat {

int pollFetcherEachFrame(Engine& engine, Fetcher& fetcher) {
    return engine.addFrameHook(FramePhase::BeginFrame, [&fetcher] { fetcher.poll(); });
}

} // namespace plat
