/*
 * Turns the locomotive's physics contacts into calls on the live GameManager, and does nothing
 * while there is none. Entering a volume handles what is decided on the spot, such as help panels,
 * signal scores and speed limits. Staying inside one handles what may become true later, such as
 * braking far enough, sounding the horn or dragging the turn slider. Leaving settles a horn zone
 * that was passed in silence, and hitting a barricade ends in the life panel. Spent objects are
 * deactivated or retagged, and the later callbacks rely on that.
 */
#include "game/level/train_engine.h"

#include "engine/physics/physics.h"
#include "game/level/ai_train.h"
#include "game/level/game_manager.h"
#include "game/level/hud_widgets.h"
#include "game/level/lineside.h"
#include "game/level/train_controller.h"
#include "game/level/turn_slider.h"
#include "game/level/turn_trigger.h"
#include "game/stations/station_figures.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"

using namespace engine;

namespace {

void Show(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}

void FreezeAndShow(const Handle<GameObject>& help) {
    // Only a shown panel can be tapped to resume: with none wired here the freeze would never end.
    if (!help) return;
    Time::SetTimeScale(0.0f);
    Show(help, true);
}

}  // namespace

// Names are tested first, then tags and components, and the first match returns, so an object that
// fits several cases gets only the earliest reaction.
void TrainEngine::OnTriggerEnter(Collider& other) {
    GameManager* gm = GameManager::Live();
    if (!gm) return;
    GameObject& g = other.gameObject();
    const std::string& name = g.name();
    if (name == "LeftTurnIndicator") return gm->ShowLeftTurnIndicator();
    if (name == "RightTurnIndicator") return gm->ShowRightTurnIndicator();
    if (name == "HideIndicators") return gm->HideIndicators();
    if (name == "CamerRotateHelp") return Show(gm->CamRotateHelp, true);
    if (name == "PinchHelp") {
        // The camera hints replace one another: rotate gives way to pinch, and pinch to the camera
        // help. The first two leave the train rolling; the last freezes the game.
        Show(gm->CamRotateHelp, false);
        Show(gm->PinchHelp, true);
        return;
    }
    if (name == "CamHelp") {
        Show(gm->PinchHelp, false);
        FreezeAndShow(gm->CamHelp);
        return;
    }
    if (name == "LeftTurnHelp") {
        if (gm->SelLevel == 2) FreezeAndShow(gm->LeftTurnHelp);
        return;
    }
    if (name == "HornZoneHelp") return FreezeAndShow(gm->HornZoneHelp);
    if (name == "SignalHelp") return FreezeAndShow(gm->SignalHelp);
    if (name == "BrakeHelpEnd") return FreezeAndShow(gm->BrakeHelpEnd);
    // The comparison is strict: with a limit of 60, a speed of 59 earns 10 points and exactly 60
    // costs 5.
    if (g.CompareTag("XPTrigger")) return gm->AddXP(gm->TrainSpeed < gm->CurSpeedLimit ? 10 : -5);
    if (auto* scoring = g.GetComponent<SignalXPTrigger>()) {
        Signal* signal = scoring->MySignal.Get();
        // A scoring volume with no signal wired counts as green and earns the 100 points.
        if (signal && signal->SignalOn) {
            gm->ShowtextPop("Signal Jumped: -50XP", false);
            gm->AddXP(-50);
        } else {
            gm->AddXP(100);
            gm->ShowtextPop("Signal XP : +100XP", true);
        }
        // Switched off after scoring, so backing up and passing again neither pays nor costs a
        // second time.
        g.SetActive(false);
        return;
    }
    if (auto* point = g.GetComponent<AITrigger>()) {
        // Other kinds of trigger are left active and untouched.
        if (point->TriggerType != TriggerType::StartTrigger) return;
        point->StartAITrain();
        g.SetActive(false);
        if (gm->SelLevel != 2) gm->ShowtextPop("SIGNAL APPROACING", true);
        return;
    }
    if (auto* figures = g.GetComponent<CharEnabler>()) {
        // The station's note goes through the live controller; the figures do not know the level.
        if (!CharEnabler::ShowtextPop)
            CharEnabler::ShowtextPop = [](const std::string& text, bool ispossitive) {
                // The controller is looked up on each call rather than captured, because this
                // static callback is installed once and can outlive the level that installed it.
                if (GameManager* live = GameManager::Live()) live->ShowtextPop(text, ispossitive);
            };
        figures->EnableCharSet();
        return;
    }
    if (g.CompareTag("SpeedZone")) {
        // A zone without its component still limits the train, at the component's default.
        auto* zone = g.GetComponent<SpeedZone>();
        // The default is read from a temporary SpeedZone, so the number stays in one place. The
        // new limit also decides later XPTrigger scores.
        gm->CurSpeedLimit = zone ? zone->Limit : SpeedZone{}.Limit;
        hud::SetText(gm->SpeedLimitText, std::to_string(gm->CurSpeedLimit));
    }
}

void TrainEngine::OnTriggerStay(Collider& other) {
    GameManager* gm = GameManager::Live();
    if (!gm) return;
    GameObject& g = other.gameObject();
    if (auto* junction = g.GetComponent<TurnTrigger>()) {
        TrainController* tc = gm->trainController.Get();
        Korvane::Track::TrackCart* first = tc ? tc->FirstCart.Get() : nullptr;
        Korvane::Track::Track* under = first ? first->CurrentTrack() : nullptr;
        Korvane::Track::Track* entry = junction->EntryTrack.Get();
        // The junction is set only while the slider is being dragged and the first cart stands on
        // a piece with the entry's index. Indices are compared, not the pieces themselves. This
        // can repeat on each call, so the player may still change sides while inside.
        if (under && entry && under->TrackIndex == entry->TrackIndex && TurnSlider::Dragging) {
            if (gm->LeftTurn) junction->EnableLeft();
            else junction->EnableRight();
        }
    }
    // The train need not stand still: a speed of 19 counts as stopped at the station, 20 does not.
    // The spot is switched off before the report, so the next contact cannot announce the arrival
    // again.
    if (g.CompareTag("ParkingTrigger") && gm->TrainSpeed < 20 && !gm->Crashed) {
        g.SetActive(false);
        gm->StationReached();
        return;
    }
    // Sounding the horn at any contact inside is enough; switching the zone off also keeps the
    // exit from charging for it.
    if (g.name() == "HornZoneMain" && gm->HornOn) {
        g.SetActive(false);
        gm->AddXP(100);
        gm->ShowtextPop("Horn Zone XP : +100XP", true);
    }
}

void TrainEngine::OnTriggerExit(Collider& other) {
    GameManager* gm = GameManager::Live();
    if (!gm) return;
    GameObject& g = other.gameObject();
    // A zone already used up (switched off while the train was inside) reports its exit too.
    if (!g.activeInHierarchy()) return;
    // A zone still active here was not rewarded while the train was inside, so a silent horn now
    // means a miss.
    if (g.name() == "HornZoneMain" && !gm->HornOn) {
        g.SetActive(false);
        gm->AddXP(-50);
        gm->ShowtextPop("Missed to horn : -50XP", false);
    }
}

void TrainEngine::OnCollisionEnter(const Collision& c) {
    GameManager* gm = GameManager::Live();
    if (!gm || !c.gameObject) return;
    GameObject& g = *c.gameObject;
    if (g.CompareTag("Barricade")) {
        // Both kinds of barricade mark the crash, but only this one also sets BarricadeHit. The
        // flags are set before the life panel is called.
        gm->Crashed = true;
        gm->BarricadeHit = true;
    } else if (g.CompareTag("SpotBarricade")) {
        gm->Crashed = true;
    } else {
        return;
    }
    // By name, so the crash panel's own behaviour takes over once it exists.
    Engine::CallOperation(*gm, "ShowLifePanel", true);
    // Without its tag the obstacle falls into the branch that returns, so further contact with it
    // does not raise the panel again.
    g.SetTag("Untagged");
}
