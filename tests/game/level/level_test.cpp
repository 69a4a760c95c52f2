// The level controller, the train's drive controller, the route list and junctions.
#include <cmath>

#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "game/level/ai_train_controller.h"
#include "game/level/autopilot.h"
#include "game/level/turn_trigger.h"
#include "game/stations/station_types.h"
#include "game/track/track.h"
#include "game/track/track_cart.h"
#include "tests/game/level/level_fixture.h"

namespace level_test {

using Korvane::Track::ActDirection;
using Korvane::Track::MakeRef;
using Korvane::Track::SimpleTransform;
using Korvane::Track::Track;
using Korvane::Track::TrackCart;

// Checks the level's rules on objects built in code, with two listener components that write
// "object.message" into one list so that a whole sequence can be compared in order. LevelTest
// supplies the controller, its widgets and a straight route; RouteTest adds a train whose carts
// stay inactive and are placed by hand. Waking the controller reads the stored choices, and the
// first frame then picks the train, so tests that use trainController run a frame first.
// Preferences, time scale and the message sink are shared between tests, and the fixture sets them
// up anew for each one.
class TrainListener : public MessageLog {};
class FakeCameraManager : public MessageLog {};

void RegisterTestListeners() {
    TypeBuilder<TrainListener>("TrainListener")
        .OpFn("StepIn", ArgKind::None, [](TrainListener& l, const Value&) { l.Note("StepIn"); })
        .OpFn("StepOut", ArgKind::None, [](TrainListener& l, const Value&) { l.Note("StepOut"); })
        .OpFn("OpenDoor", ArgKind::None, [](TrainListener& l, const Value&) { l.Note("OpenDoor"); })
        .OpFn("CloseDoor", ArgKind::None, [](TrainListener& l, const Value&) { l.Note("CloseDoor"); })
        .OpFn("Reposition", ArgKind::None, [](TrainListener& l, const Value&) { l.Note("Reposition"); });
    // The registered name differs from the class name so that code asking for a CameraManager gets
    // this listener. The tests name its object the same, which is why entries read
    // "CameraManager.SetCamera".
    TypeBuilder<FakeCameraManager>("CameraManager")
        .OpFn("NextPickupAnim", ArgKind::None, [](FakeCameraManager& l, const Value&) { l.Note("NextPickupAnim"); })
        .OpFn("ShowDropAnim", ArgKind::None, [](FakeCameraManager& l, const Value&) { l.Note("ShowDropAnim"); })
        .OpFn("StartGameCamera", ArgKind::None, [](FakeCameraManager& l, const Value&) { l.Note("StartGameCamera"); })
        .OpFn("SetCamera", ArgKind::None, [](FakeCameraManager& l, const Value&) { l.Note("SetCamera"); });
}

LevelTest::LevelTest() {
    RegisterLevelTypes();
    RegisterTestListeners();
    // The sink is static while the list belongs to this test, so it has to be bound again for
    // every test.
    MessageLog::sink = &messages;
    Time::SetTimeScale(1.0f);
    ctx.FreshPrefs();
}

LevelTest::~LevelTest() {
    // The list is declared after the context and so is destroyed before it. Objects that send a
    // message while the context is torn down would otherwise write into a dead vector; Note skips
    // a null sink.
    MessageLog::sink = nullptr;
    Time::SetTimeScale(1.0f);
}

Text& LevelTest::MakeLabel(const std::string& name) {
    GameObject& g = ctx.Make(name);
    g.AddComponent<RectTransform>();
    return *g.AddComponent<Text>();
}

// Builds in the order the controller depends on: stored choices first, then the lever and trains,
// then the controller itself on an inactive object. Activating that object at the end runs its
// Awake with the handles filled in. TrainsParent and SoundSource are left unset here because the
// controller finds them for itself.
GameManager& LevelTest::MakeController(int trains, int selectedTrain, int selectedLevel) {
    // Zero leaves the stored train as it is, so a test can cover a missing choice or one it stored
    // itself. The level has no such exception: a zero is written.
    if (selectedTrain != 0) Prefs::Get().SetInt("SelectedTrain", selectedTrain);
    Prefs::Get().SetInt("SelectedLevel", selectedLevel);
    GameObject& leverObj = ctx.Make("AccelSlider");
    leverObj.AddComponent<RectTransform>();
    lever = leverObj.AddComponent<Slider>();
    trainsParent = &ctx.Make("PlayerTrains");
    for (int i = 0; i < trains; ++i) {
        GameObject& t = ctx.Make("Train" + std::to_string(i + 1), trainsParent);
        // The trains have no carts, so they make no progress of their own; tests that need
        // progress place carts through RouteTest.
        t.AddComponent<TrainController>();
        t.AddComponent<TrainListener>();
    }
    GameObject& g = ctx.Make("GameManager", nullptr, false);
    g.AddComponent<AudioSource>()->playOnAwake = false;
    GameManager& gm = *g.AddComponent<GameManager>();
    gm.AccelSlider = Handle<Slider>(lever);
    gm.SpeedText = Handle<Text>(&MakeLabel("SpeedText"));
    gm.XPText = Handle<Text>(&MakeLabel("XPText"));
    gm.DistanceText = Handle<Text>(&MakeLabel("DistanceText"));
    gm.NoteTextPop = Handle<Text>(&MakeLabel("NoteTextPop"));
    gm.NoteTextPop->gameObject().SetActive(false);
    gm.PausePanel = Handle<GameObject>(&ctx.Make("PausePanel", nullptr, false));
    gm.DoorOpenHelp = Handle<GameObject>(&ctx.Make("DoorOpenHelp", nullptr, false));
    gm.DoorCloseHelp = Handle<GameObject>(&ctx.Make("DoorCloseHelp", nullptr, false));
    gm.AccelHelp = Handle<GameObject>(&ctx.Make("AccelHelp", nullptr, false));
    gm.DoorsButtons = {Handle<GameObject>(&ctx.Make("OpenDoors", nullptr, false)),
                       Handle<GameObject>(&ctx.Make("CloseDoors", nullptr, false))};
    gm.UIControlls = Handle<GameObject>(&ctx.Make("UIControlls"));
    g.SetActive(true);
    return gm;
}

// Lays straight pieces end to end along z and numbers them from 1. Lengths {100, 50, 40} start at
// z = 0, 100 and 150, and the route ends at 190.
TrackManager& LevelTest::MakeRoute(const std::vector<float>& lengths) {
    GameObject& m = ctx.Make("TrackManager", nullptr, false);
    TrackManager& tm = *m.AddComponent<TrackManager>();
    // The list gets its full size before the pieces exist, so piece i can go straight into slot i,
    // which matches TrackIndex - 1.
    tm.GameTracks.resize(lengths.size());
    float z = 0.0f;
    for (size_t i = 0; i < lengths.size(); ++i) {
        GameObject& g = ctx.Make("Track" + std::to_string(i + 1), nullptr, false);
        g.transform().SetPosition(Vec3(0, 0, z));
        g.AddComponent<MeshFilter>();
        Track* t = g.AddComponent<Track>();
        t->TrackIndex = static_cast<int>(i) + 1;
        t->curveStartStrength = t->curveEndStrength = 1.0f;  // evenly parametrised straights
        // The end is relative to the piece: a second piece of length 50 standing at z = 100 ends
        // at 150, though its end transform says 50.
        t->endTransform = MakeRef(SimpleTransform(Vec3(0, 0, lengths[i]), math::Identity()));
        tm.GameTracks[i] = Handle<Track>(t);
        z += lengths[i];
    }
    // The manager wakes before the pieces, with its list complete, so a piece that registers
    // itself on starting finds it there.
    m.SetActive(true);
    for (auto& t : tm.GameTracks) t->gameObject().SetActive(true);
    return tm;
}

// ---------------------------------------------------------------- creation and first frame

TEST_F(LevelTest, CreationCollectsTrainsAndFirstFrameDrivesTheSelectedOne) {
    GameManager& gm = MakeController(3, 2, 4);
    ASSERT_EQ(gm.PlayerTrains.size(), 3u);
    EXPECT_EQ(gm.TrainsParent.Get(), trainsParent);  // found by name when not wired
    EXPECT_EQ(gm.SelTrain, 2);
    EXPECT_EQ(gm.SelLevel, 4);
    EXPECT_EQ(gm.XPText->text, "0");
    // Waking the controller switches every train off; only the frame below switches the chosen one
    // on.
    for (auto& t : gm.PlayerTrains) EXPECT_FALSE(t->activeSelf());
    EXPECT_EQ(GameManager::instance.Get(), &gm);
    ctx.Frame();
    EXPECT_FALSE(gm.PlayerTrains[0]->activeSelf());
    EXPECT_TRUE(gm.PlayerTrains[1]->activeSelf());
    EXPECT_EQ(gm.trainController.Get(), gm.PlayerTrains[1]->GetComponent<TrainController>());
}

TEST_F(LevelTest, MissingOrOutOfRangeTrainChoiceDrivesTrainOne) {
    struct Case {
        int stored;  // 0: never stored (a level started without the menus)
        bool warned;
    };
    // With three trains, 4 is too high and -2 too low, and both are worth a warning. A missing key
    // is normal for a level started directly, so it falls back to train 1 silently.
    for (const Case& c : {Case{0, false}, Case{4, true}, Case{-2, true}}) {
        SCOPED_TRACE(c.stored);
        ctx.log().Clear();
        Prefs::Get().DeleteKey("SelectedTrain");
        if (c.stored != 0) Prefs::Get().SetInt("SelectedTrain", c.stored);
        // The zero keeps MakeController from overwriting the choice this case has just stored or
        // deleted.
        GameManager& gm = MakeController(3, 0);
        // Everything that reads the choice (the stopping spots' markings) sees the train driven.
        EXPECT_EQ(gm.SelTrain, 1);
        ctx.Frame();
        EXPECT_TRUE(gm.PlayerTrains[0]->activeSelf());
        EXPECT_EQ(gm.trainController.Get(), gm.PlayerTrains[0]->GetComponent<TrainController>());
        bool warned = false;
        for (const auto& l : ctx.log().lines())
            if (l.level == LogLevel::Warning && l.text.find("SelectedTrain") != std::string::npos) warned = true;
        EXPECT_EQ(warned, c.warned);
        // Reading the store never writes it: the player's own choice stays as it was.
        EXPECT_EQ(Prefs::Get().HasKey("SelectedTrain"), c.stored != 0);
        // The next case builds another "PlayerTrains", and the controller finds that object by
        // name. The old set must be gone by then, so a frame runs after the destroy calls to carry
        // them out.
        GameObject::Destroy(&gm.gameObject());
        GameObject::Destroy(trainsParent);
        GameObject::Destroy(&lever->gameObject());
        ctx.Frame();
    }
}

// A level scene started on its own (`--scene Level5`, a test) is played as that level, whatever the
// store last held; a scene that is no numbered level goes by the stored choice.
TEST_F(LevelTest, ALevelSceneIsPlayedAsItsOwnLevelWhateverTheStoreHolds) {
    struct Case {
        const char* scene;
        int stored;  // -1: never stored
        int played;
    };
    // "Level5" with 3 stored plays level 5, as the scene name wins. "Game", "Level" and "LevelX"
    // carry no number and "Level0" does not count as a level, so those go by the store: "Level0"
    // with 9 stored plays 9.
    const Case cases[] = {
        {"Level5", -1, 5}, {"Level5", 0, 5}, {"Level5", 3, 5}, {"Level12", 12, 12}, {"Level1", 7, 1},
        {"Game", 4, 4},    {"Level", 6, 6},  {"LevelX", 2, 2}, {"Level0", 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " stored " + std::to_string(c.stored));
        Scene* scene = ctx.engine().CreateScene(c.scene);
        ctx.engine().SetActiveScene(scene);
        // MakeController writes level 0 to the store and wakes the controller, so the case's own
        // value is stored afterwards and Awake is called a second time to read it.
        GameManager& gm = MakeController(2, 1, 0);
        if (c.stored < 0) Prefs::Get().DeleteKey("SelectedLevel");
        else Prefs::Get().SetInt("SelectedLevel", c.stored);
        gm.Awake();  // read again with the store as the case has it
        EXPECT_EQ(gm.SelLevel, c.played);
        if (c.stored < 0) EXPECT_FALSE(Prefs::Get().HasKey("SelectedLevel"));
        else EXPECT_EQ(Prefs::Get().GetInt("SelectedLevel"), c.stored);
        // Closing the scene takes the controller, lever and trains of this case with it, leaving
        // nothing for the next case to find by name.
        ctx.engine().CloseScene(scene);
    }
}

// ---------------------------------------------------------------- per frame

TEST_F(LevelTest, ThrottleIsHalvedInReverseAndTheBrakeBleedsTheLever) {
    GameManager& gm = MakeController();
    ctx.Frame();
    TrainController& tc = *gm.trainController;
    lever->SetValue(0.8f);
    gm.Reverse = true;
    ctx.Frame();
    // Half of the lever's 0.8 reaches the train; the lever itself is not moved by reversing.
    EXPECT_FLOAT_EQ(tc.Accel, 0.4f);

    gm.Reverse = false;
    lever->SetValue(1.0f);
    gm.Braking = true;
    constexpr float k60Hz = 1.0f / 60.0f;  // the frame the figures are given for
    ctx.Frame(k60Hz);
    // Braking multiplies the lever by 0.9 per 1/60 s frame, so the fall is a fraction of what is
    // left and not a fixed step: 1.0, 0.9, 0.81 and about 0.35 after ten frames.
    EXPECT_NEAR(lever->value(), 0.9f, 1e-6f);
    ctx.Run(9, k60Hz);
    EXPECT_NEAR(lever->value(), std::pow(0.9f, 10.0f), 1e-5f);  // about 0.35
    gm.Braking = false;
    ctx.Run(3, k60Hz);
    EXPECT_NEAR(lever->value(), std::pow(0.9f, 10.0f), 1e-5f);  // stays where it came to rest
}

TEST_F(LevelTest, DistanceLeftShowsNegatedProgressUntilTheRouteLengthIsKnown) {
    GameManager& gm = MakeController();
    TrackManager& tm = MakeRoute({120.0f, 80.0f, 55.0f});
    ctx.Frame();
    EXPECT_EQ(gm.DistanceText->text, "0");
    // Set by hand while the total is still 0, so the label shows 0 - 7. Once the length is known
    // the train's own progress, 0, replaces the 7 and the label reads 255 - 0.
    gm.DistanceTravelled = 7;
    ctx.Frame();
    EXPECT_EQ(gm.DistanceText->text, "-7");
    ctx.RunFor(1.8f);
    // The route length is summed about two seconds after the start: still 0 at 1.8 s, and 120 + 80
    // + 55 = 255 by 2.2 s.
    EXPECT_EQ(tm.TotalTrackLength, 0.0f);
    ctx.RunFor(0.4f);
    EXPECT_NEAR(tm.TotalTrackLength, 255.0f, 0.01f);
    EXPECT_EQ(gm.DistanceText->text, "255");  // the standing train has made no progress
    gm.TrainSpeed = 42;
    ctx.Frame();
    EXPECT_EQ(gm.SpeedText->text, "42");
}

// ---------------------------------------------------------------- display

TEST_F(LevelTest, AddXPClampsAtZero) {
    GameManager& gm = MakeController();
    gm.AddXP(30);
    // 30 - 50 would be -20. The total stops at 0 and the shortfall is not remembered, so the next
    // 100 gives 100 and not 80.
    gm.AddXP(-50);
    EXPECT_EQ(gm.LevelXP, 0);
    EXPECT_EQ(gm.XPText->text, "0");
    gm.AddXP(100);
    EXPECT_EQ(gm.XPText->text, "100");
}

TEST_F(LevelTest, ASecondPopUpRestartsTheSlideAndOnlyItHidesTheLabel) {
    GameManager& gm = MakeController();
    ctx.Frame();
    GameObject& note = gm.NoteTextPop->gameObject();
    gm.ShowtextPop("Signal XP : +100XP", true);
    EXPECT_TRUE(note.activeSelf());
    EXPECT_EQ(gm.NoteTextPop->color, Vec4(1, 1, 1, 1));
    ctx.RunFor(0.6f);
    // This starts 0.6 s into the first note. The label has to return to its starting position and
    // the first note's ending must be dropped, or it would hide the second note after only part of
    // its time.
    gm.ShowtextPop("Signal Jumped: -50XP", false);
    EXPECT_EQ(gm.NoteTextPop->text, "Signal Jumped: -50XP");
    EXPECT_EQ(gm.NoteTextPop->color, Vec4(1, 0, 0, 1));
    EXPECT_EQ(note.GetComponent<RectTransform>()->anchoredPosition, Vec2(0.0f));
    ctx.RunFor(0.6f);  // past the first note's end: it must not hide the second
    EXPECT_TRUE(note.activeSelf());
    // That makes 1.1 s since the second note began, by which time its own slide has ended and
    // hidden the label.
    ctx.RunFor(0.5f);
    EXPECT_FALSE(note.activeSelf());
}

TEST_F(LevelTest, HornAndBrakeShareOneSource) {
    GameManager& gm = MakeController();
    AudioSource& s = *gm.SoundSource;
    gm.HornButton(true);
    EXPECT_EQ(s.clip, "horn");
    EXPECT_TRUE(s.loop);
    EXPECT_TRUE(gm.HornOn);
    // The brake takes over the source and clears the loop flag, so the horn stops sounding
    // although HornOn still says the button is held.
    gm.BrakeSound(true);
    EXPECT_EQ(s.clip, "brake");
    EXPECT_FALSE(s.loop);
    EXPECT_TRUE(gm.HornOn);  // until the horn button is let go
    gm.HornButton(false);
    EXPECT_FALSE(gm.HornOn);
    // Letting go of the horn stops the shared source whatever it is playing, here the brake sound.
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(LevelTest, CameraButtonWrapsAndAsksTheCameraManagerByName) {
    GameManager& gm = MakeController();
    ctx.MakeWith<FakeCameraManager>("CameraManager");
    // There are four cameras, 0 to 3, so starting at 2 covers both an ordinary step and the wrap
    // from 3 to 0.
    gm.CurCamera = 2;
    gm.ChangeCamera();
    EXPECT_EQ(gm.CurCamera, 3);
    gm.ChangeCamera();
    EXPECT_EQ(gm.CurCamera, 0);
    EXPECT_EQ(messages, (std::vector<std::string>{"CameraManager.SetCamera", "CameraManager.SetCamera"}));
}

TEST_F(LevelTest, PauseFreezesTimeAndShowsThePanel) {
    GameManager& gm = MakeController();
    gm.PauseGame(true);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(gm.PausePanel->activeSelf());
    gm.PauseGame(false);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(gm.PausePanel->activeSelf());
}

// ---------------------------------------------------------------- station sequence

TEST_F(LevelTest, LastStationEndsTheLevel) {
    GameManager& gm = MakeController();
    ctx.MakeWith<FakeCameraManager>("CameraManager");
    ctx.Frame();
    lever->SetValue(0.7f);
    // TotalStations is left at its default, with which the first arrival is already the last.
    // IntermediateStationCyclesThroughTheDoors raises it to 2 to get the other path.
    gm.StationReached();
    EXPECT_TRUE(gm.LevelCompleted);
    EXPECT_EQ(lever->value(), 0.0f);
    EXPECT_EQ(messages, (std::vector<std::string>{"Train1.StepOut", "CameraManager.ShowDropAnim"}));
    // Cleared so that the comparisons below see only the delayed message. The doors open about 1.5
    // s after arrival: nothing yet at 1.45 s, one message by 1.55 s.
    messages.clear();
    ctx.RunFor(1.45f);
    EXPECT_TRUE(messages.empty());
    ctx.RunFor(0.1f);
    EXPECT_EQ(messages, (std::vector<std::string>{"Train1.OpenDoor"}));
    // The end of the level is still only scheduled here, although LevelCompleted was set on
    // arrival.
    EXPECT_TRUE(gm.IsInvoking("LevelComplete"));
}

TEST_F(LevelTest, IntermediateStationCyclesThroughTheDoors) {
    GameManager& gm = MakeController();
    gm.TotalStations = 2;
    ctx.MakeWith<FakeCameraManager>("CameraManager");
    ctx.Frame();
    gm.StationReached();
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "More Stations Ahead"));
    EXPECT_FALSE(gm.LevelCompleted);
    // The camera manager here only notes its calls, so the test reports the end of the camera move
    // itself. That report is what brings up the open-doors button.
    gm.CameraActionFinished();
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "ShowDorrr"));
    EXPECT_TRUE(gm.DoorsButtons[0]->activeSelf());
    gm.OpenDoors();
    EXPECT_FALSE(gm.DoorsButtons[0]->activeSelf());
    // The close button follows about four seconds after the doors open, leaving time for boarding;
    // the camera returns to the game within 0.85 s of closing.
    ctx.RunFor(4.05f);
    EXPECT_TRUE(gm.DoorsButtons[1]->activeSelf());
    gm.CloseDoors();
    ctx.RunFor(0.85f);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Train1.Reposition", "CameraManager.NextPickupAnim", "Train1.StepIn",
                                        "Train1.OpenDoor", "Train1.CloseDoor", "CameraManager.StartGameCamera"}));
    EXPECT_EQ(Time::timeScale(), 1.0f);  // not level 1: no help, no freeze
    // The second of two stations: the same report from the camera now finishes the level instead
    // of offering the doors.
    gm.StationReached();
    gm.CameraActionFinished();
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "LevelFinished"));
}

TEST_F(LevelTest, LevelOneFreezesTimeWithHelpAtEachDoorStep) {
    GameManager& gm = MakeController(3, 1, 1);
    ctx.Frame();
    // The three steps are called directly because the freeze would stop the delays that lead from
    // one to the next. The time scale is put back by hand after each step for the same reason.
    gm.ShowDoorsOpenButton();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(gm.DoorOpenHelp->activeSelf());
    Time::SetTimeScale(1.0f);
    gm.ShowDoorsCloseButton();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(gm.DoorCloseHelp->activeSelf());
    Time::SetTimeScale(1.0f);
    gm.DelayStart();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(gm.AccelHelp->activeSelf());

    // A level 1 scene without its overlays must not freeze: nothing could be tapped to resume.
    Time::SetTimeScale(1.0f);
    gm.DoorOpenHelp.Reset();
    gm.ShowDoorsOpenButton();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(gm.DoorsButtons[0]->activeSelf());
}

TEST_F(LevelTest, TheOutcomeOutlivesTheLevelScene) {
    Scene* level = ctx.engine().CreateScene("Level1");
    ctx.engine().SetActiveScene(level);
    GameManager& gm = MakeController(1, 1, 1);
    gm.AddXP(120);
    gm.DistanceTravelled = 900;
    gm.LevelCompleted = true;
    // The next scene is made active before the level closes, as in a real change from one scene to
    // another.
    ctx.engine().SetActiveScene(ctx.engine().CreateScene("Result"));
    ctx.engine().CloseScene(level);
    ASSERT_TRUE(GameManager::instance);
    // Live() answers only while a level's controller is running, whereas instance goes on giving
    // the last level's figures. Code that acts on a running level needs the former, a result
    // screen the latter.
    EXPECT_EQ(GameManager::Live(), nullptr);
    EXPECT_EQ(GameManager::instance->LevelXP, 120);
    EXPECT_EQ(GameManager::instance->DistanceTravelled, 900);
    EXPECT_EQ(GameManager::instance->SelLevel, 1);
    EXPECT_TRUE(GameManager::instance->LevelCompleted);
}

// ---------------------------------------------------------------- train controller and route

class RouteTest : public LevelTest {
protected:
    // A train of two carts standing switched off, so the test sets their place by hand.
    TrainController& MakeTrain() {
        GameObject& t = ctx.Make("Train", nullptr, false);
        GameObject& a = ctx.Make("Loco", &t);
        GameObject& b = ctx.Make("Car", &t);
        // The carts must be in place before Awake runs, since that is when the controller fills
        // AllCarts, picks the first as FirstCart and sets each cart's link back to the train.
        carts = {a.AddComponent<TrackCart>(), b.AddComponent<TrackCart>()};
        TrainController* tc = t.AddComponent<TrainController>();
        tc->Awake();  // the controller's own set-up, without waking the carts
        return *tc;
    }
    std::vector<TrackCart*> carts;
};

TEST_F(RouteTest, ProgressAddsFinishedPiecesAndThePartOfTheCurrentOne) {
    GameManager& gm = MakeController();
    TrackManager& tm = MakeRoute({100.0f, 50.0f, 40.0f});
    TrainController& tc = MakeTrain();
    ASSERT_EQ(tc.AllCarts.size(), 2u);
    EXPECT_EQ(tc.FirstCart.Get(), carts[0]);
    for (TrackCart* c : carts) EXPECT_EQ(c->TrainCont.Get(), &tc);
    carts[0]->_currentTrack = tm.GameTracks[2];
    carts[0]->CurPos = 0.5f;
    // The leading cart is halfway along the third piece: 100 + 50 + 0.5 * 40 = 170.
    EXPECT_NEAR(tc.Progress(), 170.0f, 1e-3f);
    // Before the route length is known progress is not taken over.
    tc.Update();
    EXPECT_EQ(gm.DistanceTravelled, 0);
    ctx.RunFor(2.1f);
    tc.Update();
    EXPECT_EQ(gm.DistanceTravelled, 170);
    for (int off : {-1, -2}) {
        // Pieces off the main route have negative indices. They have no place in the sum, so
        // progress reads 0 there.
        tm.GameTracks[2]->TrackIndex = off;
        EXPECT_EQ(tc.Progress(), 0.0f);
    }
}

// Progress keeps the finished pieces' lengths between frames: it must read exactly what adding them
// up afresh gives while the train runs on, backs up, leaves the route and comes back, and while the
// route's pieces change under it.
TEST_F(RouteTest, ProgressStaysExactAsTheTrainMovesAndTheRouteChanges) {
    MakeController();
    TrackManager& tm = MakeRoute({100.0f, 50.0f, 40.0f, 30.0f});
    TrainController& tc = MakeTrain();
    Track& extra = *ctx.Make("Extra").AddComponent<Track>();
    extra.TrackIndex = -2;
    // Adds the finished pieces in route order, skipping empty slots, then the part of the current
    // one. The result is compared for exact equality, so the order of the float additions matters.
    auto afresh = [&](Track& on, float at) {
        float sum = 0.0f;
        for (int k = 0; k < on.TrackIndex - 1; ++k)
            if (Track* p = tm.GameTracks[static_cast<size_t>(k)].Get()) sum += p->Length();
        return sum + on.Length() * at;
    };
    auto placeAndCheck = [&](Track& on, float at, const char* what) {
        carts[0]->_currentTrack = Handle<Track>(&on);
        carts[0]->CurPos = at;
        const float progress = tc.Progress();  // first: the fresh sum below builds any missing curve
        EXPECT_EQ(progress, on.TrackIndex > 0 ? afresh(on, at) : 0.0f) << what;
    };
    struct Place {
        int piece;  // 0: off the route
        float at;
        const char* what;
    };
    // The order of places matters, as kept lengths must be extended, cut back, dropped off the
    // route and built again over several pieces in one jump.
    const Place drive[] = {{3, 0.5f, "forward to the third piece"},
                           {4, 0.25f, "on to the last"},
                           {1, 0.9f, "backed up to the first"},
                           {2, 0.1f, "forward again"},
                           {0, 0.5f, "off the route"},
                           {4, 0.75f, "respawned further on"}};
    for (const Place& p : drive)
        placeAndCheck(p.piece ? *tm.GameTracks[static_cast<size_t>(p.piece) - 1] : extra, p.at, p.what);
    EXPECT_NEAR(tc.Progress(), 100.0f + 50.0f + 40.0f + 0.75f * 30.0f, 1e-3f);

    Track& second = *tm.GameTracks[1];
    second.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 80), math::Identity()));
    // Changing the end transform alone does not rebuild the curve; marking the piece dirty does.
    // The total then goes from 212.5 to 242.5.
    second.SetDirty(true);
    placeAndCheck(*tm.GameTracks[3], 0.75f, "a finished piece made longer");
    EXPECT_NEAR(tc.Progress(), 100.0f + 80.0f + 40.0f + 0.75f * 30.0f, 1e-3f);

    GameObject& third = ctx.Make("Track3b");
    Track& replacement = *third.AddComponent<Track>();
    replacement.TrackIndex = 3;
    replacement.curveStartStrength = replacement.curveEndStrength = 1.0f;
    replacement.endTransform = MakeRef(SimpleTransform(Vec3(0, 0, 10), math::Identity()));
    ctx.Frame();  // its Start registers it in the third slot
    ASSERT_EQ(tm.GameTracks[2].Get(), &replacement);
    placeAndCheck(*tm.GameTracks[3], 0.75f, "a slot taken by another piece");
    EXPECT_NEAR(tc.Progress(), 100.0f + 80.0f + 10.0f + 0.75f * 30.0f, 1e-3f);

    // The slot stays but its handle is now empty, and it counts as zero length. The later pieces
    // keep their indices, so the sum falls by exactly 100.
    ctx.engine().DestroyImmediate(&tm.GameTracks[0]->gameObject());
    placeAndCheck(*tm.GameTracks[3], 0.75f, "a finished piece gone");
    EXPECT_NEAR(tc.Progress(), 80.0f + 10.0f + 0.75f * 30.0f, 1e-3f);
}

// The autopilot finds stopping spots along the route by this.
TEST_F(RouteTest, RouteDistanceOfAPointBesideTheLine) {
    EXPECT_LT(RouteDistanceOf(Vec3(0)), 0.0f);  // no route list yet
    MakeRoute({100.0f, 50.0f, 40.0f});
    // The point is projected onto the line and the sideways offset does not count: z = 130 lies 30
    // into the second piece, after the 100 of the first.
    EXPECT_NEAR(RouteDistanceOf(Vec3(1.5f, 0.6f, 130.0f)), 130.0f, 0.5f);
    EXPECT_NEAR(RouteDistanceOf(Vec3(-2.0f, 0.0f, 20.0f)), 20.0f, 0.5f);
    EXPECT_NEAR(RouteDistanceOf(Vec3(0.0f, 0.0f, 400.0f)), 190.0f, 0.5f);  // beyond the end: the end
}

// What the carts of a train read and publish reaches the level controller through the train.
TEST_F(RouteTest, TrainAnswersItsCartsThroughTheLevelController) {
    GameManager& gm = MakeController();
    TrainController& tc = MakeTrain();
    for (TrackCart* c : carts) EXPECT_EQ(c->Driver(), &tc);
    Korvane::Track::TrainDriver& driver = tc;
    tc.Accel = 0.6f;
    EXPECT_EQ(driver.Throttle(), 0.6f);
    EXPECT_TRUE(driver.Running());
    EXPECT_FALSE(driver.BrakeHeld());
    gm.Braking = true;  // the brake button, not the train's own flag
    EXPECT_TRUE(driver.BrakeHeld());
    gm.Braking = false;
    driver.PublishDisplaySpeed(42);
    EXPECT_EQ(gm.TrainSpeed, 42);

    lever->SetValue(0.7f);
    int heard = 0;
    lever->onValueChanged.AddListener([&](const Value&) { ++heard; });
    driver.ThrottleToZero();
    EXPECT_EQ(lever->value(), 0.0f);
    EXPECT_EQ(heard, 1);  // the lever's listeners are told
    lever->SetValue(0.5f);
    // The lever was raised again first, so the zero below can only come from the reset.
    tc.ResetTrain();  // through every cart's reset
    EXPECT_EQ(lever->value(), 0.0f);

    AITrainController& ai = *ctx.Make("AITrain").AddComponent<AITrainController>();
    ai.Accel = 0.3f;
    EXPECT_FALSE(ai.Running());
    ai.Active = true;
    EXPECT_TRUE(ai.Running());
    EXPECT_EQ(ai.Throttle(), 0.3f);
    gm.Braking = true;
    EXPECT_FALSE(ai.BrakeHeld());  // the player's brake button is not the AI train's
}

TEST_F(RouteTest, BrakingDecaysTheThrottleByOneTwentiethPerFrame) {
    MakeController();
    TrainController& tc = MakeTrain();
    tc.Accel = 1.0f;
    tc.Braking = true;
    ctx.Frame(1.0f / 60.0f);  // the frame time the update goes by
    // The train is inactive, so the frame above set the frame time without updating it; this call
    // is the only one that decays the throttle. A second update would give 0.9025.
    tc.Update();
    EXPECT_NEAR(tc.Accel, 0.95f, 1e-6f);
}

// Braking goes by game time, not by frames: the lever, the throttle and the carts' drag come out the
// same after half a second at 30, 60 or 144 frames a second, and one 1/60 s frame keeps the figures
// of one frame (lever 0.9, throttle 0.95, ApplyBrakes(2) on each cart).
TEST_F(RouteTest, BrakingTakesTheSameGameTimeAtAnyFrameRate) {
    GameManager& gm = MakeController();
    ctx.Frame();
    // A train of its own, so that the controller's lever does not overwrite its throttle.
    GameObject& train = ctx.Make("Braked", nullptr, false);
    std::vector<Rigidbody*> bodies;
    for (const char* name : {"Loco", "Car"}) {
        GameObject& car = ctx.Make(name, &train);
        bodies.push_back(car.AddComponent<Rigidbody>());
        car.AddComponent<TrackCart>();
    }
    TrainController& tc = *train.AddComponent<TrainController>();
    // Switched on only once the bodies, carts and controller are complete, so the train wakes
    // whole and the frames below update it.
    train.SetActive(true);

    struct Case {
        float dt;
        int frames;
        int framesAt60Hz;  // the same game time in 1/60 s frames
    };
    // Apart from the single frame, each case covers half a second: 15 frames at 30 Hz, 30 at 60 Hz
    // and 72 at 144 Hz. Each must match 30 steps at 60 Hz, leaving the lever at about 0.042 and
    // the throttle at about 0.215.
    const Case cases[] = {
        {1.0f / 60.0f, 1, 1}, {1.0f / 30.0f, 15, 30}, {1.0f / 60.0f, 30, 30}, {1.0f / 144.0f, 72, 30}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.frames << " frames of " << k.dt << " s");
        lever->SetValue(1.0f);
        tc.Accel = 1.0f;
        for (Rigidbody* b : bodies) b->drag = 0.3f;
        gm.Braking = tc.Braking = true;
        ctx.Run(k.frames, k.dt);
        gm.Braking = tc.Braking = false;
        const double n = k.framesAt60Hz;
        EXPECT_NEAR(lever->value(), std::pow(0.9, n), 2e-6);
        EXPECT_NEAR(tc.Accel, std::pow(0.95, n), 2e-6);
        // Drag closes 0.0002 of its remaining distance to 2 in each 1/60 s, starting 1.7 away at
        // 0.3. One frame gives 0.30034 and thirty give about 0.3102.
        for (Rigidbody* b : bodies) EXPECT_NEAR(b->drag, 2.0 - 1.7 * std::pow(1.0 - 2 * 0.0001, n), 2e-6);
        if (k.frames == 1) {
            // At exactly 1/60 s the results must be the plain per-frame figures to the last bit,
            // hence equality here and a tolerance above.
            EXPECT_EQ(lever->value(), 0.9f);
            EXPECT_EQ(tc.Accel, 0.95f);
            const float once = 0.3f + (2.0f - 0.3f) * (2.0f * 0.0001f);
            for (Rigidbody* b : bodies) EXPECT_EQ(b->drag, once);
        }
    }
}

TEST_F(RouteTest, ReverseTwiceLeavesEveryDrivenPieceForward) {
    TrackManager& tm = MakeRoute({20.0f, 20.0f});
    // One piece starts out open to both directions, to show that reversing twice does not bring
    // its old setting back: it ends Forward like the rest.
    tm.GameTracks[0]->acceleration->direction = ActDirection::Both;
    GameObject& extra = ctx.Make("Extra", nullptr, false);
    // The layer decides whether a piece off the route joins ExtraPlayerTracks, and it is set
    // before the piece wakes. The stray piece differs from this one only in lacking it.
    extra.SetLayer(Track::kExtraTracksLayer);
    extra.AddComponent<MeshFilter>();
    Track* x = extra.AddComponent<Track>();
    x->TrackIndex = -2;
    GameObject& stray = ctx.Make("Stray", nullptr, false);
    stray.AddComponent<MeshFilter>();
    Track* s = stray.AddComponent<Track>();
    s->TrackIndex = -2;
    extra.SetActive(true);
    stray.SetActive(true);
    ctx.Frame();
    ASSERT_EQ(tm.ExtraPlayerTracks.size(), 1u);
    tm.ChangeDirection(true);
    EXPECT_EQ(tm.GameTracks[1]->acceleration->direction, ActDirection::Backward);
    EXPECT_EQ(x->acceleration->direction, ActDirection::Backward);
    tm.ChangeDirection(false);
    for (auto& t : tm.GameTracks) EXPECT_EQ(t->acceleration->direction, ActDirection::Forward);
    EXPECT_EQ(x->acceleration->direction, ActDirection::Forward);
    EXPECT_EQ(s->acceleration->direction, ActDirection::Both);  // not on layer 10: left alone
}

TEST_F(RouteTest, JunctionStartsOnItsDefaultBranchAndSwitchesEveryTimeItIsAsked) {
    TrackManager& tm = MakeRoute({20.0f, 20.0f});
    auto branch = [&](const std::string& name) {
        GameObject& g = ctx.Make(name, nullptr, false);
        // The first piece is 20 long, so both branches begin where it ends.
        g.transform().SetPosition(Vec3(0, 0, 20));
        g.AddComponent<MeshFilter>();
        g.AddComponent<MeshCollider>();
        Track* t = g.AddComponent<Track>();
        t->TrackIndex = -1;
        g.SetActive(true);
        return t;
    };
    Track* left = branch("Left");
    Track* right = branch("Right");
    GameObject& j = ctx.Make("Junction", nullptr, false);
    TurnTrigger& tt = *j.AddComponent<TurnTrigger>();
    tt.EntryTrack = tm.GameTracks[0];
    tt.LeftTrack = Handle<Track>(left);
    tt.RightTrack = Handle<Track>(right);
    tt.DefaultLeft = false;
    // Activated only after its tracks and default are set, because starting is what applies the
    // default branch.
    j.SetActive(true);
    ctx.Frame();
    EXPECT_EQ(tm.GameTracks[0]->NextTrack(), right);
    EXPECT_EQ(right->PrevTrack(), tm.GameTracks[0].Get());
    // Only the chosen branch keeps its collider; both start at the same point, and leaving both on
    // would offer two tracks there.
    EXPECT_FALSE(left->GetComponent<MeshCollider>()->enabled());
    EXPECT_TRUE(right->GetComponent<MeshCollider>()->enabled());
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "EnableRight"), 1);
    tt.EnableLeft();
    // Asking for the side already chosen is carried out again in full, as the second log line
    // shows; there is no early return.
    tt.EnableLeft();
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "EnableLeft"), 2);
    EXPECT_EQ(tm.GameTracks[0]->NextTrack(), left);
    EXPECT_EQ(right->PrevTrack(), tm.GameTracks[0].Get());  // the branch not taken keeps its link
    EXPECT_TRUE(left->GetComponent<MeshCollider>()->enabled());
    EXPECT_FALSE(right->GetComponent<MeshCollider>()->enabled());
}

}  // namespace level_test
