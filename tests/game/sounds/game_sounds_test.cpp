// The synthesised game sounds: present, audible but not clipping, loops that join without a click.
#include "game/sounds/game_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"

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
        {"horn", 0.5f, 3.0f, 0.3f, 0.9f, true},         {"brake", 0.5f, 3.0f, 0.2f, 0.9f, false},
        {"rail", 0.5f, 3.0f, 0.2f, 0.9f, true},         {"click", 0.01f, 0.2f, 0.2f, 0.9f, false},
        {"menu_music", 4.0f, 20.0f, 0.1f, 0.35f, true},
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

// The clips are made on a worker thread; asking for them meanwhile (or after a clear, as the tests of
// other modules do) still gives every one, and the worker made each of them once.
TEST(GameSounds, ClipsAskedForDuringTheWarmUpAreTheOnesTheLibraryKeeps) {
    for (int round = 0; round < 3; ++round) {
        AudioClips::Clear();
        RegisterGameSounds();
        std::vector<std::shared_ptr<AudioClip>> asked;
        for (const char* name : {"rail", "menu_music", "horn", "click", "brake"})
            asked.push_back(AudioClips::Find(name));
        WaitForGameSounds();
        size_t i = 0;
        for (const char* name : {"rail", "menu_music", "horn", "click", "brake"}) {
            ASSERT_TRUE(asked[i]) << name;
            EXPECT_EQ(AudioClips::Find(name), asked[i]) << name;
            ++i;
        }
    }
}

}  // namespace
