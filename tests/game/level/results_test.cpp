// The results screen on the committed "Result" scene: payout and unlock, both panels, a level the reward
// table does not know, the ways back to the menus (with and without an ad facade), the keys, the touch
// targets; and the level's own ways out (Home, Restart) when the scene they load is missing.
#include "game/level/results.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_manager.h"
#include "game/ads/ad_wrapper.h"
#include "game/level/game_manager.h"
#include "game/level/level_types.h"
#include "game/menus/menu_manager.h"
#include "game/menus/menu_types.h"
#include "tests/support/test_support.h"

namespace results_test {
namespace {

using namespace engine;
namespace fs = std::filesystem;

// Stands in for the ad facade by turning each call into one line of text, in call order. Tests
// compare the whole list, so an ad call nobody expected fails them just as a missing one does.
class RecordingFacade : public AD_Wrapper {
public:
    // Borrowed from the test and null until it is set, which happens after the component has been
    // added; calls made before then are dropped.
    std::vector<std::string>* calls = nullptr;
    // No test hands this recorder to the code under test; registering as it wakes is what lets the
    // calls reach it.
    void Awake() override { RegisterInstance(); }
    void ShowMREC(AdPosition) override { Note("ShowMREC"); }
    void HideMREC() override { Note("HideMREC"); }
    void ShowInterstitial() override { Note("ShowInterstitial"); }
    // The flag goes into the text because the tests must tell a plain cover, "ShowFakeLoading
    // false", from one that asks for an interstitial.
    void ShowFakeLoading(bool InterShow) override {
        Note(std::string("ShowFakeLoading ") + (InterShow ? "true" : "false"));
    }
    // The callback is dropped without being run, so no reward is ever granted through this
    // recorder.
    void ShowRewarded(std::function<void()>) override { Note("ShowRewarded"); }

private:
    void Note(const std::string& s) {
        if (calls) calls->push_back(s);
    }
};

// A level scene as small as the controller allows: one train, the loading and pause panels.
constexpr const char* kLevelScene = R"({"objects": [
  {"id": "gm", "name": "GameManager", "components": [{"type": "GameManager", "fields": {
     "LoadingPanel": {"ref": "loading"}, "PausePanel": {"ref": "pause"}}}]},
  {"id": "trains", "name": "PlayerTrains", "children": [
     {"id": "t1", "name": "Train1", "components": [{"type": "TrainController"}]}]},
  {"id": "loading", "name": "LoadingPanel", "active": false},
  {"id": "pause", "name": "PausePanel", "active": false}
]})";

// Gives each test a temporary asset folder holding the real results scene beside tiny menu and
// level scenes, with fresh prefs and a scene manager. Tests can therefore delete or rewrite scene
// files without touching the committed ones.
class ResultsTest : public ::testing::Test {
protected:
    ResultsTest() {
        // Scene files name their components by type string, so the types are registered before any
        // scene is loaded.
        RegisterCoreTypes();
        RegisterSceneTypes();
        RegisterRenderTypes();
        RegisterUiTypes();
        RegisterLevelTypes();
        RegisterMenuTypes();
        RegisterAdsTypes();
        // Without the variable the path is relative to the working directory, so the tests then
        // have to run from the source root. If Result.json is not found, copy_file throws and the
        // test fails before its body starts.
        const char* src = std::getenv("KORVANE_SOURCE_DIR");
        fs::path real = fs::path(src ? src : ".") / "assets" / "scenes";
        fs::create_directories(assets_.path() + "/scenes");
        fs::copy_file(real / "Result.json", Path("Result"));
        Write("build_list", R"({"scenes": ["Menu", "Result", "Level3"]})");
        Write("Menu", R"({"objects": [{"name": "MenuRoot"}]})");
        Write("Level3", kLevelScene);
        Assets::SetRoot(assets_.path());
        ctx.FreshPrefs();
        scenes_ = std::make_unique<SceneManager>(ctx.engine());
        Input::Reset();
        Screen::SetSize(1280, 720);
        // The start page and the time scale are static and would carry over from one test to the
        // next, so they are set here and again in the destructor.
        MenuManager::DefaultMenu = Menu::MainMenu;
        Time::SetTimeScale(1.0f);
    }
    // The scene manager goes while the engine it was built on is still alive and the asset root
    // still points at this test's folder. The static controller handle is cleared too, which the
    // test that opens the screen with no level played depends on.
    ~ResultsTest() override {
        GameManager::instance.Reset();
        scenes_.reset();
        Assets::SetRoot("");
        Input::Reset();
        MenuManager::DefaultMenu = Menu::MainMenu;
        Time::SetTimeScale(1.0f);
    }

    std::string Path(const std::string& scene) const { return assets_.path() + "/scenes/" + scene + ".json"; }
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the next line can load it. An existing scene of that name is replaced.
    void Write(const std::string& scene, const std::string& text) const { std::ofstream(Path(scene)) << text; }

    // The run that just ended, as the level scene leaves it: its controller gone with its scene.
    void EndRun(int level, bool won, int xp = 0, int distance = 0) {
        GameObject& g = ctx.Make("GameManager", nullptr, false);  // never awake: it reads no store
        auto* gm = g.AddComponent<GameManager>();
        gm->SelLevel = level;
        gm->LevelCompleted = won;
        gm->LevelXP = xp;
        gm->DistanceTravelled = distance;
        // Awake never runs on this inactive object, so the instance is set by hand, and before
        // Destroy, while the component is still there. The frame that follows runs before the
        // results scene is opened.
        GameManager::instance.Set(gm);
        GameObject::Destroy(&g);
        ctx.Frame();
    }
    // Loads the scene at once and runs one frame, after which the payout, the unlock and the
    // labels are all done. The store and EndRun must therefore be prepared before this call;
    // changing them afterwards tests nothing.
    Results& OpenResults() {
        Scene* s = scenes_->LoadSceneNow("Result");
        EXPECT_NE(s, nullptr) << scenes_->lastError();
        ctx.Frame();
        Results* r = ctx.engine().FindObjectOfType<Results>();
        EXPECT_NE(r, nullptr);
        return *r;
    }
    std::string ActiveScene() {
        Scene* s = ctx.engine().activeScene();
        return s ? s->name() : "";
    }
    // A label that is not wired in the scene gives a readable mismatch instead of a null
    // dereference.
    static std::string TextOf(const Handle<Text>& t) { return t ? t->text : "<no label>"; }
    // Asks for the state in the hierarchy, so a panel that is active itself but sits under a
    // hidden parent counts as not shown.
    static bool Shown(const Handle<GameObject>& h) { return h && h->activeInHierarchy(); }
    Prefs& store() { return Prefs::Get(); }

    test::TempDir assets_;
    // Declared before ctx so that it is destroyed after it: recorders living in the engine hold a
    // pointer to this list.
    std::vector<std::string> calls;
    test::TestContext ctx;
    // Declared last so that it is destroyed first, and created only once the types are registered
    // and the asset root is set.
    std::unique_ptr<SceneManager> scenes_;
};

// ---------------------------------------------------------------- payout and unlock

TEST_F(ResultsTest, AWinPaysTheLevelsRewardAndUnlocksOnlyFromTheTop) {
    // A win always adds the reward, but the unlock count rises only when the level played equals
    // it. Level 3 with 3 unlocked gives 1000 + 150 = 1150 and 4; with 5 unlocked it gives the same
    // 1150 and stays at 5.
    struct Case {
        int level, unlocked, balance;
        int wantBalance, wantUnlocked;
        const char* reward;
    };
    // The scene's table pays 100 for level 1, 150 for level 3 and 220 for level 5.
    const Case cases[] = {
        {3, 3, 1000, 1150, 4, "150"},  // the highest unlocked level opens the next
        {3, 5, 1000, 1150, 5, "150"},  // replaying an earlier level opens nothing
        {5, 5, 0, 220, 6, "220"},
        {1, 1, 0, 100, 2, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", unlocked " + std::to_string(c.unlocked));
        store().SetInt("TotalMoney", c.balance);
        store().SetInt("LevelsUnlocked", c.unlocked);
        EndRun(c.level, true, 110, 2225);
        Log::Capture log;
        Results& r = OpenResults();
        EXPECT_EQ(store().GetInt("TotalMoney"), c.wantBalance);
        EXPECT_EQ(store().GetInt("LevelsUnlocked"), c.wantUnlocked);
        EXPECT_TRUE(Shown(r.LCPanel));
        EXPECT_FALSE(Shown(r.LFPanel));
        EXPECT_EQ(TextOf(r.LC_TotalCoinsText), std::to_string(c.wantBalance));
        EXPECT_EQ(TextOf(r.LC_RewardText), c.reward);
        EXPECT_EQ(TextOf(r.LC_LevelXpText), "110");
        EXPECT_EQ(TextOf(r.DistanceText), "2225");
        EXPECT_TRUE(log.Contains(LogLevel::Info, "LevelCompleted"));
        // The logged balance is the one before the payout: the first case logs TotalMoney1000
        // while the label already shows 1150.
        EXPECT_TRUE(log.Contains(LogLevel::Info, "TotalMoney" + std::to_string(c.balance)));
    }
}

TEST_F(ResultsTest, AFailurePaysNothingAndShowsWhatTheLevelWouldHavePaid) {
    store().SetInt("TotalMoney", 1000);
    store().SetInt("LevelsUnlocked", 3);
    // Level 3 is also the highest one unlocked, so a win here would change both stored values.
    // Finding both unchanged shows that it is the failure that holds them back.
    EndRun(3, false, 40, 734);
    Log::Capture log;
    Results& r = OpenResults();
    EXPECT_EQ(store().GetInt("TotalMoney"), 1000);
    EXPECT_EQ(store().GetInt("LevelsUnlocked"), 3);
    EXPECT_TRUE(Shown(r.LFPanel));
    EXPECT_FALSE(Shown(r.LCPanel));
    EXPECT_EQ(TextOf(r.LF_RewardText), "150");
    EXPECT_EQ(TextOf(r.LF_DistanceText), "734");
    EXPECT_EQ(TextOf(r.LF_TotalCoinsText), "1000");
    EXPECT_FALSE(log.Contains(LogLevel::Info, "LevelCompleted"));
}

TEST_F(ResultsTest, ALevelTheRewardTableDoesNotKnowPaysNothingAndSaysSo) {
    // Level 0 is what a level started on its own reads when no "SelectedLevel" was ever stored.
    for (int level : {0, -1, 21}) {
        // The levels lie on both sides of the table's range 1..20, with 21 just past its end. Both
        // outcomes are tried because the failed panel looks up the reward too.
        for (bool won : {true, false}) {
            SCOPED_TRACE("level " + std::to_string(level) + (won ? " won" : " failed"));
            store().DeleteAll();
            store().SetInt("TotalMoney", 500);
            // The unlock count equals the level played, which is the case where a known level
            // would open the next. For level 0 the key is left out, so HasKey below notices if
            // anything writes it.
            if (level != 0) store().SetInt("LevelsUnlocked", level);
            EndRun(level, won);
            Log::Capture log;
            Results& r = OpenResults();
            EXPECT_EQ(store().GetInt("TotalMoney"), 500);
            EXPECT_EQ(store().HasKey("LevelsUnlocked"), level != 0) << "nothing unlocks for an unknown level";
            if (level != 0) {
                EXPECT_EQ(store().GetInt("LevelsUnlocked"), level);
            }
            // The ending about paying and unlocking is expected after a win only, since a failure
            // would do neither anyway.
            EXPECT_EQ(log.Count(LogLevel::Error, "Results: level " + std::to_string(level) +
                                                     " has no entry in RewardMoney (levels 1..20)" +
                                                     (won ? "; nothing is paid and nothing unlocks" : "")),
                      1);
            EXPECT_EQ(Shown(r.LCPanel), won);
            EXPECT_EQ(Shown(r.LFPanel), !won);
            EXPECT_EQ(TextOf(won ? r.LC_RewardText : r.LF_RewardText), "0");
            EXPECT_EQ(TextOf(won ? r.LC_TotalCoinsText : r.LF_TotalCoinsText), "500");
        }
    }
}

TEST_F(ResultsTest, OpenedWithNoLevelPlayedItShowsTheFailedPanelAndPaysNothing) {
    store().SetInt("TotalMoney", 70);
    Log::Capture log;
    // EndRun is deliberately not called, so the controller handle is still empty when the screen
    // looks for the level played.
    Results& r = OpenResults();
    EXPECT_TRUE(Shown(r.LFPanel));
    EXPECT_FALSE(Shown(r.LCPanel));
    EXPECT_EQ(TextOf(r.LF_TotalCoinsText), "70");
    EXPECT_EQ(store().GetInt("TotalMoney"), 70);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Results: no level was played before this screen; nothing is paid"));
}

TEST_F(ResultsTest, TheRewardTableCoversEveryLevelAndRisesWithIt) {
    // A failed run is enough to open the screen, and the table read below comes from the committed
    // scene, not from values made up here.
    EndRun(1, false);
    Results& r = OpenResults();
    ASSERT_EQ(r.RewardMoney.size(), 20u);
    EXPECT_GT(r.RewardMoney[0], 0);
    // Starts at the second entry and compares each with the one before. With the first above zero,
    // a strict rise means every level pays something.
    for (size_t i = 1; i < r.RewardMoney.size(); ++i)
        EXPECT_GT(r.RewardMoney[i], r.RewardMoney[i - 1]) << "level " << i + 1;
}

// ---------------------------------------------------------------- leaving

TEST_F(ResultsTest, EachWayBackOpensTheMenuOnItsPage) {
    // One row per way back. A menuAfter of zero means the menu has to be active after a single
    // frame; otherwise the time is checked from both sides.
    struct Case {
        const char* op;
        float menuAfter;  // seconds until "Menu" is the active scene
        Menu want;        // the page the menu scene will open on
        bool covered;     // the loading panel goes up first
    };
    const Case cases[] = {
        {"Retry", Results::kRetryDelay, Menu::TrainSelection, true},
        {"Next", Results::kRetryDelay, Menu::TrainSelection, true},
        {"gotoHome", 0.0f, Menu::MainMenu, false},
        {"Home", 0.0f, Menu::LevelSelection, true},  // whatever page the menu last had as its start page
    };
    for (bool facade : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.op) + (facade ? " with an ad facade" : " without one"));
            calls.clear();
            if (facade) {
                GameObject& g = ctx.Make("AdFacade");
                // Both opening the results and leaving them load a scene, and the recorder has to
                // outlive both loads to hear the call.
                GameObject::DontDestroyOnLoad(&g);
                ctx.Add<RecordingFacade>(g).calls = &calls;
            }
            // Set to a page that Retry, Next and gotoHome must each replace, so an operation that
            // left the start page alone would be caught.
            MenuManager::DefaultMenu = Menu::LevelSelection;
            EndRun(2, true);
            Results& r = OpenResults();
            // Called by name, so the test also fails if the operation cannot be found under that
            // name.
            ASSERT_TRUE(Engine::CallOperation(r, c.op, Value{}));
            EXPECT_EQ(Shown(r.LoadingPanel), c.covered);
            if (c.menuAfter > 0.0f) {
                // Stops 0.1 s short of the delay, where the results must still be up, then runs
                // 0.2 s more to end 0.1 s past it.
                ctx.RunFor(c.menuAfter - 0.1f);
                EXPECT_EQ(ActiveScene(), "Result");
                ctx.RunFor(0.2f);
            } else {
                ctx.Frame();
            }
            EXPECT_EQ(ActiveScene(), "Menu");
            EXPECT_EQ(MenuManager::DefaultMenu, c.want);
            // Exactly one plain cover and no other ad call; without a facade the way back must
            // still work and leave the list empty.
            EXPECT_EQ(calls, facade ? std::vector<std::string>{"ShowFakeLoading false"} : std::vector<std::string>{});
            // No scene load removes this object, so it is destroyed by hand; a leftover recorder
            // would add its own lines to the next row's list.
            if (GameObject* f = ctx.engine().FindObject("AdFacade")) GameObject::Destroy(f);
            ctx.Frame();
        }
    }
}

TEST_F(ResultsTest, TheAdHooksAskTheAdManagerWhenThereIsOne) {
    EndRun(1, true);
    Results& r = OpenResults();
    Log::Capture log;
    // With no manager the hooks do nothing, so the count of zero is the baseline for the two
    // errors expected further down.
    r.showAdLC();
    r.showAdLF();
    EXPECT_EQ(log.Count(LogLevel::Error, "Show Ad"), 0);
    // Created inactive so that the component is in place before SetActive wakes the object.
    GameObject& m = ctx.Make("AdManager", nullptr, false);
    m.AddComponent<AdManager>();
    m.SetActive(true);
    r.showAdLC();
    r.showAdLF();
    EXPECT_EQ(log.Count(LogLevel::Error, "Show Ad"), 2);
    // The handle is static, so it is cleared to keep later tests from finding this manager.
    AdManager::_instance = Handle<AdManager>();
}

TEST_F(ResultsTest, EnterTakesTheNextLevelAndEscapeGoesHome) {
    // Both systems are local to this test and go out of scope before the fixture's engine does.
    InputSystem input{ctx.engine()};
    UiSystem ui{ctx.engine()};
    for (Key key : {Key::Return, Key::Escape}) {
        SCOPED_TRACE(KeyName(key));
        // Store is the expected page for neither key, so both branches prove that the key changed
        // it.
        MenuManager::DefaultMenu = Menu::Store;
        EndRun(1, true);
        Results& r = OpenResults();
        ctx.Run(2);
        // Enter acts on whatever has the focus, so the focus must have landed on the next-level
        // button without any navigation.
        GameObject* focused = ui.navigation().focused();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->name(), "NextButton");
        Input::InjectKey(key, true);
        Input::InjectKey(key, false);
        ctx.Run(2);
        if (key == Key::Return) {
            EXPECT_TRUE(Shown(r.LoadingPanel));
            // Enter goes through the covered, delayed way, while Escape must have reached the menu
            // within the two frames already run.
            ctx.RunFor(Results::kRetryDelay);
            EXPECT_EQ(MenuManager::DefaultMenu, Menu::TrainSelection);
        } else {
            EXPECT_EQ(MenuManager::DefaultMenu, Menu::MainMenu);
        }
        EXPECT_EQ(ActiveScene(), "Menu");
    }
}

TEST_F(ResultsTest, EveryButtonIsBigEnoughForAFinger) {
    constexpr float kFinger = 88.0f;
    // Reads the file instead of the running scene, so buttons on a panel that is hidden at the
    // moment are measured as well.
    std::ifstream in(Path("Result"));
    Json doc = Json::parse(in);
    int buttons = 0;
    std::function<void(const Json&)> walk = [&](const Json& o) {
        Json rect;
        bool button = false;
        // The components are gathered before anything is checked, because a Button may be listed
        // before its RectTransform.
        for (const Json& c : o.value("components", Json::array())) {
            if (c.value("type", "") == "RectTransform") rect = c;
            button = button || c.value("type", "") == "Button";
        }
        if (button) {
            ++buttons;
            // A fatal assertion inside the lambda leaves only this call: the children of that
            // object are skipped but the rest of the walk goes on.
            ASSERT_TRUE(rect.contains("fields")) << o["name"];
            const Json& f = rect["fields"];
            // With equal anchors sizeDelta is the size itself; with stretched anchors it would
            // only be a difference from the parent's size and the two checks below would mean
            // nothing.
            EXPECT_EQ(f["anchorMin"], f["anchorMax"]) << o["name"] << " must not shrink with the screen";
            EXPECT_GE(f["sizeDelta"][0].get<float>(), kFinger) << o["name"];
            EXPECT_GE(f["sizeDelta"][1].get<float>(), kFinger) << o["name"];
        }
        for (const Json& c : o.value("children", Json::array())) walk(c);
    };
    for (const Json& o : doc["objects"]) walk(o);
    // Also guards against a walk that found no buttons and so passed every size check.
    EXPECT_EQ(buttons, 6);  // home, retry, next and more games; home and try again
}

// ---------------------------------------------------------------- the level's ways out

TEST_F(ResultsTest, HomeFromTheLevelLoadsTheMenuBehindTheFakeLoading) {
    GameObject& g = ctx.Make("AdFacade");
    GameObject::DontDestroyOnLoad(&g);
    ctx.Add<RecordingFacade>(g).calls = &calls;
    ASSERT_NE(scenes_->LoadSceneNow("Level3"), nullptr) << scenes_->lastError();
    ctx.Frame();
    GameManager* gm = GameManager::Live();
    ASSERT_NE(gm, nullptr);
    // Pausing first stops the time, so the scale of 1 checked after Home shows that leaving lifts
    // the pause.
    gm->PauseGame(true);
    gm->Home();
    EXPECT_TRUE(gm->LoadingPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    ctx.RunFor(1.3f);
    EXPECT_EQ(ActiveScene(), "Menu");
    EXPECT_EQ(calls, std::vector<std::string>{"ShowFakeLoading false"});
}

TEST_F(ResultsTest, AWayOutOfTheLevelThatCannotLoadTakesItsCoverDown) {
    struct Case {
        const char* op;
        const char* missing;  // the scene file taken away
        float seconds;
    };
    // The seconds are how long each way waits before it tries to load; the test runs 0.2 s beyond
    // that.
    const Case cases[] = {{"Home", "Menu", 1.2f}, {"Restart", "Level3", 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        Write("Level3", kLevelScene);
        ASSERT_NE(scenes_->LoadSceneNow("Level3"), nullptr) << scenes_->lastError();
        ctx.Frame();
        GameManager* gm = GameManager::Live();
        ASSERT_NE(gm, nullptr);
        // Taken away only after the level is loaded, so the running level is untouched and just
        // the load that follows fails.
        fs::remove(Path(c.missing));
        Log::Capture log;
        // Paused first so that there is a state to come back to: panel up and time stopped.
        gm->PauseGame(true);
        ASSERT_TRUE(Engine::CallOperation(*gm, c.op, Value{}));
        ctx.RunFor(c.seconds + 0.2f);
        EXPECT_EQ(ActiveScene(), "Level3");
        EXPECT_FALSE(gm->LoadingPanel->activeSelf()) << "no cover left over a level that goes on";
        EXPECT_TRUE(gm->PausePanel->activeSelf());
        EXPECT_EQ(Time::timeScale(), 0.0f) << "back to the pause it was left from";
        // Each matching line adds one, and both phrases must be in the same error, so a second
        // attempt or a repeated message would fail the test.
        int refusals = 0;
        for (const auto& l : log.lines())
            refusals += l.level == LogLevel::Error && l.text.find("could not be loaded") != std::string::npos &&
                        l.text.find("staying in the level") != std::string::npos;
        EXPECT_EQ(refusals, 1);
        Time::SetTimeScale(1.0f);
        // Puts back what the Home row removed; Level3 is written afresh at the top of each pass.
        Write("Menu", R"({"objects": [{"name": "MenuRoot"}]})");
    }
}

}  // namespace
}  // namespace results_test
