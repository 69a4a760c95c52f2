// The locomotive's reactions along the line. Contacts are handed to TrainEngine as the physics
// delivers them, with the real line-side parts and station figures switch.
#include "game/level/train_engine.h"

#include "engine/physics/physics.h"
#include "game/level/ai_train.h"
#include "game/level/lineside.h"
#include "game/level/turn_slider.h"
#include "game/level/turn_trigger.h"
#include "game/stations/station_figures.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"
#include "tests/game/level/level_fixture.h"

namespace level_test {

using Korvane::Track::Track;
using Korvane::Track::TrackCart;

// Calls the engine's contact handlers directly, so each test decides the exact order of contacts
// without physics steps. The panels and arrows start inactive, which means that one found active
// was switched on by the code under test.
class TrainEngineTest : public LevelTest {
protected:
    TrainEngineTest() {
        gm = &MakeController(1, 1, 3);
        gm->SpeedLimitText = Handle<Text>(&MakeLabel("SpeedLimitText"));
        gm->LifePanel = Handle<GameObject>(&ctx.Make("LifePanel", nullptr, false));
        // Walks the addresses of the controller's handles and gives each its own inactive object,
        // so that showing one overlay cannot be mistaken for showing another.
        for (auto* h : {&gm->CamRotateHelp, &gm->PinchHelp, &gm->CamHelp, &gm->LeftTurnHelp, &gm->HornZoneHelp,
                        &gm->SignalHelp, &gm->BrakeHelpEnd})
            *h = Handle<GameObject>(&ctx.Make("Help", nullptr, false));
        gm->LeftIndicator = Handle<GameObject>(&ctx.Make("LeftIndicator", nullptr, false));
        gm->RightIndicator = Handle<GameObject>(&ctx.Make("RightIndicator", nullptr, false));
        // The controller gets a frame of its own before the engine is created.
        ctx.Frame();
        engine = &ctx.MakeWith<TrainEngine>("EngineCollider");
        // Dragging is static, so it is cleared here and in the destructor to keep one test's drag
        // out of the next.
        TurnSlider::Dragging = false;
    }
    ~TrainEngineTest() override { TurnSlider::Dragging = false; }

    // A trigger volume (or solid) with a name and tag.
    Collider& Volume(const std::string& name, const std::string& tag = "Untagged") {
        GameObject& g = ctx.Make(name);
        g.SetTag(tag);
        auto* box = g.AddComponent<BoxCollider>();
        // Barriers are made this way too: Strike calls the collision handler itself, so this flag
        // does not decide which handler runs.
        box->isTrigger = true;
        return *box;
    }
    // Fills in only the collider and its object; the rest of the contact keeps its default values.
    void Strike(Collider& c) {
        Collision hit;
        hit.collider = &c;
        hit.gameObject = &c.gameObject();
        engine->OnCollisionEnter(hit);
    }
    std::string Note() const { return gm->NoteTextPop->text; }
    // Penalties are written in red and rewards are not, so the colour is checked along with the
    // text.
    bool NoteIsRed() const { return gm->NoteTextPop->color == Vec4(1, 0, 0, 1); }

    GameManager* gm = nullptr;
    TrainEngine* engine = nullptr;
};

// ---------------------------------------------------------------- entering

TEST_F(TrainEngineTest, MarkersByNameComeFirstAndOnlyTheFirstMatchActs) {
    // Named like an arrow marker but tagged as a speed check: the arrow wins, no points.
    Collider& left = Volume("LeftTurnIndicator", "XPTrigger");
    engine->OnTriggerEnter(left);
    EXPECT_TRUE(gm->LeftIndicator->activeSelf());
    EXPECT_FALSE(gm->RightIndicator->activeSelf());
    // The XPTrigger tag would have changed the score, so a label still at 0 shows that the tag was
    // not acted on after the name had matched.
    EXPECT_EQ(gm->XPText->text, "0");
    // The left arrow is still lit from the step before, so this also shows that one arrow puts out
    // the other.
    engine->OnTriggerEnter(Volume("RightTurnIndicator"));
    EXPECT_FALSE(gm->LeftIndicator->activeSelf());
    EXPECT_TRUE(gm->RightIndicator->activeSelf());
    engine->OnTriggerEnter(Volume("HideIndicators"));
    EXPECT_FALSE(gm->LeftIndicator->activeSelf() || gm->RightIndicator->activeSelf());
    EXPECT_TRUE(left.gameObject().activeSelf());  // markers stay and act again
}

TEST_F(TrainEngineTest, HelpMarkersShowTheirOverlaysAndFreezeWhereTheyShould) {
    // The overlay is given as a pointer to member, so each row can name the controller's handle it
    // expects to see shown.
    struct Case {
        const char* marker;
        Handle<GameObject> GameManager::*shown;
        bool freezes;
    };
    const Case cases[] = {
        {"CamerRotateHelp", &GameManager::CamRotateHelp, false},
        {"PinchHelp", &GameManager::PinchHelp, false},
        {"CamHelp", &GameManager::CamHelp, true},
        {"HornZoneHelp", &GameManager::HornZoneHelp, true},
        {"SignalHelp", &GameManager::SignalHelp, true},
        {"BrakeHelpEnd", &GameManager::BrakeHelpEnd, true},
    };
    // The rows share one controller and their order counts: the rotate, pinch and camera markers
    // come one after the other so that the hiding of earlier overlays can be checked after the
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        // A freezing row leaves the time at 0, so each row starts it again; otherwise a row that
        // must not freeze would fail.
        Time::SetTimeScale(1.0f);
        engine->OnTriggerEnter(Volume(c.marker));
        EXPECT_TRUE((gm->*c.shown)->activeSelf());
        EXPECT_EQ(Time::timeScale(), c.freezes ? 0.0f : 1.0f);
    }
    // Each step of the camera chain hides the one before it.
    EXPECT_FALSE(gm->CamRotateHelp->activeSelf());
    EXPECT_FALSE(gm->PinchHelp->activeSelf());

    // The left-turn help belongs to level 2 only.
    Time::SetTimeScale(1.0f);
    // The level is not yet 2 here, so the marker is ignored entirely: no overlay and no freeze.
    engine->OnTriggerEnter(Volume("LeftTurnHelp"));
    EXPECT_FALSE(gm->LeftTurnHelp->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    gm->SelLevel = 2;
    engine->OnTriggerEnter(Volume("LeftTurnHelp"));
    EXPECT_TRUE(gm->LeftTurnHelp->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);

    // A level whose display has no such overlay: nothing could be tapped to resume, so no freeze.
    for (auto* h : {&gm->CamHelp, &gm->HornZoneHelp, &gm->SignalHelp, &gm->BrakeHelpEnd, &gm->LeftTurnHelp}) *h = {};
    // The level is still 2 from above, so the left-turn marker passes its level condition and the
    // missing overlay is the only thing that prevents the freeze.
    for (const char* marker : {"CamHelp", "HornZoneHelp", "SignalHelp", "BrakeHelpEnd", "LeftTurnHelp"}) {
        SCOPED_TRACE(marker);
        Time::SetTimeScale(1.0f);
        engine->OnTriggerEnter(Volume(marker));
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

TEST_F(TrainEngineTest, AFreezingHelpMarkerWithNoPanelWiredLeavesTheGameRunning) {
    // Nothing could be tapped to resume, so the game would stay frozen for good.
    gm->SelLevel = 2;
    // The fixture wired all of these, so they are emptied here. The level is 2 so that the
    // left-turn marker is not ignored for its level instead.
    for (auto* h : {&gm->CamHelp, &gm->HornZoneHelp, &gm->SignalHelp, &gm->BrakeHelpEnd, &gm->LeftTurnHelp}) h->Reset();
    for (const char* marker : {"CamHelp", "HornZoneHelp", "SignalHelp", "BrakeHelpEnd", "LeftTurnHelp"}) {
        SCOPED_TRACE(marker);
        Time::SetTimeScale(1.0f);
        engine->OnTriggerEnter(Volume(marker));
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

TEST_F(TrainEngineTest, SpeedChecksPayBelowTheLimitAndCostAtItEveryTime) {
    Collider& check = Volume("SpeedCheck", "XPTrigger");
    gm->CurSpeedLimit = 60;
    gm->TrainSpeed = 59;
    // The same volume is entered twice in a row and pays 10 each time, because a speed check is
    // not used up: 2 x 10 = 20.
    engine->OnTriggerEnter(check);
    engine->OnTriggerEnter(check);
    EXPECT_EQ(gm->LevelXP, 20);
    // Only a speed strictly below the limit pays: 59 against 60 earns 10, while 60 against 60
    // costs 5, so 20 becomes 15.
    gm->TrainSpeed = 60;  // exactly at the limit counts as over it
    engine->OnTriggerEnter(check);
    EXPECT_EQ(gm->LevelXP, 15);
    EXPECT_TRUE(check.gameObject().activeSelf());
}

TEST_F(TrainEngineTest, SignalScoringReadsItsOwnSignalAndIsUsedOnce) {
    for (bool red : {true, false}) {
        SCOPED_TRACE(red ? "red" : "green");
        // Another signal of the same name showing the other aspect must not be the one read.
        ctx.Make("Signal 1").AddComponent<Signal>()->SignalOn = !red;
        // The decoy of the same name was created first, so a lookup by name could return it. Only
        // the handle in MySignal leads to the right one.
        auto& signal = ctx.MakeWith<Signal>("Signal 1");
        signal.SignalOn = red;
        Collider& volume = Volume("Scoring");
        volume.gameObject().AddComponent<SignalXPTrigger>()->MySignal = Handle<Signal>(&signal);
        // Chosen so that the penalty would go below zero: 30 - 50 stops at 0, though the note
        // still says -50XP. On green the same start gives 30 + 100 = 130.
        gm->LevelXP = 30;
        engine->OnTriggerEnter(volume);
        if (red) {
            EXPECT_EQ(gm->LevelXP, 0);  // never below 0
            EXPECT_EQ(Note(), "Signal Jumped: -50XP");
            EXPECT_TRUE(NoteIsRed());
        } else {
            EXPECT_EQ(gm->LevelXP, 130);
            EXPECT_EQ(Note(), "Signal XP : +100XP");
            EXPECT_FALSE(NoteIsRed());
        }
        // The volume is switched off after either result, so passing a signal scores once.
        EXPECT_FALSE(volume.gameObject().activeSelf());
        // Spent: a second pass (were it ever delivered) is the same volume switched off.
        EXPECT_EQ(gm->XPText->text, std::to_string(gm->LevelXP));
    }
}

TEST_F(TrainEngineTest, OnlyAnAIStartPointStartsItsTrainAndTurnsItsSignalRed) {
    auto& ai = ctx.MakeWith<AITrainController>("AITrain");
    auto& signal = ctx.MakeWith<Signal>("Signal");
    // The return type is written out because a lambda would otherwise deduce a plain Collider and
    // try to return a copy instead of the volume itself.
    auto point = [&](const std::string& name, TriggerType kind) -> Collider& {
        Collider& v = Volume(name);
        auto* t = v.gameObject().AddComponent<AITrigger>();
        t->TriggerType = kind;
        t->AITrain = Handle<GameObject>(&ai.gameObject());
        t->SignalObj = Handle<Signal>(&signal);
        return v;
    };
    // The two kinds that must not act come first, while the train and the signal are still
    // untouched, so the checks after the loop cover both at once.
    for (TriggerType kind : {TriggerType::StopTrigger, TriggerType::CrosedTrigger}) {
        Collider& p = point("AIPoint", kind);
        engine->OnTriggerEnter(p);
        // A point that does not act is not used up either; only the start point below is switched
        // off.
        EXPECT_TRUE(p.gameObject().activeSelf());
    }
    EXPECT_FALSE(ai.Active);
    EXPECT_FALSE(signal.SignalOn);
    // Level 2 starts the train and turns the signal like any other, but without the note, so the
    // two levels differ only in the text expected.
    for (int level : {3, 2}) {
        SCOPED_TRACE(level);
        gm->SelLevel = level;
        // Cleared on each pass, or the note from level 3 would still be there when level 2 is
        // checked for none.
        gm->NoteTextPop->text = "";
        ai.Active = false;
        signal.SignalOn = false;
        Collider& start = point("AIStart", TriggerType::StartTrigger);
        engine->OnTriggerEnter(start);
        EXPECT_TRUE(ai.Active);
        EXPECT_EQ(ai.Accel, 1.0f);
        EXPECT_TRUE(signal.SignalOn);
        EXPECT_FALSE(start.gameObject().activeSelf());
        EXPECT_EQ(Note(), level == 2 ? "" : "SIGNAL APPROACING");
    }
}

TEST_F(TrainEngineTest, StationFiguresAndSpeedZones) {
    // A switch-off volume hides its group without a note; a switch-on volume shows it and announces.
    GameObject& people = ctx.Make("People");
    Collider& off = Volume("FiguresOff");
    auto* hide = off.gameObject().AddComponent<CharEnabler>();
    hide->CharSet = Handle<GameObject>(&people);
    hide->enabler = false;
    // Emptied first so that the check for no note is not answered by text left from the setup.
    gm->NoteTextPop->text = "";
    engine->OnTriggerEnter(off);
    EXPECT_FALSE(people.activeSelf());
    EXPECT_EQ(Note(), "");
    Collider& on = Volume("FiguresOn");
    auto* show = on.gameObject().AddComponent<CharEnabler>();
    show->CharSet = Handle<GameObject>(&people);
    show->enabler = true;
    // The group was hidden by the step before, so finding it active again is the work of this
    // volume.
    engine->OnTriggerEnter(on);
    EXPECT_TRUE(people.activeSelf());
    EXPECT_EQ(Note(), "STATION APPROACING");
    EXPECT_FALSE(NoteIsRed());

    struct Case {
        const char* what;
        bool component;
        int limit;
        int expected;
    };
    // A zone without a board sets the limit all the same; one without its component gets the default.
    const Case cases[] = {{"zone of 45", true, 45, 45}, {"zone of 120", true, 120, 120}, {"tag only", false, 0, 100}};
    // The rows share one controller and the last one leaves the limit at its default of 100, which
    // the untagged check after the loop builds on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Collider& zone = Volume("Zone", "SpeedZone");
        if (c.component) zone.gameObject().AddComponent<SpeedZone>()->Limit = c.limit;
        engine->OnTriggerEnter(zone);
        EXPECT_EQ(gm->CurSpeedLimit, c.expected);
        EXPECT_EQ(gm->SpeedLimitText->text, std::to_string(c.expected));
        EXPECT_TRUE(zone.gameObject().activeSelf());
    }
    // Only the tag makes a zone: the component alone does nothing.
    Collider& untagged = Volume("Zone");
    // 10 differs from the 100 now in force, so a limit that stays at 100 proves the component was
    // not read.
    untagged.gameObject().AddComponent<SpeedZone>()->Limit = 10;
    engine->OnTriggerEnter(untagged);
    EXPECT_EQ(gm->CurSpeedLimit, 100);
}

// ---------------------------------------------------------------- staying and leaving

TEST_F(TrainEngineTest, AStationStopCountsOnceTheTrainIsSlowEnoughAndNotCrashed) {
    Collider& spot = Volume("Stop", "ParkingTrigger");
    // With two stations the first stop is not the last, which is why the message about more
    // stations is expected.
    gm->TotalStations = 2;
    gm->TrainSpeed = 25;
    engine->OnTriggerStay(spot);
    EXPECT_EQ(gm->FinishedStations, 0);
    gm->TrainSpeed = 19;
    // At 19 the train is slow enough, so the crash is the only reason left for refusing the stop.
    gm->Crashed = true;
    engine->OnTriggerStay(spot);
    EXPECT_EQ(gm->FinishedStations, 0);
    gm->Crashed = false;
    // The same volume still works here: refused contacts do not use it up, and only the counted
    // stop switches it off.
    engine->OnTriggerStay(spot);
    EXPECT_EQ(gm->FinishedStations, 1);
    EXPECT_FALSE(spot.gameObject().activeSelf());
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "More Stations Ahead"), 1);
}

TEST_F(TrainEngineTest, HornZonesPayForTheHornAndChargeForSilence) {
    Collider& sounded = Volume("HornZoneMain");
    // A silent contact settles nothing, because the driver may still sound the horn before
    // leaving; the penalty waits for the exit.
    engine->OnTriggerStay(sounded);  // horn silent inside: nothing yet
    EXPECT_TRUE(sounded.gameObject().activeSelf());
    gm->HornButton(true);
    engine->OnTriggerStay(sounded);
    EXPECT_EQ(gm->LevelXP, 100);
    EXPECT_EQ(Note(), "Horn Zone XP : +100XP");
    EXPECT_FALSE(sounded.gameObject().activeSelf());
    gm->HornButton(false);
    engine->OnTriggerExit(sounded);  // switching a zone off reports the exit: it is spent, not missed
    EXPECT_EQ(gm->LevelXP, 100);

    Collider& missed = Volume("HornZoneMain");
    engine->OnTriggerStay(missed);
    engine->OnTriggerExit(missed);
    // Leaving without the horn takes 50 from the 100 earned in the first zone. The missed zone is
    // then switched off as well, so it charges once.
    EXPECT_EQ(gm->LevelXP, 50);
    EXPECT_EQ(Note(), "Missed to horn : -50XP");
    EXPECT_TRUE(NoteIsRed());
    EXPECT_FALSE(missed.gameObject().activeSelf());

    // Leaving with the horn on costs nothing.
    Collider& held = Volume("HornZoneMain");
    gm->HornButton(true);
    // This zone never had a contact while inside, so nothing was earned; with the horn on at the
    // exit the score stays at 50.
    engine->OnTriggerExit(held);
    EXPECT_EQ(gm->LevelXP, 50);
}

TEST_F(TrainEngineTest, JunctionSwitchesOnlyWhileHeldWithTheFrontCartOnItsEntryPiece) {
    // The middle piece is the entry and its neighbours serve as the two branches, so the chosen
    // branch can be read from the entry's next piece.
    TrackManager& tm = MakeRoute({20.0f, 20.0f, 20.0f});
    // Stays inactive for the whole test, since the collider is handed to the engine directly and
    // nothing has to overlap it.
    GameObject& jo = ctx.Make("Junction", nullptr, false);
    auto& junction = *jo.AddComponent<TurnTrigger>();
    junction.EntryTrack = tm.GameTracks[1];
    junction.LeftTrack = tm.GameTracks[2];
    junction.RightTrack = tm.GameTracks[0];  // any other piece will do as the right branch
    auto* box = jo.AddComponent<BoxCollider>();
    box->isTrigger = true;
    GameObject& train = ctx.Make("Train");
    GameObject& lead = ctx.Make("Loco", &train, false);
    TrackCart* cart = lead.AddComponent<TrackCart>();
    auto* tc = train.AddComponent<TrainController>();
    // Woken by hand once the cart is its child, because the controller gathers its carts as it
    // wakes. It has to know its front cart before the junction is tried.
    tc->Awake();
    gm->trainController = Handle<TrainController>(tc);
    gm->TakeTurn(true);
    auto leftChosen = [&] { return tm.GameTracks[1]->NextTrack() == tm.GameTracks[2].Get(); };

    // Each refused attempt lacks exactly one condition: first the cart is on the wrong piece while
    // the slider is held, then the piece is right but the slider is let go.
    cart->_currentTrack = tm.GameTracks[0];  // inside the volume, but on the piece before the entry
    TurnSlider::Dragging = true;
    engine->OnTriggerStay(*box);
    EXPECT_FALSE(leftChosen());
    cart->_currentTrack = tm.GameTracks[1];
    TurnSlider::Dragging = false;
    engine->OnTriggerStay(*box);
    EXPECT_FALSE(leftChosen());
    TurnSlider::Dragging = true;
    engine->OnTriggerStay(*box);
    EXPECT_TRUE(leftChosen());
    // The cart has not moved and the slider is still held, so the branch can be changed again for
    // as long as both conditions last.
    gm->TakeTurn(false);
    engine->OnTriggerStay(*box);
    EXPECT_EQ(tm.GameTracks[1]->NextTrack(), tm.GameTracks[0].Get());
}

// ---------------------------------------------------------------- striking

TEST_F(TrainEngineTest, BarriersCrashTheTrainOnceAndFreezeBehindTheCrashPanel) {
    // Shown first, so that finding it hidden after the crash proves that the crash hid it.
    gm->NoteTextPop->gameObject().SetActive(true);
    Collider& barrier = Volume("Barrier", "Barricade");
    Strike(barrier);
    EXPECT_TRUE(gm->Crashed);
    EXPECT_TRUE(gm->BarricadeHit);
    EXPECT_TRUE(gm->LifePanel->activeSelf());
    EXPECT_FALSE(gm->NoteTextPop->gameObject().activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // Losing its tag is what uses a barrier up: the object stays, but a later contact no longer
    // recognises it.
    EXPECT_EQ(barrier.gameObject().tag(), "Untagged");

    // After a respawn the same barrier is spent.
    gm->ShowLifePanel(false);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // Both flags are cleared by hand, so that if the second strike still counted, Crashed would
    // turn true again and be noticed.
    gm->Crashed = gm->BarricadeHit = false;
    Strike(barrier);
    EXPECT_FALSE(gm->Crashed);
    EXPECT_FALSE(gm->LifePanel->activeSelf());

    Collider& spot = Volume("Spot", "SpotBarricade");
    Strike(spot);
    EXPECT_TRUE(gm->Crashed);
    // A spot barrier crashes the train like the other kind but leaves BarricadeHit false, so that
    // flag tells the two apart afterwards.
    EXPECT_FALSE(gm->BarricadeHit);
    EXPECT_EQ(spot.gameObject().tag(), "Untagged");

    gm->ShowLifePanel(false);
    gm->Crashed = false;
    // A solid object with some other tag must neither crash the train nor stop the time.
    Strike(Volume("Platform", "Player"));
    EXPECT_FALSE(gm->Crashed);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace level_test
