/*
 * Runs the music and the tap effects on two separate scene objects, both through PlaySound. Init
 * creates the music source and reads the stored switch, so it has to come before
 * PlayBackgroundSound, which does nothing without that source. The effect source is created on
 * demand. The switch works through volume and the mute calls through the source's mute flag, so
 * the two can be combined.
 */
#include "app/AudioManager.h"

#include "app/AppPrefs.h"

namespace Tintora1 {

AudioManager::AudioManager(GlobalControl* globalControl, plat::Engine& engine)
    : BaseManager(globalControl), engine_(engine) {}

void AudioManager::Init() {
    plat::GameObject* holder = engine_.createObject("audioSource_Bg");
    audioSource_Bg = holder->addComponent<AudioSourceComponent>();
    plat::Prefs& prefs = AppPrefs();
    isAudioOn = prefs.hasKey(isAudioOnKey) ? prefs.getInt(isAudioOnKey) == 1 : true;
}

plat::AudioSource* AudioManager::BackgroundSource() const {
    AudioSourceComponent* c = audioSource_Bg.get();
    return c ? &c->source : nullptr;
}

void AudioManager::ReleaseSource() {
    // Either reference may be null, for instance when no effect was ever played; resetting both
    // makes BackgroundSource return null and lets a later PlayEffect create a new object.
    for (plat::Ref<AudioSourceComponent>* ref : {&audioSource_Bg, &audioSource_Effect}) {
        if (AudioSourceComponent* c = ref->get()) {
            c->source.stop();
            engine_.destroy(&c->gameObject());
        }
        ref->reset();
    }
}

plat::AudioSource* AudioManager::EffectSource() const {
    AudioSourceComponent* c = audioSource_Effect.get();
    return c ? &c->source : nullptr;
}

void AudioManager::PlayEffect(const std::string& clipName) {
    if (!isAudioOn)
        return;
    // The object is made once and reused, so a new effect takes over the source from one that is
    // still sounding.
    if (!audioSource_Effect)
        audioSource_Effect = engine_.createObject("audioSource_Effect")->addComponent<AudioSourceComponent>();
    // Softer than the music: it answers a tap, it does not interrupt.
    PlaySound(audioSource_Effect->source, plat::AudioClip::fromResource(clipName), 0.5f, false);
}

void AudioManager::PlaySound(plat::AudioSource& audioSource, std::shared_ptr<plat::AudioClip> audioClip,
                             float volume, bool isLoop) {
    audioSource.setClip(std::move(audioClip));
    audioSource.setLoop(isLoop);
    // Music started while the switch is off still plays, at volume 0, so SetAudioSwitch only has
    // to raise the volume to make it heard.
    audioSource.setVolume(isAudioOn ? volume : 0.0f);
    audioSource.play();
}

void AudioManager::PlayBackgroundSound(const std::string& clipName) {
    plat::AudioSource* source = BackgroundSource();
    if (!source)
        return;
    PlaySound(*source, plat::AudioClip::fromResource(clipName), 1.0f, true);
}

void AudioManager::SetAudioSwitch() {
    plat::AudioSource* source = BackgroundSource();
    if (isAudioOn) {
        if (source)
            source->setVolume(0.0f);
        AppPrefs().setInt(isAudioOnKey, 0);
        isAudioOn = false;
    } else {
        if (source)
            source->setVolume(1.0f);
        AppPrefs().setInt(isAudioOnKey, 1);
        isAudioOn = true;
        // A mute left by SetAudioMute would otherwise keep the music silent although the switch
        // now reads on.
        if (source && source->mute())
            source->setMute(false);
    }
}

void AudioManager::SetAudioMute() {
    if (plat::AudioSource* source = BackgroundSource())
        source->setMute(true);
}

void AudioManager::SetAudioUnmute() {
    if (plat::AudioSource* source = BackgroundSource())
        source->setMute(false);
}

} // namespace Tintora1
