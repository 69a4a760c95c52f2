// Small building blocks for sounds made in code: a seeded noise source, note pitches, peak
// normalising and a low-pass filter for loops. Deterministic, so a sound is the same on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace engine::synth {

constexpr float kTwoPi = 6.28318530717958647692f;

// xorshift32 white noise in -1..1; the same seed gives the same sequence.
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 1u) {}
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Frequency of a MIDI note (69 is A4, 440 Hz).
float MidiHz(int note);

// Scales the samples so the largest magnitude is `peak`; silence stays silence.
void Normalise(std::vector<float>& samples, float peak);

// One-pole low-pass run twice around the buffer so its state at the start matches the end: a
// filtered loop joins without a click.
void CircularLowPass(std::vector<float>& samples, float cutoffHz, int sampleRate);

}  // namespace engine::synth
