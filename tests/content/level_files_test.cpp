// Every level in the build as the game loads it, with every type the game registers and each of its
// trains selected: the file is accepted, the first frames log no warning and no error, the level
// controller finds the selected train and counts exactly the stopping volumes the scene holds.
#include <fstream>
#include <string>

#include "app/all_types.h"
#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/level/game_manager.h"
#include "tests/support/level_world.h"
#include "tests/support/test_support.h"

namespace content_test {
namespace {

using namespace engine;

constexpr int kLevels = 20;
constexpr int kTrains = 3;  // the trains tried in every level: each level holds at least these

class LevelFileTest : public ::testing::TestWithParam<std::tuple<int, int>>, protected test::LevelWorld {};

TEST(LevelBuildList, HoldsEveryLevel) {
    std::ifstream in(Assets::BuildListPath());
    ASSERT_TRUE(in) << "the build list";
    const Json list = Json::parse(in);
    for (int n = 1; n <= kLevels; ++n) {
        const std::string name = "Level" + std::to_string(n);
        int found = 0;
        for (const Json& s : list["scenes"]) found += s.get<std::string>() == name;
        EXPECT_EQ(found, 1) << name << " once in the build list";
    }
}

TEST_P(LevelFileTest, LoadsCleanWithEachTrain) {
    const auto [level, train] = GetParam();
    const std::string name = "Level" + std::to_string(level);
    Prefs::Get().SetInt("SelectedLevel", level);
    Prefs::Get().SetInt("SelectedTrain", train);

    SceneBuild b = BuildSceneFile(Assets::ScenePath(name));
    ASSERT_FALSE(b.error.has_value()) << b.error->message;
    ASSERT_TRUE(scenes.LoadSceneNow(name)) << scenes.lastError();
    for (int i = 0; i < 3; ++i) ctx.Frame(1.0f / 60.0f);
    for (const LogLine& line : ctx.log().lines())
        EXPECT_EQ(line.level, LogLevel::Info) << name << " logged: " << line.text;

    GameManager* gm = GameManager::Live();
    ASSERT_TRUE(gm) << name;
    ASSERT_GE(gm->PlayerTrains.size(), static_cast<size_t>(kTrains)) << name;
    GameObject* selected = gm->PlayerTrain();
    ASSERT_TRUE(selected) << name;
    EXPECT_EQ(selected, gm->PlayerTrains[static_cast<size_t>(train - 1)].Get()) << name;
    EXPECT_TRUE(selected->activeInHierarchy()) << name;
    for (int t = 0; t < static_cast<int>(gm->PlayerTrains.size()); ++t) {
        if (t != train - 1) {
            EXPECT_FALSE(gm->PlayerTrains[static_cast<size_t>(t)]->activeSelf()) << name << " train " << t + 1;
        }
    }

    int stops = 0;
    ctx.engine().ForEachObject([&](GameObject& g) { stops += g.CompareTag("ParkingTrigger") && g.activeInHierarchy(); },
                               true);
    EXPECT_GE(gm->TotalStations, 2) << name;
    EXPECT_LE(gm->TotalStations, 6) << name;
    EXPECT_EQ(stops, gm->TotalStations) << name << ": one stopping volume per station";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFileTest,
                         ::testing::Combine(::testing::Range(1, kLevels + 1), ::testing::Range(1, kTrains + 1)),
                         [](const auto& p) {
                             return "Level" + std::to_string(std::get<0>(p.param)) + "_Train" +
                                    std::to_string(std::get<1>(p.param));
                         });

}  // namespace
}  // namespace content_test
