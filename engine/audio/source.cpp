// AudioSource and AudioListener components and their registration.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "engine/audio/audio.h"

namespace engine {

namespace {
// Plays named clips through the current audio system's mixer and, when no system is found,
// imitates playback from the unscaled clock so that isPlaying and time still answer. A source has
// one main voice plus a list of one-shots: Play replaces the main voice, PlayOneShot adds to the
// list, and StopVoices ends both. LateUpdate pushes the fields into the main voice, so edits to
// volume, pitch, mute or loop reach it without a new Play. Listener volume and pause belong to no
// instance; they are atomics shared by the whole process.
std::atomic<float> g_listenerVolume{1.0f};
std::atomic<bool> g_listenerPause{false};

AudioMixer* CurrentMixer() {
    AudioSystem* s = AudioSystem::Find();
    return s ? &s->mixer() : nullptr;
}
}  // namespace

float AudioListener::volume() { return g_listenerVolume.load(std::memory_order_relaxed); }
void AudioListener::SetVolume(float v) {
    // NaN would pass through std::clamp unchanged, so non-finite input becomes 0; infinity
    // therefore mutes as well instead of giving 1.
    g_listenerVolume.store(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
}
void AudioListener::SetPause(bool paused) { g_listenerPause.store(paused, std::memory_order_relaxed); }
bool AudioListener::pause() { return g_listenerPause.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------- source

namespace {
// Volume is clamped before scaling: volume 1.8 with scale 0.5 gives 0.5, not 0.9. Mute only zeroes
// the volume and does not stop the voice.
VoiceParams ParamsOf(const AudioSource& s, float scale, bool loop) {
    VoiceParams p;
    p.volume = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f) * scale;
    p.pitch = s.pitch;
    p.loop = loop;
    return p;
}
}  // namespace

void AudioSource::OnEnable() {
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() { StopVoices(); }

void AudioSource::OnDestroy() { StopVoices(); }

void AudioSource::StopVoices() {
    if (AudioMixer* m = CurrentMixer()) {
        m->Stop(voice_);
        for (VoiceId v : oneShots_) m->Stop(v);
    }
    // Zero means "no main voice", which isPlaying and Push test for.
    voice_ = 0;
    oneShots_.clear();
    virtualPlaying_ = false;
    virtualPaused_ = false;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("Can not play a disabled audio source (" + gameObject().name() + ")");
        return;
    }
    AudioMixer* m = CurrentMixer();
    // Stopping comes before the clip checks, so Play with an empty or unknown clip still ends the
    // main voice. One-shots carry on.
    if (m) m->Stop(voice_);
    voice_ = 0;
    virtualPlaying_ = false;
    virtualPaused_ = false;
    playingClip_.clear();
    if (clip.empty()) return;
    std::shared_ptr<AudioClip> c = AudioClips::Find(clip);
    if (!c) {
        Log::Warning("AudioSource on " + gameObject().name() + ": no audio clip named \"" + clip + "\"");
        return;
    }
    playingClip_ = clip;
    if (m) {
        voice_ = m->Play(c, ParamsOf(*this, 1.0f, loop));
    } else {
        virtualPlaying_ = true;
        virtualStart_ = Time::unscaledTime();
        virtualLength_ = c->length();
    }
}

void AudioSource::Stop() {
    StopVoices();
    playingClip_.clear();
}

void AudioSource::Pause() {
    if (AudioMixer* m = CurrentMixer()) m->SetPaused(voice_, true);
    if (virtualPlaying_ && !virtualPaused_) {
        virtualPaused_ = true;
        virtualPausedAt_ = Time::unscaledTime();
    }
}

void AudioSource::UnPause() {
    if (AudioMixer* m = CurrentMixer()) m->SetPaused(voice_, false);
    if (virtualPlaying_ && virtualPaused_) {
        virtualPaused_ = false;
        // Moves the start on by the length of the pause: started at 10, paused at 12, resumed at
        // 15 gives 13, so two seconds have still been played.
        virtualStart_ += Time::unscaledTime() - virtualPausedAt_;
    }
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    if (!isActiveAndEnabled()) {
        Log::Warning("Can not play a disabled audio source (" + gameObject().name() + ")");
        return;
    }
    std::shared_ptr<AudioClip> c = AudioClips::Find(clipName);
    if (!c) {
        Log::Warning("AudioSource on " + gameObject().name() + ": no audio clip named \"" + clipName + "\"");
        return;
    }
    AudioMixer* m = CurrentMixer();
    if (!m) return;
    // Finished voices are dropped here, which keeps the list from growing with each shot.
    std::erase_if(oneShots_, [m](VoiceId v) { return !m->IsActive(v); });
    // One-shots never loop and keep the parameters they started with, since Push updates only
    // voice_. A zero id is not stored.
    if (VoiceId v = m->Play(c, ParamsOf(*this, std::clamp(volumeScale, 0.0f, 1.0f), false))) oneShots_.push_back(v);
}

bool AudioSource::isPlaying() const {
    if (!isActiveAndEnabled()) return false;
    if (AudioMixer* m = CurrentMixer()) return voice_ != 0 && m->IsActive(voice_) && !m->IsPaused(voice_);
    if (!virtualPlaying_ || virtualPaused_) return false;
    if (loop) return true;
    float rate = std::clamp(pitch, 0.0f, 3.0f);
    // At zero pitch the clip makes no progress, so it never reaches its end.
    if (rate <= 0.0f) return true;
    return (Time::unscaledTime() - virtualStart_) * rate < virtualLength_;
}

float AudioSource::time() const {
    if (AudioMixer* m = CurrentMixer()) return m->Position(voice_);
    if (!virtualPlaying_) return 0.0f;
    double now = virtualPaused_ ? virtualPausedAt_ : Time::unscaledTime();
    double t = (now - virtualStart_) * std::clamp(pitch, 0.0f, 3.0f);
    // At 9 seconds into a 4 second clip, a loop reports 1 and a single play reports 4.
    if (virtualLength_ > 0) t = loop ? std::fmod(t, virtualLength_) : std::min<double>(t, virtualLength_);
    return static_cast<float>(t);
}

void AudioSource::LateUpdate() { Push(); }

void AudioSource::Push() {
    // A new clip name stops what was playing, as a source plays one clip at a time.
    if (!playingClip_.empty() && clip != playingClip_) {
        AudioMixer* m = CurrentMixer();
        if (m) m->Stop(voice_);
        voice_ = 0;
        virtualPlaying_ = false;
        playingClip_.clear();
        // Nothing starts the new clip here; that takes another Play.
        return;
    }
    if (voice_ == 0) return;
    if (AudioMixer* m = CurrentMixer()) m->Set(voice_, ParamsOf(*this, 1.0f, loop));
}

void RegisterAudioTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeBuilder<AudioListener>("AudioListener");
    TypeBuilder<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("loop", &AudioSource::loop)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop)
        .Op("Pause", &AudioSource::Pause)
        .Op("UnPause", &AudioSource::UnPause);
}

}  // namespace engine
