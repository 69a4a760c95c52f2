// The real "Menu" scene: its pages are where MenuManager expects them, its lists match the levels, and
// everything the player taps is big enough for a finger on a phone.
#include <cmath>
#include <fstream>
#include <functional>

#include "engine/core/mesh.h"
#include "engine/render/render.h"
#include "game/menus/level_selection.h"
#include "game/menus/train_selection.h"
#include "tests/game/menus/menu_fixture.h"

namespace menus_test {
namespace {

// Loads the "Menu" scene through a real SceneManager and checks it against the numbers that the
// menu code relies on. One test reads the live MenuManager, comparing page positions, level cards
// and showroom slots, with the trains taken from the JSON of Level1. The other checks tap targets
// twice, first in the scene's JSON and then as laid out at three window sizes. The fixture loads
// the scene in its constructor, after the component types are registered, and both tests run a
// frame before they look for the MenuManager.
constexpr float kFinger = 88.0f;  // the smallest side of a touch target, in 1280 x 720 units

class MenuSceneTest : public ::testing::Test {
protected:
    MenuSceneTest() {
        RegisterCoreTypes();
        RegisterSceneTypes();
        RegisterRenderTypes();
        RegisterMeshTypes();
        RegisterMenuTypes();
        // Input, screen size, default page and seams are static, so an earlier test may have left
        // them changed; they are set before the load so that the scene starts from known values.
        Input::Reset();
        Screen::SetSize(1280, 720);
        MenuManager::DefaultMenu = Menu::MainMenu;
        MenuSeams::Reset();
        scene = scenes.LoadSceneNow("Menu");
    }
    ~MenuSceneTest() override {
        Input::Reset();
        AudioListener::SetVolume(1.0f);
    }
    static Json ReadJson(const std::string& path) {
        std::ifstream in(path);
        return Json::parse(in);
    }

    // Declared first because the members below are built from its engine; C++ destroys members in
    // reverse order, so they also go before it does.
    TestContext ctx;
    Prefs& prefs = ctx.FreshPrefs();
    InputSystem input{ctx.engine()};
    UiSystem ui{ctx.engine()};
    SceneManager scenes{ctx.engine()};
    Scene* scene = nullptr;
};

TEST_F(MenuSceneTest, PagesAndListsAreWhereTheMenusExpectThem) {
    ASSERT_NE(scene, nullptr) << scenes.lastError();
    ctx.Frame();
    MenuManager* m = ctx.engine().FindObjectOfType<MenuManager>();
    ASSERT_NE(m, nullptr);
    const char* pages[] = {"MainMenu", "TrainSelection", "LevelSelection", "Store",
                           "Settings", "ExitPage",       "CarSelection"};
    // An assert, because the loop and the fixed indexes 1, 2, 5 and 6 further down would run past
    // a shorter list.
    ASSERT_EQ(m->AllMenus.size(), std::size(pages));
    for (size_t i = 0; i < std::size(pages); ++i) EXPECT_EQ(m->AllMenus[i]->name(), pages[i]) << "page " << i;
    EXPECT_EQ(m->ExitPage.Get(), m->AllMenus[5].Get());
    ASSERT_TRUE(m->LoadingPanel);
    EXPECT_TRUE(m->AllMenus[0]->activeSelf());

    auto* levels = m->AllMenus[2]->GetComponent<LevelSelection>();
    ASSERT_NE(levels, nullptr);
    ASSERT_EQ(levels->Levels.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        GameObject* card = levels->Levels[static_cast<size_t>(n - 1)].Get();
        ASSERT_NE(card, nullptr);
        // Position, name and target must agree: the card at index 0 is level 1 and the one at
        // index 19 is level 20.
        EXPECT_EQ(LevelNumberFromCardName(card->name()), n);
        EXPECT_EQ(card->GetComponent<LevelButton>()->LevelToLoad, n);
    }

    // The showroom has a model for exactly the trains the level switches on, in the same order.
    Json level = ReadJson(Assets::ScenePath("Level1"));
    std::vector<std::string> levelTrains;
    // A std::function because a plain lambda cannot name itself to recurse; it captures itself by
    // reference and searches the whole tree, so the fleet may sit at any depth.
    std::function<void(const Json&)> find = [&](const Json& o) {
        if (o.value("name", "") == "PlayerTrains") {
            // the level places the fleet's prefab, or (a route with its own train lines) holds its trains
            Json fleet =
                o.contains("prefab") ? ReadJson(Assets::PrefabPath(o["prefab"].get<std::string>()))["root"] : o;
            for (const Json& t : fleet.value("children", Json::array())) levelTrains.push_back(t.value("name", ""));
        }
        for (const Json& c : o.value("children", Json::array())) find(c);
    };
    for (const Json& o : level["objects"]) find(o);
    ASSERT_FALSE(levelTrains.empty());
    auto* trains = m->AllMenus[1]->GetComponent<TrainSelection>();
    auto* cars = m->AllMenus[6]->GetComponent<CarSelection>();
    ASSERT_TRUE(trains && cars);
    ASSERT_EQ(trains->AllCars.size(), 20u);
    ASSERT_EQ(trains->AllSpecs.size(), 20u);
    ASSERT_EQ(trains->Prices.size(), 20u);
    EXPECT_EQ(levelTrains.size(), 20u) << "a level holds every train the player can choose";
    // Twenty names found means that every slot needs a model; had 18 been found, slots 18 and 19
    // would have to be empty.
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(static_cast<bool>(trains->AllCars[i]), i < levelTrains.size()) << i;
    EXPECT_EQ(trains->Prices[0], 0);
    ASSERT_EQ(cars->AllCars.size(), 5u);
    ASSERT_EQ(cars->Prices.size(), 5u);
}

TEST_F(MenuSceneTest, EverythingThePlayerTapsIsBigEnoughForAFinger) {
    // In the file: every button, slider and card, shown or not, sits on a fixed-size rect.
    Json doc = ReadJson(Assets::ScenePath("Menu"));
    int targets = 0;
    std::function<void(const Json&)> walk = [&](const Json& o) {
        const Json* rect = nullptr;
        bool tapped = false;
        // A named Json, so that both arms of the conditional below are lvalues of one type and
        // nothing is copied; rect would otherwise point into a temporary that is gone after the
        // loop.
        static const Json kNone = Json::array();
        for (const Json& c : o.contains("components") ? o["components"] : kNone) {
            std::string type = c.value("type", "");
            if (type == "RectTransform") rect = &c;
            tapped = tapped || type == "Button" || type == "Slider" || type == "LevelButton";
        }
        if (tapped) {
            ++targets;
            // Inside the lambda a failed assert returns from this call only: the children of this
            // object are skipped and the walk goes on with the next one.
            ASSERT_NE(rect, nullptr) << o["name"];
            const Json& f = (*rect)["fields"];
            EXPECT_EQ(f["anchorMin"], f["anchorMax"]) << o["name"] << " must not shrink with the screen";
            EXPECT_GE(f["sizeDelta"][0].get<float>(), kFinger) << o["name"];
            EXPECT_GE(f["sizeDelta"][1].get<float>(), kFinger) << o["name"];
        }
        for (const Json& c : o.value("children", Json::array())) walk(c);
    };
    for (const Json& o : doc["objects"]) walk(o);
    EXPECT_GT(targets, 40);

    // On screen, at three window shapes: every page in turn, laid out, scaled from 1280 x 720.
    ASSERT_NE(scene, nullptr);
    ctx.Frame();
    MenuManager* m = ctx.engine().FindObjectOfType<MenuManager>();
    for (Vec2 window : {Vec2(1280, 720), Vec2(2400, 1080), Vec2(1024, 768)}) {
        Screen::SetSize(static_cast<int>(window.x), static_cast<int>(window.y));
        // The tighter side decides: 2400 x 1080 gives min(1.875, 1.5) = 1.5, so a finger is 132
        // pixels, and 1024 x 768 gives 0.8, so 70.4.
        const float scale = std::min(window.x / 1280.0f, window.y / 720.0f);
        for (int page = 0; page < 7; ++page) {
            m->ShowMenu(page);
            ctx.RunFor(1.4f);
            ui.Layout();
            int checked = 0;
            for (GameObject* g : {m->AllMenus[static_cast<size_t>(page)].Get()})
                for (RectTransform* r : g->GetComponentsInChildren<RectTransform>()) {
                    GameObject& o = r->gameObject();
                    if (!o.GetComponent<Button>() && !o.GetComponent<Slider>() && !o.GetComponent<LevelButton>())
                        continue;
                    Vec3 c[4];
                    r->GetWorldCorners(c);
                    EXPECT_GE(c[2].x - c[0].x, kFinger * scale - 0.01f) << o.name() << " on page " << page;
                    EXPECT_GE(c[2].y - c[0].y, kFinger * scale - 0.01f) << o.name() << " on page " << page;
                    // Nothing the player needs lies off the screen, whatever its shape.
                    EXPECT_TRUE(c[0].x >= -0.01f && c[0].y >= -0.01f && c[2].x <= window.x + 0.01f &&
                                c[2].y <= window.y + 0.01f)
                        << o.name() << " on page " << page << " at " << window.x << "x" << window.y;
                    ++checked;
                }
            // Without this a page on which no target was found would pass with nothing measured.
            EXPECT_GT(checked, 0) << "page " << page;
        }
    }
}

}  // namespace
}  // namespace menus_test
