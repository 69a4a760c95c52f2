// Our mixer: linear-interpolating resampler per voice (pitch and clip rate), looping, gain ramps against
// zipper noise, listener volume and a hard clamp. One mutex guards the voices; the device thread holds it
// only while it mixes one buffer and never allocates or frees under it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/audio/audio.h"

namespace engine {

namespace {
// Mixes clips into one stereo float buffer. Play fills a free voice and returns an id; Set, Stop
// and SetPaused use that id to change fields that Mix reads at its next buffer. Mix advances the
// running voices and clears active when a clip runs out, but leaves the clip reference in place.
// Collect, or a later Play that takes the slot, releases that reference.
constexpr float kMaxPitch = 3.0f;

// std::clamp would let NaN through, so non-finite input becomes 0 first: silence here, a held
// position in ClampPitch.
float ClampVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
float ClampPitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.0f, kMaxPitch) : 0.0f; }
}  // namespace

struct AudioMixer::Impl {
    struct Voice {
        std::shared_ptr<const AudioClip> clip;  // set and reset on the game thread only
        const float* data = nullptr;
        std::size_t frames = 0;
        int channels = 1;
        double pos = 0.0;    // in clip frames
        double ratio = 1.0;  // clip rate / output rate
        float pitch = 1.0f;
        float gain = 0.0f;    // gain reached at the end of the last buffer
        float target = 0.0f;  // gain asked for
        bool loop = false;
        bool paused = false;
        bool active = false;
        std::uint32_t gen = 0;
    };
    mutable std::mutex m;
    std::array<Voice, kMaxVoices> voices;

    // The low 8 bits of an id hold the slot index plus one, the rest the generation: slot 2 at
    // generation 5 is (5 << 8) | 3 = 1283. A low byte of 0 wraps to a huge index and fails the
    // range test. An id whose slot was reused gives null, but a stopped voice is still found until
    // then. The caller must hold m.
    Voice* Get(VoiceId id) {
        if (id == 0) return nullptr;
        std::uint32_t index = (id & 0xFFu) - 1;
        if (index >= kMaxVoices) return nullptr;
        Voice& v = voices[index];
        return v.gen == (id >> 8) ? &v : nullptr;
    }
    const Voice* Get(VoiceId id) const { return const_cast<Impl*>(this)->Get(id); }
};

AudioMixer::AudioMixer(int outputRate) : impl_(std::make_unique<Impl>()), outputRate_(outputRate) {
    KR_ASSERT(outputRate > 0, "mixer output rate must be positive");
}

AudioMixer::~AudioMixer() = default;

VoiceId AudioMixer::Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
    if (!clip || clip->frames() == 0) return 0;
    // Locals are destroyed in reverse order, so this must be declared before the guard.
    std::shared_ptr<const AudioClip> old;  // freed outside the lock
    std::lock_guard<std::mutex> g(impl_->m);
    for (std::uint32_t i = 0; i < kMaxVoices; ++i) {
        Impl::Voice& v = impl_->voices[i];
        if (v.active) continue;
        old = std::move(v.clip);
        v.clip = std::move(clip);
        v.data = v.clip->samples();
        v.frames = v.clip->frames();
        v.channels = v.clip->channels();
        v.pos = 0.0;
        // A 22050 Hz clip on a 44100 Hz output gives 0.5: half a clip frame per output frame at
        // pitch 1.
        v.ratio = static_cast<double>(v.clip->sampleRate()) / outputRate_;
        v.pitch = ClampPitch(params.pitch);
        // Gain starts at the target, so the ramp in Mix does not soften the clip's attack.
        v.target = v.gain = ClampVolume(params.volume);
        v.loop = params.loop;
        v.paused = false;
        v.active = true;
        // Stays within the 24 bits an id has room for; after 0xFFFFFF comes 1, as 0 marks a slot
        // never played.
        v.gen = (v.gen + 1) & 0xFFFFFFu;
        if (v.gen == 0) v.gen = 1;
        return (v.gen << 8) | (i + 1);
    }
    return 0;
}

void AudioMixer::Set(VoiceId id, const VoiceParams& params) {
    std::lock_guard<std::mutex> g(impl_->m);
    if (Impl::Voice* v = impl_->Get(id)) {
        v->target = ClampVolume(params.volume);
        v->pitch = ClampPitch(params.pitch);
        v->loop = params.loop;
    }
}

void AudioMixer::Stop(VoiceId id) {
    std::lock_guard<std::mutex> g(impl_->m);
    if (Impl::Voice* v = impl_->Get(id)) v->active = false;
}

void AudioMixer::SetPaused(VoiceId id, bool paused) {
    std::lock_guard<std::mutex> g(impl_->m);
    if (Impl::Voice* v = impl_->Get(id)) v->paused = paused;
}

bool AudioMixer::IsActive(VoiceId id) const {
    std::lock_guard<std::mutex> g(impl_->m);
    const Impl::Voice* v = impl_->Get(id);
    return v && v->active;
}

bool AudioMixer::IsPaused(VoiceId id) const {
    std::lock_guard<std::mutex> g(impl_->m);
    const Impl::Voice* v = impl_->Get(id);
    return v && v->active && v->paused;
}

float AudioMixer::Position(VoiceId id) const {
    std::lock_guard<std::mutex> g(impl_->m);
    const Impl::Voice* v = impl_->Get(id);
    if (!v || !v->active) return 0.0f;
    return static_cast<float>(v->pos / v->clip->sampleRate());
}

int AudioMixer::ActiveVoices() const {
    std::lock_guard<std::mutex> g(impl_->m);
    int n = 0;
    for (const auto& v : impl_->voices) n += v.active ? 1 : 0;
    return n;
}

void AudioMixer::Collect() {
    // Outlives the inner scope, so the last references drop after the unlock and freeing a clip
    // does not hold up Mix.
    std::array<std::shared_ptr<const AudioClip>, kMaxVoices> done;
    {
        std::lock_guard<std::mutex> g(impl_->m);
        for (std::size_t i = 0; i < kMaxVoices; ++i)
            if (!impl_->voices[i].active && impl_->voices[i].clip) done[i] = std::move(impl_->voices[i].clip);
    }
}

void AudioMixer::Mix(float* out, int frames) {
    if (frames <= 0) return;
    std::memset(out, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames));
    if (AudioListener::pause()) return;
    const float master = AudioListener::volume();
    std::lock_guard<std::mutex> g(impl_->m);
    for (Impl::Voice& v : impl_->voices) {
        if (!v.active || v.paused) continue;
        const double step = v.pitch * v.ratio;
        const double n = static_cast<double>(v.frames);
        // A voice at pitch 0 holds its place in silence.
        if (step <= 0.0) {
            v.gain = v.target;
            continue;
        }
        // From 0 to 1 over 4 frames the gains are 0.25, 0.5, 0.75 and 1, as gain is raised before
        // use.
        const float dg = (v.target - v.gain) / static_cast<float>(frames);
        float gain = v.gain;
        double pos = v.pos;
        const float* d = v.data;
        const std::size_t last = v.frames - 1;
        int f = 0;
        for (; f < frames; ++f) {
            // A voice may arrive here already at its end, when the previous buffer finished
            // exactly there.
            if (pos >= n) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                pos = std::fmod(pos, n);
            }
            const std::size_t i = static_cast<std::size_t>(pos);
            const float frac = static_cast<float>(pos - static_cast<double>(i));
            // The sample after the last one is the first again when looping, itself otherwise.
            const std::size_t j = i < last ? i + 1 : (v.loop ? 0 : last);
            float l, r;
            if (v.channels == 1) {
                l = r = d[i] + (d[j] - d[i]) * frac;
            } else {
                l = d[2 * i] + (d[2 * j] - d[2 * i]) * frac;
                r = d[2 * i + 1] + (d[2 * j + 1] - d[2 * i + 1]) * frac;
            }
            gain += dg;
            out[2 * f] += l * gain;
            out[2 * f + 1] += r * gain;
            pos += step;
            // fmod copes with a step longer than the clip: with n = 4, 9.5 becomes 1.5.
            if (pos >= n && v.loop) pos = std::fmod(pos, n);
        }
        v.pos = pos;
        v.gain = v.target;
    }
    const int count = 2 * frames;
    // Master volume comes before the clamp, so a sum of 1.6 at volume 0.5 passes as 0.8,
    // unclipped.
    for (int k = 0; k < count; ++k) out[k] = std::clamp(out[k] * master, -1.0f, 1.0f);
}

// The voices' places moved on as Mix moves them, step for step, without reading a sample: what a
// run with no device needs, so that clips end and loops wrap on the same frames as when heard.
void AudioMixer::Advance(int frames) {
    if (frames <= 0 || AudioListener::pause()) return;
    std::lock_guard<std::mutex> g(impl_->m);
    for (Impl::Voice& v : impl_->voices) {
        if (!v.active || v.paused) continue;
        const double step = v.pitch * v.ratio;
        const double n = static_cast<double>(v.frames);
        v.gain = v.target;
        if (step <= 0.0) continue;
        double pos = v.pos;
        // Frame for frame as mixing moves it: a one-shot that has reached its end stops before the
        // next frame, a loop wraps as soon as it passes the end (so it is back inside before the next).
        if (pos >= n) {
            if (!v.loop) {
                v.active = false;
                continue;
            }
            pos = std::fmod(pos, n);
        }
        for (int f = 0; f < frames; ++f) {
            pos += step;
            if (!(pos >= n)) continue;
            if (v.loop) {
                pos = std::fmod(pos, n);
            } else if (f + 1 < frames) {
                v.active = false;
                break;
            }
        }
        v.pos = pos;
    }
}

}  // namespace engine
