// Replacing writes: where the bytes go, what an abandoned write leaves, and the destinations that
// cannot be replaced by a rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "io/file_io.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

HRESULT writeAll(const std::string& destination, const std::string& text, bool commit = true) {
    AtomicFileWriter writer(destination);
    if (!writer.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()})) return E_FAIL;
    return commit ? writer.commit() : S_OK;
}

mode_t permissions(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class AtomicFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tess-file-io-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }
    // Nothing but the named entries: no temporary file was left behind.
    void expectOnly(std::initializer_list<std::string> names) {
        std::set<std::string> present, expected(names);
        for (const auto& entry : fs::directory_iterator(dir)) present.insert(entry.path().filename().string());
        EXPECT_EQ(present, expected);
    }
    fs::path dir;
};

TEST_F(AtomicFileWriterTest, ReplacesOnlyOnCommitAndKeepsThePermissions) {
    const fs::path out = dir / "out.md3";
    put(out, "old");
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);

    ASSERT_EQ(writeAll(out, "abandoned", /*commit=*/false), S_OK);
    EXPECT_EQ(contents(out), "old");
    expectOnly({"out.md3"});

    ASSERT_EQ(writeAll(out, "new"), S_OK);
    EXPECT_EQ(contents(out), "new");
    EXPECT_EQ(permissions(out), 0640u);
    expectOnly({"out.md3"});

    // A new file gets what the umask leaves of 0666, as a plain create would.
    const mode_t mask = ::umask(022);
    ASSERT_EQ(writeAll(dir / "fresh.md3", "x"), S_OK);
    ::umask(mask);
    EXPECT_EQ(permissions(dir / "fresh.md3"), 0644u);
}

TEST_F(AtomicFileWriterTest, SymbolicLinksAreWrittenThrough) {
    fs::create_directory(dir / "real");
    put(dir / "real" / "target.md3", "old");
    ASSERT_EQ(::chmod((dir / "real" / "target.md3").c_str(), 0600), 0);
    fs::create_symlink("real/target.md3", dir / "link.md3");
    ASSERT_EQ(writeAll(dir / "link.md3", "new"), S_OK);
    EXPECT_TRUE(fs::is_symlink(dir / "link.md3"));
    EXPECT_EQ(contents(dir / "real" / "target.md3"), "new");
    EXPECT_EQ(permissions(dir / "real" / "target.md3"), 0600u);

    // A dangling link gets the file it names.
    fs::create_symlink("real/later.md3", dir / "dangling.md3");
    ASSERT_EQ(writeAll(dir / "dangling.md3", "made"), S_OK);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.md3"));
    EXPECT_EQ(contents(dir / "real" / "later.md3"), "made");

    // No write passes a loop of links, and the links stay.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_EQ(writeAll(dir / "loop-a", "x"), E_FAIL);
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
}

TEST_F(AtomicFileWriterTest, ANamedPipeIsWrittenInPlace) {
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = contents(pipe); });
    const HRESULT hr = writeAll(pipe, "through the pipe");
    reader.join();
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced by a file";
    expectOnly({"pipe"});
}

TEST_F(AtomicFileWriterTest, AFolderIsNoDestination) {
    fs::create_directory(dir / "folder.md3");
    EXPECT_EQ(writeAll(dir / "folder.md3", "x"), E_FAIL);
    EXPECT_TRUE(fs::is_directory(dir / "folder.md3"));
    expectOnly({"folder.md3"});
}

// A writable file in a folder where nothing can be created: the file is written in place. The
// superuser can create files anywhere, so then the writes run in a child process as "nobody".
TEST_F(AtomicFileWriterTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    const fs::path out = folder / "out.md3";
    put(out, "old contents, longer than the new");
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (root) {
        for (const fs::path& p : {dir, folder, out}) ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Nothing when "nobody" cannot reach the folder.
    const auto write = [&](const std::string& text) -> std::optional<HRESULT> {
        if (!root) return writeAll(out, text);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
            if (::access(folder.c_str(), X_OK) != 0) ::_exit(3);
            ::_exit(writeAll(out, text) == S_OK ? 0 : 1);
        }
        int status = 0;
        EXPECT_TRUE(child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 2) << "could not become nobody";
        if (WEXITSTATUS(status) == 3) return std::nullopt;
        return WEXITSTATUS(status) == 0 ? S_OK : E_FAIL;
    };

    const std::optional<HRESULT> first = write("new");
    if (!first) GTEST_SKIP() << "the user nobody cannot reach " << dir << "; set TMPDIR to /tmp";
    EXPECT_EQ(*first, S_OK);
    EXPECT_EQ(contents(out), "new");
    // A read-only file there cannot be written at all.
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    EXPECT_EQ(write("again").value_or(S_OK), E_FAIL);
    EXPECT_EQ(contents(out), "new");
}

}  // namespace
}  // namespace tess
