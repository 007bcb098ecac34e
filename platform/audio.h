// audio.h — the sound source: clips, looping, volume, mute (SDL2_mixer).
//
// A clip is decoded sound (OGG or WAV) loaded from bytes or a file. A source plays one
// clip on a mixer channel of its own, looped or once, with a volume in [0, 1] and a mute
// switch that keeps the volume. The audio device opens when the first clip loads; when
// there is no device (Mix_OpenAudio fails, or SDL_AUDIODRIVER=dummy has nothing to play
// to) clips stay empty and sources do nothing, silently, after one warning in the log.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct Mix_Chunk;

namespace plat {

// Opens the audio device if not done yet; false when there is none (logged once).
bool openAudioDevice();

// Closes the device; sources stop. For the end of the run and for tests.
void closeAudioDevice();

class AudioClip {
public:
    // Decodes OGG or WAV bytes; an empty clip (logged) when they do not decode or there is no device.
    static std::shared_ptr<AudioClip> fromBytes(std::span<const uint8_t> bytes, std::string name);
    // Reads and decodes a sound file (an absolute path or one relative to the working directory).
    static std::shared_ptr<AudioClip> fromFile(const std::string& path);
    // Loads a built-in resource by path without extension ("AudioClip/audioClip_Background":
    // .ogg, then .wav); an empty clip (logged) when there is none.
    static std::shared_ptr<AudioClip> fromResource(std::string_view path);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Whether it holds decoded sound (false without a device).
    bool loaded() const { return chunk_ != nullptr; }
    const std::string& name() const { return name_; }
    // Length in seconds; 0 when empty.
    double seconds() const;

    Mix_Chunk* chunk() const { return chunk_; }

private:
    AudioClip(Mix_Chunk* chunk, std::string name) : chunk_(chunk), name_(std::move(name)) {}
    Mix_Chunk* chunk_;
    std::string name_;
};

class AudioSource {
public:
    AudioSource() = default;
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    void setClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }

    void setLoop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }

    // Volume in [0, 1] (clamped); applies to a playing sound at once.
    void setVolume(float volume);
    float volume() const { return volume_; }

    // Muted sources keep playing (so unmuting resumes in place) at volume 0.
    void setMute(bool mute);
    bool mute() const { return mute_; }

    // Starts the clip from its beginning (restarting if it plays); nothing without a clip or device.
    void play();
    void stop();
    // Whether the clip is sounding now (false without a device).
    bool isPlaying() const;

private:
    void applyVolume() const;

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    bool mute_ = false;
    int channel_ = -1;
};

} // namespace plat
