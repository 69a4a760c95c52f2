// The train and car showrooms: the first opening, ownership, buying at and below the price, browsing
// limits, going on with an entry, entries without a model, the store page's coin grant.
#include "game/menus/train_selection.h"

#include "game/menus/menu_widgets.h"
#include "game/menus/progress_store.h"
#include "tests/game/menus/menu_fixture.h"

namespace menus_test {
namespace {

// Assembles train and car selection screens out of plain objects and checks, after each action,
// the stored keys, the text and the controls on show. MakeScreen fills a screen and then activates
// it; tests browse with UpdateIndex, buy or go on, and compare the string that Offer makes of the
// visible parts. Prefs are the shared state: balance, ownership and selection are set before
// MakeScreen where the opening has to see them. The last test treats the store page in the same
// way, with a fake ad player in MenuSeams.
class SelectionTest : public MenuTest {
protected:
    // A screen with `models` showroom models (the rest of its entries have none) and prices 100 × n.
    template <class T>
    T& MakeScreen(int models) {
        // Inactive until all lists and handles are filled, so that the screen does not open while
        // they are empty.
        GameObject& g = ctx.Make(T::kName, canvasObject, false);
        T* s = g.AddComponent<T>();
        for (int n = 1; n <= s->count(); ++n) {
            GameObject* model = n <= models ? &ctx.Make("Model" + std::to_string(n)) : nullptr;
            // An entry without a model still takes a slot, so entry n stays at index n - 1 in all
            // three lists.
            s->AllCars.emplace_back(model);
            s->AllSpecs.emplace_back(&ctx.Make("Sheet" + std::to_string(n)));
            s->Prices.push_back(100 * n);
        }
        auto part = [&](const char* name) { return &ctx.Make(name, &g); };
        s->PricePatch = Handle<GameObject>(part("PricePatch"));
        s->BuyButton = Handle<GameObject>(part("Buy"));
        s->PlayButton = Handle<GameObject>(part("Play"));
        s->Lock = Handle<GameObject>(part("Lock"));
        s->Placeholder = Handle<GameObject>(part("Placeholder"));
        s->RopeObj = Handle<GameObject>(part("Rope"));
        s->PriceText = Handle<Text>(&TextElement("PriceText", &g));
        s->MoneyAvail = Handle<Text>(&TextElement("Money", &g));
        g.SetActive(true);
        ctx.Frame();
        return *s;
    }
    static bool On(const Handle<GameObject>& h) { return h->activeSelf(); }
    // What the screen offers for its shown entry.
    static std::string Offer(const SelectionScreen& s) {
        std::string o;
        if (On(s.PlayButton)) o += "play ";
        if (On(s.BuyButton)) o += "buy ";
        if (On(s.PricePatch)) o += "price ";
        if (On(s.Lock)) o += "lock ";
        if (On(s.Placeholder)) o += "placeholder ";
        // Each word ends in a space, so the last character is cut off; the order above is fixed,
        // which lets tests compare whole strings such as "buy price lock".
        return o.empty() ? "nothing" : o.substr(0, o.size() - 1);
    }
    // The menu's page switcher, to see the store page open.
    MenuManager& MakeMenu() {
        MenuManager* m = ctx.Make("MenuManager").AddComponent<MenuManager>();
        // Seven pages, as ShowMenu goes by index and Menu::Store has to exist; they are in place
        // before the frame below runs.
        for (int i = 0; i < 7; ++i) m->AllMenus.emplace_back(&ctx.Make("Page" + std::to_string(i), nullptr, false));
        ctx.Frame();
        return *m;
    }
};

// Adds only the object name that MakeScreen reads from its type argument; the behaviour is that of
// TrainSelection.
struct Trains : TrainSelection {
    static constexpr const char* kName = "TrainSelection";
};
struct Cars : CarSelection {
    static constexpr const char* kName = "CarSelection";
};

TEST_F(SelectionTest, AFreshStoreOwnsEntryOneAndShowsItsPlayButton) {
    prefs().SetInt("TotalMoney", 0);
    Trains& t = MakeScreen<Trains>(3);
    EXPECT_EQ(prefs().GetInt("SelectedTrain"), 1);
    EXPECT_EQ(prefs().GetString("TrainUnlocked1"), "true");
    EXPECT_EQ(t.CurIndex, 1);
    EXPECT_EQ(Offer(t), "play");
    EXPECT_EQ(t.MoneyAvail->text, "0");
    EXPECT_TRUE(t.AllCars[0]->activeSelf() && !t.AllCars[1]->activeSelf());
    EXPECT_TRUE(t.AllSpecs[0]->activeSelf() && !t.AllSpecs[1]->activeSelf());
    EXPECT_TRUE(t.RopeObj->activeSelf());

    Cars& c = MakeScreen<Cars>(5);
    EXPECT_EQ(prefs().GetInt("SelectedCar"), 1);
    EXPECT_EQ(prefs().GetString("CarUnlocked1"), "true");
    EXPECT_EQ(Offer(c), "play");
    // A stored choice opens the screen there; removing entry 1's flag repairs at the next opening.
    prefs().SetInt("SelectedTrain", 2);
    prefs().SetString("TrainUnlocked2", "true");
    prefs().DeleteKey("TrainUnlocked1");
    Trains& again = MakeScreen<Trains>(3);
    EXPECT_EQ(again.CurIndex, 2);
    EXPECT_EQ(prefs().GetString("TrainUnlocked1"), "true");
}

TEST_F(SelectionTest, BuyingNeedsTheWholePriceAndOpensTheStoreWhenShort) {
    MenuManager& menu = MakeMenu();
    struct Case {
        int index;  // entry shown (prices are 100 × index)
        int balance;
        bool bought;
        int balanceAfter;
    } cases[] = {{2, 200, true, 0}, {2, 199, false, 199}, {3, 1000, true, 700}, {3, 0, false, 0}};
    for (const Case& c : cases) {
        // Flags and page carry over between cases: without this the train bought in the first one
        // would be offered as "play" in the second, and ShowMenu(0) takes back the store page that
        // a refusal opens.
        prefs().DeleteAll();
        prefs().SetInt("TotalMoney", c.balance);
        menu.ShowMenu(0);
        Trains& t = MakeScreen<Trains>(3);
        while (t.CurIndex < c.index) t.UpdateIndex(true);
        ASSERT_EQ(Offer(t), "buy price lock");
        EXPECT_EQ(t.PriceText->text, std::to_string(100 * c.index));
        t.BuyTrain();
        const std::string key = "TrainUnlocked" + std::to_string(c.index);
        EXPECT_EQ(prefs().GetInt("TotalMoney"), c.balanceAfter) << c.balance << " for " << 100 * c.index;
        EXPECT_EQ(prefs().HasKey(key), c.bought) << c.balance << " for " << 100 * c.index;
        EXPECT_EQ(Offer(t), c.bought ? "play" : "buy price lock");
        EXPECT_EQ(t.MoneyAvail->text, std::to_string(c.balanceAfter));
        EXPECT_EQ(menu.currentMenu(), c.bought ? 0 : static_cast<int>(Menu::Store));
        // What is owned is never paid for twice.
        t.BuyTrain();
        EXPECT_EQ(prefs().GetInt("TotalMoney"), c.balanceAfter);
        // The frame after Destroy lets the old screen go before the next case builds another one.
        GameObject::Destroy(&t.gameObject());
        ctx.Frame();
    }
}

TEST_F(SelectionTest, OnlyTheExactStringTrueOwnsAnEntry) {
    const char* values[] = {"true", "TRUE", "True", "1", "true ", "yes", ""};
    for (const char* v : values) {
        prefs().DeleteAll();
        prefs().SetString("TrainUnlocked2", v);
        prefs().SetInt("SelectedTrain", 1);
        Trains& t = MakeScreen<Trains>(3);
        t.UpdateIndex(true);
        const bool owned = std::string(v) == "true";
        EXPECT_EQ(Offer(t), owned ? "play" : "buy price lock") << '"' << v << '"';
        // Going on with an entry that is not owned keeps the old choice and logs "Locked", which
        // gives 6 messages for the 7 values.
        t.GotoLevel();
        EXPECT_EQ(prefs().GetInt("SelectedTrain"), owned ? 2 : 1) << '"' << v << '"';
        GameObject::Destroy(&t.gameObject());
        ctx.Frame();
    }
    EXPECT_EQ(ctx.log().Count(LogLevel::Info, "Locked"), 6);
}

TEST_F(SelectionTest, BrowsingStopsAtBothEnds) {
    // From 1, a step back stays at 1 and three forward reach 4. At 5 the cars stop while the
    // trains go on to 6; 30 more steps end at 20 instead of 36, and 25 back from there end at 1.
    struct Step {
        bool next;
        int times;
        int trains, cars;  // index afterwards
    } steps[] = {{false, 1, 1, 1}, {true, 3, 4, 4},   {true, 1, 5, 5},
                 {true, 1, 6, 5},  {true, 30, 20, 5}, {false, 25, 1, 1}};
    Trains& t = MakeScreen<Trains>(3);
    Cars& c = MakeScreen<Cars>(5);
    for (const Step& s : steps) {
        for (int i = 0; i < s.times; ++i) {
            t.UpdateIndex(s.next);
            c.UpdateIndex(s.next);
        }
        EXPECT_EQ(t.CurIndex, s.trains);
        EXPECT_EQ(c.CurIndex, s.cars);
        // The sheets are counted, not the models, because trains from 4 on have no model here but
        // still show their sheet.
        int shown = 0;
        for (const auto& m : t.AllSpecs) shown += m->activeSelf() ? 1 : 0;
        EXPECT_EQ(shown, 1) << "one data sheet";
    }
    EXPECT_EQ(prefs().GetInt("SelectedTrain"), 1) << "browsing alone keeps the choice";
}

TEST_F(SelectionTest, EntriesWithoutAModelAndTheCarThatIsNotSold) {
    prefs().SetInt("TotalMoney", 100000);
    Trains& t = MakeScreen<Trains>(3);
    for (int i = 0; i < 3; ++i) t.UpdateIndex(true);
    ASSERT_EQ(t.CurIndex, 4);
    EXPECT_EQ(Offer(t), "placeholder");
    // The balance would cover the price of 400, so it is the missing model that stops the sale.
    t.BuyTrain();
    EXPECT_FALSE(prefs().HasKey("TrainUnlocked4")) << "nothing to drive, nothing sold";
    prefs().SetString("TrainUnlocked4", "true");
    // Refreshes the screen after the flag was written behind its back.
    t.UpdateTrains();
    EXPECT_EQ(Offer(t), "placeholder") << "owned but without a model: not chosen either";
    t.GotoLevel();
    EXPECT_EQ(prefs().GetInt("SelectedTrain"), 1);

    Cars& c = MakeScreen<Cars>(5);
    // Car 2 has a model and a price of 200 in the list, and there is money enough, yet it cannot
    // be bought; car 3 can, for 300.
    c.UpdateIndex(true);
    EXPECT_EQ(Offer(c), "lock") << "car 2: no price, no buy, no play";
    c.BuyCar();
    EXPECT_EQ(prefs().GetInt("TotalMoney"), 100000);
    c.UpdateIndex(true);
    EXPECT_EQ(Offer(c), "buy price lock");
    c.BuyCar();
    EXPECT_EQ(prefs().GetInt("TotalMoney"), 100000 - 300);
    EXPECT_EQ(Offer(c), "play");
}

TEST_F(SelectionTest, GoingOnStoresTheChoice) {
    prefs().SetString("TrainUnlocked3", "true");
    Trains& t = MakeScreen<Trains>(3);
    t.UpdateIndex(true);
    t.UpdateIndex(true);
    EXPECT_EQ(prefs().GetInt("SelectedTrain"), 1);
    t.GotoLevel();
    EXPECT_EQ(prefs().GetInt("SelectedTrain"), 3);
    EXPECT_EQ(scenes->activeScene()->name(), "Test") << "the train screen changes no scene";

    Cars& c = MakeScreen<Cars>(5);
    c.GotoLevel();
    EXPECT_EQ(prefs().GetInt("SelectedCar"), 1);
    // The scene change is checked after a frame; the choice itself was stored at once.
    ctx.Frame();
    EXPECT_EQ(scenes->activeScene()->name(), "Loading");
}

TEST_F(SelectionTest, TheStorePageOffersARewardedAdOnlyWithAFacade) {
    prefs().SetInt("TotalMoney", 40);
    GameObject& g = ctx.Make("Store", canvasObject, false);
    StorePage* store = g.AddComponent<StorePage>();
    GameObject& reward = ctx.Make("RewardButton", &g);
    store->RewardButton = Handle<GameObject>(&reward);
    store->MoneyAvail = Handle<Text>(&TextElement("Money", &g));
    g.SetActive(true);
    EXPECT_FALSE(reward.activeSelf()) << "no ads module: coins are only earned by playing";
    EXPECT_EQ(store->MoneyAvail->text, "40");
    store->WatchAdForCoins();
    EXPECT_EQ(prefs().GetInt("TotalMoney"), 40);

    AddAdFacade();
    std::function<void()> pending;
    // Keeps the callback instead of calling it, which separates asking for the ad from finishing
    // it; returning true reports that the request was taken.
    MenuSeams::ShowRewarded = [&](std::function<void()> done) {
        pending = std::move(done);
        return true;
    };
    // Reopened so that the page decides about the button again, now with a facade present.
    g.SetActive(false);
    g.SetActive(true);
    EXPECT_TRUE(reward.activeSelf());
    store->WatchAdForCoins();
    ASSERT_TRUE(pending);
    EXPECT_EQ(prefs().GetInt("TotalMoney"), 40) << "nothing until the ad was watched";
    // Plays the end of the ad: 40 plus a reward of 100 gives 140, and the text follows without
    // reopening the page.
    pending();
    EXPECT_EQ(prefs().GetInt("TotalMoney"), 140);
    EXPECT_EQ(store->MoneyAvail->text, "140");
}

}  // namespace
}  // namespace menus_test
