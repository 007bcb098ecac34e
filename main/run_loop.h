// run_loop.h — runs the program: window or offscreen target, scene, script, frames.
#pragma once

#include "main/options.h"

#include <functional>
#include <ostream>

namespace plat {
class Engine;
}

namespace Tintora1 {

// Builds what the program shows in a fresh engine (the app layer's entry point).
using SceneSetup = std::function<void(plat::Engine& engine, const Options& options)>;

// Hands the content base, data directory, package identifier and extra CA file to the
// services; false (logged) when one of them is refused.
bool applyServiceOptions(const Options& options);

// Told of each file dropped on the window, in the frame it arrives.
using DropHandler = std::function<void(const std::string& path)>;

// Runs until the window closes, a quit signal, `--frames` or the script's end (headless);
// script answers go to scriptOut. Returns the process exit code.
int runApp(const Options& options, const SceneSetup& setup, std::ostream& scriptOut,
           const DropHandler& onDrop = {});

} // namespace Tintora1
