#pragma once
// Plain file access for the core: whole-file reads, and writes that replace a destination only
// once they are complete.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/error.h"
#include "io/hresult.h"

namespace tess {

// The whole file, or why it could not be read (CannotRead with the system's reason; TooLarge when
// the memory for it cannot be had; Truncated when it shrank while being read). Only regular files
// are read: a folder, a device or a named pipe is refused.
Result<std::vector<uint8_t>> readFile(const std::string& path);

// readFile for callers that need no reason.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path);

// Writes to a temporary file beside the destination and renames it into place on commit(); a
// writer destroyed without a successful commit() removes the temporary file and leaves any existing
// destination untouched. A destination that is a symbolic link is written through: the file it
// points to is replaced, with the permissions it had.
//
// Two destinations cannot be replaced that way and are written in place instead, as a plain write
// would: one that is not a regular file (a device such as /dev/null, or a named pipe), and an
// existing file in a folder where no temporary file can be made (a writable file in a read-only
// folder). A failed write there leaves what was written so far.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string destination);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // False once any write has failed; later writes are then ignored.
    bool write(std::span<const uint8_t> bytes);
    bool ok() const { return isOpen() && !failed_; }
    // True when the bytes go to a regular file, which writeAt can fill in any order; a device or a
    // pipe takes bytes only as they come.
    bool positioned() const { return isOpen() && positioned_; }
    // Writes the bytes at offset from the file's start (positioned() only), growing the file as
    // needed; a failure sticks as write's does.
    bool writeAt(uint64_t offset, std::span<const uint8_t> bytes);
    HRESULT commit();
    // The first failure (opening, a write, closing or the rename), with the system's reason and the
    // destination as the caller named it; nothing while all went well.
    const std::optional<Error>& error() const { return error_; }

private:
    void fail(int errnum);

    std::string path_;         // as given, for messages
    std::string destination_;  // symbolic links resolved
    std::string temporary_;    // empty when writing in place
    int fd_ = -1;
    bool positioned_ = false;
    bool failed_ = false;
    std::optional<Error> error_;
};

}  // namespace tess
