// Engines and horns of the player's trains. Loops are whole cycles of every tone they hold and their
// noise is filtered around the buffer, so they repeat without a click at any pitch.
#include "game/sounds/train_sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "game/sounds/game_sounds.h"

namespace {
using engine::synth::kTwoPi;
using engine::synth::Noise;
using engine::synth::Normalise;

constexpr int kRate = 22050;

// Four chuffs a loop: bursts of filtered steam with a short low thump, a faint hiss between.
std::vector<float> SteamEngine() {
    const int n = kRate;  // 1 s: at pitch 1 four beats a second
    std::vector<float> s(n, 0.0f);
    Noise rng(21);
    std::vector<float> hiss(n);
    for (float& h : hiss) h = rng.Next();
    engine::synth::CircularLowPass(hiss, 2500.0f, kRate);
    for (int i = 0; i < n; ++i) s[i] = 0.08f * hiss[i];
    const int beat = n / 4;
    std::vector<float> burst(beat);
    for (int b = 0; b < 4; ++b) {
        float lp = 0.0f;
        const float strength = b % 2 == 0 ? 1.0f : 0.8f;  // the two cylinders do not beat alike
        for (int k = 0; k < beat; ++k) {
            float t = static_cast<float>(k) / kRate;
            lp += 0.25f * (rng.Next() - lp);
            float env = std::min(1.0f, t / 0.01f) * std::exp(-t / 0.07f);
            float thump = std::sin(kTwoPi * 60.0f * t) * std::exp(-t / 0.03f);
            s[(b * beat + k) % n] += strength * env * (1.4f * lp + 0.5f * thump);
        }
    }
    Normalise(s, 0.5f);
    return s;
}

// A diesel at idle: firing pulses at 25 Hz with their harmonics, a rough low rumble and turbo hiss.
std::vector<float> DieselEngine() {
    const int n = kRate;
    std::vector<float> s(n);
    Noise rng(33);
    std::vector<float> rumble(n);
    for (float& r : rumble) r = rng.Next();
    engine::synth::CircularLowPass(rumble, 300.0f, kRate);
    Normalise(rumble, 1.0f);
    std::vector<float> whistle(n);
    for (float& w : whistle) w = rng.Next();
    engine::synth::CircularLowPass(whistle, 4000.0f, kRate);
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float firing = 0.0f;
        for (int k = 1; k <= 8; ++k) firing += std::sin(kTwoPi * 25.0f * k * t + 0.7f * k) / static_cast<float>(k);
        // each firing stroke is a pulse: a cycle-long swell of the whole
        float pulse = 0.6f + 0.4f * std::sin(kTwoPi * 25.0f * t);
        s[i] = pulse * (0.7f * firing + 0.45f * rumble[i]) + 0.05f * whistle[i];
    }
    Normalise(s, 0.5f);
    return s;
}

// Traction motors: a whine whose partials sit a little apart (they beat), over the hum of the blowers.
std::vector<float> ElectricEngine() {
    const int n = kRate;
    std::vector<float> s(n);
    Noise rng(45);
    std::vector<float> fan(n);
    for (float& f : fan) f = rng.Next();
    engine::synth::CircularLowPass(fan, 600.0f, kRate);
    Normalise(fan, 1.0f);
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float whine = std::sin(kTwoPi * 330.0f * t) + 0.5f * std::sin(kTwoPi * 661.0f * t) +
                      0.25f * std::sin(kTwoPi * 993.0f * t);
        float hum = std::sin(kTwoPi * 100.0f * t) + 0.4f * std::sin(kTwoPi * 150.0f * t);
        s[i] = 0.35f * whine + 0.35f * hum + 0.3f * fan[i];
    }
    Normalise(s, 0.45f);
    return s;
}

struct HornVoice {
    std::array<float, 3> notes;  // Hz, whole numbers so a 1 s loop holds whole cycles; 0 = none
    int harmonics;               // brassy air horns have many, a whistle few
    float breath;                // noise in the tone (a steam whistle's)
};

// Twenty voices: the steam trains' whistles (high, breathy), the diesels' two- and three-tone air
// horns, the electrics' and units' brighter chords, the high-speed sets' short bright blasts.
constexpr std::array<HornVoice, kTrainHornCount> kHorns = {{
    {{311, 370, 0}, 7, 0.0f},    {{440, 554, 0}, 5, 0.0f},   {{740, 880, 1109}, 2, 0.25f}, {{494, 622, 0}, 5, 0.0f},
    {{262, 330, 392}, 8, 0.0f},  {{659, 784, 988}, 2, 0.3f}, {{349, 440, 523}, 7, 0.0f},   {{415, 523, 0}, 6, 0.0f},
    {{587, 698, 880}, 2, 0.22f}, {{233, 294, 0}, 9, 0.0f},   {{392, 494, 587}, 6, 0.0f},   {{330, 415, 494}, 7, 0.0f},
    {{698, 831, 1047}, 3, 0.2f}, {{523, 659, 0}, 5, 0.0f},   {{370, 466, 554}, 6, 0.0f},   {{587, 740, 0}, 4, 0.0f},
    {{277, 349, 415}, 8, 0.0f},  {{622, 784, 932}, 4, 0.0f}, {{554, 698, 831}, 4, 0.0f},   {{466, 587, 698}, 5, 0.0f},
}};

// One voice of a horn as a table of one second, built from a single period per note so that twenty
// horns cost little at start-up.
std::vector<float> Horn(const HornVoice& v, int seed) {
    const int n = kRate;
    std::vector<float> s(n, 0.0f);
    for (float f : v.notes) {
        if (f <= 0.0f) continue;
        // one period sampled finely, then read at the note's rate (the loop holds whole cycles)
        constexpr int kTable = 2048;
        std::vector<float> period(kTable);
        for (int j = 0; j < kTable; ++j) {
            float a = kTwoPi * static_cast<float>(j) / kTable;
            float x = 0.0f;
            for (int k = 1; k <= v.harmonics; ++k) x += std::sin(a * k) / (static_cast<float>(k) * 1.3f);
            period[j] = x;
        }
        for (int i = 0; i < n; ++i) {
            double pos = std::fmod(static_cast<double>(i) * f / kRate, 1.0) * kTable;
            int j = static_cast<int>(pos);
            float frac = static_cast<float>(pos - j);
            s[i] += period[j] + (period[(j + 1) % kTable] - period[j]) * frac;
        }
    }
    if (v.breath > 0.0f) {
        Noise rng(static_cast<std::uint32_t>(100 + seed));
        std::vector<float> air(n);
        for (float& a : air) a = rng.Next();
        engine::synth::CircularLowPass(air, 3500.0f, kRate);
        Normalise(air, 1.0f);
        float peak = 0.0f;
        for (float x : s) peak = std::max(peak, std::fabs(x));
        for (int i = 0; i < n; ++i) s[i] += v.breath * peak * air[i];
    }
    for (int i = 0; i < n; ++i) {  // a 6 Hz shimmer, whole cycles too
        float t = static_cast<float>(i) / kRate;
        s[i] *= 0.9f + 0.1f * std::sin(kTwoPi * 6.0f * t);
    }
    Normalise(s, 0.6f);
    return s;
}
}  // namespace

std::string TrainHornName(int n) { return "horn_" + std::to_string(n); }

void RegisterTrainSounds() {
    namespace AudioClips = engine::AudioClips;
    using engine::AudioClip;
    struct Def {
        const char* name;
        std::vector<float> (*make)();
    };
    // Made on a worker (or by the first to ask), not while the game starts.
    std::vector<std::string> added;
    const Def engines[] = {
        {"engine_steam", SteamEngine}, {"engine_diesel", DieselEngine}, {"engine_electric", ElectricEngine}};
    for (const Def& d : engines) {
        if (AudioClips::Has(d.name)) continue;
        AudioClips::AddLazy(d.name, [name = std::string(d.name), make = d.make] {
            return AudioClip::FromFloat(name, make(), 1, kRate);
        });
        added.emplace_back(d.name);
    }
    for (int h = 1; h <= kTrainHornCount; ++h) {
        std::string name = TrainHornName(h);
        if (AudioClips::Has(name)) continue;
        AudioClips::AddLazy(name, [name, h] { return AudioClip::FromFloat(name, Horn(kHorns[h - 1], h), 1, kRate); });
        added.push_back(name);
    }
    WarmSounds(std::move(added));
}
