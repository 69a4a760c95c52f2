// Clips and the clip library. Clips never change once made, so the mixer may read them without a lock.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/audio/audio.h"

namespace engine {

// Takes the samples as they are, without the finite check and clamp of FromFloat, so a direct
// caller must pass clean values.
AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate) {
    KR_ASSERT(channels_ == 1 || channels_ == 2, "audio clips are mono or stereo");
    KR_ASSERT(sampleRate_ > 0, "audio clip sample rate must be positive");
    // Integer division drops a trailing partial frame: 5 stereo samples give 2 frames, and the
    // resize cuts the buffer to 4, so buffer and frame count agree.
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
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0, so no clamp is
    // needed.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(interleaved[i]) / 32768.0f;
    return std::make_shared<AudioClip>(std::move(name), std::move(s), channels, sampleRate);
}

float AudioClip::Peak() const {
    float p = 0.0f;
    // A NaN would be skipped, since max keeps p when the comparison is false; an empty clip gives
    // 0.
    for (float s : samples_) p = std::max(p, std::fabs(s));
    return p;
}

namespace AudioClips {
namespace {
// A clip still to be made. The entry outlives the lock while `make` runs, so a long synthesis never
// holds up lookups of other clips.
struct Pending {
    std::once_flag once;
    std::function<std::shared_ptr<AudioClip>()> make;
    std::shared_ptr<AudioClip> clip;
};

// Function-local statics are built on first use, so clips can be added even from another file's
// static initialiser.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}
std::map<std::string, std::shared_ptr<AudioClip>>& Library() {
    static std::map<std::string, std::shared_ptr<AudioClip>> lib;
    return lib;
}
std::map<std::string, std::shared_ptr<Pending>>& Waiting() {
    static std::map<std::string, std::shared_ptr<Pending>> waiting;
    return waiting;
}
}  // namespace

void Add(std::shared_ptr<AudioClip> clip) {
    if (!clip) return;
    std::lock_guard<std::mutex> g(Lock());
    // A name sits in at most one of the two maps; Names relies on this to list it once.
    Waiting().erase(clip->name());
    Library()[clip->name()] = std::move(clip);
}

void AddLazy(const std::string& name, std::function<std::shared_ptr<AudioClip>()> make) {
    if (!make) return;
    auto p = std::make_shared<Pending>();
    p->make = std::move(make);
    std::lock_guard<std::mutex> g(Lock());
    // Find looks in the library first, so an old clip left here would hide the new maker.
    Library().erase(name);
    Waiting()[name] = std::move(p);
}

std::shared_ptr<AudioClip> Find(const std::string& name) {
    std::shared_ptr<Pending> p;
    {
        std::lock_guard<std::mutex> g(Lock());
        auto it = Library().find(name);
        if (it != Library().end()) return it->second;
        auto w = Waiting().find(name);
        if (w == Waiting().end()) return nullptr;
        // This shared copy keeps the entry alive if Remove or Clear erases it after the lock is
        // released.
        p = w->second;
    }
    // The library lock is free here, so `make` may look up other clips, but finding its own name
    // would wait on itself. If it throws, the flag stays unset and a later Find tries again.
    std::call_once(p->once, [&] {
        std::shared_ptr<AudioClip> made = p->make();
        if (made && made->name() != name) {
            Log::Error("Audio clip \"" + name + "\" was made under the name \"" + made->name() + "\"");
            made.reset();
        }
        p->clip = std::move(made);
    });
    std::lock_guard<std::mutex> g(Lock());
    // Removed or replaced while it was being made: the library's word stands.
    auto w = Waiting().find(name);
    // Comparing pointers tells this entry from a newer one under the same name. Of several waiting
    // callers only the first publishes. A failed make is erased too, so later lookups return null
    // without retrying.
    if (w != Waiting().end() && w->second == p) {
        Waiting().erase(w);
        if (p->clip) Library()[name] = p->clip;
    }
    return p->clip;
}

bool Has(const std::string& name) {
    std::lock_guard<std::mutex> g(Lock());
    return Library().count(name) > 0 || Waiting().count(name) > 0;
}

void Remove(const std::string& name) {
    std::lock_guard<std::mutex> g(Lock());
    // Voices playing the clip hold their own reference, so its samples outlive the removal.
    Library().erase(name);
    Waiting().erase(name);
}

void Clear() {
    std::lock_guard<std::mutex> g(Lock());
    Library().clear();
    Waiting().clear();
}

std::vector<std::string> Names() {
    std::lock_guard<std::mutex> g(Lock());
    std::vector<std::string> out;
    for (const auto& [k, v] : Library()) out.push_back(k);
    for (const auto& [k, v] : Waiting()) out.push_back(k);
    // Each map is ordered by itself, but the two runs joined are not.
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace AudioClips

}  // namespace engine
