#include "io/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace tess {

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

Result<std::vector<uint8_t>> readFile(const std::string& path) {
    const auto failure = [&path](int errnum) { return Error::fromErrno(ErrorCode::CannotRead, path, errnum); };
    // Without O_NONBLOCK, opening a named pipe waits until something writes into it, which would hang
    // the window; a regular file reads the same either way, and anything else is refused below.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return failure(errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return failure(errno);
    if (S_ISDIR(st.st_mode)) return failure(EISDIR);
    if (!S_ISREG(st.st_mode)) return Error(ErrorCode::CannotRead, path, "Not a regular file");
    // A file larger than the memory we can get is one we cannot read, not a reason to end the program.
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        return Error::fromErrno(ErrorCode::TooLarge, path, ENOMEM);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Error e = failure(errno);
            e.offset = done;
            return e;
        }
        if (n == 0) {
            Error e(ErrorCode::Truncated, path, "it shrank while being read");
            e.offset = done;
            return e;
        }
        done += static_cast<size_t>(n);
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path) {
    Result<std::vector<uint8_t>> bytes = readFile(path);
    if (!bytes) return std::nullopt;
    return std::move(bytes).value();
}

namespace {

// The path a write to `path` would reach: symbolic links followed, a dangling one to the file it
// names. Nothing, with errno set, for a loop of links or one that cannot be read, which no write
// can pass.
std::optional<std::string> resolveLinks(const std::string& path) {
    std::filesystem::path current = path;
    for (int hop = 0; hop < 40; ++hop) {  // the kernel's own limit for a chain of links
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current.string();
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error || target.empty()) {
            errno = error ? error.value() : ENOENT;
            return std::nullopt;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    errno = ELOOP;
    return std::nullopt;
}

// Creates a new file `base` + ".partial-" + six random letters, as open() with mode 0666 creates a
// file (the umask applies). Returns the descriptor or -1 with errno set.
int createTemporary(const std::string& base, std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    // O_EXCL makes the name safe; the suffix only has to make a clash unlikely.
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<uint64_t>(::getpid()) << 32);
    for (int attempt = 0; attempt < 64; ++attempt) {
        uint64_t x = seed + 0x9E3779B97F4A7C15ull * ++counter;  // splitmix64
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        x ^= x >> 31;
        name = base + ".partial-";
        for (int i = 0; i < 6; ++i, x /= sizeof kLetters - 1) name += kLetters[x % (sizeof kLetters - 1)];
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string destination) : path_(std::move(destination)) {
    std::optional<std::string> resolved = resolveLinks(path_);
    if (!resolved) {
        fail(errno);
        return;
    }
    destination_ = std::move(*resolved);
    struct stat existing {};
    const bool exists = ::stat(destination_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // Nothing to replace: a device or a pipe takes the bytes as they come. A folder fails here.
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) fail(errno);
        return;
    }
    positioned_ = true;
    fd_ = createTemporary(destination_, temporary_);
    if (fd_ >= 0) {
        // The replacement keeps the read, write and execute permissions of the file it replaces.
        if (exists) ::fchmod(fd_, existing.st_mode & 0777);
        return;
    }
    temporary_.clear();
    if (exists && (errno == EACCES || errno == EPERM))
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) fail(errno);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
    }
}

void AtomicFileWriter::fail(int errnum) {
    failed_ = true;
    if (!error_) error_ = Error::fromErrno(ErrorCode::CannotWrite, path_, errnum);
}

bool AtomicFileWriter::write(std::span<const uint8_t> bytes) {
    if (fd_ < 0 || failed_) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing without saying why should not happen; call it what it is.
            fail(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::writeAt(uint64_t offset, std::span<const uint8_t> bytes) {
    if (fd_ < 0 || failed_ || !positioned_) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

HRESULT AtomicFileWriter::commit() {
    if (fd_ < 0 || failed_) return E_FAIL;
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    if (!temporary_.empty() && !failed_ && ::rename(temporary_.c_str(), destination_.c_str()) != 0) fail(errno);
    if (failed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    return failed_ ? E_FAIL : S_OK;
}

}  // namespace tess
