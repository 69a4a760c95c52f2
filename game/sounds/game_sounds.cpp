// The game's sounds, made here at start-up rather than shipped as files. Every generator is deterministic;
// loops are built circularly (tails wrap onto the head, tones complete whole cycles) so they repeat seamlessly.
#include "game/sounds/game_sounds.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"

namespace {
using engine::synth::kTwoPi;
using engine::synth::MidiHz;
using engine::synth::Noise;
using engine::synth::Normalise;

constexpr int kRate = 22050;

void CircularLowPass(std::vector<float>& s, float cutoffHz) { engine::synth::CircularLowPass(s, cutoffHz, kRate); }

// Two notes sounding together, brassy (falling harmonics), 1 s with whole cycles so it loops while held.
std::vector<float> Horn() {
    const int n = kRate;
    std::vector<float> s(n);
    const float freqs[2] = {311.0f, 370.0f};
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float v = 0.0f;
        for (float f : freqs)
            for (int k = 1; k <= 7; ++k) v += std::sin(kTwoPi * f * k * t) / (k * 1.3f);
        // A slight 6 Hz shimmer; whole cycles too.
        v *= 0.9f + 0.1f * std::sin(kTwoPi * 6.0f * t);
        s[i] = v;
    }
    Normalise(s, 0.6f);
    return s;
}

// Steel on steel: a wobbling high whistle over hiss, swelling in and dying out.
std::vector<float> Brake() {
    const int n = kRate * 3 / 2;
    std::vector<float> s(n);
    std::vector<float> hiss(n);
    Noise rng(7);
    for (float& h : hiss) h = rng.Next();
    CircularLowPass(hiss, 3000.0f);
    float phase = 0.0f;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float f = 2350.0f + 70.0f * std::sin(kTwoPi * 7.0f * t) + 25.0f * std::sin(kTwoPi * 13.0f * t);
        phase += kTwoPi * f / kRate;
        float squeal = std::sin(phase) + 0.3f * std::sin(2.0f * phase) + 0.12f * std::sin(3.0f * phase);
        float env = std::min(1.0f, t / 0.08f) * std::min(1.0f, (1.5f - t) / 0.45f);
        s[i] = env * (0.8f * squeal + 0.35f * hiss[i]);
    }
    Normalise(s, 0.5f);
    return s;
}

// Wheels over rail joints: "clack-clack" of a bogie twice per loop over a low rumble.
std::vector<float> Rail() {
    const int n = kRate;  // 1 s loop; pitch raises the tempo with speed
    std::vector<float> s(n, 0.0f);
    Noise rng(11);
    std::vector<float> rumble(n);
    for (float& r : rumble) r = rng.Next();
    CircularLowPass(rumble, 180.0f);
    CircularLowPass(rumble, 180.0f);
    Normalise(rumble, 0.25f);
    const float hum[3] = {43.0f, 61.0f, 89.0f};
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float h = 0.0f;
        for (float f : hum) h += 0.05f * std::sin(kTwoPi * f * t + f);
        s[i] = rumble[i] + h;
    }
    const float hits[4] = {0.05f, 0.17f, 0.55f, 0.67f};
    std::vector<float> burst(kRate / 10);
    for (float hitTime : hits) {
        for (float& b : burst) b = rng.Next();
        int start = static_cast<int>(hitTime * kRate);
        float lp = 0.0f;
        for (int k = 0; k < static_cast<int>(burst.size()); ++k) {
            float t = static_cast<float>(k) / kRate;
            lp += 0.35f * (burst[k] - lp);
            float clack = std::exp(-t / 0.018f) * (0.8f * lp + 0.6f * std::sin(kTwoPi * 190.0f * t));
            s[(start + k) % n] += clack;
        }
    }
    Normalise(s, 0.55f);
    return s;
}

// A short soft tick for buttons.
std::vector<float> Click() {
    const int n = kRate / 20;
    std::vector<float> s(n);
    Noise rng(3);
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float tone = std::sin(kTwoPi * 1800.0f * t) * std::exp(-t / 0.008f);
        float tick = rng.Next() * std::exp(-t / 0.0015f);
        float fadeOut = std::min(1.0f, (n - 1 - i) / 40.0f);
        s[i] = (tone + 0.5f * tick) * fadeOut;
    }
    Normalise(s, 0.5f);
    return s;
}

// One wheel over a rail joint: the dull knock of the wheel dropping onto the next rail, the crack of
// steel on steel and a short ring of the rail. A train plays it once per axle per joint.
std::vector<float> RailClick() {
    const int n = kRate * 3 / 20;  // 0.15 s
    std::vector<float> s(n);
    Noise rng(17);
    float lp = 0.0f;
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        lp += 0.45f * (rng.Next() - lp);
        float knock = std::sin(kTwoPi * 95.0f * t) * std::exp(-t / 0.03f);
        float crack = lp * std::exp(-t / 0.004f);
        float ring = (std::sin(kTwoPi * 1130.0f * t) + 0.6f * std::sin(kTwoPi * 1870.0f * t)) * std::exp(-t / 0.018f);
        float attack = std::min(1.0f, t / 0.0008f);
        float fadeOut = std::min(1.0f, (n - 1 - i) / 200.0f);
        s[i] = attack * fadeOut * (0.9f * knock + 0.8f * crack + 0.3f * ring);
    }
    Normalise(s, 0.5f);
    return s;
}

// The platform's announcement chime: three soft bell tones falling (E5, C5, G4), each left to ring.
// Each partial is a turning phasor and each envelope a running product, so the 2.4 s cost no sine
// or exponential per sample.
std::vector<float> StationChime() {
    constexpr float kNoteGap = 0.42f;
    const int notes[3] = {76, 72, 67};
    const int n = static_cast<int>(2.4f * kRate);
    std::vector<float> s(n, 0.0f);
    struct Partial {
        float ratio, level, ringSeconds;  // ringSeconds 0: the note's own
    };
    // a struck bar: the fundamental, a soft octave and a faint inharmonic shimmer that dies first
    const Partial partials[3] = {{1.0f, 1.0f, 0.0f}, {2.0f, 0.25f, 0.0f}, {2.76f, 0.12f, 0.15f}};
    for (int k = 0; k < 3; ++k) {
        const int start = static_cast<int>(k * kNoteGap * kRate);
        const float ring = k == 2 ? 0.75f : 0.5f;  // the last tone holds a little longer
        for (const Partial& p : partials) {
            const double w = kTwoPi * MidiHz(notes[k]) * p.ratio / kRate;
            const double cw = std::cos(w), sw = std::sin(w);
            const float tau = p.ringSeconds > 0.0f ? 1.0f / (1.0f / ring + 1.0f / p.ringSeconds) : ring;
            const double decay = std::exp(-1.0 / (tau * kRate));
            double re = 1.0, im = 0.0, env = p.level;
            for (int i = start; i < n; ++i) {
                const float attack = std::min(1.0f, static_cast<float>(i - start) / (0.004f * kRate));
                s[i] += static_cast<float>(attack * env * im);
                const double r = re * cw - im * sw;
                im = re * sw + im * cw;
                re = r;
                env *= decay;
            }
        }
    }
    for (int i = 0; i < n; ++i) s[i] *= std::min(1.0f, (n - 1 - i) / (0.2f * kRate));
    Normalise(s, 0.45f);
    return s;
}

// Four bars at 100 bpm: C, G, Am, F with a soft pad, a plucked arpeggio and a bass.
std::vector<float> MenuMusic() {
    constexpr float kBeat = 0.6f;
    const int barFrames = static_cast<int>(4 * kBeat * kRate);
    const int n = 4 * barFrames;
    std::vector<float> s(n, 0.0f);
    const int chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
    auto add = [&](int startFrame, int lengthFrames, auto&& sample) {
        for (int k = 0; k < lengthFrames; ++k) s[(startFrame + k) % n] += sample(static_cast<float>(k) / kRate);
    };
    for (int bar = 0; bar < 4; ++bar) {
        int barStart = bar * barFrames;
        const float barLen = 4 * kBeat;
        for (int note : chords[bar]) {
            float f = MidiHz(note - 12);
            add(barStart, barFrames, [&](float t) {
                float env = std::min(1.0f, t / 0.4f) * std::min(1.0f, (barLen - t) / 0.5f);
                return 0.10f * env * (std::sin(kTwoPi * f * t) + 0.25f * std::sin(kTwoPi * 2.0f * f * t));
            });
        }
        const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int e = 0; e < 8; ++e) {
            float f = MidiHz(chords[bar][pattern[e]] + (e == 6 ? 12 : 0));
            int start = barStart + static_cast<int>(e * kBeat / 2 * kRate);
            add(start, static_cast<int>(0.9f * kRate), [&](float t) {
                float env = std::min(1.0f, t / 0.005f) * std::exp(-t / 0.22f);
                return 0.16f * env * (std::sin(kTwoPi * f * t) + 0.3f * std::sin(kTwoPi * 2.0f * f * t));
            });
        }
        float bass = MidiHz(chords[bar][0] - 24);
        for (int beat : {0, 2}) {
            int start = barStart + static_cast<int>(beat * kBeat * kRate);
            add(start, static_cast<int>(1.1f * kRate), [&](float t) {
                float env = std::min(1.0f, t / 0.01f) * std::exp(-t / 0.35f);
                return 0.22f * env * std::sin(kTwoPi * bass * t);
            });
        }
    }
    Normalise(s, 0.3f);
    return s;
}
}  // namespace

namespace {
// Makes the clips waiting to be made on threads of their own, so the first frame does not wait for
// them; a clip asked for before its turn is made by whoever asks (once). Each batch gets a thread
// (a later batch does not wait for an earlier one); all are joined on Join and at exit.
class Warmer {
public:
    ~Warmer() { Join(); }
    void Start(std::vector<std::string> names) {
        if (names.empty()) return;
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.emplace_back([names = std::move(names)] {
            for (const std::string& n : names) engine::AudioClips::Find(n);
        });
    }
    void Join() {
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running.swap(threads_);
        }
        for (std::thread& t : running) t.join();
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

Warmer& GameSoundWarmer() {
    // The clip library must outlive the warm-up thread: touch it before the warmer exists, so it is
    // torn down after it.
    engine::AudioClips::Has("");
    static Warmer warmer;
    return warmer;
}
}  // namespace

void RegisterGameSounds() {
    namespace AudioClips = engine::AudioClips;
    using engine::AudioClip;
    struct Def {
        const char* name;
        std::vector<float> (*make)();
    };
    // The menu's music first: the menu is the first scene that plays anything.
    const Def defs[] = {{"menu_music", MenuMusic},
                        {"click", Click},
                        {"horn", Horn},
                        {"brake", Brake},
                        {"rail", Rail},
                        {"rail_click", RailClick},
                        {"station_chime", StationChime}};
    std::vector<std::string> added;
    for (const Def& d : defs) {
        if (AudioClips::Has(d.name)) continue;
        AudioClips::AddLazy(d.name, [name = std::string(d.name), make = d.make] {
            return AudioClip::FromFloat(name, make(), 1, kRate);
        });
        added.emplace_back(d.name);
    }
    GameSoundWarmer().Start(std::move(added));
}

void WarmSounds(std::vector<std::string> names) { GameSoundWarmer().Start(std::move(names)); }

void WaitForGameSounds() { GameSoundWarmer().Join(); }
