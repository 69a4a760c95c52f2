// The synthesised game sounds: present, audible but not clipping, loops that join without a click.
#include "game/sounds/game_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/audio/audio.h"
#include "game/sounds/train_sounds.h"

using namespace engine;

namespace {

float LargestStep(const AudioClip& c) {
    float m = 0.0f;
    for (size_t i = 1; i < c.frames(); ++i) m = std::max(m, std::fabs(c.samples()[i] - c.samples()[i - 1]));
    return m;
}

TEST(GameSounds, EachSoundIsThereWithASensibleShape) {
    RegisterGameSounds();
    struct Case {
        const char* name;
        float minLength, maxLength, minPeak, maxPeak;
        bool loops;
    };
    const Case cases[] = {
        {"horn", 0.5f, 3.0f, 0.3f, 0.9f, true},           {"brake", 0.5f, 3.0f, 0.2f, 0.9f, false},
        {"rail", 0.5f, 3.0f, 0.2f, 0.9f, true},           {"click", 0.01f, 0.2f, 0.2f, 0.9f, false},
        {"menu_music", 4.0f, 20.0f, 0.1f, 0.35f, true},   {"rail_click", 0.05f, 0.3f, 0.3f, 0.7f, false},
        {"station_chime", 1.2f, 3.5f, 0.3f, 0.6f, false},
    };
    for (const Case& c : cases) {
        auto clip = AudioClips::Find(c.name);
        ASSERT_TRUE(clip) << c.name;
        EXPECT_GE(clip->length(), c.minLength) << c.name;
        EXPECT_LE(clip->length(), c.maxLength) << c.name;
        EXPECT_GE(clip->Peak(), c.minPeak) << c.name;
        EXPECT_LE(clip->Peak(), c.maxPeak) << c.name;
        const float* s = clip->samples();
        if (c.loops) {
            // The wrap from the last sample to the first is no bigger a jump than the sound makes anyway.
            float join = std::fabs(s[0] - s[clip->frames() - 1]);
            EXPECT_LE(join, LargestStep(*clip)) << c.name;
        } else {
            // One-shots fade out instead of stopping on a sample.
            EXPECT_LT(std::fabs(s[clip->frames() - 1]), 0.02f) << c.name;
        }
    }
}

TEST(GameSounds, RegisteringTwiceKeepsTheSameClips) {
    RegisterGameSounds();
    auto horn = AudioClips::Find("horn");
    RegisterGameSounds();
    EXPECT_EQ(AudioClips::Find("horn"), horn);
}

// The strongest frequency between lo and hi Hz in the first second (a plain DFT scan, 1 Hz steps).
float Dominant(const AudioClip& c, int lo, int hi) {
    const int n = std::min<int>(static_cast<int>(c.frames()), c.sampleRate());
    float best = 0.0f;
    int at = lo;
    for (int f = lo; f <= hi; ++f) {
        // a turning phasor instead of a cosine per sample
        const double step = 6.283185307179586 * f * 2 / c.sampleRate();
        const double cs = std::cos(step), sn = std::sin(step);
        double re = 0.0, im = 0.0, pr = 1.0, pi = 0.0;
        for (int i = 0; i < n; i += 2) {
            re += c.samples()[i] * pr;
            im += c.samples()[i] * pi;
            const double r = pr * cs - pi * sn;
            pi = pr * sn + pi * cs;
            pr = r;
        }
        float m = static_cast<float>(re * re + im * im);
        if (m > best) best = m, at = f;
    }
    return static_cast<float>(at);
}

// The arrival chime is three tones, falling: the strongest pitch of each in turn, highest first.
TEST(GameSounds, TheStationChimeFallsThroughThreeTones) {
    RegisterGameSounds();
    auto chime = AudioClips::Find("station_chime");
    ASSERT_TRUE(chime);
    // Each tone alone, cut from its start to the next one's (0.42 s apart).
    std::vector<float> leads;
    for (int k = 0; k < 3; ++k) {
        const int from = static_cast<int>(k * 0.42f * chime->sampleRate()) + 200;
        const int frames = static_cast<int>(0.4f * chime->sampleRate());
        AudioClip tone("tone", std::vector<float>(chime->samples() + from, chime->samples() + from + frames), 1,
                       chime->sampleRate());
        leads.push_back(Dominant(tone, 300, 800));
    }
    EXPECT_NEAR(leads[0], 659.0f, 4.0f);
    EXPECT_NEAR(leads[1], 523.0f, 4.0f);
    EXPECT_NEAR(leads[2], 392.0f, 4.0f);
}

// A wheel over a joint is a short knock: nearly all of it within its first 50 ms.
TEST(GameSounds, TheRailClickIsAShortKnock) {
    RegisterGameSounds();
    auto click = AudioClips::Find("rail_click");
    ASSERT_TRUE(click);
    double early = 0.0, all = 0.0;
    const std::size_t cut = static_cast<std::size_t>(0.05f * click->sampleRate());
    for (std::size_t i = 0; i < click->frames(); ++i) {
        const double e = static_cast<double>(click->samples()[i]) * click->samples()[i];
        all += e;
        if (i < cut) early += e;
    }
    ASSERT_GT(all, 0.0);
    EXPECT_GT(early / all, 0.9);
}

TEST(TrainSounds, EnginesAndHornsAreLoopsOfASensibleShape) {
    RegisterTrainSounds();
    std::vector<std::string> names = {"engine_steam", "engine_diesel", "engine_electric"};
    for (int h = 1; h <= kTrainHornCount; ++h) names.push_back(TrainHornName(h));
    EXPECT_EQ(names.back(), "horn_20");
    for (const std::string& name : names) {
        auto clip = AudioClips::Find(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GE(clip->length(), 0.5f) << name;
        EXPECT_LE(clip->length(), 2.0f) << name;
        EXPECT_GE(clip->Peak(), 0.3f) << name;
        EXPECT_LE(clip->Peak(), 0.7f) << name;
        const float* s = clip->samples();
        EXPECT_LE(std::fabs(s[0] - s[clip->frames() - 1]), LargestStep(*clip)) << name << " clicks at the loop";
    }
}

TEST(TrainSounds, EveryTrainHasAHornOfItsOwnAndTheEnginesDiffer) {
    RegisterTrainSounds();
    // Horns differ in their notes: the strongest tone between 200 and 1200 Hz, with the timbre, tells
    // them apart; at least most of the twenty must lead with a different pitch.
    std::set<int> leads;
    for (int h = 1; h <= kTrainHornCount; ++h)
        leads.insert(static_cast<int>(Dominant(*AudioClips::Find(TrainHornName(h)), 200, 1200)));
    EXPECT_GE(leads.size(), 15u);
    // The diesel beats low (its firing at 25 Hz and harmonics), the electric whines high.
    EXPECT_LT(Dominant(*AudioClips::Find("engine_diesel"), 20, 1000), 120.0f);
    EXPECT_GT(Dominant(*AudioClips::Find("engine_electric"), 200, 1000), 300.0f);
}

TEST(TrainSounds, RegisteringTwiceKeepsTheSameClips) {
    RegisterTrainSounds();
    auto steam = AudioClips::Find("engine_steam");
    auto horn = AudioClips::Find("horn_12");
    RegisterTrainSounds();
    EXPECT_EQ(AudioClips::Find("engine_steam"), steam);
    EXPECT_EQ(AudioClips::Find("horn_12"), horn);
}

// The clips are made on a worker thread; asking for them meanwhile (or after a clear, as the tests of
// other modules do) still gives every one, and the worker made each of them once.
TEST(GameSounds, ClipsAskedForDuringTheWarmUpAreTheOnesTheLibraryKeeps) {
    for (int round = 0; round < 3; ++round) {
        AudioClips::Clear();
        RegisterGameSounds();
        std::vector<std::shared_ptr<AudioClip>> asked;
        for (const char* name : {"rail", "menu_music", "horn", "click", "brake", "rail_click", "station_chime"})
            asked.push_back(AudioClips::Find(name));
        WaitForGameSounds();
        size_t i = 0;
        for (const char* name : {"rail", "menu_music", "horn", "click", "brake", "rail_click", "station_chime"}) {
            ASSERT_TRUE(asked[i]) << name;
            EXPECT_EQ(AudioClips::Find(name), asked[i]) << name;
            ++i;
        }
    }
}

}  // namespace
