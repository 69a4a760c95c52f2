// AudioSource in a headless engine with the null device: play, loop, one-shots, the enabled switch,
// field changes reaching the mix, operations by name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio/audio.h"

using namespace engine;

namespace {

// Runs AudioSource components in an Engine whose AudioSystem uses the null device, so Tick moves
// the sound on and no hardware is involved. Clips are added to the shared library by name, a
// source refers to them by that name, and its Play starts a voice in the system's mixer. Changed
// fields reach that voice at the next tick, so tests tick before they read a new level. The last
// two tests build their own engine, one without an AudioSystem and one that asks SDL for a device.
struct NoObjects : ReadContext {
    GameObject* ResolveObject(const std::string&) const override { return nullptr; }
};

class SourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAudioTypes();
        // 0.1 s at 1 kHz clip rate, level 0.5; the mixer runs at 1 kHz too so frames are easy to count.
        AudioClips::Add(AudioClip::FromFloat("test_beep", std::vector<float>(100, 0.5f), 1, 1000));
        // 50 frames last 0.05 s, half as long as the beep, and its level of 0.25 tells the two
        // apart in the mix.
        AudioClips::Add(AudioClip::FromFloat("test_hum", std::vector<float>(50, 0.25f), 1, 1000));
    }
    // The clip library and the listener volume are shared by all tests, so both are put back.
    void TearDown() override {
        AudioClips::Remove("test_beep");
        AudioClips::Remove("test_hum");
        AudioListener::SetVolume(1.0f);
    }
    // The clip is set after the component is added to an active object, so tests start the sound
    // themselves with Play.
    AudioSource* MakeSource(const std::string& clip, bool loop) {
        GameObject* g = engine.CreateObject("Speaker");
        auto* s = g->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        return s;
    }
    // Mixing is not a mere look: each call moves the playing voices on by a frame, 1 ms at this
    // rate.
    float Level() {  // one frame straight from the mixer
        float out[2];
        audio.mixer().Mix(out, 1);
        return out[0];
    }

    // Declared before `audio`, which is built on it and so must be destroyed first.
    Engine engine;
    AudioSystem audio{engine, AudioSettings{AudioSettings::Device::Null, 1000, 256}};
};

TEST_F(SourceTest, OneShotEndsAfterItsClipAtFramePace) {
    AudioSource* s = MakeSource("test_beep", false);
    EXPECT_FALSE(audio.hasDevice());
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    engine.Tick(0.05f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.05f, 1e-4f);
    // 0.05 + 0.06 = 0.11 s, just past the clip's 0.1 s.
    engine.Tick(0.06f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio.mixer().ActiveVoices(), 0);
}

TEST_F(SourceTest, LoopKeepsPlayingUntilStopped) {
    AudioSource* s = MakeSource("test_beep", true);
    s->Play();
    // Ten ticks of 0.1 s play the clip's length ten times over.
    for (int i = 0; i < 10; ++i) engine.Tick(0.1f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(Level(), 0.5f, 1e-6f);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    // Stopping takes effect on the very next frame, with no fade.
    EXPECT_EQ(Level(), 0.0f);
}

TEST_F(SourceTest, DisabledSourceIsSilentAndCannotPlay) {
    AudioSource* s = MakeSource("test_beep", true);
    s->Play();
    ASSERT_NEAR(Level(), 0.5f, 1e-6f);
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Level(), 0.0f);
    // Started after the source is disabled, so the single line counted below comes from the
    // refused Play.
    Log::Capture cap;
    s->Play();
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_EQ(audio.mixer().ActiveVoices(), 0);
    EXPECT_EQ(cap.lines().size(), 1u);
    // An inactive object silences its sources as well.
    s->SetEnabled(true);
    s->Play();
    s->gameObject().SetActive(false);
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SourceTest, PlayOnAwakeStartsWhenEnabled) {
    GameObject* g = engine.CreateObject("Music");
    // Made inactive before the component is added, so the clip and loop are in place by the time
    // the source is first enabled.
    g->SetActive(false);
    auto* s = g->AddComponent<AudioSource>();
    s->clip = "test_beep";
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    g->SetActive(true);
    // Nobody called Play: activating the object started it, as `playOnAwake` is on unless it is
    // cleared.
    EXPECT_TRUE(s->isPlaying());
    s->playOnAwake = false;
    // Deactivating stops the sound, and with `playOnAwake` off, activating again does not bring it
    // back.
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SourceTest, FieldChangesReachTheMixAfterTheFrame) {
    AudioListener::SetVolume(0.5f);
    AudioSource* s = MakeSource("test_beep", true);
    s->volume = 0.8f;
    s->Play();
    EXPECT_NEAR(Level(), 0.2f, 1e-6f);  // 0.5 clip × 0.8 source × 0.5 listener
    s->volume = 0.4f;
    // The tick carries the changed field to the voice. The new level is 0.5 × 0.4 × 0.5 = 0.1.
    engine.Tick(0.01f);
    audio.mixer().Mix(std::vector<float>(512).data(), 256);  // let the ramp finish
    EXPECT_NEAR(Level(), 0.1f, 1e-6f);
    s->mute = true;
    engine.Tick(0.01f);
    audio.mixer().Mix(std::vector<float>(512).data(), 256);
    EXPECT_EQ(Level(), 0.0f);
    EXPECT_TRUE(s->isPlaying());  // muted, not stopped
}

TEST_F(SourceTest, PitchShortensAOneShot) {
    AudioSource* s = MakeSource("test_beep", false);
    s->pitch = 2.0f;
    s->Play();
    // At pitch 2 the 100 frames last 0.05 s, so the clip still plays at 0.045 s and is over at
    // 0.055 s.
    engine.Tick(0.045f);
    EXPECT_TRUE(s->isPlaying());
    engine.Tick(0.01f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SourceTest, SwitchingClipStopsAndPlayStartsTheNewOne) {
    // The way a controller shares one source between horn and brake.
    AudioSource* s = MakeSource("test_beep", true);
    s->Play();
    s->clip = "test_hum";
    s->loop = false;
    s->Play();
    // The old loop was replaced, not added to: both together would give 0.75.
    EXPECT_NEAR(Level(), 0.25f, 1e-6f);
    EXPECT_EQ(audio.mixer().ActiveVoices(), 1);
    s->clip = "test_beep";
    engine.Tick(0.001f);
    // Only about 2 of the hum's 50 frames have passed, so it is the changed clip name that ended
    // it.
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(SourceTest, OneShotsMixOverTheMainClipAndStopWithIt) {
    AudioSource* s = MakeSource("test_beep", true);
    s->Play();
    s->PlayOneShot("test_hum", 0.5f);
    // The looping beep gives 0.5 and the one-shot 0.25 × 0.5 = 0.125 on top.
    EXPECT_NEAR(Level(), 0.5f + 0.125f, 1e-6f);
    EXPECT_EQ(audio.mixer().ActiveVoices(), 2);
    s->Stop();
    EXPECT_EQ(audio.mixer().ActiveVoices(), 0);
}

TEST_F(SourceTest, UnknownClipWarnsAndEmptyClipIsQuiet) {
    Log::Capture cap;
    AudioSource* s = MakeSource("no_such_clip", false);
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(cap.Contains(LogLevel::Warning, "AudioSource on Speaker: no audio clip named \"no_such_clip\""));
    // Emptied so that the check below sees only what the second Play logs.
    cap.Clear();
    s->clip.clear();
    s->Play();
    EXPECT_TRUE(cap.lines().empty());
}

TEST_F(SourceTest, PauseHoldsThePlaceAndDestroyStops) {
    AudioSource* s = MakeSource("test_beep", false);
    s->Play();
    engine.Tick(0.03f);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    // Twice the clip's whole length, so a pause that let time run would have ended the sound.
    engine.Tick(0.2f);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.03f, 1e-4f);
    engine.DestroyImmediate(&s->gameObject());
    // `s` is gone with its object by now, so only the mixer can be asked.
    EXPECT_EQ(audio.mixer().ActiveVoices(), 0);
}

TEST_F(SourceTest, RegisteredFieldsAndOperationsByName) {
    const TypeInfo* t = Registry::Get().Find("AudioSource");
    ASSERT_TRUE(t);
    for (const char* f : {"clip", "loop", "volume", "pitch", "playOnAwake", "mute"}) EXPECT_TRUE(t->FindField(f)) << f;
    GameObject* g = engine.CreateObject("Horn");
    // Adding by type name gives a pointer that needs the cast; a failed add stays null through it
    // and is caught by the next line.
    auto* s = static_cast<AudioSource*>(g->AddComponent("AudioSource"));
    ASSERT_TRUE(s);
    NoObjects ctx;
    // Fills the fields through the registered readers from JSON values, without touching the
    // members directly.
    t->FindField("clip")->read(s, Json("test_beep"), ctx);
    t->FindField("loop")->read(s, Json(true), ctx);
    g->SendMessage("Play");
    EXPECT_TRUE(s->isPlaying());
    g->SendMessage("Stop");
    EXPECT_FALSE(s->isPlaying());
}

// Game logic tests run without any AudioSystem: the source still keeps time.
TEST(AudioSourceWithoutSystem, KeepsTimeOnItsOwn) {
    // This test does not use the fixture, so it registers the types and removes its clip itself.
    RegisterAudioTypes();
    AudioClips::Add(AudioClip::FromFloat("test_solo", std::vector<float>(100, 0.5f), 1, 1000));
    Engine engine;
    auto* s = engine.CreateObject("Speaker")->AddComponent<AudioSource>();
    s->clip = "test_solo";
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    engine.Tick(0.05f);
    EXPECT_TRUE(s->isPlaying());
    // 0.11 s in all, past the 0.1 s clip: the source ends on the same schedule as with a mixer.
    engine.Tick(0.06f);
    EXPECT_FALSE(s->isPlaying());
    s->loop = true;
    s->Play();
    // Three times the clip's length, which would have ended it without the loop.
    engine.Tick(0.3f);
    EXPECT_TRUE(s->isPlaying());
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    AudioClips::Remove("test_solo");
}

}  // namespace

namespace {
// Headless runs ask SDL for its dummy driver; the system must then keep frame pace with the null device.
TEST(AudioSystemDevice, DummyDriverFallsBackToTheNullDevice) {
    // Set before the AudioSystem is built, as the driver is chosen when it opens its device. The
    // final 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine engine;
    // Default settings, so the null device reported below is the system's own fallback and not one
    // the test asked for.
    AudioSystem audio(engine);
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(audio.deviceName(), "null");
    EXPECT_EQ(AudioSystem::Find(), &audio);
}
}  // namespace
