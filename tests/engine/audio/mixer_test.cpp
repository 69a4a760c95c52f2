// The mixer read offline: levels, lengths, loop wrap, resampling, listener volume, clamping, voice ids.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"

using namespace engine;

namespace {

// Plays small made-up clips through AudioMixer and checks the samples and voice states that come
// out. Play gives a VoiceId, which Set, SetPaused, Stop and the queries then use; time is counted
// in the frames asked of Mix or Advance, so results are exact and need no device. Constant clips
// make level and length easy to check, while ramps and alternating samples show which clip frame
// was read. The listener volume is shared by all mixers, so the test that changes it puts it back.
// The last test alone mixes on a second thread.
std::shared_ptr<AudioClip> Constant(float value, int frames, int rate, int channels = 1) {
    return AudioClip::FromFloat("const", std::vector<float>(static_cast<size_t>(frames * channels), value), channels,
                                rate);
}

// Stereo output of `frames` frames.
std::vector<float> MixFrames(AudioMixer& m, int frames) {
    // Output is interleaved, left then right: frame f is at out[2 * f] and out[2 * f + 1].
    std::vector<float> out(2 * static_cast<size_t>(frames));
    m.Mix(out.data(), frames);
    return out;
}

// Counts frames by the left side only, so a clip must be non-zero on the left throughout for the
// count to equal its length.
int CountSounding(const std::vector<float>& out) {
    int n = 0;
    for (size_t f = 0; f < out.size() / 2; ++f) n += std::fabs(out[2 * f]) > 1e-6f ? 1 : 0;
    return n;
}

// Restores the volume in its destructor, so it also happens when an ASSERT leaves the test early.
struct ListenerReset {
    ~ListenerReset() { AudioListener::SetVolume(1.0f); }
};

TEST(AudioMixer, OneShotPlaysItsLengthAtItsVolumeThenEnds) {
    AudioMixer m(48000);
    // The braces give volume, pitch and loop, in that order. The level to expect is 0.5 × 0.6 =
    // 0.3.
    VoiceId v = m.Play(Constant(0.5f, 1000, 48000), {0.6f, 1.0f, false});
    // 0 is the id that stands for no voice.
    ASSERT_NE(v, 0u);
    auto out = MixFrames(m, 1500);
    for (int f = 0; f < 1000; ++f) {
        ASSERT_NEAR(out[2 * f], 0.3f, 1e-6f) << f;
        ASSERT_NEAR(out[2 * f + 1], 0.3f, 1e-6f) << f;
    }
    for (int f = 1000; f < 1500; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
    // Mixing past the end is enough to end the voice; no Collect is needed for it to count as
    // inactive.
    EXPECT_FALSE(m.IsActive(v));
    EXPECT_EQ(m.ActiveVoices(), 0);
}

TEST(AudioMixer, LoopWrapsToTheStartWithoutAGap) {
    AudioMixer m(8000);
    std::vector<float> ramp(100);
    // Runs from 0.005 to 0.5 with no two samples alike and none at 0, so a skipped or repeated
    // frame at the wrap shows, and CountSounding sees each one.
    for (int i = 0; i < 100; ++i) ramp[i] = (i + 1) / 200.0f;
    VoiceId v = m.Play(AudioClip::FromFloat("ramp", ramp, 1, 8000), {1.0f, 1.0f, true});
    // Two buffers, the wrap falling inside each.
    auto a = MixFrames(m, 150);
    auto b = MixFrames(m, 150);
    for (int f = 0; f < 300; ++f) {
        // Joins the two buffers: f = 200 is frame 50 of the second and must be ramp[0] again.
        float got = f < 150 ? a[2 * f] : b[2 * (f - 150)];
        ASSERT_NEAR(got, ramp[f % 100], 1e-6f) << f;
    }
    EXPECT_TRUE(m.IsActive(v));
    // Loop off while playing: the voice finishes the current pass and ends.
    m.Set(v, {1.0f, 1.0f, false});
    auto c = MixFrames(m, 200);
    // 300 frames are three whole passes, so the voice stood at the start of a fourth when looping
    // ended and plays all 100 frames of it.
    EXPECT_EQ(CountSounding(c), 100);
    EXPECT_FALSE(m.IsActive(v));
}

TEST(AudioMixer, PitchAndClipRateSetTheSoundingLength) {
    struct Case {
        int clipRate;
        float pitch;
        // 1200 × (48000 / clipRate) / pitch: a 24 kHz clip at pitch 2 gives 1200 × 2 / 2 = 1200.
        int expectFrames;
    };
    // 1200 clip frames; output at 48 kHz.
    const Case cases[] = {
        {48000, 1.0f, 1200}, {48000, 2.0f, 600}, {48000, 0.5f, 2400}, {24000, 1.0f, 2400},
        {24000, 2.0f, 1200}, {96000, 1.0f, 600}, {48000, 3.0f, 400},
    };
    for (const Case& c : cases) {
        AudioMixer m(48000);
        m.Play(Constant(0.25f, 1200, c.clipRate), {1.0f, c.pitch, false});
        // Longer than the longest case, 2400 frames, so each voice ends within the one buffer.
        auto out = MixFrames(m, 6000);
        EXPECT_EQ(CountSounding(out), c.expectFrames) << "rate " << c.clipRate << " pitch " << c.pitch;
        EXPECT_EQ(m.ActiveVoices(), 0);
    }
}

TEST(AudioMixer, ResamplingInterpolatesBetweenSamples) {
    AudioMixer m(48000);
    // 0, 1, 0, 1 ... at half pitch every second output lands halfway.
    std::vector<float> alt(10);
    for (int i = 0; i < 10; ++i) alt[i] = (i % 2) ? 0.8f : 0.0f;
    // Half pitch moves half a sample per output frame: frame 1 reads position 0.5, midway between
    // 0 and 0.8, which gives 0.4.
    m.Play(AudioClip::FromFloat("alt", alt, 1, 48000), {1.0f, 0.5f, false});
    // Eight frames reach position 3.5 of 10, well short of the clip's end, so only interpolation
    // is tested.
    auto out = MixFrames(m, 8);
    const float expect[8] = {0.0f, 0.4f, 0.8f, 0.4f, 0.0f, 0.4f, 0.8f, 0.4f};
    for (int f = 0; f < 8; ++f) EXPECT_NEAR(out[2 * f], expect[f], 1e-6f) << f;
}

TEST(AudioMixer, PitchZeroHoldsSilentlyAndResumes) {
    AudioMixer m(48000);
    VoiceId v = m.Play(Constant(0.5f, 100, 48000), {1.0f, 0.0f, false});
    // The place does not move, and the held sample is not sent out as a constant 0.5 either.
    EXPECT_EQ(CountSounding(MixFrames(m, 500)), 0);
    EXPECT_TRUE(m.IsActive(v));
    m.Set(v, {1.0f, 1.0f, false});
    // All 100 frames are still there, so the silent stretch used up none of the clip.
    EXPECT_EQ(CountSounding(MixFrames(m, 500)), 100);
}

TEST(AudioMixer, ListenerVolumeScalesEverythingAndZeroSilences) {
    ListenerReset reset;
    AudioMixer m(48000);
    m.Play(Constant(0.5f, 48000, 48000), {0.8f, 1.0f, true});
    // The clip at 0.5 × 0.8 gives 0.4 before the listener. A volume of 2 still gives 0.4 and -1
    // gives 0, as the listener volume is held to 0 to 1.
    const std::pair<float, float> cases[] = {{1.0f, 0.4f}, {0.25f, 0.1f}, {0.0f, 0.0f}, {2.0f, 0.4f}, {-1.0f, 0.0f}};
    for (auto [listener, level] : cases) {
        AudioListener::SetVolume(listener);
        auto out = MixFrames(m, 64);
        // Samples 10 and 11 are the two sides of frame 5.
        EXPECT_NEAR(out[10], level, 1e-6f) << "listener " << listener;
        EXPECT_NEAR(out[11], level, 1e-6f) << "listener " << listener;
    }
}

TEST(AudioMixer, SumIsClampedAndStereoKeepsSides) {
    AudioMixer m(48000);
    std::vector<float> lr(200);
    for (int i = 0; i < 100; ++i) {
        lr[2 * i] = 0.9f;
        lr[2 * i + 1] = -0.2f;
    }
    m.Play(AudioClip::FromFloat("lr", lr, 2, 48000), {1.0f, 1.0f, false});
    m.Play(AudioClip::FromFloat("lr2", lr, 2, 48000), {1.0f, 1.0f, false});
    auto out = MixFrames(m, 50);
    EXPECT_EQ(out[0], 1.0f);  // 1.8 clamped
    // Two times -0.2 stays in range, so clamping the left side leaves the right as it is.
    EXPECT_NEAR(out[1], -0.4f, 1e-6f);
}

TEST(AudioMixer, VolumeChangesRampAcrossOneBuffer) {
    AudioMixer m(48000);
    VoiceId v = m.Play(Constant(1.0f, 48000, 48000), {1.0f, 1.0f, true});
    // Lets the voice settle at full volume first, so the fall measured next starts from 1.
    MixFrames(m, 100);
    m.Set(v, {0.0f, 1.0f, true});
    auto out = MixFrames(m, 100);
    // Falls steadily rather than stepping, and arrives at the new volume.
    for (int f = 1; f < 100; ++f) ASSERT_LT(out[2 * f], out[2 * (f - 1)]) << f;
    // The ramp spans the whole buffer, so the last of its 100 frames is already at the new volume.
    EXPECT_NEAR(out[2 * 99], 0.0f, 1e-6f);
    EXPECT_EQ(CountSounding(MixFrames(m, 100)), 0);
}

TEST(AudioMixer, PauseStopAndStaleIds) {
    AudioMixer m(48000);
    auto clip = Constant(0.5f, 1000, 48000);
    VoiceId a = m.Play(clip, {});
    m.SetPaused(a, true);
    EXPECT_EQ(CountSounding(MixFrames(m, 100)), 0);
    EXPECT_TRUE(m.IsPaused(a));
    m.SetPaused(a, false);
    EXPECT_EQ(CountSounding(MixFrames(m, 100)), 100);
    // Only the 100 frames mixed after the pause count; the 100 asked for during it do not.
    EXPECT_NEAR(m.Position(a), 100.0f / 48000.0f, 1e-7f);
    m.Stop(a);
    EXPECT_FALSE(m.IsActive(a));
    // The freed voice is reused; the old id must not reach the new sound.
    VoiceId b = m.Play(clip, {});
    EXPECT_NE(a, b);
    m.Stop(a);
    // Volume 0 would silence the new sound if the old id still reached it; the 0.5 read below
    // shows it does not.
    m.Set(a, {0.0f, 1.0f, false});
    EXPECT_TRUE(m.IsActive(b));
    EXPECT_NEAR(MixFrames(m, 10)[0], 0.5f, 1e-6f);
    m.Collect();
    EXPECT_TRUE(m.IsActive(b));
}

TEST(AudioMixer, FullPoolAndEmptyClipsGiveNoVoice) {
    AudioMixer m(48000);
    auto clip = Constant(0.01f, 10, 48000);
    // Nothing is mixed while the pool fills, so no voice ends and frees its place.
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) ASSERT_NE(m.Play(clip, {}), 0u);
    // A full pool refuses the new sound and does not cut off one that is playing.
    EXPECT_EQ(m.Play(clip, {}), 0u);
    EXPECT_EQ(m.Play(nullptr, {}), 0u);
    EXPECT_EQ(m.Play(AudioClip::FromFloat("empty", {}, 1, 48000), {}), 0u);
    MixFrames(m, 20);  // all end
    m.Collect();
    EXPECT_NE(m.Play(clip, {}), 0u);
}

// A run with no device only moves the voices on: one-shots at a pitch that does not divide the clip,
// loops that wrap, a paused and a silent (pitch 0) voice end and stand exactly where mixing leaves them.
TEST(AudioMixer, AdvanceMovesVoicesOnAsMixingDoes) {
    struct Case {
        int frames, rate;
        VoiceParams params;
        bool paused;
    };
    const Case cases[] = {
        {1000, 48000, {1.0f, 1.0f, false}, false}, {997, 44100, {0.5f, 1.37f, false}, false},
        {300, 8000, {1.0f, 0.73f, true}, false},   {500, 48000, {1.0f, 2.9f, true}, false},
        {800, 48000, {1.0f, 1.0f, false}, true},   {800, 48000, {1.0f, 0.0f, false}, false},
    };
    // Both mixers get the same voices in the same order; one mixes, the other only advances, and
    // they are compared after each chunk.
    AudioMixer mixed(48000), advanced(48000);
    std::vector<VoiceId> a, b;
    for (const Case& c : cases) {
        auto clip = Constant(0.1f, c.frames, c.rate);
        a.push_back(mixed.Play(clip, c.params));
        b.push_back(advanced.Play(clip, c.params));
        mixed.SetPaused(a.back(), c.paused);
        advanced.SetPaused(b.back(), c.paused);
    }
    // Uneven chunks, as frames of different lengths hand them out.
    for (int chunk : {1, 735, 17, 800, 4410, 3}) {
        MixFrames(mixed, chunk);
        advanced.Advance(chunk);
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE("voice " + std::to_string(i) + " after a chunk of " + std::to_string(chunk));
            EXPECT_EQ(mixed.IsActive(a[i]), advanced.IsActive(b[i]));
            // Compared exactly, not within a tolerance, so the two ways of moving on may not drift
            // apart. In the 4410 chunk the voice at pitch 2.9 passes its 500 frames about 25
            // times, so a wrap has to handle many laps at once.
            EXPECT_EQ(mixed.Position(a[i]), advanced.Position(b[i]));
        }
    }
    EXPECT_FALSE(advanced.IsActive(b[0]));  // the one-shots ended on the way
    EXPECT_FALSE(advanced.IsActive(b[1]));
    EXPECT_TRUE(advanced.IsActive(b[2]));  // loops, the paused and the silent one play on
    EXPECT_TRUE(advanced.IsActive(b[4]));
    EXPECT_EQ(advanced.Position(b[4]), 0.0f);
    EXPECT_EQ(advanced.Position(b[5]), 0.0f);
}

TEST(AudioClip, Int16AndBadSamplesConvert) {
    const std::int16_t pcm[4] = {-32768, 16384, 0, 32767};
    auto c = AudioClip::FromInt16("pcm", pcm, 2, 2, 22050);
    // Four samples in two channels make two frames.
    EXPECT_EQ(c->frames(), 2u);
    EXPECT_EQ(c->channels(), 2);
    // Scaled by 1/32768: -32768 becomes -1 and 16384 becomes 0.5.
    EXPECT_FLOAT_EQ(c->samples()[0], -1.0f);
    EXPECT_FLOAT_EQ(c->samples()[1], 0.5f);
    EXPECT_NEAR(c->length(), 2.0f / 22050.0f, 1e-9f);
    auto bad = AudioClip::FromFloat("bad", {NAN, 5.0f, -INFINITY}, 1, 8000);
    // NaN and infinity both become 0, while a finite 5 is clamped to 1.
    EXPECT_EQ(bad->samples()[0], 0.0f);
    EXPECT_EQ(bad->samples()[1], 1.0f);
    EXPECT_EQ(bad->samples()[2], 0.0f);
}

// The device thread mixes while the game thread starts, stops and collects voices whose clips it then drops.
TEST(AudioMixer, MixingThreadAndGameThreadTogether) {
    AudioMixer m(48000);
    std::atomic<bool> stop{false};
    std::thread device([&] {
        std::vector<float> out(512);
        while (!stop.load()) m.Mix(out.data(), 256);
    });
    for (int i = 0; i < 3000; ++i) {
        // The clip has no other owner in the test, so after this statement only the mixer can keep
        // it alive. Lengths run from 64 to 263 frames and every fourth voice loops, so some end by
        // themselves and others have to be stopped.
        VoiceId v = m.Play(Constant(0.1f, 64 + i % 200, 48000), {0.5f, 1.0f + (i % 3) * 0.5f, i % 4 == 0});
        if (i % 3 == 0) m.Stop(v);
        if (i % 7 == 0) m.Set(v, {0.2f, 2.0f, false});
        if (i % 16 == 0) m.Collect();
    }
    // Must come before the join, as the device loop leaves only on this flag.
    stop = true;
    device.join();
    m.Collect();
    // How many voices are left depends on how the threads interleave, so only the upper bound is
    // checked.
    EXPECT_LE(m.ActiveVoices(), AudioMixer::kMaxVoices);
}

}  // namespace
