/*
 * Checks clips and sources against a device that makes no sound: loading, playback state, and what
 * happens with broken data or without a device. Loading needs the device, so each test opens it
 * first and closes it at the end. Failures are expected to end in an empty clip and a log line,
 * never in an exception.
 */
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/resources.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

std::string fixture(const char* name) {
    return std::string(TINTORA_TEST_DATA_DIR) + "/audio/" + name;
}

// The dummy driver (set for every test) opens a device that plays into nothing.
TEST(AudioSource, PlaysLoopsAndMutesClipsOnADevice) {
    ASSERT_TRUE(plat::openAudioDevice()) << SDL_GetError();
    for (const char* name : {"tone.ogg", "tone.wav"}) {
        auto clip = plat::AudioClip::fromFile(fixture(name));
        ASSERT_TRUE(clip->loaded()) << name;
        // Accepts 0.28 to 0.32 seconds, so that both file formats pass with the same limits.
        EXPECT_NEAR(clip->seconds(), 0.3, 0.02) << name;

        plat::AudioSource source;
        source.setClip(clip);
        source.setLoop(true);
        source.setVolume(1.5f);
        // A volume above the range is cut to 1.0 rather than refused.
        EXPECT_EQ(source.volume(), 1.0f);
        source.play();
        EXPECT_TRUE(source.isPlaying()) << name;
        source.setMute(true);
        EXPECT_TRUE(source.isPlaying()) << "muting keeps the place";
        source.stop();
        EXPECT_FALSE(source.isPlaying());
    }
    plat::closeAudioDevice();
}

TEST(AudioSource, LoadsResourcesByPathWithoutExtension) {
    ASSERT_TRUE(plat::openAudioDevice());
    // The resource root is shared by the whole process, so it is saved here and put back before
    // the test ends.
    const std::string savedRoot = plat::Resources::root();
    plat::Resources::setRoot(std::string(TINTORA_TEST_DATA_DIR));
    EXPECT_TRUE(plat::AudioClip::fromResource("audio/tone")->loaded());
    plat::LogCapture log;
    EXPECT_FALSE(plat::AudioClip::fromResource("audio/none")->loaded());
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "audio clip resource audio/none not found"));
    plat::Resources::setRoot(savedRoot);
    plat::closeAudioDevice();
}

TEST(AudioSource, BadBytesGiveAnEmptyClipThatPlaysSilently) {
    ASSERT_TRUE(plat::openAudioDevice());
    plat::LogCapture log;
    // Starts with the letters of an Ogg stream, but nothing that can be decoded follows.
    const std::vector<uint8_t> junk{'O', 'g', 'g', 'S', 1, 2, 3};
    auto clip = plat::AudioClip::fromBytes(junk, "junk");
    EXPECT_FALSE(clip->loaded());
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "audio clip junk does not decode"));
    auto missing = plat::AudioClip::fromFile(fixture("missing.ogg"));
    EXPECT_FALSE(missing->loaded());
    plat::AudioSource source;
    // A source accepts a clip that did not load; play() then simply leaves it stopped.
    source.setClip(clip);
    source.play();
    EXPECT_FALSE(source.isPlaying());
    plat::closeAudioDevice();
}

TEST(AudioSource, WithoutADeviceEverythingIsSilent) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because setenv below may invalidate the pointer getenv returned.
    const std::string savedDriver = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    plat::LogCapture log;
    EXPECT_FALSE(plat::openAudioDevice());
    auto clip = plat::AudioClip::fromFile(fixture("tone.ogg"));
    // The same file loads in the first test; here it stays empty because no device is open.
    EXPECT_FALSE(clip->loaded());
    EXPECT_EQ(clip->seconds(), 0.0);
    plat::AudioSource source;
    source.setClip(clip);
    source.setLoop(true);
    source.setVolume(0.5f);
    source.play();
    EXPECT_FALSE(source.isPlaying());
    source.stop();
    EXPECT_TRUE(log.contains(plat::LogLevel::Warning, "no audio"));
    plat::closeAudioDevice();
    // An empty saved value is treated as not set, so the variable is removed instead of being set
    // to an empty string.
    savedDriver.empty() ? unsetenv("SDL_AUDIODRIVER") : setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
}

} // namespace
