// Clips made on first use: made once whoever asks first (on any thread), never made when removed or
// replaced first, and a maker that hands back the wrong clip is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"

using namespace engine;

namespace {

class LazyClips : public ::testing::Test {
protected:
    void TearDown() override { AudioClips::Remove("lazy_test"); }
    // A maker that counts its runs and takes a moment, so callers on other threads overlap it.
    std::function<std::shared_ptr<AudioClip>()> Maker(float level, int delayMs = 0) {
        return [this, level, delayMs] {
            ++made;
            if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            return AudioClip::FromFloat("lazy_test", std::vector<float>(100, level), 1, 1000);
        };
    }
    std::atomic<int> made{0};
};

TEST_F(LazyClips, KnownAtOnceMadeOnFirstFindThenKept) {
    AudioClips::AddLazy("lazy_test", Maker(0.5f));
    EXPECT_TRUE(AudioClips::Has("lazy_test"));
    auto names = AudioClips::Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "lazy_test"), names.end());
    EXPECT_EQ(made, 0);
    auto clip = AudioClips::Find("lazy_test");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->Peak(), 0.5f);
    EXPECT_EQ(AudioClips::Find("lazy_test"), clip);
    EXPECT_EQ(made, 1);
}

TEST_F(LazyClips, ThreadsAskingTogetherGetOneClipMadeOnce) {
    AudioClips::AddLazy("lazy_test", Maker(0.25f, 30));
    std::vector<std::shared_ptr<AudioClip>> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i) threads.emplace_back([&, i] { got[i] = AudioClips::Find("lazy_test"); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(got[0]);
    for (const auto& c : got) EXPECT_EQ(c, got[0]);
}

TEST_F(LazyClips, RemovedOrReplacedBeforeUseIsNeverMade) {
    AudioClips::AddLazy("lazy_test", Maker(0.5f));
    AudioClips::Remove("lazy_test");
    EXPECT_FALSE(AudioClips::Has("lazy_test"));
    EXPECT_EQ(AudioClips::Find("lazy_test"), nullptr);

    AudioClips::AddLazy("lazy_test", Maker(0.5f));
    AudioClips::Add(AudioClip::FromFloat("lazy_test", std::vector<float>(10, 0.75f), 1, 1000));
    auto clip = AudioClips::Find("lazy_test");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->Peak(), 0.75f);

    // And the other way round: a maker replaces a made clip.
    AudioClips::AddLazy("lazy_test", Maker(0.125f));
    ASSERT_TRUE(AudioClips::Find("lazy_test"));
    EXPECT_FLOAT_EQ(AudioClips::Find("lazy_test")->Peak(), 0.125f);
    EXPECT_EQ(made, 1);
}

// Replaced while the first maker still runs: the caller gets what it was making, the library keeps
// the replacement.
TEST_F(LazyClips, ReplacedWhileBeingMadeTheLibraryKeepsTheReplacement) {
    AudioClips::AddLazy("lazy_test", Maker(0.5f, 50));
    std::shared_ptr<AudioClip> early;
    std::thread asker([&] { early = AudioClips::Find("lazy_test"); });
    while (made == 0) std::this_thread::yield();
    AudioClips::Add(AudioClip::FromFloat("lazy_test", std::vector<float>(10, 0.75f), 1, 1000));
    asker.join();
    ASSERT_TRUE(early);
    EXPECT_FLOAT_EQ(early->Peak(), 0.5f);
    EXPECT_FLOAT_EQ(AudioClips::Find("lazy_test")->Peak(), 0.75f);
}

TEST_F(LazyClips, AMakerThatReturnsAnotherNameIsRefused) {
    Log::Capture log;
    AudioClips::AddLazy("lazy_test",
                        [] { return AudioClip::FromFloat("something_else", std::vector<float>(10, 0.5f), 1, 1000); });
    EXPECT_EQ(AudioClips::Find("lazy_test"), nullptr);
    EXPECT_FALSE(AudioClips::Has("something_else"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Audio clip \"lazy_test\" was made under the name \"something_else\""));
    EXPECT_FALSE(AudioClips::Has("lazy_test"));
}

}  // namespace
