// The store: types and defaults, durability across a killed process, damaged files, two processes.
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "engine/core/core.h"
#include "tests/support/test_support.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact, which the comparisons of damaged files rely on. A file that
// can't be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Finds the files whose names start with the damaged prefix; rfind with position 0 is a
// starts-with test. Names containing "-wal" are left out, so a write-ahead log kept beside a
// database does not count as a second copy.
std::vector<std::string> DamagedCopies(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind("prefs.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos)
            out.push_back(e.path().string());
    }
    return out;
}

// ---------------------------------------------------------------- types and defaults

TEST(Prefs, MissingKeysReadTheDefault) {
    Prefs p;
    EXPECT_EQ(p.GetInt("LevelsUnlocked"), 0);
    EXPECT_EQ(p.GetInt("LevelsUnlocked", 7), 7);
    EXPECT_EQ(p.GetFloat("Music"), 0.0f);
    EXPECT_EQ(p.GetFloat("Music", 1.0f), 1.0f);
    EXPECT_EQ(p.GetString("TrainUnlocked1"), "");
    EXPECT_EQ(p.GetString("TrainUnlocked1", "no"), "no");
    // Checked after the reads above, so it also shows that asking with a default does not store
    // that default.
    EXPECT_FALSE(p.HasKey("LevelsUnlocked"));
}

TEST(Prefs, ValuesRoundTripExactly) {
    static const char kText[] = "caf\xc3\xa9 '; DROP TABLE prefs; --\0tail";
    // The explicit length keeps the embedded NUL and the "tail" behind it, dropping only the
    // literal's own terminator. Text measured as a C string would end at the NUL, and the quote
    // would end an SQL string if the value were pasted into a statement.
    const std::string text(kText, sizeof kText - 1);
    TempDir dir;
    {
        Prefs p(dir.path());
        EXPECT_TRUE(p.persistent());
        EXPECT_EQ(p.path(), dir.File("prefs.db"));
        p.SetInt("max", INT_MAX);
        p.SetInt("min", INT_MIN);
        p.SetInt("zero", 0);
        p.SetFloat("third", 1.0f / 3.0f);
        p.SetFloat("tiny", FLT_MIN);
        p.SetFloat("big", -FLT_MAX);
        p.SetString("empty", "");
        p.SetString("text", text);
        p.SetString("key with 'quotes' and \"more\"", "x");
    }
    Prefs p(dir.path());  // and again after reopening
    EXPECT_EQ(p.GetInt("max"), INT_MAX);
    EXPECT_EQ(p.GetInt("min"), INT_MIN);
    EXPECT_TRUE(p.HasKey("zero")) << "a stored 0 is told apart from a missing key";
    EXPECT_EQ(p.GetInt("zero", 5), 0);
    // Exact comparison is intended: a float widened to SQLite's double and narrowed again is
    // unchanged, so any difference means the value was altered on the way.
    EXPECT_EQ(p.GetFloat("third"), 1.0f / 3.0f);
    EXPECT_EQ(p.GetFloat("tiny"), FLT_MIN);
    EXPECT_EQ(p.GetFloat("big"), -FLT_MAX);
    EXPECT_TRUE(p.HasKey("empty"));
    EXPECT_EQ(p.GetString("empty", "default"), "");
    EXPECT_EQ(p.GetString("text"), text);
    EXPECT_EQ(p.GetString("key with 'quotes' and \"more\""), "x");
}

TEST(Prefs, AValueOfAnotherTypeReadsAsTheDefault) {
    Prefs p;
    p.SetString("TrainUnlocked2", "true");
    p.SetInt("TotalMoney", 150);
    p.SetFloat("Music", 0.5f);
    struct {
        const char* key;
        int asInt;
        float asFloat;
        std::string asString;
    } cases[] = {
        {"TrainUnlocked2", -1, -1.0f, "true"},
        {"TotalMoney", 150, -1.0f, "dflt"},
        {"Music", -1, 0.5f, "dflt"},
    };
    // Each key is read through all three getters, and only the one matching the stored type
    // returns the value. There is no conversion even between numbers: the int 150 read as a float
    // gives -1.0f.
    for (const auto& c : cases) {
        EXPECT_EQ(p.GetInt(c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(p.GetFloat(c.key, -1.0f), c.asFloat) << c.key;
        EXPECT_EQ(p.GetString(c.key, "dflt"), c.asString) << c.key;
    }
    // Writing another type replaces the value and its type.
    p.SetInt("Music", 1);
    EXPECT_EQ(p.GetFloat("Music", -1.0f), -1.0f);
    EXPECT_EQ(p.GetInt("Music"), 1);
}

TEST(Prefs, DeleteKeyAndDeleteAll) {
    TempDir dir;
    Prefs p(dir.path());
    p.SetInt("a", 1);
    p.SetString("b", "x");
    p.DeleteKey("a");
    // Deleting a key that does not exist must leave the other keys alone.
    p.DeleteKey("never-there");
    EXPECT_FALSE(p.HasKey("a"));
    EXPECT_TRUE(p.HasKey("b"));
    p.DeleteAll();
    EXPECT_FALSE(p.HasKey("b"));
    p.SetInt("a", 2);
    EXPECT_EQ(p.GetInt("a"), 2);
}

TEST(Prefs, OutOfRangeOrForeignValuesWrittenByOthersReadAsTheDefault) {
    TempDir dir;
    { Prefs p(dir.path()); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.db").c_str(), &db), SQLITE_OK);
    // The second column is the type tag and the third the value; 0 marks an int and 1 a float.
    // 4294967296 is 2 to the 32nd, so cutting it to 32 bits would give 0; the expected -1 shows
    // that the range is checked instead.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO prefs VALUES('huge', 0, 4294967296), ('textint', 0, 'abc'),"
                           " ('nullfloat', 1, NULL), ('oddtype', 9, 3)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Prefs p(dir.path());
    EXPECT_EQ(p.GetInt("huge", -1), -1);
    EXPECT_EQ(p.GetInt("textint", -1), -1);
    EXPECT_EQ(p.GetFloat("nullfloat", -1.0f), -1.0f);
    EXPECT_EQ(p.GetInt("oddtype", -1), -1);
    // HasKey only asks whether the row exists, so it is true even where no getter accepts the
    // type.
    EXPECT_TRUE(p.HasKey("oddtype"));
}

TEST(Prefs, ProcessWideStoreAndTwoConnectionsSeeEachOther) {
    TempDir dir;
    Prefs& shared = Prefs::Open(dir.path());
    EXPECT_TRUE(Prefs::IsOpen());
    EXPECT_EQ(&Prefs::Get(), &shared);
    // A separate connection to the same file. The reads below only succeed if each store picks up
    // what the other has written since it was opened.
    Prefs other(dir.path());
    shared.SetInt("TotalMoney", 42);
    EXPECT_EQ(other.GetInt("TotalMoney"), 42);
    other.SetString("CarUnlocked2", "true");
    EXPECT_EQ(Prefs::Get().GetString("CarUnlocked2"), "true");
    Prefs::Close();
    EXPECT_FALSE(Prefs::IsOpen());

    Log::Capture log;
    // With nothing open, Get still hands out a usable store, but one that lives in memory, and it
    // warns about that.
    Prefs& fallback = Prefs::Get();
    EXPECT_FALSE(fallback.persistent());
    EXPECT_TRUE(
        log.Contains(LogLevel::Warning, "Prefs: no data directory was opened; values are kept in memory for this run"));
    fallback.SetInt("x", 1);
    EXPECT_EQ(fallback.GetInt("x"), 1);
    // Drops the fallback so the process-wide store does not carry over into later tests.
    Prefs::Close();
}

TEST(Prefs, AnUnusableDirectoryKeepsValuesInMemory) {
    TempDir dir;
    // A plain file where a parent folder is needed makes creating the path fail for every user,
    // root included, which file permissions would not.
    WriteFile(dir.File("not-a-dir"), "plain file");
    Log::Capture log;
    Prefs p(dir.File("not-a-dir") + "/data");
    EXPECT_FALSE(p.persistent());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find(dir.File("not-a-dir") + "/data/prefs.db"), std::string::npos)
        << log.lines()[0].text;
    p.SetInt("a", 3);
    EXPECT_EQ(p.GetInt("a"), 3);
}

// ---------------------------------------------------------------- durability

// Runs `body` in a child process; returns its pid. The child never returns into the test.
template <class F>
pid_t Fork(F body) {
    pid_t pid = fork();
    if (pid == 0) {
        Log::SetStderr(false);
        body();
        // _exit skips the destructors and exit handlers inherited from the parent and does not
        // flush its copied stdio buffers, so test output is not printed twice. A body that wants
        // another status calls _exit itself.
        _exit(0);
    }
    return pid;
}

TEST(PrefsDurability, AcknowledgedWritesSurviveSigkill) {
    TempDir dir;
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    constexpr int kAcked = 60;
    pid_t child = Fork([&] {
        close(acks[0]);
        Prefs p(dir.path());
        // Writes on and on; each acknowledgement is sent only after the call returned.
        for (int i = 0;; ++i) {
            // Both writes come before the acknowledgement, so n bytes in the pipe vouch for the
            // keys k0 to k(n-1) and s0 to s(n-1). The child may be further ahead when it is
            // killed; those extra keys are not checked.
            p.SetInt("k" + std::to_string(i), i * 7);
            p.SetString("s" + std::to_string(i), "v" + std::to_string(i));
            char b = 1;
            if (write(acks[1], &b, 1) != 1) _exit(1);
        }
    });
    ASSERT_GT(child, 0);
    // The parent has to give up its own write end. Otherwise, if the child died early, the read
    // below would block forever instead of reporting end of file.
    close(acks[1]);
    int seen = 0;
    char buf;
    while (seen < kAcked && read(acks[0], &buf, 1) == 1) ++seen;
    // SIGKILL can't be caught, so the child's store is never closed and no destructor gets to save
    // anything late.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the process is really gone, and its file locks with it, before the store is
    // opened again.
    waitpid(child, &status, 0);
    close(acks[0]);
    ASSERT_EQ(seen, kAcked);
    // Tells a child that was killed from one that left through its own _exit(1).
    ASSERT_TRUE(WIFSIGNALED(status));

    Log::Capture log;
    Prefs p(dir.path());
    EXPECT_TRUE(p.persistent());
    for (int i = 0; i < kAcked; ++i) {
        EXPECT_EQ(p.GetInt("k" + std::to_string(i), -1), i * 7) << i;
        EXPECT_EQ(p.GetString("s" + std::to_string(i)), "v" + std::to_string(i)) << i;
    }
    // Reopening after a kill must be silent: leftovers of an interrupted write are not damage. The
    // streamed text is evaluated only on failure, when there is a first line to show.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
}

TEST(PrefsDurability, TwoProcessesWritingDifferentKeysBothLand) {
    TempDir dir;
    constexpr int kWrites = 150;
    auto writer = [&](const char* prefix) {
        // The prefix is captured by value because the outer lambda's parameter is gone by the time
        // the returned closure runs. The store is opened inside the child, since an SQLite
        // connection must not be carried across a fork.
        return [&dir, prefix] {
            Prefs p(dir.path());
            for (int i = 0; i < kWrites; ++i) p.SetInt(std::string(prefix) + std::to_string(i), i);
            // A failed write logs an error; report it through the exit status.
            _exit(p.persistent() ? 0 : 3);
        };
    };
    Log::Capture log;
    // Both children are forked before this process opens its own store, so neither inherits an
    // open connection.
    pid_t a = Fork(writer("a"));
    pid_t b = Fork(writer("b"));
    // This process writes as well, through its own connection.
    Prefs mine(dir.path());
    for (int i = 0; i < kWrites; ++i) mine.SetInt("c" + std::to_string(i), i);
    int sa = 0, sb = 0;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;

    Prefs p(dir.path());
    // Counts lost or wrong values over 3 x 150 = 450 keys. The default of -1 equals no i, so an
    // absent key counts as missing too.
    int missing = 0;
    for (const char* prefix : {"a", "b", "c"})
        for (int i = 0; i < kWrites; ++i) missing += p.GetInt(prefix + std::to_string(i), -1) != i;
    EXPECT_EQ(missing, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // SQLite answers with the single row "ok" when it finds no problem. The text belongs to the
    // statement, so it is compared before the finalize.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(PrefsDurability, AWriteWaitsForAnotherWritersLockInsteadOfFailing) {
    TempDir dir;
    Prefs p(dir.path());
    std::promise<void> locked;
    std::thread other([&] {
        sqlite3* db = nullptr;
        sqlite3_open(dir.File("prefs.db").c_str(), &db);
        // BEGIN IMMEDIATE takes the write lock at once rather than at the first write, and the
        // transaction stays open with its row uncommitted.
        sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO prefs VALUES('theirs', 0, 1)", nullptr, nullptr, nullptr);
        // Signalled only once the lock is held, so the write on the main thread is sure to run
        // into it.
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    locked.get_future().wait();
    Log::Capture log;
    // Has to wait out what remains of the other thread's 200 ms; a store that gave up at once
    // would log an error and fail the check below.
    p.SetInt("mine", 2);
    other.join();
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
    EXPECT_EQ(p.GetInt("mine"), 2);
    EXPECT_EQ(p.GetInt("theirs"), 1);
}

// ---------------------------------------------------------------- damaged files

struct DamageCase {
    const char* name;
    // Leaves a damaged prefs.db in the folder.
    void (*damage)(const std::string& file);
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// A healthy store of several pages, closed.
void MakeStore(const std::string& dir) {
    // The store closes when the function returns, so callers can read and alter the file without
    // an open connection in the way.
    Prefs p(dir);
    // 200 values of 200 characters make 40,000 bytes, far more than one 4096-byte page. The letter
    // cycles with the key: key0 is all 'a', key27 all 'b'.
    for (int i = 0; i < 200; ++i) p.SetString("key" + std::to_string(i), std::string(200, char('a' + i % 26)));
}

const DamageCase kDamageCases[] = {
    {"NotADatabase", [](const std::string& file) { WriteFile(file, "this is a note, not a database\n"); }},
    {"BadHeader",
     [](const std::string& file) {
         MakeStore(fs::path(file).parent_path().string());
         std::string bytes = ReadFile(file);
         // Changes only the version digit of SQLite's 16-byte signature. The length is passed
         // because the last of those bytes is a NUL, at which a plain C string would stop.
         bytes.replace(0, 16, "SQLite format 2\0", 16);
         WriteFile(file, bytes);
     }},
    {"BrokenPages",
     [](const std::string& file) {
         MakeStore(fs::path(file).parent_path().string());
         // Starting at 4096 leaves the header and schema readable, so the damage only shows once
         // the data is looked at. Every 97th byte is replaced by a value that depends on its
         // offset: 0xA5 at 4096, 0xC4 at 4193.
         std::string bytes = ReadFile(file);
         // Scribble over the pages after the schema page: b-tree headers and cells.
         for (size_t i = 4096; i < bytes.size(); i += 97) bytes[i] = char(0xA5 ^ (i & 0xff));
         WriteFile(file, bytes);
     }},
    {"ForeignTableLayout",
     [](const std::string& file) {
         // A perfectly valid database whose prefs table has other columns than the store uses. It
         // must be treated like a damaged file, not written into.
         sqlite3* db = nullptr;
         sqlite3_open(file.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs(name TEXT, blob BLOB)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
     }},
};

class PrefsDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PrefsDamage, TheFileIsKeptAsideAndAFreshStoreStarts) {
    TempDir dir;
    const std::string file = dir.File("prefs.db");
    GetParam().damage(file);
    // Taken after the damage but before the store opens, since opening moves the file aside and
    // puts a new one in its place.
    const std::string before = ReadFile(file);

    Log::Capture log;
    Prefs p(dir.path());
    EXPECT_TRUE(p.persistent());
    // Two of the cases start from a store that held key1, so this shows that nothing of the old
    // content is carried over.
    EXPECT_FALSE(p.HasKey("key1"));
    p.SetInt("TotalMoney", 10);
    EXPECT_EQ(p.GetInt("TotalMoney"), 10);

    std::vector<std::string> aside = DamagedCopies(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    // Compared inside EXPECT_TRUE so that a mismatch does not dump two binary files into the
    // output.
    EXPECT_TRUE(ReadFile(aside[0]) == before) << "the damaged file is kept as it was";

    ASSERT_EQ(log.lines().size(), 1u);
    const LogLine& line = log.lines()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    EXPECT_EQ(line.text.rfind("Prefs: " + file + " is damaged (", 0), 0u) << line.text;
    EXPECT_NE(line.text.find("kept it as " + aside[0] + " and started a fresh store"), std::string::npos) << line.text;

    // The fresh store is a normal one from now on.
    Prefs again(dir.path());
    EXPECT_EQ(again.GetInt("TotalMoney"), 10);
    // Still one copy: opening the fresh store again must not judge it damaged and set it aside as
    // well.
    EXPECT_EQ(DamagedCopies(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Prefs, PrefsDamage, ::testing::ValuesIn(kDamageCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Prefs, ASecondDamageGetsItsOwnName) {
    TempDir dir;
    Log::Capture log;
    // The second round overwrites the fresh store that the first one left under the same name. Its
    // copy must not replace the earlier one, even if both are made within moments.
    for (int i = 0; i < 2; ++i) {
        WriteFile(dir.File("prefs.db"), "garbage " + std::to_string(i));
        Prefs p(dir.path());
    }
    EXPECT_EQ(DamagedCopies(dir.path()).size(), 2u);
}

TEST(Prefs, AnEmptyFileIsANewStoreNotADamagedOne) {
    TempDir dir;
    // SQLite takes a file of zero bytes as a new, empty database, so there is nothing to keep
    // aside or report.
    WriteFile(dir.File("prefs.db"), "");
    Log::Capture log;
    Prefs p(dir.path());
    p.SetInt("a", 1);
    EXPECT_EQ(p.GetInt("a"), 1);
    EXPECT_TRUE(DamagedCopies(dir.path()).empty());
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// ---------------------------------------------------------------- failed writes

namespace failing {

// Makes every write to the store's table fail (as a full disk would) from a second connection, or
// lets them through again; triggers live in the file, so the store's own connection obeys them.
void BlockWrites(const std::string& file, bool block) {
    // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The store under test is open on the same file, so wait up to 5 seconds for its locks instead
    // of failing at once.
    sqlite3_busy_timeout(db, 5000);
    // The triggers fire per row and before the change, so the row stays as it was. A delete that
    // matches no row fires nothing and would succeed, which is why the tests delete keys that
    // exist.
    const char* sql = block ? "CREATE TRIGGER full_i BEFORE INSERT ON prefs BEGIN SELECT RAISE(FAIL, 'disk full'); END;"
                              "CREATE TRIGGER full_u BEFORE UPDATE ON prefs BEGIN SELECT RAISE(FAIL, 'disk full'); END;"
                              "CREATE TRIGGER full_d BEFORE DELETE ON prefs BEGIN SELECT RAISE(FAIL, 'disk full'); END;"
                            : "DROP TRIGGER full_i; DROP TRIGGER full_u; DROP TRIGGER full_d;";
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

}  // namespace failing

TEST(PrefsFailures, AFailedWriteIsReportedKeptInMemoryAndSavedByALaterWrite) {
    TempDir dir;
    {
        // Uses the process-wide store because PlayerNotice is static and takes no store as an
        // argument.
        Prefs& p = Prefs::Open(dir.path());
        ASSERT_TRUE(p.SetInt("Coins", 10));
        ASSERT_TRUE(p.SetString("Train2", "Owned"));
        EXPECT_EQ(Prefs::PlayerNotice(), "");

        failing::BlockWrites(p.path(), true);
        Log::Capture log;
        EXPECT_FALSE(p.SetInt("Coins", 110));
        EXPECT_FALSE(p.DeleteKey("Train2"));
        EXPECT_FALSE(p.SetFloat("Music", 0.5f));
        int errors = 0;
        for (const auto& l : log.lines()) errors += l.level == LogLevel::Error;
        EXPECT_EQ(errors, 3) << "one line per failed write";
        // The game reads what it wrote, and the player is told it is not saved.
        EXPECT_EQ(p.GetInt("Coins"), 110);
        EXPECT_FALSE(p.HasKey("Train2"));
        EXPECT_FLOAT_EQ(p.GetFloat("Music"), 0.5f);
        EXPECT_EQ(p.GetString("Coins", "none"), "none") << "a value of another type still reads as the default";
        // One entry per key: the new Coins, the deletion of Train2 and the new Music. A pending
        // deletion counts like a pending value.
        EXPECT_EQ(p.unsavedCount(), 3u);
        EXPECT_EQ(Prefs::PlayerNotice(), Prefs::kUnsavedNotice);
        // Flush retries the pending changes and reports false while they still can't be written.
        EXPECT_FALSE(p.Flush());

        failing::BlockWrites(p.path(), false);
        EXPECT_TRUE(p.SetInt("Level", 2)) << "the next write saves the earlier ones first";
        EXPECT_EQ(p.unsavedCount(), 0u);
        EXPECT_EQ(Prefs::PlayerNotice(), "");
    }
    // Ends the store that held the values in memory, so the checks below can only be met from the
    // file. The reference p went out of scope just before, as it would dangle from here on.
    Prefs::Close();
    Prefs again(dir.path());
    EXPECT_EQ(again.GetInt("Coins"), 110);
    EXPECT_FALSE(again.HasKey("Train2"));
    EXPECT_FLOAT_EQ(again.GetFloat("Music"), 0.5f);
    EXPECT_EQ(again.GetInt("Level"), 2);
}

TEST(PrefsFailures, ADeleteAllThatFailsHidesTheOldRowsUntilItIsSaved) {
    TempDir dir;
    Prefs p(dir.path());
    ASSERT_TRUE(p.SetInt("a", 1));
    ASSERT_TRUE(p.SetInt("b", 2));
    failing::BlockWrites(p.path(), true);
    Log::Capture log;
    EXPECT_FALSE(p.DeleteAll());
    // The row for a is still in the file; the pending deletion has to hide it from reads.
    EXPECT_FALSE(p.HasKey("a"));
    // Written after the failed DeleteAll, so saving must keep that order: clear the table first,
    // then store c. The other way round c would be lost.
    EXPECT_FALSE(p.SetInt("c", 3));
    EXPECT_EQ(p.GetInt("c"), 3);
    EXPECT_FALSE(p.HasKey("b"));
    failing::BlockWrites(p.path(), false);
    EXPECT_TRUE(p.Flush());
    // A second store sees just the file, whereas p could still answer from memory.
    Prefs other(dir.path());
    EXPECT_FALSE(other.HasKey("a"));
    EXPECT_FALSE(other.HasKey("b"));
    EXPECT_EQ(other.GetInt("c"), 3);
}

TEST(PrefsFailures, AStoreThatCannotBeWrittenIsReadAndSaysSo) {
    TempDir dir;
    std::string data = dir.File("data");
    {
        Prefs p(data);
        ASSERT_TRUE(p.SetInt("TotalMoney", 250));
        ASSERT_TRUE(p.SetString("Train3", "Owned"));
    }
    // Nothing may be written, neither the file nor beside it (as on a read-only mount). Root ignores
    // file modes, so the check runs as an unprivileged user in a child process.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(data + "/prefs.db", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Without write permission on the folder, SQLite can't create a journal or log beside the
    // database either.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    pid_t pid = Fork([&] {
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        Log::Capture log;
        Prefs p(data);
        // Test assertions made in a child do not reach the parent, so each check has its own exit
        // code, spelled out in the message at the end.
        if (!p.readOnly()) _exit(11);
        if (p.GetInt("TotalMoney") != 250 || p.GetString("Train3") != "Owned") _exit(12);
        bool told = false;
        for (const auto& l : log.lines()) told = told || l.text.find("cannot be saved to") != std::string::npos;
        if (!told) _exit(13);
        if (p.SetInt("TotalMoney", 300)) _exit(14);  // refused, kept in memory
        if (p.GetInt("TotalMoney") != 300 || p.unsavedCount() != 1) _exit(15);
        _exit(0);
    });
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Permissions are given back before the status is judged, so a failed check does not leave a
    // locked folder behind, and the store can be opened for writing below.
    fs::permissions(data, fs::perms::owner_all);
    fs::permissions(data + "/prefs.db", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no user, 11 not read-only, 12 values lost, 13 not told, 14 write "
                                         "reported saved, 15 value not kept";
    // The child's 300 lived only in its memory and ended with it, so the file still holds 250.
    Prefs p(data);
    EXPECT_EQ(p.GetInt("TotalMoney"), 250) << "the file itself was never changed";
}

TEST(PrefsFailures, ADataDirectoryNamedLikeAUriIsAPath) {
    TempDir dir;
    fs::path before = fs::current_path();
    // The store's name must begin with "file:" to look like a URI, so it is given relative to the
    // working directory.
    fs::current_path(dir.path());
    {
        // Read as an SQLite URI, this name would ask for a database in memory and leave no file.
        // It must be taken literally, as a folder with a colon and a question mark in its name.
        Prefs p("file:saves?mode=memory");
        EXPECT_TRUE(p.persistent());
        EXPECT_TRUE(p.SetInt("a", 7));
    }
    // The working directory belongs to the whole process, so it is restored before the checks and
    // for the tests that follow.
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(dir.File("file:saves?mode=memory/prefs.db")));
    // The same folder by its full path, which no longer starts with "file:"; finding 7 there
    // proves where the value was written.
    Prefs again(dir.File("file:saves?mode=memory"));
    EXPECT_EQ(again.GetInt("a"), 7);
}

}  // namespace
}  // namespace engine::test
