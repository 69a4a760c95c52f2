#include "game/level/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/ui/ui.h"
#include "game/level/desktop_controls.h"
#include "game/level/game_manager.h"
#include "game/level/lineside.h"
#include "game/level/train_controller.h"
#include "game/level/turn_slider.h"
#include "game/level/turn_trigger.h"
#include "game/stations/passenger.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"
#include "game/track/track_manager.h"

using namespace engine;
using Korvane::Track::Track;
using Korvane::Track::TrackCart;
using Korvane::Track::TrackManager;

namespace {

// Where the engine collider sits ahead of the lead cart's centre.
constexpr float kEngineAhead = 0.9f;
// Under drag alone a train's speed falls in proportion to the distance it still rolls, so a speed
// that shrinks with the distance left brings it to a stand at the spot.
constexpr float kApproachSlope = 0.25f;
constexpr float kCreepSpeed = 0.6f;  // track units per second; well under the station threshold
constexpr float kBrakeMargin = 0.6f;
// The lever: this much of its travel per unit of speed (track units a second) missing, and the trim
// that builds up per second for a speed still missing (a grade, a heavier train than reckoned).
constexpr float kLeverGain = 1.0f;
constexpr float kLeverTrim = 0.3f;
// Cruising this far under the posted limit (display units); braking once within kCeilingMargin of
// it, until back under by kOverspeedRelease (track units a second).
constexpr float kLimitMargin = 4.0f;
constexpr float kCeilingMargin = 1.5f;
constexpr float kOverspeedRelease = 0.1f;
// How far short of a red signal's scoring volume the engine comes to a stand.
constexpr float kSignalStandOff = 6.0f;
// How far ahead a lower speed limit is slowed for.
constexpr float kLimitLookAhead = 40.0f;

bool Shown(const Handle<GameObject>& h) { return h && h->activeInHierarchy(); }

void Click(const Handle<GameObject>& h) {
    if (GameObject* g = h.Get())
        if (Button* b = g->GetComponent<Button>()) b->Press();
}

// Someone of the selected train is still on the way aboard (or off).
bool PassengersWalking(const GameManager& gm) {
    GameObject* train = gm.PlayerTrain();
    if (!train) return false;
    for (Passenger* p : train->GetComponentsInChildren<Passenger>(true))
        if (p->walking()) return true;
    return false;
}

// The lever that holds `speed` on level track: where the push of the current piece (scaled by the
// lever) meets the cart's running drag, as the train's data sheet gives its top speed.
float HoldingThrottle(const TrackCart& cart, float speed) {
    const Track* piece = cart.CurrentTrack();
    const Rigidbody* body = cart.GetComponent<Rigidbody>();
    if (!piece || !piece->acceleration || !body) return 0.0f;
    const float top = piece->acceleration->maxForce / (body->mass * cart.runningDrag);
    if (!(top > 0.0f) || !std::isfinite(top)) return 0.0f;
    return std::clamp(speed / top, 0.0f, 1.0f);
}

}  // namespace

float RouteDistanceOf(const Vec3& world) {
    TrackManager* tm = TrackManager::instance.Get();
    if (!tm) return -1.0f;
    float best = std::numeric_limits<float>::max(), bestDistance = -1.0f, before = 0.0f;
    for (const auto& h : tm->GameTracks) {
        Track* piece = h.Get();
        if (!piece) continue;
        Vec3 local = piece->WorldToCurve(world);
        float f = std::clamp(piece->Curve().GetFraction(local), 0.0f, 1.0f);
        float miss = glm::distance(piece->Curve().GetPointAt(f).position, local);
        if (miss < best) {
            best = miss;
            bestDistance = before + f * piece->Length();
        }
        before += piece->Length();
    }
    return bestDistance;
}

// ---------------------------------------------------------------- autopilot

Autopilot* Autopilot::Attach(Engine& engine) {
    GameObject* g = engine.CreateObject("Autopilot");
    // It plays on through the scene changes: menus, loading, the level, the results.
    GameObject::DontDestroyOnLoad(g);
    auto* a = g->AddComponent<Autopilot>();
    Log::Info("Autopilot engaged");
    return a;
}

void Autopilot::StartLevel(GameManager& gm) {
    level_ = Handle<GameManager>(&gm);
    surveyed_ = false;
    stops_.clear();
    junctions_.clear();
    hornZones_.clear();
    signals_.clear();
    speedZones_.clear();
    buttonSeenAt_ = drivingSince_ = -1.0f;
    nextStop_ = nextReport_ = 0.0f;
    // The controls of the last level went with it; a held turn knob is shared by the whole game.
    braking_ = horn_ = overspeed_ = false;
    hold_ = 0.0f;
    if (turning_) TurnSlider::Dragging = false;
    turning_ = false;
}

void Autopilot::Survey() {
    surveyed_ = true;
    Engine& e = gameObject().engine();
    e.ForEachObject(
        [&](GameObject& g) {
            if (g.CompareTag("ParkingTrigger"))
                stops_.push_back({Handle<GameObject>(&g), RouteDistanceOf(g.transform().position())});
            if (g.name() == "HornZoneMain") {
                const Vec3 at = g.transform().position();
                hornZones_.push_back({Handle<GameObject>(&g), at, RouteDistanceOf(at)});
            }
            if (auto* t = g.GetComponent<TurnTrigger>()) junctions_.emplace_back(t);
            if (g.GetComponent<SignalXPTrigger>())
                signals_.push_back({Handle<GameObject>(&g), RouteDistanceOf(g.transform().position())});
            if (g.CompareTag("SpeedZone") && g.GetComponent<SpeedZone>())
                speedZones_.push_back({Handle<GameObject>(&g), RouteDistanceOf(g.transform().position())});
        },
        true);
    std::sort(stops_.begin(), stops_.end(), [](const Stop& a, const Stop& b) { return a.distance < b.distance; });
}

// The knob flag is shared by the whole game: a held turn must not outlive the driver.
void Autopilot::OnDestroy() {
    if (turning_) TurnSlider::Dragging = false;
}

void Autopilot::SetBrake(GameManager& gm, bool down) {
    if (down == braking_) return;
    braking_ = down;
    gm.Brake(down);
    gm.BrakeSound(down);
}

void Autopilot::SetHorn(GameManager& gm, bool on) {
    if (on == horn_) return;
    horn_ = on;
    gm.HornButton(on);
}

void Autopilot::Update() {
    if (DriveAds()) return;
    GameManager* gm = GameManager::Live();
    if (!gm) {
        DriveScreens();
        return;
    }
    if (level_.Get() != gm) StartLevel(*gm);
    if (ReadHelp(*gm)) return;
    TrainController* tc = gm->trainController.Get();
    if (!tc || Time::timeScale() == 0.0f) return;  // not started yet, or paused / crashed / a help overlay
    if (!surveyed_) Survey();

    // At a station: press each door button a moment after it shows, as a player reads it first; the doors
    // close only once everyone walking aboard is in.
    const Handle<GameObject> open = gm->DoorsButtons.size() > 0 ? gm->DoorsButtons[0] : Handle<GameObject>();
    const Handle<GameObject> close = gm->DoorsButtons.size() > 1 ? gm->DoorsButtons[1] : Handle<GameObject>();
    if (Shown(open) || Shown(close)) {
        if (buttonSeenAt_ < 0.0f) buttonSeenAt_ = Time::time();
        const bool boarding = !Shown(open) && PassengersWalking(*gm);
        if (!boarding && Time::time() - buttonSeenAt_ >= dwellSeconds) {
            Click(Shown(open) ? open : close);
            buttonSeenAt_ = -1.0f;
        }
        drivingSince_ = -1.0f;
        return;
    }
    buttonSeenAt_ = -1.0f;
    if (gm->UIControlls && !gm->UIControlls->activeInHierarchy()) {
        drivingSince_ = -1.0f;
        return;  // a shot is playing: no controls to touch
    }
    if (gm->LevelCompleted) {
        // Arrived: hands off the lever while the passengers alight.
        if (Slider* lever = gm->AccelSlider.Get()) lever->SetValue(0.0f);
        SetBrake(*gm, false);
        SetHorn(*gm, false);
        return;
    }
    if (drivingSince_ < 0.0f) drivingSince_ = Time::time();
    Drive(*gm, *tc);
}

bool Autopilot::ReadHelp(GameManager& gm) {
    // The later panels of chains are listed on the level's keys, which stand beside the controller.
    DesktopControls* keys = gm.gameObject().GetComponent<DesktopControls>();
    GameObject* help = keys ? DesktopControls::FrontHelp(gm, keys->helpPanels) : DesktopControls::FrontHelp(gm);
    if (!help) {
        helpSeen_ = nullptr;
        return false;
    }
    if (help != helpSeen_) {
        helpSeen_ = help;
        helpSeenAt_ = Time::unscaledTime();
    }
    // A panel that freezes the game holds everything up; one that does not is read while driving on.
    if (Time::unscaledTime() - helpSeenAt_ >= helpDwellSeconds) {
        DesktopControls::DismissHelp(*help);
        helpSeen_ = nullptr;
    }
    return Time::timeScale() == 0.0f;
}

void Autopilot::Drive(GameManager& gm, TrainController& tc) {
    TrackCart* lead = tc.FirstCart.Get();
    Slider* lever = gm.AccelSlider.Get();
    if (!lead || !lever) return;
    const float progress = tc.Progress();
    const float front = progress + kEngineAhead;

    // Junctions: hold the knob toward the numbered route's branch while on the piece before the points.
    bool wantTurn = false;
    for (const auto& h : junctions_) {
        TurnTrigger* j = h.Get();
        Track* entry = j ? j->EntryTrack.Get() : nullptr;
        if (!entry || lead->CurrentTrack() != entry) continue;
        Track* left = j->LeftTrack.Get();
        bool leftIsRoute = left && left->TrackIndex > 0;
        Track* route = leftIsRoute ? left : j->RightTrack.Get();
        if (entry->NextTrack() != route) {
            gm.TakeTurn(leftIsRoute);
            wantTurn = true;
        }
    }
    if (wantTurn != turning_) {
        TurnSlider::Dragging = wantTurn;
        turning_ = wantTurn;
    }

    // Next stopping spot still to be made, else the end of the line.
    float target = std::numeric_limits<float>::max();
    for (const Stop& s : stops_)
        if (s.spot && s.spot->activeSelf() && s.distance > front - 2.0f) {
            target = s.distance;
            break;
        }
    TrackManager* tm = TrackManager::instance.Get();
    if (tm && tm->TotalTrackLength > 0.0f) target = std::min(target, tm->TotalTrackLength - 3.0f);
    // A red signal ahead whose volume has not been passed: wait short of it for green.
    bool atSignal = false;
    for (const Lineside& s : signals_) {
        GameObject* volume = s.object.Get();
        if (!volume || !volume->activeSelf() || s.distance < front - 1.0f) continue;
        Signal* signal = volume->GetComponent<SignalXPTrigger>()->MySignal.Get();
        if (signal && signal->SignalOn && s.distance - kSignalStandOff < target) {
            target = s.distance - kSignalStandOff;
            atSignal = true;
        }
    }
    nextStop_ = target;
    const float left = target - front;
    if (atSignal && left < 0.5f) {
        // Come to a stand and hold there: a red signal is not crept past as a stopping spot is.
        hold_ = 0.0f;
        lever->SetValue(0.0f);
        SetBrake(gm, true);
        SetHorn(gm, false);
        return;
    }

    // Cruise a little under the posted limit (or a lower one just ahead); ease off toward the spot;
    // brake when well over.
    const float speed = lead->Speed;
    int limit = gm.CurSpeedLimit;
    for (const Lineside& z : speedZones_) {
        GameObject* zone = z.object.Get();
        if (!zone || z.distance < front || z.distance > front + kLimitLookAhead) continue;
        limit = std::min(limit, zone->GetComponent<SpeedZone>()->Limit);
    }
    const float cruise = std::max(kCreepSpeed, (limit - kLimitMargin) / TrackCart::kDisplaySpeedFactor);
    const float wanted = std::min(cruise, kApproachSlope * std::max(0.0f, left) + (atSignal ? 0.0f : kCreepSpeed));
    // The posted limit is never reached: over the ceiling the brake goes on and stays on until the
    // speed is back a little under it (a downhill can push past what the lever alone holds).
    const float ceiling = std::max(kCreepSpeed, (limit - kCeilingMargin) / TrackCart::kDisplaySpeedFactor);
    if (speed > ceiling) overspeed_ = true;
    else if (speed < ceiling - kOverspeedRelease) overspeed_ = false;
    if (overspeed_ || speed > wanted + kBrakeMargin) {
        lever->SetValue(0.0f);
        SetBrake(gm, true);
        hold_ = 0.0f;
    } else {
        SetBrake(gm, false);
        // As a careful driver does: the lever that holds the wanted speed on the level, eased back
        // as the speed comes up to it rather than left open until it is passed, and trimmed for the
        // grades on the way.
        const float err = wanted - speed;
        const float v = HoldingThrottle(*lead, wanted) + hold_ + kLeverGain * err;
        const float cap = cruiseThrottle;
        if (v > 0.0f && v < cap) hold_ = std::clamp(hold_ + kLeverTrim * err * Time::deltaTime(), -cap, cap);
        lever->SetValue(std::clamp(v, 0.0f, cap));
    }

    // The horn: a short blast on leaving, and through any horn zone ahead.
    bool hornWanted = Time::time() - drivingSince_ < 1.2f;
    // The route is fixed once the level runs; should it change, every zone is measured again.
    const std::size_t pieces = tm ? tm->GameTracks.size() : 0;
    const float length = tm ? tm->TotalTrackLength : 0.0f;
    const bool sameRoute = pieces == routePieces_ && length == routeLength_;
    routePieces_ = pieces;
    routeLength_ = length;
    for (HornZone& z : hornZones_) {
        GameObject* g = z.zone.Get();
        if (!g || !g->activeSelf()) continue;
        const Vec3 at = g->transform().position();
        if (!sameRoute || at != z.at) {
            z.at = at;
            z.distance = RouteDistanceOf(at);
        }
        const float d = z.distance - front;
        if (d > -6.0f && d < 12.0f) hornWanted = true;
    }
    SetHorn(gm, hornWanted);

    if (Time::time() >= nextReport_) {
        nextReport_ = Time::time() + 10.0f;
        const Vec3 at = lead->transform().position();
        char line[200];
        std::snprintf(
            line, sizeof line,
            "Autopilot: %.0f of %.0f units, speed %d, lever %.2f, next stop at %.0f, cart at (%.1f, %.1f, %.1f)",
            progress, tm ? tm->TotalTrackLength : 0.0f, gm.TrainSpeed, lever->value(), target, at.x, at.y, at.z);
        Log::Info(line);
    }
}
