// AudioManager.h — the background music and the player's sound switch.
//
// One looping source plays the music. The switch silences it by volume (the music keeps
// running) and is kept in the preference store under "IsAudioOn": 1 on, 0 off, absent
// until the player first uses it, which counts as on. Any other stored value reads as off.
#pragma once

#include <memory>
#include <string>

#include "app/AudioSourceComponent.h"
#include "model/BaseManager.h"
#include "platform/audio.h"
#include "platform/scene.h"

namespace Tintora1 {

class AudioManager : public BaseManager {
public:
    static constexpr const char* isAudioOnKey = "IsAudioOn";

    AudioManager(GlobalControl* globalControl, plat::Engine& engine);

    // Creates the music's scene object and reads the switch.
    void Init() override;

    // Plays the built-in clip at clipName from its beginning, looping, at full volume
    // (0 while the switch is off); a missing clip leaves the source silent.
    void PlayBackgroundSound(const std::string& clipName);
    // Plays a built-in clip once on a source of its own, beside the music; nothing while
    // the switch is off or without the clip.
    void PlayEffect(const std::string& clipName);
    // The effects' source (null until the first effect).
    plat::AudioSource* EffectSource() const;
    // Toggles the switch, stores it and sets the volume; turning sound on also unmutes.
    void SetAudioSwitch();
    bool GetIsAudioOn() const { return isAudioOn; }
    // Mute flag of the source, independent of the switch.
    void SetAudioMute();
    void SetAudioUnmute();

    // Stops the music and destroys its scene object (for a global control being replaced).
    void ReleaseSource();

    // The background source (null before Init or once the scene is gone).
    plat::AudioSource* BackgroundSource() const;

private:
    void PlaySound(plat::AudioSource& audioSource, std::shared_ptr<plat::AudioClip> audioClip, float volume,
                   bool isLoop);

    plat::Engine& engine_;
    plat::Ref<AudioSourceComponent> audioSource_Bg;
    plat::Ref<AudioSourceComponent> audioSource_Effect;
    bool isAudioOn = true;
};

} // namespace Tintora1
