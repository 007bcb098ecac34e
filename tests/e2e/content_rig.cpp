/*
 * Wires a fetcher into a headless engine and steps its frames until a test's condition holds.
 */
#include "content_rig.h"

#include "platform/fs.h"

#include <chrono>
#include <thread>

namespace contenttest {

ContentRig::ContentRig(const std::string& caFile, const std::string& resourceRoot) {
    fetcher_.setExtraCaFile(caFile);
    tintora::test::HeadlessApp::Options options;
    options.resourceRoot = resourceRoot;
    app_ = std::make_unique<tintora::test::HeadlessApp>(options);
    plat::fs::setDataRoot(app_->dataDir().string());
    plat::pollFetcherEachFrame(app_->engine(), fetcher_);
    host_ = app_->engine().createObject("GlobalControl")->addComponent<plat::Behaviour>();
}

ContentRig::~ContentRig() {
    // The engine goes first: its routines hold requests of the fetcher.
    app_.reset();
}

bool ContentRig::runUntil(const std::function<bool()>& done) {
    // The condition is tested before each step, so one already true costs no frame. The sleeps
    // alone give other threads at least 5 seconds over 5000 frames.
    for (int frame = 0; frame < 5000 && !done(); ++frame) {
        app_->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace contenttest
