// PrivacyScreens.h — the gallery's two overlays: the privacy notice and the feedback screen.
#pragma once

#include "app/opinionMgr.h"
#include "app/privacyPolicyMgr.h"
#include "platform/scene.h"

namespace Tintora1 {

struct PrivacyScreens {
    plat::Ref<privacyPolicyMgr> privacy; // "UIPanelPrefabs/PrivacyPolicy"
    plat::Ref<opinionMgr> opinion;       // "UIPanelPrefabs/Opinion"
};

// Builds both overlays as the last children of parent (the gallery's root), hidden, and
// shows the privacy notice at once unless the player accepted it in an earlier run: the
// gallery calls this once, when it is created, after its own content. Either Ref is
// empty (logged) when its template could not be built. Show them again later by
// activating their objects.
PrivacyScreens CreatePrivacyScreens(plat::Engine& engine, plat::GameObject* parent);

} // namespace Tintora1
