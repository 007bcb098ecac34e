/*
 * Carries out script commands on a running engine: touches and the back key go into the engine's
 * input, object lookups and dumps read its scene, and screenshots come from the window. Script
 * positions pass through toScreen on the way in and toScript on the way out, so callers deal in
 * script pixels only. Commands that can fail return false and put a message in the error string.
 */
#include "main/engine_script_host.h"

#include "platform/ui.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace Tintora1 {

using plat::Vec2f;

Vec2f EngineScriptHost::toScreen(Vec2f p) const {
    // The height is read on every call, so the conversion follows the engine's current screen
    // size.
    return plat::scriptToScreen(p, engine_.screenSize().y);
}

Vec2f EngineScriptHost::toScript(Vec2f p) const {
    return plat::screenToScript(p, engine_.screenSize().y);
}

void EngineScriptHost::touch(Touch phase, int id, Vec2f scriptPos) {
    plat::Input& in = engine_.input();
    Vec2f p = toScreen(scriptPos);
    switch (phase) {
    case Touch::Down:
        in.pressTouch(id, p);
        break;
    case Touch::Move:
        in.moveTouch(id, p);
        break;
    case Touch::Up:
        // releaseTouch takes no position, so the touch is moved to its final point first;
        // otherwise the script's release point would be lost.
        in.moveTouch(id, p);
        in.releaseTouch(id);
        break;
    }
}

void EngineScriptHost::backKey() {
    // Input keeps a press visible for one frame before the release applies.
    engine_.input().pressKey(plat::Key::Back);
    engine_.input().releaseKey(plat::Key::Back);
}

bool EngineScriptHost::objectCentre(const std::string& path, Vec2f& scriptPos, std::string& error) {
    plat::GameObject* o = engine_.find(path);
    if (!o) {
        error = "tap-object: no object " + path;
        return false;
    }
    // An inactive object is refused even though find() returned it. On either failure scriptPos
    // keeps its old value.
    if (!o->activeInHierarchy()) {
        error = "tap-object: " + path + " is not active";
        return false;
    }
    scriptPos = toScript(o->transform().worldBounds().center());
    return true;
}

bool EngineScriptHost::dump(const std::string& file, std::ostream& scriptOut, std::string& error) {
    std::string text = plat::dumpScene(engine_).dump(1);
    if (file == "-") {
        scriptOut << text << "\n";
        return true;
    }
    std::ofstream out(file);
    // A file that could not be opened leaves the stream failed, so this one test reports that case
    // too.
    if (!(out << text << "\n")) {
        error = "dump: cannot write " + file;
        return false;
    }
    return true;
}

bool EngineScriptHost::screenshot(const std::string& file, std::string& error) {
    if (!window_.saveScreenshot(file)) {
        error = "screenshot: cannot write " + file;
        return false;
    }
    return true;
}

void EngineScriptHost::quit() {
    engine_.requestQuit();
}

} // namespace Tintora1
