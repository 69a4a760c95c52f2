// The wheels over the rail joints and the station chime, heard through the mixer with the null
// device: the clicks' rate follows the speed, a standing train is silent, every axle crosses each
// joint in turn; the chime sounds once per stop at the player's "Sound" volume.
#include "game/level/rail_clicks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/physics/physics.h"
#include "game/level/train_engine.h"
#include "game/track/track_cart.h"
#include "tests/game/level/level_fixture.h"

namespace level_test {

using Korvane::Track::TrackCart;

namespace {

// Rolls `joints` at `speed` for `seconds` in physics steps; the axles that clicked, in order.
std::vector<std::size_t> RollFor(RailJoints& joints, float speed, float seconds) {
    std::vector<std::size_t> heard;
    const int steps = static_cast<int>(std::lround(seconds / 0.02f));
    for (int i = 0; i < steps; ++i)
        for (std::size_t axle : joints.Roll(speed * 0.02f)) heard.push_back(axle);
    return heard;
}

}  // namespace

// ---------------------------------------------------------------- the joints alone

TEST(RailJoints, ClicksComeAtTheRateTheSpeedAndTheRailLengthGive) {
    // Two bogies of two axles on one car, rails of 4 units.
    const std::vector<float> axles = {0.0f, 0.38f, 1.4f, 1.78f};
    struct Case {
        float speed;  // track units a second
        float seconds;
    };
    for (const Case& c : {Case{0.5f, 40.0f}, Case{2.0f, 20.0f}, Case{5.0f, 20.0f}, Case{9.0f, 10.0f}}) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        RailJoints joints(axles, 4.0f);
        const auto heard = RollFor(joints, c.speed, c.seconds);
        // Every axle over every joint the train rolled past: one click more or less per axle at the ends.
        const float expected = axles.size() * c.speed * c.seconds / 4.0f;
        EXPECT_NEAR(static_cast<float>(heard.size()), expected, static_cast<float>(axles.size()));
    }
}

TEST(RailJoints, AStandingTrainIsSilentAndNothingOddClicks) {
    RailJoints joints({0.0f, 0.4f}, 4.0f);
    for (float d :
         {0.0f, -1.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_TRUE(joints.Roll(d).empty()) << d;
    EXPECT_EQ(joints.rolled(), 0.0);
    // Without axles, or without a rail length, nothing ever clicks.
    RailJoints none({}, 4.0f), noRails({0.0f}, 0.0f);
    EXPECT_TRUE(RollFor(none, 5.0f, 10.0f).empty());
    EXPECT_TRUE(RollFor(noRails, 5.0f, 10.0f).empty());
}

TEST(RailJoints, EveryAxleCrossesEachJointInTurnLeadingAxleFirst) {
    // A train shorter than a rail: the clicks of one joint are the axles front to back, then again.
    RailJoints shortTrain({0.0f, 0.38f, 2.55f, 2.93f}, 4.0f);
    const auto heard = RollFor(shortTrain, 3.0f, 16.0f);
    ASSERT_GE(heard.size(), 40u);
    // The first joint met may fall among the axles: start at the leading axle's first click.
    const auto first = std::find(heard.begin(), heard.end(), 0u);
    ASSERT_NE(first, heard.end());
    for (auto it = first; it != heard.end(); ++it)
        EXPECT_EQ(*it, static_cast<std::size_t>(it - first) % 4) << "click " << (it - heard.begin());

    // A train longer than a rail: the rear axles are over the joints behind while the front ones meet
    // the next; each axle still clicks once per rail length it rolls.
    RailJoints longTrain({0.0f, 0.38f, 5.1f, 5.48f, 10.2f}, 4.0f);
    std::vector<int> perAxle(5, 0);
    for (std::size_t a : RollFor(longTrain, 4.0f, 20.0f)) ++perAxle[a];
    for (int n : perAxle) EXPECT_NEAR(n, 20, 1);
}

TEST(RailJoints, AJumpFurtherThanARailClicksEachAxleOnce) {
    RailJoints joints({0.0f, 0.38f, 2.0f}, 4.0f);
    const auto heard = joints.Roll(250.0f);
    EXPECT_EQ(heard, (std::vector<std::size_t>{0, 1, 2}));
}

// ---------------------------------------------------------------- on a train, through the mixer

class RailSoundTest : public LevelTest {
protected:
    RailSoundTest() {
        WaitForMixerSounds();
        Prefs::Get().SetFloat("Sound", 1.0f);
    }

    static void WaitForMixerSounds() {
        ASSERT_TRUE(AudioClips::Find("rail_click"));
        ASSERT_TRUE(AudioClips::Find("station_chime"));
    }

    // A train of `cars` + 1 carts, each on two bogies of two axles (wheels left and right), standing
    // still on no track: the lead cart's speed is set by the test.
    RailClicks& MakeTrain(int cars) {
        GameObject& train = ctx.Make("Train");
        for (int k = 0; k <= cars; ++k) {
            GameObject& cart = ctx.Make(k == 0 ? "Locomotive" : "Car", &train);
            cart.transform().SetLocalPosition(Vec3(0, 0, -2.55f * k));
            TrackCart* tc = cart.AddComponent<TrackCart>();
            tc->isFirstCart = k == 0;
            tc->SetEnabled(false);  // no physics here: the test sets the speed
            carts.push_back(tc);
            for (float bogie : {0.7f, -0.7f}) {
                GameObject& b = ctx.Make("Bogie", &cart);
                b.transform().SetLocalPosition(Vec3(0, 0, bogie));
                for (float z : {0.19f, -0.19f})
                    for (float x : {-0.19f, 0.19f})
                        ctx.Make("Wheel", &b).transform().SetLocalPosition(Vec3(x, 0.1f, z));
            }
        }
        train.AddComponent<TrainController>();  // it gathers the carts as it wakes
        GameObject& speaker = ctx.Make("RailClicks", &train.transform().children()[0]->gameObject());
        speaker.AddComponent<AudioSource>()->playOnAwake = false;
        return *speaker.AddComponent<RailClicks>();
    }

    // The loudest sample of the next `frames` of the mix.
    float Peak(int frames) {
        std::vector<float> out(2 * static_cast<std::size_t>(frames));
        audio.mixer().Mix(out.data(), frames);
        float peak = 0.0f;
        for (float s : out) peak = std::max(peak, std::fabs(s));
        return peak;
    }

    AudioSystem audio{ctx.engine(), AudioSettings{AudioSettings::Device::Null, 22050, 256}};
    std::vector<TrackCart*> carts;
};

TEST_F(RailSoundTest, TheTrainsAxlesAreItsWheelSetsFrontToBack) {
    RailClicks& clicks = MakeTrain(2);
    ctx.Frame();
    ASSERT_EQ(clicks.joints().axles(), 12u);  // three carts, two bogies each, two axles each
    EXPECT_EQ(clicks.joints().spacing(), clicks.jointSpacing);
    // Each cart's axles 0.38 apart in a bogie, its bogies 1.4 apart, the carts 2.55 apart; measured
    // from the leading axle.
    const float inCart[4] = {0.0f, 0.38f, 1.4f, 1.78f};
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(clicks.joints().offsets()[i], 2.55f * static_cast<float>(i / 4) + inCart[i % 4], 1e-4f) << i;
}

TEST_F(RailSoundTest, ClicksFollowTheSpeedAndAStandingTrainIsSilent) {
    RailClicks& clicks = MakeTrain(2);
    ctx.Frame();
    const int axles = static_cast<int>(clicks.joints().axles());

    // Standing: nothing, however long.
    carts[0]->Speed = 0.0f;
    ctx.RunFor(5.0f);
    EXPECT_EQ(clicks.clicks(), 0);
    EXPECT_EQ(audio.mixer().ActiveVoices(), 0);

    // Rolling at 4 units a second for 10 s: every axle over every joint, and heard in the mix.
    carts[0]->Speed = 4.0f;
    int voicesSeen = 0;
    for (int i = 0; i < 500; ++i) {
        ctx.Frame();
        voicesSeen = std::max(voicesSeen, audio.mixer().ActiveVoices());
    }
    const int atFour = clicks.clicks();
    EXPECT_NEAR(atFour, axles * 4.0f * 10.0f / clicks.jointSpacing, axles);
    EXPECT_GE(voicesSeen, 1);

    // Twice the speed, twice the clicks in the same time.
    carts[0]->Speed = 8.0f;
    ctx.RunFor(10.0f);
    EXPECT_NEAR(clicks.clicks() - atFour, 2 * atFour, 2 * axles);

    // Stopped again: the last clicks ring out and then the mix is silent.
    carts[0]->Speed = 0.0f;
    const int before = clicks.clicks();
    ctx.RunFor(1.0f);
    EXPECT_EQ(clicks.clicks(), before);
    EXPECT_EQ(audio.mixer().ActiveVoices(), 0);
    EXPECT_EQ(Peak(512), 0.0f);
}

TEST_F(RailSoundTest, TheSoundVolumeSetsTheClicks) {
    struct Case {
        float sound;
        bool audible;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.5f, true}, Case{1.0f, true}}) {
        SCOPED_TRACE(c.sound);
        Prefs::Get().SetFloat("Sound", c.sound);
        RailClicks& clicks = MakeTrain(1);
        ctx.Frame();
        carts[0]->Speed = 5.0f;
        bool heard = false;
        for (int i = 0; i < 200 && !heard; ++i) {
            ctx.Frame();
            heard = audio.mixer().ActiveVoices() > 0;
        }
        EXPECT_GT(clicks.clicks(), 0);  // the wheels cross the joints either way
        EXPECT_EQ(heard, c.audible);
        GameObject::Destroy(&clicks.transform().parent()->parent()->gameObject());
        carts.clear();
        ctx.RunFor(0.5f);
    }
}

// ---------------------------------------------------------------- the station chime

class ChimeTest : public RailSoundTest {
protected:
    ChimeTest() {
        gm = &MakeController(1, 1, 3);
        gm->TotalStations = 10;
        ctx.Frame();
        engine = &ctx.MakeWith<TrainEngine>("EngineCollider");
    }
    // The station's stopping volume, overlapped by the locomotive at `speed` (display units).
    void RestOnSpot(GameObject& spot, int speed, int steps) {
        gm->TrainSpeed = speed;
        for (int i = 0; i < steps; ++i) {
            if (spot.activeInHierarchy()) engine->OnTriggerStay(*spot.GetComponent<BoxCollider>());
            ctx.Frame();
        }
    }
    GameObject& Spot() {
        GameObject& g = ctx.Make("ParkingSpot");
        g.SetTag("ParkingTrigger");
        g.AddComponent<BoxCollider>()->isTrigger = true;
        return g;
    }
    AudioSource& Chime() { return *gm->ChimeSource(); }

    GameManager* gm = nullptr;
    TrainEngine* engine = nullptr;
};

TEST_F(ChimeTest, TheChimeSoundsOnceWhenTheTrainComesToRestOnItsMark) {
    ASSERT_NE(gm->ChimeSource(), nullptr);
    GameObject& first = Spot();
    RestOnSpot(first, 25, 20);  // still too fast: no stop, no chime
    EXPECT_FALSE(Chime().isPlaying());
    RestOnSpot(first, 12, 1);
    EXPECT_EQ(gm->FinishedStations, 1);
    EXPECT_TRUE(Chime().isPlaying());
    EXPECT_EQ(Chime().clip, "station_chime");
    EXPECT_GT(Peak(2048), 0.05f);
    // Standing on the spot goes on; the chime is not started again.
    RestOnSpot(first, 0, 30);
    EXPECT_GT(Chime().time(), 0.5f);
    // Letting go of the brake stops the horn and brake sounds, never the chime.
    gm->BrakeSound(true);
    gm->BrakeSound(false);
    gm->HornButton(false);
    EXPECT_TRUE(Chime().isPlaying());
    ctx.RunFor(3.0f);
    EXPECT_FALSE(Chime().isPlaying());

    // The next stop chimes again, once.
    GameObject& second = Spot();
    RestOnSpot(second, 10, 25);
    EXPECT_EQ(gm->FinishedStations, 2);
    EXPECT_TRUE(Chime().isPlaying());
    EXPECT_NEAR(Chime().time(), 0.5f, 0.05f);
}

TEST_F(ChimeTest, TheChimeIsAsLoudAsTheSoundSettingSays) {
    // The mix of the first 0.3 s of the chime at each setting, against the full one.
    auto chimePeak = [&](bool stored, float sound) {
        if (stored) Prefs::Get().SetFloat("Sound", sound);
        else Prefs::Get().DeleteKey("Sound");
        Chime().Stop();
        ctx.Frame();
        gm->StationReached();
        const float v = Chime().volume;
        EXPECT_EQ(Chime().isPlaying(), v > 0.0f);
        return std::pair{v, Peak(22050 * 3 / 10)};
    };
    const auto [fullVolume, full] = chimePeak(true, 1.0f);
    EXPECT_FLOAT_EQ(fullVolume, 1.0f);
    ASSERT_GT(full, 0.1f);
    const auto [lowVolume, low] = chimePeak(true, 0.4f);
    EXPECT_FLOAT_EQ(lowVolume, 0.4f);
    EXPECT_NEAR(low / full, 0.4f, 0.05f);
    // Never set (a level started without the menus): the settings' default, full.
    const auto [defaultVolume, byDefault] = chimePeak(false, 0.0f);
    EXPECT_FLOAT_EQ(defaultVolume, 1.0f);
    EXPECT_NEAR(byDefault, full, 0.02f);
    // Turned right down: no chime at all.
    Chime().Stop();
    Prefs::Get().SetFloat("Sound", 0.0f);
    gm->StationReached();
    EXPECT_FALSE(Chime().isPlaying());
    EXPECT_EQ(Peak(2048), 0.0f);
}

}  // namespace level_test
