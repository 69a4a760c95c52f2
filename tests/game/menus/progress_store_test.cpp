// The progress keys, their lazy defaults, the reward and purchase rules.
#include "game/menus/progress_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/prefs/prefs.h"
#include "tests/support/test_support.h"

namespace {

using engine::Prefs;

// Drives ProgressStore over a Prefs and compares what the accessors return with what lies under
// the raw keys. Many checks write through one side and read through the other, since a round trip
// through the store alone would not notice a wrong key. Missing keys are a state of their own,
// told apart from a stored 0 by HasKey or by a default of -1. The fixture starts from an empty
// in-memory Prefs, the reward and purchase cases build their own, and the last test closes the
// shared one and reads its directory again.
class ProgressStoreTest : public ::testing::Test {
protected:
    Prefs prefs;  // in memory: a fresh install
    // Works directly on the Prefs above, which has to be declared first so that it exists before
    // the store and outlives it.
    ProgressStore store{prefs};
};

// Each accessor lands on its exact key with its exact type, as other screens read them raw.
TEST_F(ProgressStoreTest, KeysAreTheGamesOwnNamesAndTypes) {
    struct Case {
        const char* key;
        std::function<void(ProgressStore&)> write;
        std::function<bool(const Prefs&)> stored;
    } cases[] = {
        {"TotalMoney", [](auto& s) { s.SetTotalMoney(5); }, [](auto& p) { return p.GetInt("TotalMoney") == 5; }},
        {"LevelsUnlocked", [](auto& s) { s.SetLevelsUnlocked(4); },
         [](auto& p) { return p.GetInt("LevelsUnlocked") == 4; }},
        {"SelectedLevel", [](auto& s) { s.SetSelectedLevel(3); },
         [](auto& p) { return p.GetInt("SelectedLevel") == 3; }},
        {"SelectedTrain", [](auto& s) { s.SetSelectedTrain(2); },
         [](auto& p) { return p.GetInt("SelectedTrain") == 2; }},
        {"TrainUnlocked12", [](auto& s) { s.SetTrainOwned(12); },
         [](auto& p) { return p.GetString("TrainUnlocked12") == "true"; }},
        {"SelectedCar", [](auto& s) { s.SetSelectedCar(3); }, [](auto& p) { return p.GetInt("SelectedCar") == 3; }},
        {"CarUnlocked3", [](auto& s) { s.SetCarOwned(3); },
         [](auto& p) { return p.GetString("CarUnlocked3") == "true"; }},
        {"Music", [](auto& s) { s.SetMusic(0.25f); }, [](auto& p) { return p.GetFloat("Music") == 0.25f; }},
        {"Sound", [](auto& s) { s.SetSound(0.5f); }, [](auto& p) { return p.GetFloat("Sound") == 0.5f; }},
        {"Rateclick", [](auto& s) { s.SetRateClick(1); }, [](auto& p) { return p.GetInt("Rateclick") == 1; }},
        {"sessioncount", [](auto& s) { s.CountLaunch(); }, [](auto& p) { return p.GetInt("sessioncount") == 1; }},
        {"FirstTimeUser", [](auto& s) { s.SetFirstTimeUser(1); },
         [](auto& p) { return p.GetInt("FirstTimeUser") == 1; }},
        {"GDPRConsent", [](auto& s) { s.SetGDPRConsent(1); }, [](auto& p) { return p.GetInt("GDPRConsent") == 1; }},
    };
    // The rows share one Prefs, so their order matters: CountLaunch also creates "Rateclick" when
    // it is missing, and the absence check of that row would fail if "sessioncount" came before
    // it.
    for (const auto& c : cases) {
        EXPECT_FALSE(prefs.HasKey(c.key)) << c.key;
        c.write(store);
        EXPECT_TRUE(c.stored(prefs)) << c.key;
    }
    EXPECT_EQ(ProgressStore::TrainUnlockedKey(3), "TrainUnlocked3");
    EXPECT_EQ(ProgressStore::CarUnlockedKey(10), "CarUnlocked10");
}

// A damaged or hand-edited value reads as auto with a warning naming it; a bad mode is never stored.
TEST_F(ProgressStoreTest, AntiAliasingReadsAutoUnlessAKnownModeIsStored) {
    engine::Log::Capture log;
    EXPECT_EQ(store.AntiAliasing(), "auto");
    // The list ends with "auto" so that this is the stored value when the refused write below has
    // to leave it alone.
    for (const char* mode : {"off", "fxaa", "msaa2", "msaa4", "auto"}) {
        store.SetAntiAliasing(mode);
        EXPECT_EQ(store.AntiAliasing(), mode);
    }
    store.SetAntiAliasing("msaa16");
    // Read raw, because AntiAliasing() would also answer "auto" if the bad mode had been stored.
    EXPECT_EQ(prefs.GetString("AntiAliasing"), "auto");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Store: refused the anti-aliasing mode \"msaa16\""));
    prefs.SetString("AntiAliasing", "ultra");
    EXPECT_EQ(store.AntiAliasing(), "auto");
    EXPECT_EQ(prefs.GetString("AntiAliasing"), "ultra") << "reading repairs nothing behind the player's back";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "Store: \"AntiAliasing\" holds \"ultra\", not one of auto, off, fxaa, msaa2, msaa4; "
                             "using auto"));
}

// The 3D resolution and shadow choices keep to the settings' own values the same way.
TEST_F(ProgressStoreTest, RenderScaleAndShadowsReadAutoUnlessAChoiceIsStored) {
    struct Case {
        const char* key;
        std::string (ProgressStore::*read)() const;
        void (ProgressStore::*write)(const std::string&);
        std::vector<std::string> good;
        const char* refused;  // never stored
        const char* damaged;  // found in the store
        const char* refusal;
        const char* warning;
    } cases[] = {
        {"RenderScale",
         &ProgressStore::RenderScale,
         &ProgressStore::SetRenderScale,
         {"1", "0.75", "0.5", "auto"},
         "0.1",
         "1.0",
         "Store: refused the render scale \"0.1\"",
         "Store: \"RenderScale\" holds \"1.0\", not one of auto, 1, 0.75, 0.5; using auto"},
        {"Shadows",
         &ProgressStore::Shadows,
         &ProgressStore::SetShadows,
         {"off", "low", "high", "auto"},
         "ultra",
         "HIGH",
         "Store: refused the shadow quality \"ultra\"",
         "Store: \"Shadows\" holds \"HIGH\", not one of auto, off, low, high; using auto"},
    };
    for (const Case& c : cases) {
        engine::Log::Capture log;
        EXPECT_EQ((store.*c.read)(), "auto") << c.key;
        for (const std::string& v : c.good) {
            (store.*c.write)(v);
            EXPECT_EQ((store.*c.read)(), v) << c.key;
        }
        (store.*c.write)(c.refused);
        EXPECT_EQ(prefs.GetString(c.key), "auto") << c.key << ": the last good choice stays";
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.refusal)) << c.key;
        // Written past the setter, which would refuse it. The comparison is by exact text: "1.0"
        // is not accepted for "1", nor "HIGH" for "high".
        prefs.SetString(c.key, c.damaged);
        EXPECT_EQ((store.*c.read)(), "auto") << c.key;
        EXPECT_EQ(prefs.GetString(c.key), c.damaged) << "reading repairs nothing";
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.warning)) << c.key;
    }
}

TEST_F(ProgressStoreTest, FreshInstallReadsZerosAndEmptyStrings) {
    EXPECT_EQ(store.TotalMoney(), 0);
    EXPECT_EQ(store.LevelsUnlocked(), 0);
    EXPECT_EQ(store.SelectedLevel(), 0);
    EXPECT_EQ(store.SelectedTrain(), 0) << "absent until train selection first opens";
    EXPECT_EQ(store.Music(), 0.0f);
    // Even entry one is not owned yet; its flag is written when a selection screen opens.
    EXPECT_FALSE(store.TrainOwned(1));
    EXPECT_EQ(store.GDPRConsent(), 0);
}

TEST_F(ProgressStoreTest, LazyDefaultsAreWrittenOnlyWhenMissing) {
    EXPECT_EQ(store.EnsureLevelsUnlocked(), 1);
    EXPECT_TRUE(prefs.HasKey("LevelsUnlocked"));
    store.SetLevelsUnlocked(5);
    EXPECT_EQ(store.EnsureLevelsUnlocked(), 5);

    prefs.SetFloat("Music", 0.0f);  // a stored 0 is the player's choice, not a missing value
    // The two volumes are treated separately: Music is present and keeps its 0, Sound is missing
    // and becomes 1.
    store.EnsureAudioDefaults();
    EXPECT_EQ(store.Music(), 0.0f);
    EXPECT_EQ(store.Sound(), 1.0f);
}

TEST_F(ProgressStoreTest, SelectionScreensRepairEntryOne) {
    EXPECT_EQ(store.OpenTrainSelection(), 1);
    EXPECT_EQ(prefs.GetInt("SelectedTrain"), 1);
    EXPECT_EQ(prefs.GetString("TrainUnlocked1"), "true");

    store.SetSelectedTrain(3);
    // Selection and ownership are repaired independently, so train 3 stays selected while the flag
    // of train 1 is written again.
    prefs.DeleteKey("TrainUnlocked1");
    EXPECT_EQ(store.OpenTrainSelection(), 3) << "an existing selection is kept";
    EXPECT_TRUE(store.TrainOwned(1)) << "the removed entry is restored";

    // The key is present here but does not hold "true", so a repair that only looked for a missing
    // key would leave car 1 locked.
    prefs.SetString("CarUnlocked1", "false");
    EXPECT_EQ(store.OpenCarSelection(), 1);
    EXPECT_TRUE(store.CarOwned(1));
}

TEST_F(ProgressStoreTest, OwnershipIsExactlyTheStringTrue) {
    struct {
        std::function<void(Prefs&)> put;
        bool owned;
    } cases[] = {
        {[](Prefs& p) { p.SetString("TrainUnlocked2", "true"); }, true},
        {[](Prefs& p) { p.SetString("TrainUnlocked2", "TRUE"); }, false},
        {[](Prefs& p) { p.SetString("TrainUnlocked2", "1"); }, false},
        {[](Prefs& p) { p.SetString("TrainUnlocked2", "true "); }, false},
        {[](Prefs& p) { p.SetString("TrainUnlocked2", ""); }, false},
        {[](Prefs& p) { p.SetInt("TrainUnlocked2", 1); }, false},
        {[](Prefs& p) { p.DeleteKey("TrainUnlocked2"); }, false},
    };
    // All rows reuse one key and each replaces what the row before left; the last one deletes it,
    // which must read as not owned.
    for (size_t i = 0; i < std::size(cases); ++i) {
        cases[i].put(prefs);
        EXPECT_EQ(store.TrainOwned(2), cases[i].owned) << "case " << i;
        EXPECT_FALSE(store.TrainOwned(20)) << "\"TrainUnlocked2\" must not be read for train 20";
    }
}

struct RewardCase {
    const char* name;
    int balance;
    int unlocked;  // -1: key missing
    int played;
    int reward;
    int balanceAfter;
    int unlockedAfter;  // -1: still missing
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// RewardCase; without it a failure would print the struct as raw bytes.
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class LevelReward : public ::testing::TestWithParam<RewardCase> {};

TEST_P(LevelReward, AddsTheRewardAndUnlocksOnlyFromTheTop) {
    const RewardCase& c = GetParam();
    Prefs prefs;
    ProgressStore store(prefs);
    store.SetTotalMoney(c.balance);
    // A negative count leaves the key out, which is a different start from a stored 0.
    if (c.unlocked >= 0) store.SetLevelsUnlocked(c.unlocked);
    EXPECT_EQ(store.AddLevelReward(c.played, c.reward), c.balanceAfter);
    EXPECT_EQ(prefs.GetInt("TotalMoney"), c.balanceAfter);
    if (c.unlockedAfter < 0) EXPECT_FALSE(prefs.HasKey("LevelsUnlocked"));
    else EXPECT_EQ(prefs.GetInt("LevelsUnlocked", -1), c.unlockedAfter);
}

// A level unlocks the next one only when it equals the stored count: 3 of 3 gives 4, while
// replaying 3 of 5 leaves 5. Finishing level 20 stores 21, so readers can meet a count above the
// last level. With the key missing the reward is still paid but nothing is unlocked. INT_MAX - 10
// plus 100 would overflow, so the balance stops at INT_MAX, and the unlock from 2 to 3 still
// happens.
INSTANTIATE_TEST_SUITE_P(ProgressStore, LevelReward,
                         ::testing::Values(RewardCase{"TopLevelUnlocksNext", 1000, 3, 3, 150, 1150, 4},
                                           RewardCase{"ReplayUnlocksNothing", 1000, 5, 3, 150, 1150, 5},
                                           RewardCase{"HighestOfFive", 0, 5, 5, 200, 200, 6},
                                           RewardCase{"LastLevelGoesTo21", 10, 20, 20, 5, 15, 21},
                                           RewardCase{"NoProgressKeyStaysMissing", 0, -1, 1, 100, 100, -1},
                                           RewardCase{"BalanceHeldAtTheLimit", INT_MAX - 10, 2, 2, 100, INT_MAX, 3}),
                         [](const auto& test) { return std::string(test.param.name); });

struct PurchaseCase {
    const char* name;
    int balance;  // -1: key missing
    int price;
    bool bought;
    int balanceAfter;  // -1: still missing
};

void PrintTo(const PurchaseCase& c, std::ostream* os) { *os << c.name; }

class Purchase : public ::testing::TestWithParam<PurchaseCase> {};

TEST_P(Purchase, RefusedBeforeAnythingIsWrittenWhenThePriceExceedsTheBalance) {
    const PurchaseCase& c = GetParam();
    // Trains and cars follow one rule with their own flag keys; each gets a new Prefs, as the
    // first purchase would otherwise have spent the balance of the second.
    for (bool train : {true, false}) {
        Prefs prefs;
        ProgressStore store(prefs);
        if (c.balance >= 0) store.SetTotalMoney(c.balance);
        bool bought = train ? store.BuyTrain(2, c.price) : store.BuyCar(2, c.price);
        EXPECT_EQ(bought, c.bought);
        const char* flag = train ? "TrainUnlocked2" : "CarUnlocked2";
        if (c.bought) EXPECT_EQ(prefs.GetString(flag), "true");
        else EXPECT_FALSE(prefs.HasKey(flag));
        if (c.balanceAfter < 0) EXPECT_FALSE(prefs.HasKey("TotalMoney"));
        else EXPECT_EQ(prefs.GetInt("TotalMoney", -1), c.balanceAfter);
    }
}

// The price may equal the balance: 1000 for 1000 leaves 0, and 999 is one short. A missing balance
// counts as 0, so a price of 0 goes through and creates "TotalMoney" with 0, while a price of 100
// is refused and leaves the key missing.
INSTANTIATE_TEST_SUITE_P(ProgressStore, Purchase,
                         ::testing::Values(PurchaseCase{"ExactBalanceLeavesZero", 1000, 1000, true, 0},
                                           PurchaseCase{"OneShortIsRefused", 999, 1000, false, 999},
                                           PurchaseCase{"PlentyLeft", 5000, 1200, true, 3800},
                                           PurchaseCase{"FreshStoreRefusedWritesNothing", -1, 100, false, -1},
                                           PurchaseCase{"FreeItemOnFreshStore", -1, 0, true, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ProgressStoreTest, LaunchCountingMakesBothEntriesAndCountsOnePerCall) {
    store.CountLaunch();
    EXPECT_EQ(prefs.GetInt("sessioncount"), 1);
    EXPECT_TRUE(prefs.HasKey("Rateclick"));
    // The -1 default shows that 0 was really stored; a later launch must not reset it, as the
    // final check with 1 proves.
    EXPECT_EQ(prefs.GetInt("Rateclick", -1), 0);
    store.SetRateClick(1);
    store.CountLaunch();
    EXPECT_EQ(store.SessionCount(), 2);
    EXPECT_EQ(store.RateClick(), 1);
}

TEST(ProgressStoreOnDisk, TheDefaultStoreIsTheProcessWideOneAndOutlivesIt) {
    engine::test::TestContext ctx;
    std::string dir = ctx.dir().path();
    {
        engine::Prefs& shared = ctx.FreshPrefs();
        ProgressStore store;
        EXPECT_EQ(&store.prefs(), &shared);
        // Built before the shared Prefs is opened again, yet it must report the instance that Open
        // returns; a default store kept by a caller relies on following it.
        ProgressStore keptAcrossReopen;
        engine::Prefs& reopenedShared = Prefs::Open(dir);
        EXPECT_EQ(&keptAcrossReopen.prefs(), &reopenedShared);
        store.OpenTrainSelection();
        // Price 0, since no balance was stored in this test and any higher price would be refused.
        EXPECT_TRUE(store.BuyTrain(2, 0));
        store.SetSelectedTrain(2);
        // Closed before the same directory is opened again below, which has to find everything
        // written so far on disk.
        Prefs::Close();
    }
    Prefs reopened(dir);
    ProgressStore again(reopened);
    EXPECT_EQ(again.SelectedTrain(), 2);
    EXPECT_TRUE(again.TrainOwned(1));
    EXPECT_TRUE(again.TrainOwned(2));
}

}  // namespace
