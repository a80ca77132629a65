#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

namespace tess {

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path) {
    // Without O_NONBLOCK, opening a named pipe waits until something writes into it, which would hang
    // the window; a regular file reads the same either way, and anything else is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A file larger than the memory we can get is one we cannot read, not a reason to end the program.
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return std::nullopt;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != bytes.size()) return std::nullopt;
    return bytes;
}

AtomicFileWriter::AtomicFileWriter(std::string destination) : destination_(std::move(destination)) {
    temporary_ = destination_ + ".partial-XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ >= 0) {
        // mkstemp makes the file 0600; give the result the permissions a newly created file would get.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

bool AtomicFileWriter::write(std::span<const uint8_t> bytes) {
    if (fd_ < 0 || failed_) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

HRESULT AtomicFileWriter::commit() {
    if (fd_ < 0 || failed_) return E_FAIL;
    bool good = ::close(fd_) == 0;
    fd_ = -1;
    if (!good || ::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace tess
