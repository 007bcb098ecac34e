// engine_script_host.h — ScriptHost over a running engine and its window.
#pragma once

#include "main/script_runner.h"

namespace plat {
class Engine;
class AppWindow;
} // namespace plat

namespace Tintora1 {

class EngineScriptHost : public ScriptHost {
public:
    EngineScriptHost(plat::Engine& engine, plat::AppWindow& window) : engine_(engine), window_(window) {}

    void touch(Touch phase, int id, plat::Vec2f scriptPos) override;
    void backKey() override;
    bool objectCentre(const std::string& path, plat::Vec2f& scriptPos, std::string& error) override;
    bool dump(const std::string& file, std::ostream& scriptOut, std::string& error) override;
    bool screenshot(const std::string& file, std::string& error) override;
    void quit() override;

    // Script pixels (from the top-left) to screen pixels (from the bottom-left) and back.
    plat::Vec2f toScreen(plat::Vec2f scriptPos) const;
    plat::Vec2f toScript(plat::Vec2f screenPos) const;

private:
    plat::Engine& engine_;
    plat::AppWindow& window_;
    bool backHeld_ = false;
};

} // namespace Tintora1
