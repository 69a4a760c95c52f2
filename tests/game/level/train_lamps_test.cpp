// The player trains' lamps after dark: the headlights the prefab keeps off and the windows.
#include "game/level/train_lamps.h"

#include <algorithm>

#include "engine/render/render.h"
#include "tests/game/level/level_fixture.h"

namespace level_test {

namespace {

struct Fleet {
    GameObject* root = nullptr;
    std::vector<GameObject*> trains;
    std::vector<PointLight*> headlights;
    std::vector<MeshRenderer*> windows;
    MeshRenderer* body = nullptr;  // a part that is neither lamp nor window
};

// Two trains, parked (inactive) as the level file leaves them: each locomotive has a headlight that
// is off and a cab window; the second train also has a car with two windows.
Fleet MakeFleet(test::TestContext& ctx, bool lit) {
    Fleet f;
    f.root = &ctx.Make("PlayerTrains");
    for (int n = 1; n <= 2; ++n) {
        GameObject& train = ctx.Make("Train" + std::to_string(n), f.root, false);
        f.trains.push_back(&train);
        GameObject& loco = ctx.Make("Locomotive", &train);
        GameObject& lamp = ctx.Make("Headlight", &loco, false);
        f.headlights.push_back(lamp.AddComponent<PointLight>());
        f.windows.push_back(ctx.Make("Window", &loco).AddComponent<MeshRenderer>());
        if (n == 2) {
            GameObject& car = ctx.Make("Car1", &train);
            for (int w = 0; w < 2; ++w) f.windows.push_back(ctx.Make("Window", &car).AddComponent<MeshRenderer>());
            f.body = ctx.Make("Body", &car).AddComponent<MeshRenderer>();
        }
    }
    for (MeshRenderer* w : f.windows) w->color = Vec4(0.12f, 0.16f, 0.22f, 1.0f);
    f.body->color = Vec4(0.8f, 0.1f, 0.1f, 1.0f);
    ctx.engine().BeginBatch();  // the level file's value is in place before the fleet wakes
    f.root->AddComponent<TrainLamps>()->lit = lit;
    ctx.engine().EndBatch();
    return f;
}

bool Shining(const PointLight* p) {
    const auto& on = PointLight::active();
    return p->isActiveAndEnabled() && std::find(on.begin(), on.end(), p) != on.end();
}

}  // namespace

TEST_F(LevelTest, AfterDarkOnlyTheDrivenTrainsHeadlightShinesAndEveryWindowIsLit) {
    Fleet f = MakeFleet(ctx, true);
    const TrainLamps& lamps = *f.root->GetComponent<TrainLamps>();
    EXPECT_EQ(lamps.Headlights(), 2);
    EXPECT_EQ(lamps.Windows(), 4);
    for (PointLight* p : f.headlights) {
        EXPECT_TRUE(p->gameObject().activeSelf());
        EXPECT_FALSE(Shining(p)) << "a parked train lights nothing";
    }
    f.trains[1]->SetActive(true);  // the level controller brings out the chosen train
    EXPECT_FALSE(Shining(f.headlights[0]));
    EXPECT_TRUE(Shining(f.headlights[1]));
    for (MeshRenderer* w : f.windows) {
        EXPECT_TRUE(w->unlit);
        EXPECT_EQ(w->color, lamps.windowColor);
    }
    EXPECT_FALSE(f.body->unlit);
    EXPECT_EQ(f.body->color, Vec4(0.8f, 0.1f, 0.1f, 1.0f));
}

TEST_F(LevelTest, ByDayTheLampsStayOffAndTheGlassDark) {
    Fleet f = MakeFleet(ctx, false);
    f.trains[0]->SetActive(true);
    const TrainLamps& lamps = *f.root->GetComponent<TrainLamps>();
    EXPECT_EQ(lamps.Headlights() + lamps.Windows(), 0);
    for (PointLight* p : f.headlights) {
        EXPECT_FALSE(p->gameObject().activeSelf());
        EXPECT_FALSE(Shining(p));
    }
    for (MeshRenderer* w : f.windows) {
        EXPECT_FALSE(w->unlit);
        EXPECT_EQ(w->color, Vec4(0.12f, 0.16f, 0.22f, 1.0f));
    }
}

}  // namespace level_test
