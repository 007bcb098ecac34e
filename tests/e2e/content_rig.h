// content_rig.h — a headless engine wired like the app's content services, for the
// content-delivery end-to-end tests.
//
// The rig owns a fetcher that trusts the test server's CA and is polled at the start of
// every frame, a HeadlessApp (fixed 1/60 s frames, a temporary data directory that becomes
// the data root) and a behaviour that hosts the routines, as the global control does.
// Optionally it points the built-in resources at a folder of the test's choice.
#pragma once

#include "headless/headless_app.h"
#include "platform/http.h"

#include <functional>
#include <memory>
#include <string>

namespace contenttest {

class ContentRig {
public:
    // caFile: the test server's CA; resourceRoot: built-in resources (empty: the build's).
    explicit ContentRig(const std::string& caFile, const std::string& resourceRoot = {});
    ~ContentRig();

    plat::Fetcher& fetcher() { return fetcher_; }
    tintora::test::HeadlessApp& app() { return *app_; }
    plat::Behaviour* host() { return host_; }
    std::string dataDir() const { return app_->dataDir().string(); }
    uint64_t frame() { return app_->engine().frameCount(); }

    // Steps frames until done() holds. Answers come from the fetch thread, so this waits as
    // long as that takes, bounded so that a lost answer fails the test instead of hanging it.
    bool runUntil(const std::function<bool()>& done);

private:
    plat::Fetcher fetcher_;
    std::unique_ptr<tintora::test::HeadlessApp> app_;
    plat::Behaviour* host_ = nullptr;
};

} // namespace contenttest
