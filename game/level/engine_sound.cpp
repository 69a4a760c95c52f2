// Engine sound of a player train.
#include "game/level/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "game/level/frame_rate.h"
#include "game/level/game_manager.h"
#include "game/level/train_controller.h"
#include "game/track/track_cart.h"

using namespace engine;

TrainController* EngineSound::Train() const { return GetComponentInParent<TrainController>(); }

Korvane::Track::TrackCart* EngineSound::Cart() const { return GetComponentInParent<Korvane::Track::TrackCart>(); }

void EngineSound::Start() {
    // A source assigned beforehand is kept; otherwise the one on this same object is taken.
    if (!source) source = Handle<AudioSource>(GetComponent<AudioSource>());
    AudioSource* s = source.Get();
    if (!s) {
        Log::Warning("EngineSound on " + gameObject().name() + ": no AudioSource to play " + engineClip);
        return;
    }
    if (!AudioClips::Has(engineClip)) {
        Log::Warning("EngineSound on " + gameObject().name() + ": no sound named \"" + engineClip + "\"");
        return;
    }
    // Pitch and volume are set to idle before Play, so the first moment already sounds like a
    // resting engine.
    s->clip = engineClip;
    s->loop = true;
    s->pitch = idlePitch;
    s->volume = idleVolume;
    s->Play();
}

void EngineSound::Update() {
    AudioSource* s = source.Get();
    if (!s) return;
    const TrainController* tc = Train();
    // Braking the throttle pushes against the motion: the engine still works, so the size counts.
    const float throttle = tc ? std::clamp(std::fabs(tc->Accel), 0.0f, 1.0f) : 0.0f;
    // With a share of 0.05, full throttle takes the level from 0 to 0.05 in one 1/60 s frame and
    // to 0.0975 in the next. Frozen game time closes nothing, so the level holds.
    level_ += (throttle - level_) * frame_rate::Share(std::clamp(windUpShare, 0.0f, 1.0f), Time::deltaTime());
    float speed = 0.0f;
    // Without a cart, or with fullSpeed at 0, the speed part stays 0 and the division is never
    // reached.
    if (const Korvane::Track::TrackCart* c = Cart(); c && fullSpeed > 0.0f)
        speed = std::clamp(std::fabs(c->Speed) / fullSpeed, 0.0f, 1.0f);
    const float share = std::clamp(speedShare, 0.0f, 1.0f);
    // At level 1 and half of full speed this is 0.65 + 0.35 * 0.5 = 0.825, a pitch of 0.7 + 0.8 *
    // 0.825 = 1.36. Loudness follows the throttle alone.
    const float rise = (1.0f - share) * level_ + share * speed;
    s->pitch = std::clamp(idlePitch + (fullPitch - idlePitch) * rise, 0.0f, 3.0f);
    s->volume = std::clamp(idleVolume + (fullVolume - idleVolume) * level_, 0.0f, 1.0f);
}

void UseTrainSounds(GameManager& gm, GameObject& train) {
    const EngineSound* es = train.GetComponentInChildren<EngineSound>(true);
    if (!es || es->hornClip.empty()) return;
    if (!AudioClips::Has(es->hornClip)) {
        Log::Warning("Train " + train.name() + ": no horn named \"" + es->hornClip + "\"; keeping " + gm.HornClip);
        return;
    }
    // HornButton reads HornClip at each press, so the new horn is heard from the next press on.
    gm.HornClip = es->hornClip;
}
