/*
 * Builds the feedback screen and the privacy notice through one shared helper, which yields an
 * empty Ref on failure, then activates the notice if its acceptance is not on record.
 */
#include "app/PrivacyScreens.h"

#include "platform/log.h"

namespace Tintora1 {

namespace {

// The object is switched off before its component is looked up, so a template without a T is
// destroyed while hidden and nothing half-built stays under parent.
template <class T> plat::Ref<T> build(plat::Engine& engine, const char* path, plat::GameObject* parent) {
    plat::GameObject* go = engine.instantiateTemplate(path, parent);
    if (!go) {
        plat::logError(std::string("CreatePrivacyScreens: cannot build ") + path);
        return {};
    }
    go->setActive(false);
    T* screen = go->getComponent<T>();
    if (!screen) {
        plat::logError(std::string("CreatePrivacyScreens: ") + path + " carries no screen component");
        engine.destroy(go);
        return {};
    }
    return plat::Ref<T>(screen);
}

} // namespace

PrivacyScreens CreatePrivacyScreens(plat::Engine& engine, plat::GameObject* parent) {
    PrivacyScreens screens;
    // The notice last, so that it draws over the feedback screen.
    screens.opinion = build<opinionMgr>(engine, "UIPanelPrefabs/Opinion", parent);
    screens.privacy = build<privacyPolicyMgr>(engine, "UIPanelPrefabs/PrivacyPolicy", parent);
    // A failed build leaves the Ref empty, so the pointer is tested before the acceptance state is
    // asked.
    if (privacyPolicyMgr* privacy = screens.privacy.get(); privacy && !privacyPolicyMgr::IsAccepted())
        privacy->gameObject().setActive(true);
    return screens;
}

} // namespace Tintora1
