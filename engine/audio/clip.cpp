// Clips and the clip library. Clips never change once made, so the mixer may read them without a lock.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/audio/audio.h"

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
    KR_ASSERT(channels_ == 1 || channels_ == 2, "audio clips are mono or stereo");
    KR_ASSERT(sampleRate_ > 0, "audio clip sample rate must be positive");
    frames_ = samples_.size() / static_cast<std::size_t>(channels_);
    samples_.resize(frames_ * channels_);
}

std::shared_ptr<AudioClip> AudioClip::FromFloat(std::string name, std::vector<float> interleaved, int channels,
                                                int sampleRate) {
    // NaN or runaway samples from a generator would poison the whole mix.
    for (float& s : interleaved) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    return std::make_shared<AudioClip>(std::move(name), std::move(interleaved), channels, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::FromInt16(std::string name, const std::int16_t* interleaved, std::size_t frames,
                                                int channels, int sampleRate) {
    std::vector<float> s(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(interleaved[i]) / 32768.0f;
    return std::make_shared<AudioClip>(std::move(name), std::move(s), channels, sampleRate);
}

float AudioClip::Peak() const {
    float p = 0.0f;
    for (float s : samples_) p = std::max(p, std::fabs(s));
    return p;
}

namespace AudioClips {
namespace {
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::shared_ptr<AudioClip>>& Library() {
    static std::map<std::string, std::shared_ptr<AudioClip>> lib;
    return lib;
}
}  // namespace

void Add(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    std::lock_guard<std::mutex> g(Lock());
    Library()[clip->name()] = std::move(clip);
}

std::shared_ptr<AudioClip> Find(const std::string& name) {
    std::lock_guard<std::mutex> g(Lock());
    auto it = Library().find(name);
    return it == Library().end() ? nullptr : it->second;
}

bool Has(const std::string& name) { return Find(name) != nullptr; }

void Remove(const std::string& name) {
    std::lock_guard<std::mutex> g(Lock());
    Library().erase(name);
}

void Clear() {
    std::lock_guard<std::mutex> g(Lock());
    Library().clear();
}

std::vector<std::string> Names() {
    std::lock_guard<std::mutex> g(Lock());
    std::vector<std::string> out;
    for (const auto& [k, v] : Library()) out.push_back(k);
    return out;
}
}  // namespace AudioClips

}  // namespace engine
