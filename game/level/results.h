// The results screen: the scene "Result" that every level ends in. It reads the run's outcome from the
// last level controller, pays the level's coin reward and unlocks the next level on a win, fills the
// level-complete or level-failed panel and leads back into the menus.
#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace engine {
class Text;
}

class Results : public engine::Component {
public:
    // The leave-by-retry delay: long enough for the loading cover to be seen.
    static constexpr float kRetryDelay = 1.5f;

    engine::Handle<engine::GameObject> LCPanel;
    engine::Handle<engine::GameObject> LFPanel;
    std::vector<int> RewardMoney;  // element n - 1: the coins level n pays
    engine::Handle<engine::Text> LC_RewardText;
    engine::Handle<engine::Text> LC_LevelXpText;
    engine::Handle<engine::Text> LC_TotalCoinsText;
    engine::Handle<engine::Text> DistanceText;
    engine::Handle<engine::Text> LF_RewardText;
    engine::Handle<engine::Text> LF_TotalCoinsText;
    engine::Handle<engine::Text> LF_DistanceText;
    engine::Handle<engine::GameObject> LoadingPanel;
    // The store's page of the maker's other apps.
    std::string MoreGamesAddress = "market://search?q=pub:Korvane";

    void Start() override;

    void Retry();
    void Next();
    void GotoRetry();
    void Home();
    void gotoHome();
    void showAdLC();
    void showAdLF();
    void MoreGames();
    void Share() {}
    void videoforCoins() {}

    // The reward of level `level`, or -1 when the table has no entry for it.
    int RewardOf(int level) const;

private:
    void ShowComplete(int level, int xp, int distance);
    void ShowFailed(int level, int distance);
    void CoverAndFakeLoading();
};

// Registers Results (idempotent).
void RegisterResultsTypes();
