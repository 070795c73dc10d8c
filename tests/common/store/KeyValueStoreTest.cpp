/*
 * Checks an integer store that keeps its entries in a text file, by driving it through its public
 * calls and then looking at what is left on disk and in the log. The fixture gives a test its own
 * temporary folder and routes log lines into a vector, so that warnings and errors can be counted
 * and searched. The usual path is to write through one store object, build a second one on the
 * same path and compare what it loaded. Folder permissions, kills during writing and the default
 * store are tried in child processes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/core/Log.h"
#include "common/store/KeyValueStore.h"

namespace nf {
namespace {

namespace fs = std::filesystem;

// One captured log line. The text is an owned copy, because the sink receives a string_view that
// need not outlive the call.
struct LogLine {
    log::Level level;
    std::string text;
};

// Binary mode keeps carriage returns and stray bytes as they are. A file that cannot be opened
// gives an empty string, so a caller that must tell missing from empty has to check existence as
// well.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content. The stream is flushed and closed on return, so a store built on the
// next line sees all the bytes. The parent folder has to exist already; a failed write is not
// reported here.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Looks at the direct entries of dir, files and folders alike, in whatever order the system lists
// them. If dir cannot be read the result is empty.
std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    return found;
}

// Owns the temporary folder and the captured log for one test. Stores are built by the tests
// themselves, after SetUp has installed the sink, so messages logged while loading are captured
// too.
class KeyValueStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and dir_ can be set only after the call.
        std::string pattern = (fs::path(::testing::TempDir()) / "netfold-store-XXXXXX").string();
        ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
        dir_ = pattern;
        // mkdtemp creates a folder that its owner alone may enter. The child in ReadOnlyFolder may
        // run as another user and has to pass through here to reach its files.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        path_ = (dir_ / "progress.store").string();
        log::SetEchoToStderr(false);
        // The lambda captures nothing; the vector reaches it through the user pointer, which
        // TearDown clears again.
        log::SetSink(
            [](log::Level level, std::string_view line, void* user) {
                static_cast<std::vector<LogLine>*>(user)->push_back({level, std::string(line)});
            },
            &lines_);
    }
    void TearDown() override {
        // Detached before the fixture goes away: a line logged later would otherwise be pushed
        // into a destroyed vector.
        log::SetSink(nullptr, nullptr);
        log::SetEchoToStderr(true);
        std::error_code ec;
        // A test may leave a folder that its owner cannot write to, and remove_all could not
        // delete the entries in it. The iterator enters a folder on its next increment, after the
        // permissions have been widened.
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ec))
            if (entry.is_directory(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // The comparison adds 1 or 0 per line.
    int Count(log::Level level) const {
        int n = 0;
        for (const LogLine& l : lines_) n += l.level == level;
        return n;
    }
    // Returns the first match, or null if there is none, which is why callers assert a count of
    // one beforehand. The pointer goes into lines_ and is invalid once the vector is cleared or
    // grows.
    const LogLine* Find(log::Level level) const {
        for (const LogLine& l : lines_)
            if (l.level == level) return &l;
        return nullptr;
    }

    fs::path dir_;
    std::string path_;
    // Filled by the sink. Tests clear it to count messages from a chosen moment on.
    std::vector<LogLine> lines_;
};

// The inner scope destroys the writing store, so what the second one returns can come only from
// the file.
TEST_F(KeyValueStoreTest, ValuesSurviveReopening) {
    {
        KeyValueStore store(path_);
        EXPECT_EQ(0u, store.size());
        // A fallback that is not stored anywhere shows that the result is the argument. The next
        // check makes sure that asking for a key does not create it.
        EXPECT_EQ(-7, store.GetInt("Level 0-0Time", -7));
        EXPECT_FALSE(store.HasKey("Level 0-0Time"));
        store.SetInt("Level 0-0Time", 42);
        store.SetInt("Level 7-4Time", 3599);
        store.SetInt("Level 0-0Time", 38);  // a better time replaces the old one
        store.SetInt("with spaces - and dashes", -5);
        // INT_MAX here and INT_MIN below are the ends of the value range; both must come back
        // without overflow in the conversion to and from text.
        store.SetInt("Stern \xe2\x98\x85", INT_MAX);  // UTF-8
        store.SetInt("min", INT_MIN);
        store.SetInt("", 1);
    }
    KeyValueStore store(path_);
    // Seven calls were made, but "Level 0-0Time" was set twice, which leaves six entries.
    EXPECT_EQ(6u, store.size());
    EXPECT_EQ(38, store.GetInt("Level 0-0Time", 0));
    EXPECT_EQ(3599, store.GetInt("Level 7-4Time", 0));
    EXPECT_EQ(-5, store.GetInt("with spaces - and dashes", 0));
    EXPECT_EQ(INT_MAX, store.GetInt("Stern \xe2\x98\x85", 0));
    EXPECT_EQ(INT_MIN, store.GetInt("min", 0));
    EXPECT_TRUE(store.HasKey(""));
    EXPECT_FALSE(store.HasKey("Level 0-1Time"));
    EXPECT_EQ(99, store.GetInt("Level 0-1Time", 99));
    EXPECT_EQ(path_, store.path());
    EXPECT_EQ(0, Count(log::Level::Warning) + Count(log::Level::Error));
    // Writing goes through this temporary name, which must be gone after a successful write.
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));

    // The file is the documented text: header, sorted entries, entry count.
    KeyValueStore small((dir_ / "small.store").string());
    // Set in reverse order on purpose for the comparison: 1-0 goes in before 0-3, and the file
    // must list 0-3 first.
    small.SetInt("Level 1-0Time", 12);
    small.SetInt("Level 0-3Time", 7);
    EXPECT_EQ("netfold-store 1\nLevel 0-3Time\t7\nLevel 1-0Time\t12\nend 2\n",
              ReadBytes(dir_ / "small.store"));
}

TEST_F(KeyValueStoreTest, MissingFileIsEmptyAndFoldersAreCreatedOnWrite) {
    const std::string nested = (dir_ / "a" / "b" / "progress.store").string();
    KeyValueStore store(nested);
    EXPECT_EQ(0u, store.size());
    EXPECT_FALSE(fs::exists(dir_ / "a")) << "loading writes nothing";
    store.SetInt("Level 2-1Time", 61);
    // Read back through a second store, so both folders and the file must exist by now.
    EXPECT_EQ(61, KeyValueStore(nested).GetInt("Level 2-1Time", 0));
    // A missing file is the normal first start and must not cause a message of any level.
    EXPECT_TRUE(lines_.empty());
}

// Emptying writes a valid file with no entries instead of removing it, so the next start reads it
// without a warning.
TEST_F(KeyValueStoreTest, DeleteAllPersists) {
    {
        KeyValueStore store(path_);
        store.SetInt("Level 0-0Time", 10);
        store.SetInt("Level 0-1Time", 11);
        store.DeleteAll();
        EXPECT_EQ(0u, store.size());
        EXPECT_FALSE(store.HasKey("Level 0-0Time"));
    }
    KeyValueStore store(path_);
    EXPECT_EQ(0u, store.size());
    EXPECT_EQ(-1, store.GetInt("Level 0-1Time", -1));
    EXPECT_EQ("netfold-store 1\nend 0\n", ReadBytes(path_));
}

// A tab separates key from value and a line break ends an entry, so such a key would change how
// the file is read back. The call must leave memory and file as they were and log one error naming
// the file.
TEST_F(KeyValueStoreTest, KeysWithTabsOrLineBreaksAreRefused) {
    KeyValueStore store(path_);
    store.SetInt("Level 0-0Time", 5);
    const std::string before = ReadBytes(path_);
    for (const char* key : {"a\tb", "a\nb", "line\r", "\n"}) {
        // Cleared per key, so that the count of one below belongs to this key alone.
        lines_.clear();
        store.SetInt(key, 9);
        EXPECT_FALSE(store.HasKey(key));
        ASSERT_EQ(1, Count(log::Level::Error));
        EXPECT_NE(std::string::npos, Find(log::Level::Error)->text.find(path_));
    }
    EXPECT_EQ(1u, store.size());
    EXPECT_EQ(before, ReadBytes(path_));
}

// One damaged file. The bytes are a std::string rather than a C string because they may contain
// zero bytes.
struct CorruptCase {
    const char* name;
    std::string bytes;
    int line;  // the line the warning names
};

TEST_F(KeyValueStoreTest, DamagedFilesAreMovedAsideAndReadAsEmpty) {
    const std::string ok = "netfold-store 1\nLevel 0-0Time\t40\nLevel 0-1Time\t55\nend 2\n";
    // Ten entries whose "end 10" lost its last digit.
    std::string tenCut = "netfold-store 1\n";
    for (int i = 0; i < 10; ++i) tenCut += "Level 0-" + std::to_string(i) + "Time\t1\n";
    tenCut += "end 1";
    const CorruptCase cases[] = {
        {"empty file", "", 1},
        {"garbage", std::string("\177ELF\2\1\0\0 junk\n\377\376", 16), 1},
        {"wrong header", "netfold-store 2\nLevel 0-0Time\t40\nend 1\n", 1},
        {"header only", "netfold-store 1\n", 2},
        {"cut before the end line", ok.substr(0, ok.find("end")), 4},
        {"cut inside a value", ok.substr(0, ok.find("55") + 1), 4},
        {"cut inside the end line", tenCut, 12},
        {"value not a number", "netfold-store 1\nLevel 0-0Time\tabc\nend 1\n", 2},
        {"value with a fraction", "netfold-store 1\nLevel 0-0Time\t4.5\nend 1\n", 2},
        {"value too large", "netfold-store 1\nLevel 0-0Time\t99999999999\nend 1\n", 2},
        {"empty value", "netfold-store 1\nLevel 0-0Time\t\nend 1\n", 2},
        {"line without a tab", "netfold-store 1\nLevel 0-0Time 40\nend 1\n", 2},
        {"end line counts too many", "netfold-store 1\nLevel 0-0Time\t40\nend 2\n", 3},
        {"text after the end line", "netfold-store 1\nLevel 0-0Time\t40\nend 1\nLevel 0-1Time\t3\n", 4},
        {"key twice", "netfold-store 1\nLevel 0-0Time\t40\nLevel 0-0Time\t41\nend 2\n", 3},
    };
    for (const CorruptCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The prefix also matches copies moved aside by the previous case, so that exactly one
        // copy can be expected further down.
        for (const fs::path& p : FilesStartingWith(dir_, "progress.store")) fs::remove(p);
        lines_.clear();
        WriteBytes(path_, tc.bytes);

        // Building the store is enough to detect the damage and move the file; no write is needed.
        KeyValueStore store(path_);
        EXPECT_EQ(0u, store.size());
        EXPECT_FALSE(fs::exists(path_));
        ASSERT_EQ(1, Count(log::Level::Warning));
        // A reference into lines_, so it is used up before SetInt below, which could log and make
        // the vector grow.
        const std::string& warning = Find(log::Level::Warning)->text;
        EXPECT_NE(std::string::npos, warning.find(path_)) << warning;
        EXPECT_NE(std::string::npos, warning.find("line " + std::to_string(tc.line) + ":")) << warning;
        const std::vector<fs::path> aside = FilesStartingWith(dir_, "progress.store.corrupt-");
        ASSERT_EQ(1u, aside.size());
        EXPECT_EQ(tc.bytes, ReadBytes(aside[0])) << "the damaged file keeps its bytes";
        EXPECT_NE(std::string::npos, warning.find(aside[0].string())) << warning;

        // The store works again and leaves the moved-aside file alone.
        store.SetInt("Level 0-0Time", 33);
        // A fresh store reads the value, which shows that a new valid file now stands at the
        // original path.
        EXPECT_EQ(33, KeyValueStore(path_).GetInt("Level 0-0Time", 0));
        EXPECT_EQ(tc.bytes, ReadBytes(aside[0]));
    }
}

// If the carriage return stayed on the line, neither the header nor "40" would match. The last
// line counts as complete without a line break, since its count of 1 agrees with the single entry.
TEST_F(KeyValueStoreTest, AcceptsWindowsLineEndingsAndAMissingFinalNewline) {
    WriteBytes(path_, "netfold-store 1\r\nLevel 0-0Time\t40\r\nend 1");
    KeyValueStore store(path_);
    EXPECT_EQ(40, store.GetInt("Level 0-0Time", 0));
    EXPECT_TRUE(lines_.empty());
}

// The two stores open within moments of each other, so names built from the time alone could
// collide and the second copy would replace the first.
TEST_F(KeyValueStoreTest, DamagedTwiceInOneSecondKeepsBothCopies) {
    WriteBytes(path_, "first");
    // Its constructor has already moved the file aside, so the next write creates a new one at the
    // same path although this store is still alive.
    KeyValueStore first(path_);
    WriteBytes(path_, "second");
    KeyValueStore second(path_);
    std::vector<std::string> kept;
    for (const fs::path& p : FilesStartingWith(dir_, "progress.store.corrupt-")) kept.push_back(ReadBytes(p));
    // Folder order is not defined, so the contents are sorted before the comparison.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), kept);
}

TEST_F(KeyValueStoreTest, UnreadablePathIsMovedAside) {
    // A folder where the file should be cannot be read as a store.
    fs::create_directory(path_);
    // The content shows later that the folder was moved whole and not emptied or replaced.
    WriteBytes(fs::path(path_) / "inside", "keep me");
    KeyValueStore store(path_);
    EXPECT_EQ(0u, store.size());
    ASSERT_EQ(1, Count(log::Level::Warning));
    const std::vector<fs::path> aside = FilesStartingWith(dir_, "progress.store.corrupt-");
    ASSERT_EQ(1u, aside.size());
    EXPECT_EQ("keep me", ReadBytes(aside[0] / "inside"));
    // With the folder out of the way the path is free, and an ordinary file can be written there.
    store.SetInt("Level 0-0Time", 3);
    EXPECT_EQ(3, KeyValueStore(path_).GetInt("Level 0-0Time", 0));
}

TEST_F(KeyValueStoreTest, LeftoverTemporaryFileIsIgnoredAndRemoved) {
    {
        KeyValueStore store(path_);
        store.SetInt("Level 0-0Time", 40);
    }
    // A crash after writing the temporary file but before the rename: the old file is the store.
    WriteBytes(path_ + ".tmp", "netfold-store 1\nLevel 0-0Time\t");
    // The temporary file stops before its value, so reading it in place of the real file would
    // lose the 40. No value is set afterwards: opening alone has to remove it.
    KeyValueStore store(path_);
    EXPECT_EQ(40, store.GetInt("Level 0-0Time", 0));
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    EXPECT_EQ(0, Count(log::Level::Warning) + Count(log::Level::Error));
    EXPECT_TRUE(FilesStartingWith(dir_, "progress.store.corrupt-").empty());
}

// Memory and disk may differ after a failed write: the new value stays readable for this run and
// the failure is logged with path and cause.
TEST_F(KeyValueStoreTest, WriteFailureIsLoggedAndKeepsTheValueInMemory) {
    // A regular file where the folder should be: even root cannot write below it.
    WriteBytes(dir_ / "notafolder", "x");
    const std::string blocked = (dir_ / "notafolder" / "progress.store").string();
    KeyValueStore store(blocked);
    EXPECT_EQ(0u, store.size());
    store.SetInt("Level 0-0Time", 21);
    EXPECT_EQ(21, store.GetInt("Level 0-0Time", 0));
    // Covers opening and SetInt together, so opening a store at this path must not log an error of
    // its own.
    ASSERT_EQ(1, Count(log::Level::Error));
    const std::string& error = Find(log::Level::Error)->text;
    EXPECT_NE(std::string::npos, error.find(blocked)) << error;
    EXPECT_NE(std::string::npos, error.find("Not a directory")) << error;
    // Emptying cannot reach the file either, so nothing is dropped from memory.
    EXPECT_FALSE(store.DeleteAll());
    // DeleteAll reports false and keeps the entries, so memory does not claim an emptiness that
    // the file never reached.
    EXPECT_EQ(21, store.GetInt("Level 0-0Time", 0));
}

// Runs body in a child process without root's right to write anywhere, so that folder permissions
// apply; body returns a description of what went wrong, or nothing.
void ExpectInUnprivilegedChild(const std::function<std::string()>& body) {
    // The group is dropped before the user, because a process that has given up root may no longer
    // change its group. The child leaves through _Exit, so neither TearDown nor static destructors
    // run in it and the parent's folder stays in place. Exit code 0 means that body found no
    // problem.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::fprintf(stderr, "cannot drop root\n");
                // Still being root would make the permission checks meaningless, so this ends with
                // a failing code of its own.
                std::_Exit(2);
            }
            std::string problem = body();
            if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Tries a good and a damaged file in a folder that allows reading but no changes. In both cases
// the store must work in memory, log the cause and leave the bytes on disk alone.
TEST_F(KeyValueStoreTest, ReadOnlyFolder) {
    const fs::path ro = dir_ / "ro";
    fs::create_directory(ro);
    const std::string path = (ro / "progress.store").string();
    const std::string good = "netfold-store 1\nLevel 0-0Time\t40\nend 1\n";
    const std::string damaged = "netfold-store 1\nLevel 0-0Time\t4";
    WriteBytes(path, good);
    WriteBytes(ro / "damaged.store", damaged);
    // Both files stay readable for other users, so the child can load them even after changing its
    // user.
    for (const fs::path& p : {fs::path(path), ro / "damaged.store"})
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    // Without a write bit on the folder, nothing in it can be created, renamed or removed,
    // whatever the permissions of the files themselves.
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    std::vector<LogLine>* lines = &lines_;

    ExpectInUnprivilegedChild([&]() -> std::string {
        // Runs in the child, so it clears the child's copy of the vector and leaves the parent's
        // as it was.
        lines->clear();
        KeyValueStore store(path);
        if (store.GetInt("Level 0-0Time", 0) != 40) return "the store did not load";
        store.SetInt("Level 0-0Time", 30);
        if (store.GetInt("Level 0-0Time", 0) != 30) return "the new value was not kept in memory";
        int errors = 0;
        for (const LogLine& l : *lines) {
            if (l.level != log::Level::Error) continue;
            ++errors;
            if (l.text.find(path) == std::string::npos ||
                l.text.find("Permission denied") == std::string::npos)
                return "the error names neither the file nor the cause: " + l.text;
        }
        // One failed write gives one error; loading the readable file adds none.
        if (errors != 1) return "expected one error, got " + std::to_string(errors);
        if (ReadBytes(path) != good) return "the file changed";
        return {};
    });

    // A damaged file that cannot be moved aside must not be overwritten later.
    const std::string damagedPath = (ro / "damaged.store").string();
    ExpectInUnprivilegedChild([&]() -> std::string {
        lines->clear();
        KeyValueStore store(damagedPath);
        if (store.size() != 0) return "a damaged store should read as empty";
        bool reported = false;
        for (const LogLine& l : *lines)
            reported |= l.level == log::Level::Error && l.text.find(damagedPath) != std::string::npos &&
                        l.text.find("Permission denied") != std::string::npos;
        if (!reported) return "no error naming the file that could not be moved aside and why";
        // The move failed, so the damaged file is still the only copy of its data, and this write
        // may go no further than memory.
        store.SetInt("Level 0-0Time", 12);
        if (store.GetInt("Level 0-0Time", 0) != 12) return "the new value was not kept in memory";
        if (ReadBytes(damagedPath) != damaged) return "the damaged file was touched";
        return {};
    });
    // Once the folder can be written again the damaged file is moved aside, never lost.
    fs::permissions(ro, fs::perms::owner_write, fs::perm_options::add);
    // Opened in the parent. The same file now goes the usual way for damaged files, with its bytes
    // unchanged.
    KeyValueStore store(damagedPath);
    const std::vector<fs::path> aside = FilesStartingWith(ro, "damaged.store.corrupt-");
    ASSERT_EQ(1u, aside.size());
    EXPECT_EQ(damaged, ReadBytes(aside[0]));
}

// Each run forks a child that keeps writing to the store, kills it at a random moment and reopens
// the file. Whatever the moment, the file must load without a message and hold exactly the steps
// made so far, including those of all earlier runs.
TEST_F(KeyValueStoreTest, KilledWhileWritingNeverLosesOrBreaksTheFile) {
    {
        KeyValueStore store(path_);
        store.SetInt("Level 0-0Time", 41);
        store.SetInt("Level 4-3Time", 187);
    }
    // What one run left behind, kept so that later runs can check that it is still there.
    struct Run {
        int count;     // the series' last completed step
        bool nextKey;  // the step after it had written its key but not yet its count
    };
    std::vector<Run> runs;
    // The fixed seed repeats the same delays, although the step at which a kill lands still
    // depends on the speed of the machine.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> delayMicros(0, 15000);
    const int kRuns = 30;

    for (int r = 0; r < kRuns; ++r) {
        const std::string prefix = "Run " + std::to_string(r) + " ";
        int ready[2];
        // The child sends one byte through this pipe once its first step is on disk.
        ASSERT_EQ(0, ::pipe(ready));
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            KeyValueStore store(path_);
            // Each step writes its key, then the count: any prefix of the steps is a valid outcome.
            for (int i = 1; i < 1000000; ++i) {
                store.SetInt(prefix + "Key " + std::to_string(i), i);
                store.SetInt(prefix + "Count", i);
                // The kill comes after the first step, however slow the disk, at a random later moment.
                char go = 'g';
                if (i == 1 && ::write(ready[1], &go, 1) != 1) std::_Exit(3);
            }
            std::_Exit(0);
        }
        ::close(ready[1]);
        char go = 0;
        // Blocks until the first step is done. The parent has closed its own writing end, so if
        // the child dies early this returns 0 instead of waiting forever.
        const ssize_t got = ::read(ready[0], &go, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        // The child is reaped before the result of the read is judged, so a failed assertion
        // leaves no writer running.
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        ASSERT_EQ(1, got) << "the child never finished its first step";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child should still have been writing";

        lines_.clear();
        KeyValueStore store(path_);
        ASSERT_EQ(0, Count(log::Level::Warning) + Count(log::Level::Error))
            << "run " << r << ": " << (lines_.empty() ? "" : lines_.back().text);
        ASSERT_TRUE(FilesStartingWith(dir_, "progress.store.corrupt-").empty());
        // A kill can leave the temporary file behind; opening the store must have removed it.
        ASSERT_FALSE(fs::exists(path_ + ".tmp"));
        ASSERT_EQ(41, store.GetInt("Level 0-0Time", 0));
        ASSERT_EQ(187, store.GetInt("Level 4-3Time", 0));

        const int count = store.GetInt(prefix + "Count", 0);
        ASSERT_GE(count, 1) << "the step finished before the kill was lost";
        // The count is written after its key, so every key up to the count has to be present with
        // its own number.
        for (int i = 1; i <= count; ++i) ASSERT_EQ(i, store.GetInt(prefix + "Key " + std::to_string(i), 0));
        // A kill between the two writes of step 8 leaves a count of 7 with key 8 present. Key 9
        // cannot exist, since it is written only after count 8.
        const bool nextKey = store.HasKey(prefix + "Key " + std::to_string(count + 1));
        ASSERT_FALSE(store.HasKey(prefix + "Key " + std::to_string(count + 2)));
        runs.push_back({count, nextKey});

        // Earlier runs are untouched, and nothing else crept in.
        std::size_t expected = 2;
        // Includes the current run. A run that stopped at count 7 with key 8 written adds 7 + 1 +
        // 1 = 9 entries to the two set at the start, otherwise 8.
        for (int e = 0; e <= r; ++e) {
            const std::string p = "Run " + std::to_string(e) + " ";
            ASSERT_EQ(runs[e].count, store.GetInt(p + "Count", 0));
            ASSERT_EQ(runs[e].nextKey, store.HasKey(p + "Key " + std::to_string(runs[e].count + 1)));
            // Key 1..count, the count itself, and possibly the next step's key.
            expected += std::size_t(runs[e].count) + (runs[e].count > 0) + runs[e].nextKey;
        }
        // The exact total catches entries that none of the lookups above would ask for.
        ASSERT_EQ(expected, store.size());
    }
}

TEST_F(KeyValueStoreTest, DefaultStore) {
    // Run in a fresh process, where no other test can have opened the default store already.
    const std::string oldStyle = GTEST_FLAG_GET(death_test_style);
    // This style starts the test program again and runs the test from its beginning up to
    // EXPECT_EXIT. SetUp has therefore run in the child too, and dir_ and path_ there belong to
    // the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = dir_;
    const std::string path = path_;
    std::vector<LogLine>* lines = &lines_;
    auto check = [&]() -> std::string {
        // Held across OpenDefault below, as a caller that fetched the store too early would hold
        // it.
        KeyValueStore& unopened = KeyValueStore::Default();
        unopened.SetInt("Level 0-0Time", 5);
        KeyValueStore::Default().SetInt("Level 0-1Time", 6);
        int warnings = 0;
        // Two writes were made before opening, and one warning is expected for both together.
        for (const LogLine& l : *lines) warnings += l.level == log::Level::Warning;
        if (warnings != 1)
            return "expected one warning about the unopened store, got " + std::to_string(warnings);
        if (&unopened != &KeyValueStore::Default()) return "Default() changed";
        if (KeyValueStore::Default().GetInt("Level 0-1Time", 0) != 6) return "in-memory value lost";
        if (!fs::is_empty(dir)) return "the in-memory store wrote a file";

        // A temporary store puts a value into the file, so that opening the default store has
        // something to load.
        KeyValueStore(path).SetInt("Level 2-2Time", 77);
        KeyValueStore::OpenDefault(path);
        // The address must stay the same: opening fills the existing object, and so the early
        // reference sees the new path and the loaded value.
        if (&unopened != &KeyValueStore::Default()) return "OpenDefault must keep earlier references valid";
        if (unopened.path() != path || unopened.GetInt("Level 2-2Time", 0) != 77) return "not loaded";
        unopened.SetInt("Level 3-0Time", 8);
        if (KeyValueStore(path).GetInt("Level 3-0Time", 0) != 8) return "the opened store does not write";
        return {};
    };
    EXPECT_EXIT(
        {
            std::string problem = check();
            if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
            std::error_code ec;
            fs::remove_all(dir, ec);  // the child's own folder: its TearDown never runs
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Flags apply to the whole process, so later tests would otherwise run in this style too.
    GTEST_FLAG_SET(death_test_style, oldStyle);
}

}  // namespace
}  // namespace nf
