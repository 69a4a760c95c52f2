// Sound building blocks: repeatable noise, note pitches, normalising, and a low-pass that keeps loops whole.
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace engine::synth;

namespace {

float LargestStep(const std::vector<float>& s) {
    float m = 0.0f;
    for (size_t i = 1; i < s.size(); ++i) m = std::max(m, std::fabs(s[i] - s[i - 1]));
    return m;
}

TEST(Synth, NoiseRepeatsForASeedAndStaysInRange) {
    Noise a(7), b(7), other(8), zero(0), one(1);
    float lo = 1.0f, hi = -1.0f;
    bool differs = false;
    for (int i = 0; i < 10000; ++i) {
        float v = a.Next();
        ASSERT_EQ(v, b.Next());
        differs = differs || v != other.Next();
        EXPECT_EQ(zero.Next(), one.Next()) << "seed 0 would stick at 0; it runs as seed 1";
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_TRUE(differs);
    EXPECT_GE(lo, -1.0f);
    EXPECT_LT(hi, 1.0f);
    EXPECT_LT(lo, -0.9f);  // spread over the range, not bunched
    EXPECT_GT(hi, 0.9f);
}

TEST(Synth, MidiNotesHaveTheirPitches) {
    const struct {
        int note;
        float hz;
    } cases[] = {{69, 440.0f}, {81, 880.0f}, {57, 220.0f}, {60, 261.6256f}, {21, 27.5f}};
    for (const auto& c : cases) EXPECT_NEAR(MidiHz(c.note), c.hz, c.hz * 1e-5f) << c.note;
}

TEST(Synth, NormaliseScalesToThePeakAndLeavesSilenceAlone) {
    const struct {
        std::vector<float> in;
        float peak;
        std::vector<float> out;
    } cases[] = {
        {{0.1f, -0.4f, 0.2f}, 0.8f, {0.2f, -0.8f, 0.4f}},
        {{2.0f, -1.0f}, 0.5f, {0.5f, -0.25f}},
        {{0.0f, 0.0f}, 0.5f, {0.0f, 0.0f}},
        {{}, 0.5f, {}},
    };
    for (const auto& c : cases) {
        std::vector<float> s = c.in;
        Normalise(s, c.peak);
        ASSERT_EQ(s.size(), c.out.size());
        for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i], c.out[i], 1e-6f) << i;
    }
}

TEST(Synth, CircularLowPassJoinsTheLoopAndCutsHighTones) {
    constexpr int kRate = 22050;
    std::vector<float> noise(kRate / 2);
    Noise rng(11);
    for (float& v : noise) v = rng.Next();
    CircularLowPass(noise, 200.0f, kRate);
    // The wrap from the last sample to the first is no bigger a jump than inside the sound.
    EXPECT_LE(std::fabs(noise.front() - noise.back()), LargestStep(noise));

    // A tone at half the sample rate (an even count of samples, so it loops) all but vanishes under
    // a low cutoff; a steady level passes.
    std::vector<float> buzz(2200), level(2200, 0.5f);
    for (size_t i = 0; i < buzz.size(); ++i) buzz[i] = i % 2 ? -1.0f : 1.0f;
    CircularLowPass(buzz, 200.0f, kRate);
    CircularLowPass(level, 200.0f, kRate);
    for (float v : buzz) ASSERT_LT(std::fabs(v), 0.05f);
    for (float v : level) ASSERT_NEAR(v, 0.5f, 1e-3f);
}

}  // namespace
