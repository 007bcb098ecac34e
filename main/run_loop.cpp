#include "main/run_loop.h"

#include "content/ObjectsFullName.h"
#include "main/engine_script_host.h"
#include "main/script_runner.h"
#include "platform/device.h"
#include "platform/fs.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/ui.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace Tintora1 {

bool applyServiceOptions(const Options& options) {
    std::string contentBase = options.contentBase;
#ifdef TINTORA_DEFAULT_CONTENT_PACK
    // A desktop build plays offline from the pack the build made, unless told otherwise.
    if (contentBase.empty() && std::filesystem::is_directory(TINTORA_DEFAULT_CONTENT_PACK))
        contentBase = "file://" TINTORA_DEFAULT_CONTENT_PACK "/";
#endif
    if (!contentBase.empty() && !ObjectsFullName::SetContentBase(contentBase))
        return false;
    if (!options.dataDir.empty())
        plat::fs::setDataRoot(options.dataDir);
    if (!options.packageId.empty())
        plat::setPackageId(options.packageId);
    if (!options.caFile.empty())
        plat::appFetcher().setExtraCaFile(options.caFile);
    return true;
}

namespace {

// The longest sleep of an idle window: behaviours that time things in their per-frame
// update (rather than in a routine) still get a frame this often.
constexpr double kIdleWakeSeconds = 0.25;

// After a frame that drew nothing: when nothing waits on the next frame (no routine
// resuming every frame, no download in flight, no finger or button held), waits for an
// event or the first timed routine wake-up, at most kIdleWakeSeconds. Whether it slept.
bool sleepWhileIdle(plat::Engine& engine) {
    const plat::Engine::RoutineWake wake = engine.routineWake();
    const plat::Input& in = engine.input();
    if (wake.everyFrame || plat::appFetcher().pending() > 0 || in.touchCount() > 0 || in.mouseButton())
        return false;
    const double seconds = std::min(wake.seconds, kIdleWakeSeconds);
    const int ms = std::max(1, static_cast<int>(std::ceil(seconds * 1000)));
    SDL_WaitEventTimeout(nullptr, ms);
    return true;
}

} // namespace

int runApp(const Options& options, const SceneSetup& setup, std::ostream& scriptOut,
           const DropHandler& onDrop) {
    plat::Resources::setRoot(options.resources);
    if (auto font = plat::Resources::findFile("Fonts/wqy-microhei", {".ttc", ".ttf"}))
        plat::setDefaultFontPath(*font);
    else
        plat::logWarning("tintora: no font under " + options.resources + "/Fonts; text will not show");
    plat::registerUiComponents();
    if (!applyServiceOptions(options))
        return 2;

    plat::EngineSettings settings;
    // Headless runs step exactly 1/60 s per frame, so the same script gives the same frames.
    settings.fixedTimeStep = options.headless;
    plat::Engine engine(settings);
    plat::pollFetcherEachFrame(engine);
    plat::RendererOptions ro;
    ro.headless = options.headless;
    ro.width = options.width;
    ro.height = options.height;
    ro.samples = options.samples;
#ifndef __ANDROID__
    // A desktop window may have any shape; the phone screen shows whole inside it.
    ro.fitPortrait = true;
#endif
    auto window = plat::AppWindow::create(engine, ro);
    if (!window)
        return 1;
    // The cream of the screens, so the margins of a wide window read as part of the game.
    window->ui().setClearColor({255, 247, 238, 255});
    setup(engine, options);

    std::unique_ptr<ScriptSource> source;
    std::unique_ptr<EngineScriptHost> host;
    std::unique_ptr<ScriptRunner> runner;
    if (!options.script.empty()) {
        std::string error;
        source = ScriptSource::open(options.script, error);
        if (!source) {
            plat::logError("tintora: " + error);
            return 1;
        }
        host = std::make_unique<EngineScriptHost>(engine, *window);
        runner = std::make_unique<ScriptRunner>(*source, *host, scriptOut, options.headless);
        runner->setInterruptCheck([] {
            SDL_PumpEvents();
            return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
        });
    }

    bool finalFrame = false;
    int exitCode = 0;
    window->setBeforePresent([&] {
        if (runner)
            runner->afterRender();
        if (finalFrame && !options.screenshot.empty() && !window->saveScreenshot(options.screenshot))
            exitCode = 1;
    });

    // An idle window draws nothing and sleeps until an event or the next timed wake-up.
    // Scripts, screenshots and frame counts want every frame, so they keep the full rate.
#ifdef __ANDROID__
    const bool idleSleep = false; // the phone's frame pacing is SDL's activity's business
#else
    const bool idleSleep = !options.headless && !runner && options.screenshot.empty() && options.frames == 0;
#endif
    window->ui().setSkipUnchanged(idleSleep);

    uint64_t frames = 0;
    bool quitting = false;
    const Uint64 ticksPerFrame = SDL_GetPerformanceFrequency() / 60;
    while (true) {
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        window->pollEvents();
        for (const std::string& file : window->takeDroppedFiles())
            if (onDrop)
                onDrop(file);
        // A close or a quit signal polled just now must stop the script before it blocks
        // again for its next line: polling took the quit event, so the script's own
        // interrupt check would no longer see it and a silent input would hang the quit.
        if (window->closeRequested() || engine.quitRequested())
            quitting = true;
        if (runner && !quitting)
            runner->beforeFrame();
        if (window->closeRequested() || engine.quitRequested())
            quitting = true;
        // A finished script ends a headless run unless a frame count says how long to go on.
        if (runner && runner->finished() && options.headless && options.frames == 0)
            quitting = true;
        finalFrame = quitting || (options.frames > 0 && frames + 1 >= static_cast<uint64_t>(options.frames));
        if (finalFrame) {
            // Behaviours save on quit; the frame that follows lets end-of-frame captures finish.
            engine.applicationQuit();
        }
        engine.step();
        ++frames;
        if (finalFrame)
            break;
        if (idleSleep && window->ui().frameSkipped() && sleepWhileIdle(engine))
            continue;
        // Vsync paces a window; where it does not (some X servers), hold the frame to 1/60 s.
        if (!options.headless) {
            Uint64 spent = SDL_GetPerformanceCounter() - frameStart;
            if (spent < ticksPerFrame)
                SDL_Delay(
                    static_cast<Uint32>((ticksPerFrame - spent) * 1000 / SDL_GetPerformanceFrequency()));
        }
    }
    plat::logInfo("tintora: " + std::to_string(frames) + " frames");
    return exitCode;
}

} // namespace Tintora1
