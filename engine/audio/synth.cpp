// Sound building blocks shared by the sounds made in code.
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace engine::synth {

// Supplies note pitches, peak scaling and loop filtering, the last two in place; 12 notes double
// the pitch, so note 81 gives 880 Hz.
float MidiHz(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

void Normalise(std::vector<float>& s, float peak) {
    float p = 0.0f;
    for (float v : s) p = std::max(p, std::fabs(v));
    if (p <= 0.0f) return;
    for (float& v : s) v *= peak / p;
}

void CircularLowPass(std::vector<float>& s, float cutoffHz, int sampleRate) {
    const float a = 1.0f - std::exp(-kTwoPi * cutoffHz / sampleRate);
    float y = 0.0f;
    for (int pass = 0; pass < 2; ++pass)
        for (float& v : s) {
            y += a * (v - y);
            // The first pass only warms up y; writing samples there too would filter them twice.
            if (pass == 1) v = y;
        }
}

}  // namespace engine::synth
