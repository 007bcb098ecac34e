// engine_scene.h — the small scene shown until the game's app layer takes over.
#pragma once

#include "main/options.h"

namespace plat {
class Engine;
}

namespace Tintora1 {

// A canvas with the title "Tintora", a subtitle and a Start button (its clicks are logged).
void buildEngineScene(plat::Engine& engine, const Options& options);

} // namespace Tintora1
