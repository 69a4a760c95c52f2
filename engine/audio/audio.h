// Sound: PCM clips kept in a library by name, AudioSource components, the global listener volume, our
// own mixer and the device that plays it (SDL2, or a null device that consumes sound at the frame rate).
// SDL types stay inside the module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {

// ---------------------------------------------------------------- clips

// An immutable sound held in memory as interleaved float samples (mono or stereo).
class AudioClip {
public:
    static std::shared_ptr<AudioClip> FromFloat(std::string name, std::vector<float> interleaved, int channels,
                                                int sampleRate);
    static std::shared_ptr<AudioClip> FromInt16(std::string name, const std::int16_t* interleaved, std::size_t frames,
                                                int channels, int sampleRate);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::size_t frames() const { return frames_; }
    float length() const { return sampleRate_ > 0 ? static_cast<float>(frames_) / sampleRate_ : 0.0f; }
    const float* samples() const { return samples_.data(); }
    // Largest absolute sample value.
    float Peak() const;

    AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate);

private:
    std::string name_;
    std::vector<float> samples_;
    int channels_;
    int sampleRate_;
    std::size_t frames_;
};

// Clips by name: scene files and components refer to clips by their name. Safe to use from any thread.
namespace AudioClips {
void Add(std::shared_ptr<AudioClip> clip);  // replaces a clip of the same name
// A clip made on first use: the first Find (on any thread) runs `make` once, and callers on other
// threads wait for it. Replaces a clip of the same name. `make` must be safe to run on any thread.
void AddLazy(const std::string& name, std::function<std::shared_ptr<AudioClip>()> make);
std::shared_ptr<AudioClip> Find(const std::string& name);
bool Has(const std::string& name);  // made or waiting to be made; never makes one
void Remove(const std::string& name);
void Clear();
std::vector<std::string> Names();
}  // namespace AudioClips

// ---------------------------------------------------------------- mixer

// A voice in a mixer: index and generation, so a stale id never touches a reused voice. 0 is no voice.
using VoiceId = std::uint32_t;

struct VoiceParams {
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback rate, 0..3; 0 stands still
    bool loop = false;
};

// Mixes voices into interleaved stereo float frames. The game thread starts, changes and stops voices;
// the device thread calls Mix. Mix never allocates. Output is scaled by the listener volume and clamped.
class AudioMixer {
public:
    static constexpr int kMaxVoices = 64;
    explicit AudioMixer(int outputRate = 48000);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int outputRate() const { return outputRate_; }

    // 0 when the clip is empty or every voice is busy.
    VoiceId Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
    void Set(VoiceId v, const VoiceParams& params);
    void Stop(VoiceId v);
    void SetPaused(VoiceId v, bool paused);
    // Playing: started and not yet finished or stopped (a paused voice still counts).
    bool IsActive(VoiceId v) const;
    bool IsPaused(VoiceId v) const;
    // Position in seconds of the clip.
    float Position(VoiceId v) const;
    int ActiveVoices() const;

    // Writes `frames` stereo frames (2 × frames floats).
    void Mix(float* out, int frames);
    // Moves the voices on by `frames` exactly as Mix would, without making the samples.
    void Advance(int frames);
    // Releases the clips of voices that ended (game thread; keeps deallocation off the device thread).
    void Collect();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int outputRate_;
};

// ---------------------------------------------------------------- components

// The listener: its static volume (0..1) scales every sound and outlives scenes. The component itself has
// no behaviour; scenes put one on the camera.
class AudioListener : public Component {
public:
    static float volume();
    static void SetVolume(float v);  // clamped to 0..1
    static void SetPause(bool paused);
    static bool pause();
};

// Plays a clip from the library. A disabled source (or one on an inactive object) is silent: disabling stops
// it and Play does nothing. Field changes (volume, pitch, loop, mute) reach the sound after the frame's updates.
class AudioSource : public Component {
public:
    std::string clip;  // a name in AudioClips
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool playOnAwake = true;
    bool mute = false;

    void Play();
    void Stop();  // also stops one-shots
    void Pause();
    void UnPause();
    // A fire-and-forget sound through this source's volume and pitch.
    void PlayOneShot(const std::string& clipName, float volumeScale = 1.0f);
    bool isPlaying() const;
    // Seconds into the clip.
    float time() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    void Push();
    void StopVoices();
    VoiceId voice_ = 0;
    std::vector<VoiceId> oneShots_;
    std::string playingClip_;
    // Without an AudioSystem (logic tests) the source keeps time itself.
    bool virtualPlaying_ = false;
    bool virtualPaused_ = false;
    double virtualStart_ = 0;
    double virtualPausedAt_ = 0;
    float virtualLength_ = 0;
};

void RegisterAudioTypes();

// ---------------------------------------------------------------- system

struct AudioSettings {
    enum class Device { Auto, Null };
    // Auto opens an SDL2 device and falls back to the null device when there is none.
    Device device = Device::Auto;
    int sampleRate = 48000;
    int bufferFrames = 1024;
};

// Owns the mixer and the device; made by the app (or a test) for its engine and removed when destroyed.
class AudioSystem : public System {
public:
    explicit AudioSystem(Engine& engine, AudioSettings settings = {});
    ~AudioSystem() override;

    AudioMixer& mixer() { return *mixer_; }
    // False when the null device plays (no sound card, SDL_AUDIODRIVER unusable, or asked for).
    bool hasDevice() const { return device_ != nullptr; }
    const std::string& deviceName() const { return deviceName_; }

    // The system of the current engine, or null.
    static AudioSystem* Find();

    void EndFrame() override;
    int order() const override { return 100; }

    struct Device;

private:
    Engine& engine_;
    std::unique_ptr<AudioMixer> mixer_;
    std::unique_ptr<Device> device_;
    std::string deviceName_ = "null";
    double nullCarry_ = 0.0;
};

}  // namespace engine
