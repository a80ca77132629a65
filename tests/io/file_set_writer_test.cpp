// Several files written as one change: all of them or none, whether a write fails part way, the
// file-size limit is passed, or a signal ends the process while they are written or moved into
// place; on a file system without unnamed temporary files too (a FUSE pass-through, when one can
// be mounted).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "io/file_set_writer.h"
#include "tests/support/pass_through_mount.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What a file holds, short enough to print: a long text by its length and first character.
std::string summary(const std::string& text) {
    return text.size() <= 32 ? text : std::to_string(text.size()) + " x " + text.substr(0, 1);
}

// Every file and folder under the root, by its path below it, with what the file holds.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[e.path().lexically_relative(root).string() + (e.is_directory() ? "/" : "")] =
            e.is_directory() ? "" : summary(contents(e.path()));
    return files;
}

std::span<const uint8_t> bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// A package's worth of files: the first two replace the old package's, the rest are new, in new
// folders; `big` makes one of them large.
std::vector<std::pair<std::string, std::string>> newPackage(size_t big = 0) {
    return {{"models/unit/unit.md3", "new md3"},
            {"models/unit/unit_default.skin", "new skin"},
            {"models/unit/textures/skin.tga", std::string(big ? big : 9, 't')},
            {"scripts/unit.shader", "new shader"}};
}

class FileSetWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tess-file-set-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        usePackageFolder(base / "game");
    }
    void TearDown() override { fs::remove_all(base); }
    // The old package in `game`: two files the new one replaces.
    void usePackageFolder(const fs::path& folder) {
        game = folder;
        fs::create_directories(game / "models/unit");
        std::ofstream(game / "models/unit/unit.md3") << "old md3";
        std::ofstream(game / "models/unit/unit_default.skin") << "old skin";
        old = tree(game);
    }
    std::optional<Error> write(const std::vector<std::pair<std::string, std::string>>& files) {
        FileSetWriter set;
        for (const auto& [path, text] : files)
            if (!set.add((game / path).string(), bytes(text))) return set.error();
        return set.commit();
    }
    // Writes the new package in a child process, which is killed by `signal` after `delay` (or,
    // with a negative delay, once it has written every file and waits before moving them).
    void killWhileWriting(int signal, std::chrono::microseconds delay, size_t big) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileSetWriter set;
            for (const auto& [path, text] : newPackage(big)) set.add((game / path).string(), bytes(text));
            if (delay.count() < 0) {
                const char staged = 's';
                if (::write(ready[1], &staged, 1) != 1) ::_exit(1);
                for (;;) ::pause();
            }
            ::_exit(set.commit() ? 1 : 0);
        }
        if (delay.count() < 0) {
            char staged = 0;
            ASSERT_EQ(::read(ready[0], &staged, 1), 1);
        } else {
            std::this_thread::sleep_for(delay);
        }
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    // After a write that may have been interrupted: the old package or the whole new one, nothing else.
    void expectOldOrNew(size_t big) {
        const std::map<std::string, std::string> now = tree(game);
        if (now == old) return;
        std::map<std::string, std::string> whole = old;
        for (const auto& [path, text] : newPackage(big)) whole[path] = summary(text);
        whole["models/unit/textures/"] = "";
        whole["scripts/"] = "";
        EXPECT_EQ(now, whole) << "neither the old package nor the new one";
    }

    fs::path base, game;
    std::map<std::string, std::string> old;
};

TEST_F(FileSetWriterTest, AllFilesReplaceTheOldOnesAndNothingElseStays) {
    ASSERT_FALSE(write(newPackage()));
    std::map<std::string, std::string> expected = {{"models/", ""}, {"models/unit/", ""}, {"models/unit/textures/", ""},
                                                   {"scripts/", ""}};
    for (const auto& [path, text] : newPackage()) expected[path] = summary(text);
    EXPECT_EQ(tree(game), expected);
}

TEST_F(FileSetWriterTest, AFailurePartWayChangesNothing) {
    // The shader's place is taken by a folder: found only when that file is written, after the others.
    fs::create_directories(game / "scripts/unit.shader");
    old = tree(game);
    const std::optional<Error> why = write(newPackage());
    ASSERT_TRUE(why);
    EXPECT_EQ(why->message(), "cannot write " + (game / "scripts/unit.shader").string() + ": Is a directory");
    EXPECT_EQ(tree(game), old);
}

// Past the file-size limit one file fails; the ones written before it go again.
TEST_F(FileSetWriterTest, TheFileSizeLimitChangesNothing) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit limit {1 << 16, 1 << 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::optional<Error> why = write(newPackage(1 << 20));
        ::_exit(why && why->systemError == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail with EFBIG";
    EXPECT_EQ(tree(game), old);
}

// Killed while the files are written, or waiting to be moved, or at a moment drawn at random (some
// during the moves): the old package or the new one, never a mix, and no temporary left.
TEST_F(FileSetWriterTest, ASignalLeavesTheOldFilesOrTheNewOnes) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        killWhileWriting(signal, std::chrono::microseconds(-1), 0);
        EXPECT_EQ(tree(game), old);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        killWhileWriting(SIGTERM, std::chrono::microseconds(random() % 3000), 1 << 18);
        expectOldOrNew(1 << 18);
        fs::remove_all(game);
        usePackageFolder(game);
    }
}

// The same where the file system has no unnamed temporary files: bindfs passes a folder through FUSE.
TEST_F(FileSetWriterTest, ASignalLeavesNoTemporaryWithoutUnnamedFiles) {
    const fs::path mounted = base / "mounted";
    const test::PassThroughMount mount((base / "source").string(), mounted.string());
    if (!mount.failure().empty()) GTEST_SKIP() << mount.failure();
    usePackageFolder(mounted / "game");
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        killWhileWriting(round % 2 ? SIGINT : SIGTERM, std::chrono::microseconds(round < 2 ? -1 : random() % 20000), 1 << 18);
        expectOldOrNew(1 << 18);
        fs::remove_all(game);
        usePackageFolder(game);
    }
}

}  // namespace
}  // namespace tess
