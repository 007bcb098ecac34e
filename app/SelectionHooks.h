// SelectionHooks.h — what the host's advert call-backs reach in the screens above this layer.
//
// The selection state holds the tile that asked for an unlock advert and the colouring
// screen that asked for a hint advert. Both classes live above app/, so they implement
// these small interfaces and register themselves through them; the global control then
// calls them without knowing their classes.
#pragma once

#include "app/BasePanel.h"
#include "platform/scene.h"

namespace Tintora1 {

// A gallery tile an unlock advert opens.
class UnlockableTile : public plat::Component {
public:
    // Records the picture as unlocked and opens it.
    virtual void UnlockItem() = 0;
};

// A screen an advert's reward grants hints on.
class HintRewardPanel : public BasePanel {
public:
    // Grants one hint.
    virtual void AddPromptProps() = 0;
};

} // namespace Tintora1
