// The splash hand-over and the loading scene: the 2 s bar whatever the frame time, the held load
// handed over once, the level chosen last loaded again, and a level that cannot be loaded.
#include "game/menus/progress_store.h"
#include "tests/game/loading/loading_fixture.h"

namespace loading_test {
namespace {

constexpr const char* kFill = "LoadingCanvas/LoadingSet/Bar/Fill";

TEST_F(LoadingTest, TheSplashLoadsBuildIndexOneAfterThreeSecondsAndKeepsItsRunLongObjects) {
    ASSERT_NE(Scenes().LoadSceneNow("Splash"), nullptr) << Scenes().lastError();
    RunTo(2.98f);
    EXPECT_EQ(Active(), "Splash");
    RunTo(3.04f);
    EXPECT_EQ(Active(), "Menu");
    EXPECT_EQ(Scenes().GetSceneByName("Splash"), nullptr);
    // The launch was counted once, and the overlay waits, switched off, for the ad facade.
    EXPECT_EQ(ProgressStore().SessionCount(), 1);
    ASSERT_NE(AdManager::Instance(), nullptr);
    EXPECT_EQ(AdManager::Instance()->PackageName, "com.korvane.rail");
    GameObject* overlay = FindObjectByPath(kOverlay);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->scene(), ctx.engine().persistentScene());
    EXPECT_FALSE(overlay->activeInHierarchy());
}

TEST_F(LoadingTest, TheBarFillsInTwoSecondsOfGameTimeAndHandsOverOnceWhateverTheFrameTime) {
    Loading::LevelToLoad = "Level7";
    for (float dt : {0.02f, 1.0f / 60.0f, 1.0f / 30.0f, 0.05f, 0.1f, 0.3f}) {
        SCOPED_TRACE(dt);
        ASSERT_NE(Scenes().LoadSceneNow("Loading"), nullptr) << Scenes().lastError();
        ctx.log().Clear();
        const float start = Now();
        float handOver = -1.0f;
        bool sawHalf = false;
        for (int frame = 0; frame < 1000 && Active() != "Level7"; ++frame) {
            ctx.Frame(dt);
            float elapsed = Now() - start;
            if (Image* fill = Find<Image>(kFill); fill && elapsed >= 0.999f && elapsed < 1.0f + dt && !sawHalf) {
                EXPECT_NEAR(fill->fillAmount, 0.5f * elapsed, 1e-4f);
                sawHalf = true;
            }
            if (handOver < 0 && ctx.log().Count(LogLevel::Info, "SceneLoading") > 0) handOver = elapsed;
        }
        EXPECT_TRUE(sawHalf);
        // Within one frame of 2 s: the bar's steps add up in float.
        EXPECT_GE(handOver, 2.0f - 1e-4f);
        EXPECT_LE(handOver, 2.0f + dt + 1e-4f);
        EXPECT_EQ(Active(), "Level7");
        EXPECT_EQ(Scenes().GetSceneByName("Loading"), nullptr);
        ctx.Run(20, dt);
        EXPECT_EQ(ctx.log().Count(LogLevel::Info, "SceneLoading"), 1);
        EXPECT_EQ(Active(), "Level7");
    }
}

TEST_F(LoadingTest, AZeroLengthFrameDoesNotAdvanceTheBar) {
    Loading::LevelToLoad = "Level7";
    Scenes().LoadSceneNow("Loading");
    auto* loading = Find<Loading>("Loading");
    ASSERT_NE(loading, nullptr);
    ctx.Run(30, 0.0f);
    EXPECT_EQ(loading->DummyStatus, 0.0f);
    EXPECT_EQ(Find<Image>(kFill)->fillAmount, 0.0f);
    EXPECT_EQ(Active(), "Loading");
    ctx.Run(99, 0.02f);
    EXPECT_EQ(Active(), "Loading");
    EXPECT_NEAR(loading->DummyStatus, 0.99f, 1e-4f);
    ctx.Run(2, 0.02f);
    EXPECT_EQ(Active(), "Level7");
}

TEST_F(LoadingTest, TheHandOverRunsOnceWhileTheComponentLivesOn) {
    // On an object that survives the load, the per-frame step keeps running after the hand-over.
    Scenes().LoadSceneNow("Menu");
    Loading::LevelToLoad = "Level7";
    GameObject& keeper = ctx.Make("Keeper");
    GameObject::DontDestroyOnLoad(&keeper);
    auto& loading = ctx.Add<Loading>(keeper);
    ctx.RunFor(5.0f);
    EXPECT_EQ(Active(), "Level7");
    EXPECT_TRUE(loading.Loaded);
    // The bar's value keeps rising after the hand-over; only the first pass at 1 hands over.
    EXPECT_GT(loading.DummyStatus, 2.0f);
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "SceneMenu"), 1);
    int handOvers = 0;
    for (const auto& l : ctx.log().lines()) handOvers += l.level == LogLevel::Info && l.text.rfind("Scene", 0) == 0;
    EXPECT_EQ(handOvers, 1);
}

TEST_F(LoadingTest, NothingChosenSinceLaunchLoadsGameAndTheLastChoiceIsLoadedAgain) {
    // Nothing in this process has chosen a level yet.
    EXPECT_EQ(Loading::LevelToLoad, "Game");
    Scenes().LoadSceneNow("Loading");
    ctx.RunFor(2.1f);
    EXPECT_EQ(Active(), "Game");

    Loading::LevelToLoad = "Level7";
    for (int visit = 0; visit < 2; ++visit) {
        // The second visit is the car selection's way in: nothing sets LevelToLoad.
        Scenes().LoadScene("Loading");
        ctx.Frame();
        EXPECT_EQ(Active(), "Loading");
        ctx.RunFor(2.1f);
        EXPECT_EQ(Active(), "Level7") << visit;
    }
}

TEST_F(LoadingTest, ALevelThatCannotBeLoadedLeadsBackToTheMenuWithTheReason) {
    Write("Broken", R"({"objects": [{"components": [{"type": "NoSuchComponent"}]}]})");
    const std::pair<const char*, const char*> cases[] = {
        {"Level99", "no scene \"Level99\""},
        {"Broken", "Broken.json refused"},
        {"../Splash", "is not a scene name"},
    };
    for (const auto& [level, reason] : cases) {
        SCOPED_TRACE(level);
        Loading::LevelToLoad = level;
        Scenes().LoadSceneNow("Loading");
        ctx.log().Clear();
        ctx.RunFor(2.1f);
        EXPECT_EQ(Active(), "Menu");
        bool named = false;
        for (const auto& l : ctx.log().lines())
            named = named ||
                    (l.level == LogLevel::Error &&
                     l.text.rfind(std::string("Loading: scene \"") + level + "\" could not be loaded", 0) == 0 &&
                     l.text.find(reason) != std::string::npos && l.text.find("going to \"Menu\"") != std::string::npos);
        EXPECT_TRUE(named);
    }
}

TEST_F(LoadingTest, LoadShowsTheProgressReadOnceAndWaitsForTheLoad) {
    Loading::LevelToLoad = "Level7";
    Scenes().LoadSceneNow("Loading");
    auto* loading = Find<Loading>("Loading");
    Image* fill = Find<Image>(kFill);
    ASSERT_TRUE(loading && fill);
    struct Case {
        float progress;
        float shown;
        const char* line;
    };
    const Case cases[] = {
        {0.0f, 0.0f, "DummyStatus0"},     {0.5f, 0.5f, "DummyStatus0.5"}, {0.9f, 0.9f, "DummyStatus0.9"},
        {0.91f, 1.0f, "DummyStatus0.91"}, {1.0f, 1.0f, "DummyStatus1"},
    };
    for (const auto& c : cases) {
        ctx.log().Clear();
        loading->ShowProgress(c.progress);
        EXPECT_EQ(loading->DummyStatus, c.shown) << c.progress;
        EXPECT_EQ(fill->fillAmount, c.shown) << c.progress;
        EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, c.line)) << c.progress;
    }

    // The routine itself: a load that is not held, its progress read at once (nothing is read yet).
    ctx.log().Clear();
    ASSERT_TRUE(Engine::CallOperation(*loading, "Load", {}));
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "DummyStatus0"));
    EXPECT_EQ(loading->DummyStatus, 0.0f);
    ctx.Run(3);
    EXPECT_EQ(Active(), "Level7");
}

TEST_F(LoadingTest, StartLoadingAddsTheSceneAndKeepsTheOpenOnes) {
    Loading::LevelToLoad = "Level7";
    Scenes().LoadSceneNow("Loading");
    auto* loading = Find<Loading>("Loading");
    ASSERT_NE(loading, nullptr);
    ctx.log().Clear();
    Engine::CallOperation(*loading, "StartLoading", {});
    ASSERT_EQ(ctx.log().lines().size(), 2u);
    EXPECT_EQ(ctx.log().lines()[0].text, "LevelToLoad Level7");
    EXPECT_EQ(ctx.log().lines()[1].text, "Loading complete");
    ctx.Frame();
    EXPECT_NE(Scenes().GetSceneByName("Level7"), nullptr);
    EXPECT_NE(Scenes().GetSceneByName("Loading"), nullptr);
}

}  // namespace
}  // namespace loading_test
