// Rail joints under a player train: where its axles are, and a click for each one over each joint.
#include "game/level/rail_clicks.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "game/level/game_manager.h"
#include "game/level/train_controller.h"
#include "game/menus/progress_store.h"
#include "game/track/track_cart.h"

using namespace engine;
using Korvane::Track::TrackCart;

// ---------------------------------------------------------------- joints

RailJoints::RailJoints(std::vector<float> offsets, float spacing) : offsets_(std::move(offsets)), spacing_(spacing) {
    clicked_.reserve(offsets_.size());
    crossings_.reserve(offsets_.size());
}

const std::vector<std::size_t>& RailJoints::Roll(float distance) {
    clicked_.clear();
    if (offsets_.empty() || !(spacing_ > 0.0f) || !(distance > 0.0f) || !std::isfinite(distance)) return clicked_;
    const double before = rolled_;
    rolled_ += distance;
    if (distance >= spacing_) {
        for (std::size_t i = 0; i < offsets_.size(); ++i) clicked_.push_back(i);
        return clicked_;
    }
    // Axle i stands at rolled - offset; it runs over a joint when that passes a whole number of rails.
    crossings_.clear();
    for (std::size_t i = 0; i < offsets_.size(); ++i) {
        const double joint = std::floor((rolled_ - offsets_[i]) / spacing_);
        if (joint > std::floor((before - offsets_[i]) / spacing_))
            crossings_.push_back({joint * spacing_ + offsets_[i], i});
    }
    std::sort(crossings_.begin(), crossings_.end(),
              [](const Crossing& x, const Crossing& y) { return x.at < y.at || (x.at == y.at && x.axle < y.axle); });
    for (const Crossing& c : crossings_) clicked_.push_back(c.axle);
    return clicked_;
}

// ---------------------------------------------------------------- the component

namespace {

void CollectWheels(const Transform& t, std::vector<const Transform*>& out) {
    for (const Transform* child : t.children()) {
        if (child->gameObject().name() == "Wheel") out.push_back(child);
        else CollectWheels(*child, out);
    }
}

}  // namespace

void RailClicks::Start() {
    if (!source) source = Handle<AudioSource>(GetComponent<AudioSource>());
    if (!source) {
        Log::Warning("RailClicks on " + gameObject().name() + ": no AudioSource to play " + clip);
        SetEnabled(false);
        return;
    }
    if (!AudioClips::Has(clip)) {
        Log::Warning("RailClicks on " + gameObject().name() + ": no sound named \"" + clip + "\"");
        SetEnabled(false);
        return;
    }
    // The player's sound-effects volume, set in the menu's settings; a level has no settings page.
    soundVolume_ = ProgressStore().SoundEffectsVolume();
    train_ = Handle<TrainController>(GetComponentInParent<TrainController>());
    if (TrainController* train = train_.Get()) Measure(*train);
}

// The axles front to back, as distances behind the leading one: each cart's wheel sets in its own
// frame, the carts spaced as they stand at the start of the level.
void RailClicks::Measure(TrainController& train) {
    std::vector<float> offsets;
    leadingAxle_.clear();
    float cartAt = 0.0f;  // distance of this cart's middle behind the first cart's middle
    float leadFront = 0.0f;
    const TrackCart* previous = nullptr;
    for (const auto& h : train.AllCarts) {
        const TrackCart* cart = h.Get();
        if (!cart) continue;
        const Transform& ct = cart->transform();
        if (previous) cartAt += glm::distance(previous->transform().position(), ct.position());
        previous = cart;
        std::vector<const Transform*> wheels;
        CollectWheels(ct, wheels);
        std::vector<float> zs;  // along the cart, forward positive
        for (const Transform* w : wheels) zs.push_back(ct.InverseTransformPoint(w->position()).z);
        if (zs.empty()) zs.push_back(0.0f);
        std::sort(zs.begin(), zs.end(), std::greater<float>());
        // The two wheels of an axle (and a steam engine's coupled wheels side by side) are one.
        zs.erase(std::unique(zs.begin(), zs.end(), [](float a, float b) { return std::fabs(a - b) < 0.02f; }),
                 zs.end());
        if (offsets.empty()) leadFront = zs.front();
        for (std::size_t k = 0; k < zs.size(); ++k) {
            offsets.push_back(cartAt + leadFront - zs[k]);
            leadingAxle_.push_back(k % 2 == 0);
        }
    }
    joints_ = RailJoints(std::move(offsets), jointSpacing);
    measured_ = true;
}

void RailClicks::FixedUpdate() {
    TrainController* train = train_.Get();
    if (!train) return;
    if (!measured_) Measure(*train);
    const TrackCart* lead = train->FirstCart.Get();
    if (!lead) return;
    const float speed = std::fabs(lead->Speed);
    if (!(speed >= minSpeed) || !std::isfinite(speed)) return;
    const std::vector<std::size_t>& over = joints_.Roll(speed * Time::fixedDeltaTime());
    if (over.empty()) return;
    AudioSource* s = source.Get();
    if (!s || !s->isActiveAndEnabled()) return;
    const float pace = fullSpeed > 0.0f ? std::clamp(speed / fullSpeed, 0.0f, 1.0f) : 1.0f;
    float volume = quietVolume + (fullVolume - quietVolume) * pace;
    const GameManager* gm = GameManager::Live();
    if (gm && gm->CurCamera == 1) volume *= cabBoost;  // the front camera is the cab's
    volume = std::clamp(volume * soundVolume_, 0.0f, 1.0f);
    for (std::size_t axle : over) {
        ++clicks_;
        if (volume <= 0.0f) continue;
        // Each wheel rings a little differently, so a long train does not sound like one machine.
        const float pitch = 0.92f + 0.04f * static_cast<float>(axle % 5) + 0.1f * pace;
        s->pitch = pitch;
        s->PlayOneShot(clip, leadingAxle_[axle] ? volume : 0.8f * volume);
    }
}
