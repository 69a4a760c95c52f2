// The level carousel: card names, lock and star states from "LevelsUnlocked", browsing limits, and the
// tap that starts a level (or does nothing: locked, too soon after the card showed, coming soon).
#include "game/menus/level_selection.h"

#include "game/menus/progress_store.h"
#include "tests/game/menus/menu_fixture.h"

namespace menus_test {
namespace {

// Checks how a level number is read from a card's name, then drives a whole carousel page of
// twenty cards built on the menu fixture. A test fills the store, builds the page hidden and
// activates it, because the opening card is chosen from "LevelsUnlocked" at that moment. From
// there it moves with ChangeLevel, lets frames pass so that the shown card can set itself up, and
// taps through the real input and layout. Outcomes are read back from card objects, the store, the
// log and the recorded levelToLoad.
TEST(LevelCardNames, CarryTheLevelNumberAtCharacters8And9) {
    struct Case {
        const char* name;
        // Empty means the name gives no level. Counting from one, "Level (12)" has 1 and 2 at
        // characters 8 and 9. "Stage #4)" passes with 4, since the text in front is not examined.
        // A name may end after one digit, as "Level (9" does, but a letter there, as in "Level
        // (1a)", rejects the whole name.
        std::optional<int> level;
    } cases[] = {
        {"Level (7)", 7},   {"Level (12)", 12}, {"Level (1)", 1},     {"Level (20)", 20}, {"Stage #4)", 4},
        {"Level (9", 9},    {"Level (", {}},    {"Level", {}},        {"", {}},           {"Level (x)", {}},
        {"Level (0)", {}},  {"Level (-3)", {}}, {"Level ( 5)", {}},   {"Level (1a)", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelNumberFromCardName(c.name), c.level) << '"' << c.name << '"';
}

class LevelSelectionTest : public MenuTest {
protected:
    // Plain pointers into the scene, good only until the page is destroyed. A test that builds
    // several pages clears the list before each one.
    struct Card {
        GameObject* object;
        LevelButton* button;
        GameObject* lock;
        std::vector<GameObject*> stars;
        GameObject* soon;
    };
    // The level page with its 20 cards, hidden, as the menu scene has it.
    LevelSelection& MakePage(int sceneOffset = 0) {
        page = &Element("LevelSelection", nullptr, {0, 0}, {1280, 720}, false);
        LevelSelection* sel = page->AddComponent<LevelSelection>();
        for (int n = 1; n <= LevelSelection::kLevelCount; ++n) {
            Card c;
            c.object = &Element("Level (" + std::to_string(n) + ")", page, {0, 0}, {400, 400}, false);
            c.button = c.object->AddComponent<LevelButton>();
            // The offset changes only the scene a card loads, not its number: with -1, the card
            // "Level (2)" loads Level1.
            c.button->LevelToLoad = n + sceneOffset;
            c.button->LevelText = Handle<Text>(&TextElement("LevelText", c.object));
            c.lock = &ctx.Make("Lock", c.object);
            c.button->Lock = Handle<GameObject>(c.lock);
            for (int k = 0; k < 3; ++k) {
                // Stars start hidden, so seeing them on a completed card proves that the card
                // itself turned them on.
                c.stars.push_back(&ctx.Make("Star", c.object, false));
                c.button->Stars.emplace_back(c.stars.back());
            }
            c.soon = &ctx.Make("ComingSoon", c.object, false);
            c.button->ComingSoon = Handle<GameObject>(c.soon);
            sel->Levels.emplace_back(c.object);
            cards.push_back(c);
        }
        return *sel;
    }
    // Gives the shown card's number counted from 1, 0 when none is shown and -1 when there are
    // several. A third shown card keeps the -1.
    int ShownCard() const {
        int shown = 0;
        for (size_t i = 0; i < cards.size(); ++i)
            if (cards[i].object->activeSelf()) shown = shown == 0 ? static_cast<int>(i) + 1 : -1;
        return shown;
    }
    static bool AllShown(const std::vector<GameObject*>& v, bool on) {
        for (GameObject* g : v)
            if (g->activeSelf() != on) return false;
        return true;
    }

    GameObject* page = nullptr;
    std::vector<Card> cards;
};

TEST_F(LevelSelectionTest, CardsAreLockedPlayableOrCompletedByLevelsUnlocked) {
    struct Case {
        int unlocked;  // 0: a fresh store
        // With 21 unlocked, one past the last level, the page opens on card 20 and all twenty
        // cards count as completed.
        int opensOn;
    } cases[] = {{0, 1}, {1, 1}, {5, 5}, {21, 20}};
    for (const Case& c : cases) {
        prefs().DeleteAll();
        if (c.unlocked > 0) prefs().SetInt("LevelsUnlocked", c.unlocked);
        // MakePage appends to this list, so without clearing it the index n - 1 would still find
        // cards of the destroyed page.
        cards.clear();
        LevelSelection& sel = MakePage();
        page->SetActive(true);
        const int u = std::max(c.unlocked, 1);
        EXPECT_EQ(prefs().GetInt("LevelsUnlocked"), u) << "a fresh store unlocks level 1";
        EXPECT_EQ(sel.curLevel, c.opensOn);
        EXPECT_EQ(ShownCard(), c.opensOn);
        // Every card takes its state the first time it shows.
        for (int n = 1; n <= 20; ++n) {
            // ChangeLevel takes a step, not a target. Opening on 5, the first round steps by 1 - 5
            // = -4, and each later round by +1.
            sel.ChangeLevel(n - sel.curLevel);
            ctx.Frame();
            const Card& card = cards[static_cast<size_t>(n - 1)];
            // The expected state comes from LevelStateOf itself, so this loop proves only that the
            // cards agree with it. The three checks at the end of the test pin the rule down with
            // fixed numbers.
            const LevelState state = LevelStateOf(n, u);
            EXPECT_EQ(card.button->LevelNum, n);
            EXPECT_EQ(card.button->LevelText->text, "LEVEL " + std::to_string(n));
            EXPECT_EQ(card.lock->activeSelf(), state == LevelState::Locked) << "u=" << u << " n=" << n;
            EXPECT_TRUE(AllShown(card.stars, state == LevelState::Completed)) << "u=" << u << " n=" << n;
        }
        GameObject::Destroy(page);
        ctx.Frame();
    }
    EXPECT_EQ(LevelStateOf(4, 5), LevelState::Completed);
    EXPECT_EQ(LevelStateOf(5, 5), LevelState::Playable);
    EXPECT_EQ(LevelStateOf(6, 5), LevelState::Locked);
}

TEST_F(LevelSelectionTest, BrowsingStopsAtTheFirstAndLastLevel) {
    prefs().SetInt("LevelsUnlocked", 3);
    LevelSelection& sel = MakePage();
    page->SetActive(true);
    struct Step {
        // Steps add up from card 3: -1 gives 2, then 1, where -1 and -5 change nothing. Then 1 +
        // 19 = 20, a further 1 stays at 20, -2 gives 18, and 18 + 5 = 23 is held at 20.
        int by, to;
    } steps[] = {{-1, 2}, {-1, 1}, {-1, 1}, {-5, 1}, {19, 20}, {1, 20}, {-2, 18}, {5, 20}};
    for (const Step& s : steps) {
        sel.ChangeLevel(s.by);
        EXPECT_EQ(sel.curLevel, s.to) << "by " << s.by;
        EXPECT_EQ(ShownCard(), s.to) << "exactly one card, the current one";
    }
    // Coming back to the page starts again at the highest unlocked level.
    page->SetActive(false);
    page->SetActive(true);
    EXPECT_EQ(sel.curLevel, 3);
    // A damaged store still opens on a card.
    prefs().SetInt("LevelsUnlocked", -4);
    page->SetActive(false);
    page->SetActive(true);
    EXPECT_EQ(ShownCard(), 1);
}

TEST_F(LevelSelectionTest, ATapOnAPlayableCardStartsItsLevelThroughTheLoadingScene) {
    HookModules();
    AddAdFacade();
    prefs().SetInt("LevelsUnlocked", 2);
    // A marker that no tap here would write, so an ignored tap shows as the 9 being left in place.
    prefs().SetInt("SelectedLevel", 9);
    LevelSelection& sel = MakePage();
    page->SetActive(true);
    sel.ChangeLevel(-1);  // level 1, completed: a replay
    ctx.Frame();
    GameObject& card = *cards[0].object;

    TapOn(card);
    EXPECT_EQ(prefs().GetInt("SelectedLevel"), 9) << "a tap within 0.8 s of the card showing is ignored";
    EXPECT_EQ(levelToLoad, "");
    // Frames have already run since the card showed, so waiting the full delay once more puts the
    // second tap beyond it.
    ctx.RunFor(LevelButton::kTouchDelay);
    TapOn(card);
    EXPECT_EQ(prefs().GetInt("SelectedLevel"), 1);
    EXPECT_EQ(levelToLoad, "Level1");
    // Comparing the whole list also proves that no interstitial was asked for on the way.
    EXPECT_EQ(adCalls, std::vector<std::string>{"ShowFakeLoading(false)"});
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "Level 1 selected: loading Level1"));
    ASSERT_NE(scenes->activeScene(), nullptr);
    // The active scene is the loading scene, not the level. The level's name travels separately,
    // through the SetLevelToLoad hook.
    EXPECT_EQ(scenes->activeScene()->name(), "Loading");
}

TEST_F(LevelSelectionTest, LockedAndComingSoonCardsWriteNothing) {
    struct Case {
        const char* why;
        int unlocked;
        int level;
        int sceneOffset;  // card n loads "Level" + (n + offset)
        bool comingSoon;
    } cases[] = {
        {"locked", 1, 2, 0, false},
        {"its scene is not in the build", 3, 3, 0, true},  // the build list has Level1 and Level2
        {"a card may share another's scene", 2, 2, -1, false},
    };
    HookModules();
    for (const Case& c : cases) {
        prefs().DeleteAll();
        prefs().SetInt("LevelsUnlocked", c.unlocked);
        // The hooks stay in place for all cases, so the recorded name must be emptied or an
        // earlier start could pass for this one.
        levelToLoad.clear();
        cards.clear();
        LevelSelection& sel = MakePage(c.sceneOffset);
        page->SetActive(true);
        sel.ChangeLevel(c.level - sel.curLevel);
        // One second is longer than the touch delay, so a tap that does nothing cannot be put down
        // to coming too early.
        ctx.RunFor(1.0f);
        const Card& card = cards[static_cast<size_t>(c.level - 1)];
        EXPECT_EQ(card.soon->activeSelf(), c.comingSoon) << c.why;
        TapOn(*card.object);
        // Level 2 with 1 unlocked fails the first half, and level 3 with 3 unlocked fails the
        // second. Level 2 with 2 unlocked passes both and loads Level1, which shows that the tap
        // itself works in this setup.
        const bool starts = c.level <= c.unlocked && !c.comingSoon;
        EXPECT_EQ(prefs().HasKey("SelectedLevel"), starts) << c.why;
        EXPECT_EQ(levelToLoad, starts ? "Level" + std::to_string(c.level + c.sceneOffset) : "") << c.why;
        GameObject::Destroy(page);
        ctx.Frame();
    }
    EXPECT_TRUE(ctx.log().Contains(LogLevel::Info, "Level 3 is coming soon: Level3 is not in the build"));
}

TEST_F(LevelSelectionTest, ACardWithoutANumberInItsNameNeverStarts) {
    HookModules();
    // Everything is unlocked and the touch delay is waited out below, which leaves the name as the
    // reason for refusing. "Bonus" has five characters and so nothing at character 8.
    prefs().SetInt("LevelsUnlocked", 21);
    GameObject& card = Element("Bonus", nullptr, {0, 0}, {300, 300}, false);
    LevelButton* b = card.AddComponent<LevelButton>();
    card.SetActive(true);
    ctx.RunFor(1.0f);
    TapOn(card);
    EXPECT_FALSE(prefs().HasKey("SelectedLevel"));
    EXPECT_TRUE(ctx.log().Contains(
        LogLevel::Error, "LevelButton: the card \"Bonus\" carries no level number at characters 8 and 9, like \"Level (7)\""));
    (void)b;
}

}  // namespace
}  // namespace menus_test
