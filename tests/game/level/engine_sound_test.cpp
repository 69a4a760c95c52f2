// A train's own sounds: the engine loop follows the throttle, and the level sounds the chosen train's horn.
#include "game/level/engine_sound.h"

#include "tests/game/level/level_fixture.h"

namespace level_test {

namespace {

// Puts a horn name and an engine loop on trains and checks what ends up in two audio sources: the
// level controller's shared one for the horn, and the EngineSound's own for the loop. The helper
// adds the component and leaves the remaining fields to the test, which must set them before the
// first frame, when clips are looked up and bad names are logged. From then on throttle changes
// reach pitch and volume gradually over later frames.
EngineSound& AddEngineSound(test::TestContext& ctx, GameObject& train, const std::string& horn) {
    GameObject& g = ctx.Make("EngineSound", &train);
    g.AddComponent<AudioSource>()->playOnAwake = false;
    EngineSound& es = *g.AddComponent<EngineSound>();
    es.hornClip = horn;
    return es;
}

}  // namespace

// Trains count from one and children from zero, so n = 2 reads children()[1]. Nothing checks the
// range: n must lie between 1 and the number of children.
GameObject& TrainNumber(GameObject& parent, int n) { return parent.transform().children()[n - 1]->gameObject(); }

TEST_F(LevelTest, TheLevelSoundsTheChosenTrainsOwnHorn) {
    GameManager& gm = MakeController(3, 2);
    AddEngineSound(ctx, TrainNumber(*trainsParent, 1), "horn_3");  // another train's horn must not leak in
    AddEngineSound(ctx, TrainNumber(*trainsParent, 2), "horn_7");
    // The controller switches the chosen train on during this frame; until then the trains are
    // inactive.
    ctx.Frame();
    gm.HornButton(true);
    EXPECT_EQ(gm.SoundSource->clip, "horn_7");
    EXPECT_TRUE(gm.SoundSource->loop);
}

TEST_F(LevelTest, AHornTheLibraryLacksIsRefusedNotPlayedAsSilence) {
    GameManager& gm = MakeController(3, 1);
    AddEngineSound(ctx, TrainNumber(*trainsParent, 1), "horn_none");
    ctx.Frame();
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Warning, "Train Train1: no horn named \"horn_none\"; keeping horn"));
    gm.HornButton(true);
    // The controller's default clip stays in place, so the button still sounds.
    EXPECT_EQ(gm.SoundSource->clip, "horn");
}

TEST_F(LevelTest, EngineSoundWindsUpWithTheThrottleAndDownAgain) {
    GameObject& train = ctx.Make("Train");
    TrainController& tc = *train.AddComponent<TrainController>();
    EngineSound& es = AddEngineSound(ctx, train, "horn_1");
    es.engineClip = "engine_steam";
    // Level 0 maps to pitch 0.5 and level 1 to pitch 1.5, so the half throttle tested below must
    // give 0.5 + 0.5 * 1.0 = 1.0.
    es.idlePitch = 0.5f;
    es.fullPitch = 1.5f;
    es.idleVolume = 0.2f;
    es.fullVolume = 0.8f;
    es.speedShare = 0.0f;  // a train standing on no track: the throttle alone
    ctx.Frame();
    ASSERT_TRUE(es.source);
    EXPECT_EQ(es.source->clip, "engine_steam");
    EXPECT_TRUE(es.source->loop);
    EXPECT_TRUE(es.source->isPlaying());
    EXPECT_NEAR(es.source->pitch, 0.5f, 1e-4f);
    EXPECT_NEAR(es.source->volume, 0.2f, 1e-4f);

    tc.Accel = 1.0f;
    ctx.Frame();
    const float afterOne = es.source->pitch;
    EXPECT_GT(afterOne, 0.5f);
    EXPECT_LT(afterOne, 0.6f) << "an engine takes a moment to wind up";
    ctx.RunFor(3.0f);
    EXPECT_NEAR(es.source->pitch, 1.5f, 0.02f);
    EXPECT_NEAR(es.source->volume, 0.8f, 0.02f);

    tc.Accel = -0.5f;  // reversing at half throttle works the engine as hard as half ahead
    ctx.RunFor(4.0f);
    EXPECT_NEAR(es.Level(), 0.5f, 0.02f);
    EXPECT_NEAR(es.source->pitch, 1.0f, 0.02f);

    tc.Accel = 0.0f;
    ctx.RunFor(4.0f);
    EXPECT_NEAR(es.source->pitch, 0.5f, 0.02f);
}

TEST_F(LevelTest, EngineSoundWithAnUnknownClipWarnsAndStaysSilent) {
    GameObject& train = ctx.Make("Train");
    train.AddComponent<TrainController>();
    EngineSound& es = AddEngineSound(ctx, train, "");
    es.engineClip = "engine_jet";
    ctx.Frame();
    // The warning names the object carrying the component, not the train above it.
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Warning, "EngineSound on EngineSound: no sound named \"engine_jet\""));
    EXPECT_FALSE(es.gameObject().GetComponent<AudioSource>()->isPlaying());
}

}  // namespace level_test
