// Results: the payout and unlock at the first frame, the two panels, and the ways back to the menus.
#include "game/level/results.h"

#include "engine/device/device.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ads/ad_manager.h"
#include "game/ads/ad_wrapper.h"
#include "game/level/game_manager.h"
#include "game/menus/menu_manager.h"
#include "game/menus/progress_store.h"

using namespace engine;

namespace {

// A handle the scene left unwired is skipped, so a missing panel or label does not stop the rest
// of the screen from being filled in.
void SetShown(const Handle<GameObject>& h, bool on) {
    if (GameObject* g = h.Get()) g->SetActive(on);
}

void SetText(const Handle<Text>& t, int value) {
    if (Text* label = t.Get()) label->text = std::to_string(value);
}

void LoadMenu() {
    if (SceneManager* sm = SceneManager::TryGet()) sm->LoadScene("Menu");
    else Log::Error("Results: no scene manager to load Menu");
}

}  // namespace

// Levels count from 1 and the table from 0: with three entries, level 3 reads element 2, while
// levels 0 and 4 give -1. The range test comes before the cast, since level 0 would otherwise wrap
// round to a huge index. Both callers take a negative result as "no entry", so the table itself
// must hold no negative rewards.
int Results::RewardOf(int level) const {
    if (level < 1 || level > static_cast<int>(RewardMoney.size())) return -1;
    return RewardMoney[static_cast<size_t>(level - 1)];
}

void Results::Start() {
    const GameManager* run = GameManager::instance.Get();
    if (!run) {
        // The scene was opened on its own: there is no run to pay for.
        Log::Error("Results: no level was played before this screen; nothing is paid");
        // With no run to report, the failed panel is borrowed to show the stored balance beside a
        // zero distance and reward. The return below matters, because run is null from here on.
        SetText(LF_TotalCoinsText, ProgressStore().TotalMoney());
        SetText(LF_DistanceText, 0);
        SetText(LF_RewardText, 0);
        SetShown(LFPanel, true);
        return;
    }
    // Only the winning branch writes to the store; the failed one just reads the balance.
    if (run->LevelCompleted) ShowComplete(run->SelLevel, run->LevelXP, run->DistanceTravelled);
    else ShowFailed(run->SelLevel, run->DistanceTravelled);
}

void Results::ShowComplete(int level, int xp, int distance) {
    ProgressStore store;
    // Taken ahead of the payout, because the log line further down reports the balance as it stood
    // before this level was paid.
    const int before = store.TotalMoney();
    int reward = RewardOf(level);
    if (reward < 0) {
        // A level started without the menus stores no choice (level 0): an unknown level pays nothing.
        Log::Error("Results: level " + std::to_string(level) + " has no entry in RewardMoney (levels 1.." +
                   std::to_string(RewardMoney.size()) + "); nothing is paid and nothing unlocks");
        // The -1 marker must not reach the reward label.
        reward = 0;
    } else {
        // The coins and the unlock are on disk before the screen says the level is complete, so a
        // process killed as the panel comes up keeps them.
        store.AddLevelReward(level, reward);
    }
    Log::Info("LevelCompleted");
    SetShown(LCPanel, true);
    Log::Info("TotalMoney" + std::to_string(before));
    // Asked of the store again after the payout, so the label includes the coins just earned.
    SetText(LC_TotalCoinsText, store.TotalMoney());
    SetText(LC_LevelXpText, xp);
    SetText(DistanceText, distance);
    SetText(LC_RewardText, reward);
}

// Shows what the level is worth, but adds nothing to the store and unlocks nothing.
void Results::ShowFailed(int level, int distance) {
    int reward = RewardOf(level);
    if (reward < 0) {
        Log::Error("Results: level " + std::to_string(level) + " has no entry in RewardMoney (levels 1.." +
                   std::to_string(RewardMoney.size()) + ")");
        reward = 0;
    }
    SetText(LF_TotalCoinsText, ProgressStore().TotalMoney());
    SetText(LF_DistanceText, distance);
    SetText(LF_RewardText, reward);
    SetShown(LFPanel, true);
}

// ---------------------------------------------------------------- leaving

void Results::CoverAndFakeLoading() {
    // The panel covers the screen even when no ad wrapper is live.
    SetShown(LoadingPanel, true);
    if (AD_Wrapper* ads = AD_Wrapper::Live()) ads->ShowFakeLoading(false);
}

void Results::Retry() {
    CoverAndFakeLoading();
    // The load waits 1.5 seconds behind the cover. The method is named by string, so the text has
    // to keep matching the name registered for GotoRetry below.
    Invoke("GotoRetry", kRetryDelay);
}

void Results::Next() { Retry(); }

void Results::GotoRetry() {
    // Set before the load, so the choice is already in place when the menu scene comes up; being
    // static, it outlives this screen.
    MenuManager::DefaultMenu = Menu::TrainSelection;
    LoadMenu();
}

// Unlike Retry, this loads at once and leaves MenuManager::DefaultMenu as it was.
void Results::Home() {
    CoverAndFakeLoading();
    LoadMenu();
}

// Asks for the main menu explicitly and does not raise LoadingPanel.
void Results::gotoHome() {
    MenuManager::DefaultMenu = Menu::MainMenu;
    LoadMenu();
    if (AD_Wrapper* ads = AD_Wrapper::Live()) ads->ShowFakeLoading(false);
}

void Results::showAdLC() {
    if (AdManager* m = AdManager::Instance()) m->ShowInterstitial();
}

void Results::showAdLF() {
    if (AdManager* m = AdManager::Instance()) m->ShowInterstitial();
}

void Results::MoreGames() { Device::OpenURL(MoreGamesAddress); }

void RegisterResultsTypes() {
    static bool done = false;
    // Later calls return here, so the type is registered a single time however many callers ask
    // for it.
    if (done) return;
    done = true;
    RegisterUiTypes();
    TypeBuilder<Results>("Results")
        .Field("LCPanel", &Results::LCPanel)
        .Field("LFPanel", &Results::LFPanel)
        .Field("RewardMoney", &Results::RewardMoney)
        .Field("LC_RewardText", &Results::LC_RewardText)
        .Field("LC_LevelXpText", &Results::LC_LevelXpText)
        .Field("LC_TotalCoinsText", &Results::LC_TotalCoinsText)
        .Field("DistanceText", &Results::DistanceText)
        .Field("LF_RewardText", &Results::LF_RewardText)
        .Field("LF_TotalCoinsText", &Results::LF_TotalCoinsText)
        .Field("LF_DistanceText", &Results::LF_DistanceText)
        .Field("LoadingPanel", &Results::LoadingPanel)
        .Field("MoreGamesAddress", &Results::MoreGamesAddress)
        .Op("Retry", &Results::Retry)
        .Op("Next", &Results::Next)
        .Op("GotoRetry", &Results::GotoRetry)
        .Op("Home", &Results::Home)
        .Op("gotoHome", &Results::gotoHome)
        .Op("showAdLC", &Results::showAdLC)
        .Op("showAdLF", &Results::showAdLF)
        .Op("MoreGames", &Results::MoreGames)
        .Op("Share", &Results::Share)
        .Op("videoforCoins", &Results::videoforCoins);
}
