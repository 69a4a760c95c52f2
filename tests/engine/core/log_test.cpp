// The log file: rotated when it reaches its size limit, whether it is that large when opened or
// grows so during a run, keeping a fixed number of older files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/core.h"
#include "tests/support/test_support.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetStderr(false); }
    void TearDown() override {
        Log::SetFile("");
        Log::SetFileLimit(Log::kDefaultFileLimit, Log::kDefaultFilesKept);
        Log::SetStderr(true);
    }
    TempDir dir_;
};

TEST_F(LogFileTest, AFileGrowingPastItsLimitIsRotatedKeepingTheNewestOnes) {
    std::string path = dir_.File("game.log");
    Log::SetFileLimit(1000, 2);
    Log::SetFile(path);
    for (int i = 0; i < 200; ++i) Log::Info("line " + std::to_string(i) + " of the run, long enough to count");
    Log::SetFile("");
    ASSERT_TRUE(fs::exists(path));
    ASSERT_TRUE(fs::exists(path + ".1"));
    ASSERT_TRUE(fs::exists(path + ".2"));
    EXPECT_FALSE(fs::exists(path + ".3")) << "only two older files are kept";
    for (const std::string& f : {path, path + ".1", path + ".2"}) EXPECT_LE(fs::file_size(f), 1100u) << f;
    // The newest lines are in the current file, the ones before in .1.
    std::ifstream cur(path);
    std::string all((std::istreambuf_iterator<char>(cur)), {});
    EXPECT_NE(all.find("line 199 of the run"), std::string::npos);
}

TEST_F(LogFileTest, AFileAlreadyOverItsLimitIsSetAsideWhenOpened) {
    std::string path = dir_.File("game.log");
    std::ofstream(path) << std::string(5000, 'x') << "\n";
    Log::SetFileLimit(1000, 3);
    Log::SetFile(path);
    Log::Info("first line of this run");
    Log::SetFile("");
    EXPECT_EQ(fs::file_size(path + ".1"), 5001u);
    std::ifstream cur(path);
    std::string all((std::istreambuf_iterator<char>(cur)), {});
    EXPECT_EQ(all, "[info] first line of this run\n");
}

}  // namespace
}  // namespace engine::test
