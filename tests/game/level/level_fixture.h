// A headless level in a few lines: the controller with its display widgets, a route list, and trains
// made of carts that the tests place by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/core.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "game/level/game_manager.h"
#include "game/level/level_types.h"
#include "game/level/train_controller.h"
#include "game/track/track_manager.h"
#include "tests/support/test_support.h"

namespace level_test {

using namespace engine;
using Korvane::Track::TrackManager;

// Records the messages the controller broadcasts to a train, and the camera manager's calls.
class MessageLog : public Component {
public:
    static inline std::vector<std::string>* sink = nullptr;
    void Note(const std::string& s) {
        if (sink) sink->push_back(gameObject().name() + "." + s);
    }
};

void RegisterTestListeners();

class LevelTest : public ::testing::Test {
protected:
    LevelTest();
    ~LevelTest() override;

    // Builds the controller (and `trains` cartless trains under "PlayerTrains"); wakes it.
    GameManager& MakeController(int trains = 3, int selectedTrain = 1, int selectedLevel = 3);
    TrackManager& MakeRoute(const std::vector<float>& lengths);
    Text& MakeLabel(const std::string& name);

    test::TestContext ctx;
    Slider* lever = nullptr;
    GameObject* trainsParent = nullptr;
    std::vector<std::string> messages;
};

}  // namespace level_test
