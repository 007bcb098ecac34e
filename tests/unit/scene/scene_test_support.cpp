/*
 * Reads a Recorder's optional "target" from template JSON and resolves it through the context;
 * without the key, target is unchanged.
 */
#include "scene_test_support.h"

#include <nlohmann/json.hpp>

namespace scenetest {

void Recorder::readProperties(const nlohmann::json& p, plat::TemplateContext& ctx) {
    Behaviour::readProperties(p, ctx);
    if (auto it = p.find("target"); it != p.end())
        target = ctx.object(*it);
}

} // namespace scenetest
