// AudioSourceComponent.h — a sound source attached to a scene object.
//
// The source lives and dies with its object, so the music stops when the scene goes.
#pragma once

#include "platform/audio.h"
#include "platform/scene.h"

namespace Tintora1 {

class AudioSourceComponent : public plat::Component {
public:
    plat::AudioSource source;
};

} // namespace Tintora1
