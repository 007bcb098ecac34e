// The template loader: arbitrary text as a template file under a scratch resource root,
// built by a headless engine that knows the scene's and the UI toolkit's components.
#include "fuzz/fuzz_support.h"
#include "platform/render.h"
#include "platform/render/ui_renderer.h"
#include "platform/resources.h"
#include "platform/scene.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Rig {
    std::string folder;
    std::string file;
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};

    Rig() {
        char name[] = "/tmp/tintora-fuzz-template-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = name;
        plat::Resources::setRoot(folder);
        file = folder + "/Fuzzed.json";
        plat::registerUiComponents();
        // Text measures itself (content size fitters ask it) only with a font to measure with.
        plat::setDefaultFontPath("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    }
    ~Rig() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    static Rig rig;
    {
        std::ofstream out(rig.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    rig.engine.clearTemplateCache();
    plat::GameObject* root = rig.engine.instantiateTemplate("Fuzzed");
    if (root) {
        // One frame runs the lifecycle of whatever was built, then the tree goes.
        rig.engine.step();
        rig.engine.destroy(root);
    }
    rig.engine.step();
    return 0;
}
