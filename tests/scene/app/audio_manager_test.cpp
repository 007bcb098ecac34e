/*
 * Runs the background-music manager over a real preference file and an opened audio device, and
 * reads back the switch, volume, mute and play state of its music source. The tests make managers
 * through startRun, which reopens the store first, so a second call in one test acts as the next
 * run of the app. The switch works through the volume and is stored under "IsAudioOn", while mute
 * is a separate flag on the source.
 */
#include "app/AudioManager.h"
#include "app_fixture.h"

#include "platform/audio.h"

namespace {

using Tintora1::AudioManager;

constexpr const char* music = "AudioClip/audioClip_Background";

class AudioTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        startEngine();
        ASSERT_TRUE(plat::openAudioDevice());
    }
    void TearDown() override {
        // The manager was built over the engine, which the base TearDown destroys, so it has to go
        // first.
        manager.reset();
        AppFixture::TearDown();
    }

    // A manager as a new run makes it: fresh store object over the same file.
    AudioManager& startRun() {
        // The old manager goes before the store is replaced. A reference from an earlier startRun
        // dangles from here on.
        manager.reset();
        openPrefs();
        manager = std::make_unique<AudioManager>(nullptr, app().engine());
        manager->Init();
        return *manager;
    }

    std::unique_ptr<AudioManager> manager;
};

TEST_F(AudioTest, FirstStartPlaysAtFullVolumeAndStoresNothing) {
    AudioManager& audio = startRun();
    EXPECT_TRUE(audio.GetIsAudioOn());
    audio.PlayBackgroundSound(music);
    plat::AudioSource* source = audio.BackgroundSource();
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->clip() && source->clip()->loaded()) << "the built music clip";
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->loop());
    EXPECT_FLOAT_EQ(source->volume(), 1.0f);
    EXPECT_FALSE(prefs().hasKey("IsAudioOn"));
    EXPECT_TRUE(app().find("audioSource_Bg")) << "the source's own scene object";
}

TEST_F(AudioTest, SwitchingOffSilencesByVolumeAndIsRememberedAcrossRuns) {
    AudioManager& audio = startRun();
    audio.PlayBackgroundSound(music);
    audio.SetAudioSwitch();
    EXPECT_FALSE(audio.GetIsAudioOn());
    // The fallback -1 tells a missing key from a stored 0.
    EXPECT_EQ(prefs().getInt("IsAudioOn", -1), 0);
    EXPECT_FLOAT_EQ(audio.BackgroundSource()->volume(), 0.0f);
    EXPECT_TRUE(audio.BackgroundSource()->isPlaying()) << "the music keeps running";

    AudioManager& next = startRun();
    EXPECT_FALSE(next.GetIsAudioOn());
    next.PlayBackgroundSound(music);
    EXPECT_FLOAT_EQ(next.BackgroundSource()->volume(), 0.0f);
}

TEST_F(AudioTest, SwitchingOnWritesOneAndClearsMute) {
    prefs().setInt("IsAudioOn", 0);
    AudioManager& audio = startRun();
    audio.PlayBackgroundSound(music);
    // Mute goes on while the switch is off, so the single switch call below has to undo both.
    audio.SetAudioMute();
    EXPECT_TRUE(audio.BackgroundSource()->mute());
    audio.SetAudioSwitch();
    EXPECT_TRUE(audio.GetIsAudioOn());
    EXPECT_EQ(prefs().getInt("IsAudioOn", -1), 1);
    EXPECT_FLOAT_EQ(audio.BackgroundSource()->volume(), 1.0f);
    EXPECT_FALSE(audio.BackgroundSource()->mute());

    // Mute and unmute leave the switch alone.
    audio.SetAudioMute();
    EXPECT_TRUE(audio.GetIsAudioOn());
    audio.SetAudioUnmute();
    EXPECT_FALSE(audio.BackgroundSource()->mute());
}

TEST_F(AudioTest, StoredValuesOtherThanOneReadAsOff) {
    struct Case {
        int stored;
        bool on;
    };
    for (Case c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
        prefs().setInt("IsAudioOn", c.stored);
        EXPECT_EQ(startRun().GetIsAudioOn(), c.on) << c.stored;
    }
    // The text replaces the integer under the same key, and the typed read does not convert it.
    prefs().setString("IsAudioOn", "1");
    EXPECT_FALSE(startRun().GetIsAudioOn()) << "a text is not the integer 1";
}

TEST_F(AudioTest, AMissingClipLeavesTheSourceSilent) {
    AudioManager& audio = startRun();
    audio.PlayBackgroundSound("AudioClip/none");
    EXPECT_FALSE(audio.BackgroundSource()->isPlaying());
}

} // namespace
