// Shared helpers of the scene unit tests: a journal of hook calls and a behaviour
// that writes to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/scene.h"

namespace scenetest {

// Hook calls in the order they happened, as "object:hook".
struct Journal {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    void clear() { lines.clear(); }
    // Lines with that hook name only, e.g. only("update").
    std::vector<std::string> only(const std::string& hook) const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.size() > hook.size() && l.compare(l.size() - hook.size(), hook.size(), hook) == 0 &&
                l[l.size() - hook.size() - 1] == ':')
                out.push_back(l);
        return out;
    }
};

inline Journal*& journal() {
    static Journal* j = nullptr;
    return j;
}

// Writes every hook to the current journal; optional actions run inside update().
class Recorder : public plat::Behaviour {
public:
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onAwake;
    plat::Ref<plat::GameObject> target; // a reference the clone tests remap

    void remapReferences(const plat::ReferenceMap& map) override { map.remap(target); }
    void readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) override;

protected:
    void note(const char* hook) {
        if (journal())
            journal()->add(gameObject().name() + ":" + hook);
    }
    void awake() override {
        note("awake");
        if (onAwake)
            onAwake(*this);
    }
    void onEnable() override { note("onEnable"); }
    void start() override { note("start"); }
    void update() override {
        note("update");
        if (onUpdate)
            onUpdate(*this);
    }
    void lateUpdate() override { note("lateUpdate"); }
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void onApplicationQuit() override { note("onApplicationQuit"); }
};

// An engine with a fixed 1/60 s step and a journal.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() : engine(settings()) { journal() = &log; }
    ~SceneTest() override { journal() = nullptr; }
    static plat::EngineSettings settings() {
        plat::EngineSettings s;
        s.fixedTimeStep = true;
        return s;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.step();
    }
    plat::GameObject* make(const std::string& name, plat::GameObject* parent = nullptr) {
        return engine.createObject(name, parent);
    }

    Journal log;
    plat::Engine engine;
};

} // namespace scenetest
