// Replacing writes: where the bytes go, what an abandoned write leaves, and the destinations that
// cannot be replaced by a rename. Whole-file reads. What both say when they fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "io/file_io.h"

namespace tess {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Whether the text was written (and, with commit, put into place).
bool writeAll(const std::string& destination, const std::string& text, bool commit = true) {
    AtomicFileWriter writer(destination);
    writer.expectSize(text.size());
    if (!writer.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()})) return false;
    return !commit || !writer.commit();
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
    // Runs body here, or, for the superuser, who may write anywhere, in a child process as "nobody"
    // with body's result as its exit status. Nothing when "nobody" cannot reach `folder`.
    std::optional<int> unprivileged(const fs::path& folder, const std::function<int()>& body) {
        if (::geteuid() != 0) return body();
        constexpr int kNotNobody = 254, kUnreachable = 255;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kNotNobody);
            if (::access(folder.c_str(), X_OK) != 0) ::_exit(kUnreachable);
            ::_exit(body());
        }
        int status = 0;
        EXPECT_TRUE(child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), kNotNobody) << "could not become nobody";
        if (WEXITSTATUS(status) == kUnreachable) return std::nullopt;
        return WEXITSTATUS(status);
    }
    // Hands the files to "nobody" when the tests run as the superuser.
    void giveToNobody(std::initializer_list<fs::path> paths) {
        if (::geteuid() != 0) return;
        for (const fs::path& p : paths) ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
    }
    static constexpr uid_t kNobody = 65534;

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

    ASSERT_TRUE(writeAll(out, "abandoned", /*commit=*/false));
    EXPECT_EQ(contents(out), "old");
    expectOnly({"out.md3"});

    ASSERT_TRUE(writeAll(out, "new"));
    EXPECT_EQ(contents(out), "new");
    EXPECT_EQ(permissions(out), 0640u);
    expectOnly({"out.md3"});

    // A new file gets what the umask leaves of 0666, as a plain create would.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(writeAll(dir / "fresh.md3", "x"));
    ::umask(mask);
    EXPECT_EQ(permissions(dir / "fresh.md3"), 0644u);
}

TEST_F(AtomicFileWriterTest, SymbolicLinksAreWrittenThrough) {
    fs::create_directory(dir / "real");
    put(dir / "real" / "target.md3", "old");
    ASSERT_EQ(::chmod((dir / "real" / "target.md3").c_str(), 0600), 0);
    fs::create_symlink("real/target.md3", dir / "link.md3");
    ASSERT_TRUE(writeAll(dir / "link.md3", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.md3"));
    EXPECT_EQ(contents(dir / "real" / "target.md3"), "new");
    EXPECT_EQ(permissions(dir / "real" / "target.md3"), 0600u);

    // A dangling link gets the file it names.
    fs::create_symlink("real/later.md3", dir / "dangling.md3");
    ASSERT_TRUE(writeAll(dir / "dangling.md3", "made"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.md3"));
    EXPECT_EQ(contents(dir / "real" / "later.md3"), "made");

    // No write passes a loop of links, and the links stay.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    EXPECT_FALSE(writeAll(dir / "loop-a", "x"));
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
}

TEST_F(AtomicFileWriterTest, ANamedPipeIsWrittenInPlace) {
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = contents(pipe); });
    const bool written = writeAll(pipe, "through the pipe");
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe was replaced by a file";
    expectOnly({"pipe"});
}

// A regular file is filled at given places in any order; a pipe takes bytes only as they come.
TEST_F(AtomicFileWriterTest, PositionedWritesFillAFileInAnyOrder) {
    const fs::path out = dir / "placed.md3";
    put(out, "old");
    {
        AtomicFileWriter writer(out.string());
        ASSERT_TRUE(writer.positioned());
        const std::string tail = "world", head = "hello ";
        EXPECT_TRUE(writer.writeAt(6, {reinterpret_cast<const uint8_t*>(tail.data()), tail.size()}));
        EXPECT_TRUE(writer.writeAt(0, {reinterpret_cast<const uint8_t*>(head.data()), head.size()}));
        EXPECT_EQ(contents(out), "old") << "replaced only on commit";
        ASSERT_FALSE(writer.commit());
    }
    EXPECT_EQ(contents(out), "hello world");
    expectOnly({"placed.md3"});

    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::thread reader([&] { (void)contents(pipe); });
    {
        AtomicFileWriter writer(pipe.string());
        EXPECT_FALSE(writer.positioned());
        EXPECT_FALSE(writer.writeAt(0, {}));
    }
    reader.join();
}

TEST_F(AtomicFileWriterTest, AFolderIsNoDestination) {
    fs::create_directory(dir / "folder.md3");
    EXPECT_FALSE(writeAll(dir / "folder.md3", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.md3"));
    expectOnly({"folder.md3"});
}

// A writable file in a folder where nothing can be created: refused, since an interrupted write in
// place would leave neither the old file nor the new, and written in place once that is allowed.
// The superuser can create files anywhere, so then the writes run in a child process as "nobody".
TEST_F(AtomicFileWriterTest, AWritableFileInAReadOnlyFolderIsWrittenInPlaceOnlyWhenAllowed) {
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    const fs::path out = folder / "out.md3";
    put(out, "old contents, longer than the new");
    giveToNobody({dir, folder, out});
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // Nothing when "nobody" cannot reach the folder.
    const auto write = [&](const std::string& text) -> std::optional<bool> {
        const std::optional<int> status = unprivileged(folder, [&] { return writeAll(out, text) ? 0 : 1; });
        if (!status) return std::nullopt;
        return *status == 0;
    };

    const std::optional<int> refusal = unprivileged(folder, [&] {
        AtomicFileWriter writer(out);
        return writer.error() && writer.error()->code == ErrorCode::WouldOverwriteInPlace &&
                       writer.error()->message().find("its folder " + folder.string() + " does not allow a new file") !=
                           std::string::npos
                   ? 0
                   : 1;
    });
    if (!refusal) GTEST_SKIP() << "the user nobody cannot reach " << dir << "; set TMPDIR to /tmp";
    EXPECT_EQ(*refusal, 0);
    EXPECT_EQ(contents(out), "old contents, longer than the new");

    allowInPlaceWrites(true);
    EXPECT_TRUE(write("new").value_or(false));
    EXPECT_EQ(contents(out), "new");
    // A read-only file there cannot be written at all.
    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    EXPECT_FALSE(write("again").value_or(true));
    EXPECT_EQ(contents(out), "new");
    allowInPlaceWrites(false);
}

// A named pipe that nothing reads is refused after a few seconds rather than waited on for ever.
TEST_F(AtomicFileWriterTest, ANamedPipeWithoutAReaderIsRefused) {
    const fs::path pipe = dir / "unread";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    AtomicFileWriter writer(pipe.string());
    ASSERT_TRUE(writer.error());
    EXPECT_EQ(writer.error()->message(),
              "cannot write " + pipe.string() + ": no program opened the named pipe for reading within 3 seconds");
    EXPECT_TRUE(fs::is_fifo(pipe));
}

// A failed write keeps the errno of its first failure, and says it with the path as it was given.
TEST_F(AtomicFileWriterTest, AFailureSaysWhy) {
    fs::create_directory(dir / "folder.md3");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    struct Case {
        fs::path destination;
        int errnum;  // 0: no failure
    } cases[] = {
        {dir / "fine.md3", 0},
        {dir / "missing" / "x.md3", ENOENT},
        {dir / "folder.md3", EISDIR},
        {dir / "loop-a", ELOOP},
        {"/dev/full", ENOSPC},  // the open succeeds; the write fails, and so does the commit after it
    };
    for (const Case& c : cases) {
        if (c.errnum == ENOSPC && !fs::exists(c.destination)) continue;
        AtomicFileWriter writer(c.destination);
        const uint8_t byte = 'x';
        writer.write({&byte, 1});
        EXPECT_EQ(writer.commit().has_value(), c.errnum != 0) << c.destination;
        if (c.errnum == 0) {
            EXPECT_FALSE(writer.error()) << writer.error()->message();
            continue;
        }
        ASSERT_TRUE(writer.error()) << c.destination;
        EXPECT_EQ(writer.error()->code, ErrorCode::CannotWrite);
        EXPECT_EQ(writer.error()->systemError, c.errnum) << writer.error()->message();
        EXPECT_EQ(writer.error()->message(), "cannot write " + c.destination.string() + ": " + std::strerror(c.errnum));
    }

    // A folder where nothing can be created refuses the temporary file.
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    giveToNobody({dir, locked});
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::optional<int> errnum = unprivileged(locked, [&] {
        AtomicFileWriter writer(locked / "new.md3");
        return writer.error() ? writer.error()->systemError : 0;
    });
    if (!errnum) GTEST_SKIP() << "the user nobody cannot reach " << dir << "; set TMPDIR to /tmp";
    EXPECT_EQ(*errnum, EACCES) << std::strerror(*errnum);
}

// A writer in a child process stops half way and is killed: whatever the temporary file was,
// nothing is left but what stood there before. SIGKILL cannot be caught, so only an unnamed
// temporary survives it cleanly.
TEST_F(AtomicFileWriterTest, AKilledWriteLeavesNothingBehind) {
    using Temporary = AtomicFileWriter::Temporary;
    const struct {
        Temporary temporary;
        int signal;
    } cases[] = {
        {Temporary::Unnamed, SIGTERM}, {Temporary::Unnamed, SIGKILL}, {Temporary::Named, SIGTERM},
        {Temporary::Named, SIGINT},    {Temporary::Named, SIGHUP},
    };
    put(dir / "old.md3", "old");
    for (const auto& c : cases) {
        for (const char* name : {"old.md3", "new.md3"}) {
            SCOPED_TRACE(std::string(name) + (c.temporary == Temporary::Named ? " named, signal " : " unnamed, signal ") +
                         std::to_string(c.signal));
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                AtomicFileWriter writer(dir / name, c.temporary);
                const std::vector<uint8_t> half(1 << 20, 'x');
                const char done = writer.write(half) ? 'w' : 'f';
                if (::write(ready[1], &done, 1) != 1) ::_exit(1);
                for (;;) ::pause();
            }
            char written = 0;
            ASSERT_EQ(::read(ready[0], &written, 1), 1);
            EXPECT_EQ(written, 'w');
            ::kill(child, c.signal);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
            ::close(ready[0]);
            ::close(ready[1]);
            expectOnly({"old.md3"});
            EXPECT_EQ(contents(dir / "old.md3"), "old");
        }
    }
}

// Past the file-size limit a write fails (SIGXFSZ is ignored) and the temporary goes; in place,
// the size is checked before the first byte, and a write of unknown size is refused.
TEST_F(AtomicFileWriterTest, AFileSizeLimitFailsTheWriteWithoutDebris) {
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    put(folder / "in-place.md3", "old contents");
    giveToNobody({dir, folder, folder / "in-place.md3"});
    const std::vector<uint8_t> big(1 << 16, 'x');
    const auto limited = [&](const std::function<int()>& body) {
        return unprivileged(folder, [&] {
            const struct rlimit limit {4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
            return body();
        });
    };
    for (auto temporary : {AtomicFileWriter::Temporary::Unnamed, AtomicFileWriter::Temporary::Named}) {
        const std::optional<int> errnum = limited([&] {
            AtomicFileWriter writer(folder / "new.md3", temporary);
            writer.write(big);
            const std::optional<Error> failure = writer.commit();
            return failure ? failure->systemError : 0;
        });
        if (!errnum) GTEST_SKIP() << "the user nobody cannot reach " << dir << "; set TMPDIR to /tmp";
        EXPECT_EQ(*errnum, EFBIG) << std::strerror(*errnum);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    allowInPlaceWrites(true);
    const std::optional<int> tooLarge = limited([&] {
        AtomicFileWriter writer(folder / "in-place.md3");
        return writer.expectSize(big.size()) ? 0 : writer.error()->systemError;
    });
    EXPECT_EQ(tooLarge.value_or(0), EFBIG);
    const std::optional<int> unsized = limited([&] {
        AtomicFileWriter writer(folder / "in-place.md3");
        return writer.write(big) ? 0 : 1;
    });
    EXPECT_EQ(unsized.value_or(0), 1) << "a write of unknown size in place is refused";
    allowInPlaceWrites(false);
    EXPECT_EQ(contents(folder / "in-place.md3"), "old contents");
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(folder)) present.insert(entry.path().filename().string());
    EXPECT_EQ(present, std::set<std::string>{"in-place.md3"});
}

class ReadFileTest : public AtomicFileWriterTest {};

TEST_F(ReadFileTest, ReadsRegularFilesAndSaysWhyNotOthers) {
    put(dir / "model.mdx", "MDLX and more");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        fs::path path;
        int errnum;           // 0: read, or refused without a system error
        const char* reason;
    } const cases[] = {
        {dir / "model.mdx", 0, ""},
        {dir / "missing.mdx", ENOENT, "No such file or directory"},
        {dir, EISDIR, "Is a directory"},
        {dir / "pipe", 0, "Not a regular file"},  // refused at once: nothing will ever write into it
    };
    for (const Case& c : cases) {
        const Result<std::vector<uint8_t>> bytes = readFile(c.path);
        if (*c.reason == '\0') {
            ASSERT_TRUE(bytes) << bytes.error().message();
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "MDLX and more");
            continue;
        }
        ASSERT_FALSE(bytes) << c.path;
        EXPECT_EQ(bytes.error().code, ErrorCode::CannotRead);
        EXPECT_EQ(bytes.error().systemError, c.errnum);
        EXPECT_EQ(bytes.error().message(), "cannot read " + c.path.string() + ": " + c.reason);
    }
    // The form without the reason agrees.
    EXPECT_EQ(readWholeFile(dir / "model.mdx").value_or(std::vector<uint8_t>{}).size(), 13u);
    EXPECT_FALSE(readWholeFile(dir / "missing.mdx"));
}

}  // namespace
}  // namespace tess
