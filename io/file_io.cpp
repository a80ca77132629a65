#include "io/file_io.h"
#include "io/temporary_cleanup.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// `base` + ".partial-" + six random letters.
std::string temporaryName(const std::string& base) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<uint64_t> counter{0};
    // Whoever makes the file does so exclusively; the suffix only has to make a clash unlikely.
    const uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<uint64_t>(::getpid()) << 32);
    uint64_t x = seed + 0x9E3779B97F4A7C15ull * ++counter;  // splitmix64
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    std::string name = base + ".partial-";
    for (int i = 0; i < 6; ++i, x /= sizeof kLetters - 1) name += kLetters[x % (sizeof kLetters - 1)];
    return name;
}

// Calls make(name) with fresh temporary names until it does not fail with EEXIST; its result, or
// -1 with errno set.
template <class Make>
int withTemporaryName(const std::string& base, std::string& name, Make make) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = temporaryName(base);
        const int result = make(name);
        if (result >= 0 || errno != EEXIST) return result;
    }
    errno = EEXIST;
    return -1;
}

// The folder a new file at path is made in.
std::string folderOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

// Writes in place are refused unless the program allows them (allowInPlaceWrites).
std::atomic<bool> inPlaceWrites{false};

// How long a named pipe is given to find a reader.
constexpr int kPipeReaderWaitMs = 3000;

// The named pipe opened for writing once a program reads it: without O_NONBLOCK the open would
// wait for ever for a reader that may never come, with it the open fails at once (ENXIO) while
// none has; so it is tried again for a while. Writes then block as a pipe's should.
int openPipe(const std::string& path) {
    const struct timespec step {0, 20 * 1000 * 1000};
    for (int waited = 0;; waited += 20) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO || waited >= kPipeReaderWaitMs) return -1;
        ::nanosleep(&step, nullptr);
    }
}

// Whether bytes more fit the file at fd: the process's file-size limit and the free space (what the
// file holds now counts as free, since it is overwritten). 0, or the errno that says why not.
int fitsInPlace(int fd, uint64_t bytes) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur) return EFBIG;
    struct statvfs fsys {};
    struct stat st {};
    if (::fstatvfs(fd, &fsys) == 0 && ::fstat(fd, &st) == 0) {
        const uint64_t free = static_cast<uint64_t>(fsys.f_bavail) * fsys.f_frsize + static_cast<uint64_t>(st.st_blocks) * 512;
        if (bytes > free) return ENOSPC;
    }
    return 0;
}



}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string destination, Temporary temporary) : path_(std::move(destination)) {
    ignoreFileSizeSignal();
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
        fd_ = S_ISFIFO(existing.st_mode) ? openPipe(destination_) : ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0 && errno == ENXIO)
            fail("no program opened the named pipe for reading within " + std::to_string(kPipeReaderWaitMs / 1000) + " seconds");
        else if (fd_ < 0)
            fail(errno);
        sized_ = true;
        return;
    }
    if (openTemporary(temporary)) {
        positioned_ = true;
        // The replacement keeps the read, write and execute permissions of the file it replaces.
        if (exists) ::fchmod(fd_, existing.st_mode & 0777);
        return;
    }
    // Not truncated yet: expectSize() first checks that the new bytes fit. Overwritten where it is,
    // a file is neither the old nor the new one while it is written, so only when allowed.
    if (exists && (errno == EACCES || errno == EPERM)) {
        if (!inPlaceWrites.load()) {
            error_ = Error(ErrorCode::WouldOverwriteInPlace, path_,
                           "its folder " + folderOf(destination_) + " does not allow a new file beside it (" +
                               std::strerror(errno) + "), and the file would have to be overwritten in place");
            error_->systemError = errno;
            failed_ = true;
            return;
        }
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        inPlace_ = fd_ >= 0;
    }
    if (fd_ < 0) fail(errno);
}

bool AtomicFileWriter::openTemporary(Temporary kind) {
    if (kind == Temporary::Unnamed) {
        fd_ = ::open(folderOf(destination_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            unnamed_ = true;
            sized_ = true;
            return true;
        }
        // Only a file system without unnamed files is worth a named one; any other failure (no
        // such folder, no permission) would be the same.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    }
    // Made and registered with the signals held off, so that no signal finds it made but not registered;
    // none is made once a signal has begun to end the process (its handler may have removed the
    // registered ones already).
    const SignalSection hold;
    if (endingSignalArrived()) {
        errno = EINTR;
        return false;
    }
    fd_ = withTemporaryName(destination_, temporary_, [](const std::string& name) {
        return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd_ < 0) {
        temporary_.clear();
        return false;
    }
    cleanupSlot_ = rememberTemporary(temporary_, false, fd_);
    if (cleanupSlot_ < 0) {
        // A file no signal would remove is not made.
        dropTemporary();
        ::close(fd_);
        fd_ = -1;
        errno = EMFILE;
        return false;
    }
    sized_ = true;
    return true;
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) ::close(fd_);
    dropTemporary();
}

void AtomicFileWriter::dropTemporary() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    forgetTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
}

void AtomicFileWriter::fail(int errnum) {
    failed_ = true;
    if (!error_) error_ = Error::fromErrno(ErrorCode::CannotWrite, path_, errnum);
}

void AtomicFileWriter::fail(const std::string& reason) {
    failed_ = true;
    if (!error_) error_ = Error(ErrorCode::CannotWrite, path_, reason);
}

bool AtomicFileWriter::expectSize(uint64_t bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!inPlace_ || sized_) return true;
    if (const int why = fitsInPlace(fd_, bytes)) {
        fail(why);
        return false;
    }
    // Space reserved now cannot run out half way; where the file system cannot reserve, the check
    // above is what there is.
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0 && (errno == ENOSPC || errno == EFBIG)) {
        fail(errno);
        return false;
    }
    sized_ = true;
    return true;
}

bool AtomicFileWriter::write(std::span<const uint8_t> bytes) {
    if (fd_ < 0 || failed_) return false;
    if (!sized_) {
        fail("the folder does not allow a temporary file, and the size of the new file was not given to check "
             "that it fits in place");
        return false;
    }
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
    written_ += done;
    return true;
}

bool AtomicFileWriter::linkIntoPlace() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const auto link = [&](const std::string& to) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        // Without /proc, linking the descriptor itself needs a privilege that most users lack.
        if (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
        return -1;
    };
    // A new destination gets the file in one step; an existing one is replaced by a rename, from a
    // name that lives only for that moment (made and registered with the signals held off).
    if (link(destination_) == 0) return true;
    if (errno != EEXIST) return false;
    const SignalSection hold;
    if (endingSignalArrived()) {
        errno = EINTR;
        return false;
    }
    if (withTemporaryName(destination_, temporary_, link) < 0) {
        temporary_.clear();
        return false;
    }
    cleanupSlot_ = rememberTemporary(temporary_);
    if (cleanupSlot_ < 0) {
        dropTemporary();
        errno = EMFILE;
        return false;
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

std::optional<Error> AtomicFileWriter::commit() {
    if (fd_ < 0 || failed_) return error_.value_or(Error(ErrorCode::CannotWrite, path_));
    if (inPlace_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) fail(errno);
    if (unnamed_ && !failed_ && !linkIntoPlace()) fail(errno);
    // Some file systems report a failed write only when the file is closed. Those (NFS) have no
    // unnamed files either, so their named temporary is closed before it is renamed into place.
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    if (!temporary_.empty() && !failed_ && ::rename(temporary_.c_str(), destination_.c_str()) == 0) {
        temporary_.clear();  // it is the destination now
    } else if (!temporary_.empty() && !failed_) {
        fail(errno);
    }
    dropTemporary();
    if (failed_) return error_.value_or(Error(ErrorCode::CannotWrite, path_));
    return std::nullopt;
}

void allowInPlaceWrites(bool allowed) { inPlaceWrites.store(allowed); }

std::optional<Error> writeWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
    AtomicFileWriter writer(path);
    writer.expectSize(bytes.size());
    writer.write(bytes);
    return writer.commit();
}

}  // namespace tess
