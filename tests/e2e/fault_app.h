// fault_app.h — the real app on a headless engine, its content bases at one test server.
//
// FaultApp starts the app as the entry point does (StartApp: the global control, all its
// services, the gallery pushed, cache expiry on the first frame) with all three content
// bases at the given address and the app's fetcher polled every frame. It uses a
// temporary data directory and preference store, and a resource root that links the
// build's resources, with stand-in panels where a test wants none of a real screen's own
// downloads: a stand-in notes its lifecycle in panelJournal(), and the colouring screen's
// stand-in hides the loading indicator when entered, as the real one does once its board
// is ready. Everything it changes (content bases, the fetcher's limits and CA) is put back
// by the destructor.
#pragma once

#include "app/services/GlobalControl.h"
#include "headless/headless_app.h"
#include "platform/http.h"
#include "platform/prefs.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace contenttest {

class FaultApp {
public:
    struct Options {
        // Panels replaced by stand-ins. Drop "SelectionPanel" for the build's real gallery.
        std::vector<std::string> standInPanels{"SelectionPanel", "GamePanel", "CompletedPanel"};
        // A CA the app's fetcher trusts besides the system's (an https test server); empty: none.
        std::string caFile;
        // The app fetcher's limits while the app runs (a short stall time, a low body ceiling).
        plat::FetchLimits limits;
        // Runs once the data directory exists, before the app is created (seed the cache, prefs).
        std::function<void(const std::filesystem::path& dataDir)> beforeStart;
        // An existing data directory to start over (what an earlier run left), kept afterwards;
        // empty: a fresh temporary one.
        std::filesystem::path dataRoot;
    };

    // Starts the app with every content base at contentBase ("http://127.0.0.1:PORT/").
    FaultApp(const std::string& contentBase, Options options);
    ~FaultApp();
    FaultApp(const FaultApp&) = delete;
    FaultApp& operator=(const FaultApp&) = delete;

    // Whether the app started (the global control exists); the reason is in the log otherwise.
    bool started() const { return gc_ != nullptr; }
    Tintora1::GlobalControl& gc() { return *gc_; }
    tintora::test::HeadlessApp& app() { return *app_; }
    plat::LogCapture& log() { return app_->log(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    plat::Prefs& prefs() { return *prefs_; }

    // Steps frames, a millisecond apart (answers come from the fetch thread), until pred()
    // holds or maxFrames have run; whether it held.
    bool runUntil(const std::function<bool()>& pred, int maxFrames = 10000);
    // Steps until no download or file read of the app's fetcher is outstanding, then a few
    // frames more, so every routine waiting on one has finished.
    bool runUntilQuiet(int maxFrames = 10000);

    // "Enter GamePanel", "Exit GamePanel", ... of the stand-in panels, in order.
    static std::vector<std::string>& panelJournal();

private:
    std::filesystem::path resourceRoot_;
    std::filesystem::path dataDir_;
    std::unique_ptr<tintora::test::HeadlessApp> app_;
    std::unique_ptr<plat::Prefs> prefs_;
    plat::FetchLimits savedLimits_;
    Tintora1::GlobalControl* gc_ = nullptr;
};

} // namespace contenttest
