/*
 * Plays decoded sounds through SDL_mixer, with one device state shared by clips and sources.
 * Loading a clip opens the device on first need and decodes into a chunk; without a device the
 * clip stays empty. A source then plays its clip on a free mixer channel and remembers the number.
 * Channels are reused, so stopping and the playing test also compare the channel's chunk with the
 * source's own. Playing does not open the device, so a clip must be loaded first.
 */
#include "platform/audio.h"

#include "platform/log.h"
#include "platform/resources.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace plat {

namespace {

// Missing is remembered so that later loads neither retry nor warn again; closeAudioDevice resets
// it to Closed, which allows a new attempt.
enum class DeviceState { Closed, Open, Missing };
DeviceState deviceState = DeviceState::Closed;
int deviceFrequency = 44100;
Uint16 deviceFormat = MIX_DEFAULT_FORMAT;
int deviceChannels = 2;

} // namespace

bool openAudioDevice() {
    if (deviceState == DeviceState::Open) {
        return true;
    }
    if (deviceState == DeviceState::Missing) {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning(std::string("no audio: ") + SDL_GetError());
        deviceState = DeviceState::Missing;
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        logWarning(std::string("no audio device, sound stays off: ") + Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceState = DeviceState::Missing;
        return false;
    }
    // The device may differ from what was requested; seconds() needs the real values, as chunks
    // are converted to them.
    Mix_QuerySpec(&deviceFrequency, &deviceFormat, &deviceChannels);
    // Sources claim channels one each; the default eight would run out with many.
    Mix_AllocateChannels(32);
    deviceState = DeviceState::Open;
    return true;
}

void closeAudioDevice() {
    if (deviceState == DeviceState::Open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    deviceState = DeviceState::Closed;
}

std::shared_ptr<AudioClip> AudioClip::fromBytes(std::span<const uint8_t> bytes, std::string name) {
    Mix_Chunk* chunk = nullptr;
    if (openAudioDevice()) {
        SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // The 1 makes the mixer free the stream. The bytes are read in place and need to last just
        // for this call.
        chunk = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
        if (!chunk) {
            logError("audio clip " + name + " does not decode: " + Mix_GetError());
        }
    }
    return std::shared_ptr<AudioClip>(new AudioClip(chunk, std::move(name)));
}

std::shared_ptr<AudioClip> AudioClip::fromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        logError("audio clip " + path + " cannot be read");
        return std::shared_ptr<AudioClip>(new AudioClip(nullptr, path));
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    return fromBytes(bytes, path);
}

std::shared_ptr<AudioClip> AudioClip::fromResource(std::string_view path) {
    // Read through the resources, which on Android are the APK's assets, not files.
    const std::optional<std::vector<uint8_t>> bytes = Resources::loadBytes(path, {".ogg", ".wav"});
    if (!bytes) {
        logError("audio clip resource " + std::string(path) + " not found");
        return std::shared_ptr<AudioClip>(new AudioClip(nullptr, std::string(path)));
    }
    return fromBytes(*bytes, std::string(path));
}

AudioClip::~AudioClip() {
    // Freeing is plain memory release, also valid after the device closed.
    if (chunk_) {
        Mix_FreeChunk(chunk_);
    }
}

double AudioClip::seconds() const {
    if (!chunk_ || deviceFrequency <= 0) {
        return 0.0;
    }
    const int bytesPerSample = SDL_AUDIO_BITSIZE(deviceFormat) / 8;
    // 16-bit stereo at 44100 Hz takes 2 * 2 * 44100 = 176400 bytes a second, so 352800 bytes last
    // 2 seconds.
    return static_cast<double>(chunk_->alen) / (bytesPerSample * deviceChannels * deviceFrequency);
}

AudioSource::~AudioSource() {
    stop();
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    // Must run while clip_ is still the old clip: stop() compares against its chunk, and the mixer
    // must not read a chunk that is being freed.
    stop();
    clip_ = std::move(clip);
}

void AudioSource::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    applyVolume();
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    applyVolume();
}

void AudioSource::applyVolume() const {
    if (channel_ >= 0 && deviceState == DeviceState::Open) {
        // Adding 0.5 rounds to the nearest step: with a maximum of 128, 0.7 gives 89.6 and so 90.
        Mix_Volume(channel_, mute_ ? 0 : static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
    }
}

void AudioSource::play() {
    stop();
    if (!clip_ || !clip_->loaded() || deviceState != DeviceState::Open) {
        return;
    }
    // The first -1 asks for any free channel; as loop count, -1 repeats without end and 0 plays
    // once. With no channel free the result is negative.
    channel_ = Mix_PlayChannel(-1, clip_->chunk(), loop_ ? -1 : 0);
    if (channel_ < 0) {
        logWarning("audio clip " + clip_->name() + " not played: " + Mix_GetError());
        return;
    }
    // A mixer channel keeps the volume of its previous sound, so it is set again for each start.
    applyVolume();
}

void AudioSource::stop() {
    if (channel_ >= 0 && deviceState == DeviceState::Open && clip_ &&
        Mix_GetChunk(channel_) == clip_->chunk()) {
        Mix_HaltChannel(channel_);
    }
    channel_ = -1;
}

bool AudioSource::isPlaying() const {
    // Mix_Playing is needed as well, because a channel still reports its last chunk after the
    // sound has ended.
    return channel_ >= 0 && deviceState == DeviceState::Open && clip_ && Mix_Playing(channel_) != 0 &&
           Mix_GetChunk(channel_) == clip_->chunk();
}

} // namespace plat
