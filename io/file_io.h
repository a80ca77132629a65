#pragma once
// Plain file access for the core: whole-file reads, and writes that replace a destination only
// once they are complete.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/error.h"

namespace tess {

// The whole file, or why it could not be read (CannotRead with the system's reason; TooLarge when
// the memory for it cannot be had; Truncated when it shrank while being read). Only regular files
// are read: a folder, a device or a named pipe is refused.
Result<std::vector<uint8_t>> readFile(const std::string& path);

// readFile for callers that need no reason.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path);

// Writes to a temporary file beside the destination and puts it into place on commit(); a writer
// destroyed without a successful commit() leaves any existing destination untouched, and a process
// killed while writing leaves nothing behind: the temporary file is an unnamed one (O_TMPFILE),
// linked into place only when complete. Where the file system has no unnamed files, it is a named
// "<destination>.partial-XXXXXX" that is removed when the process is ended by SIGINT, SIGTERM or
// SIGHUP (SIGKILL cannot be caught); SIGXFSZ is ignored so that passing the file-size limit fails a
// write instead of ending the process. A destination that is a symbolic link is written through:
// the file it points to is replaced, with the permissions it had.
//
// Two destinations cannot be replaced that way. One that is not a regular file (a device such as
// /dev/null, or a named pipe) takes the bytes as they come, as a plain write would; a named pipe
// that no program reads within a few seconds is refused rather than waited for. An existing file in
// a folder where no temporary file can be made (a writable file in a read-only folder) is refused
// (WouldOverwriteInPlace), since a write interrupted there would leave a file that is neither the
// old nor the new one, unless allowInPlaceWrites() allows it: it is then written in place, only
// when expectSize() said how large the new file is and it fits (the file-size limit, the free
// space); otherwise it is refused and left as it was.
class AtomicFileWriter {
public:
    enum class Temporary { Unnamed, Named };  // Named: as where unnamed files are not available

    explicit AtomicFileWriter(std::string destination, Temporary temporary = Temporary::Unnamed);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The file the bytes go to, symbolic links resolved.
    const std::string& destination() const { return destination_; }
    // True when it is replaced by a file written beside it (not a device or pipe, not in place).
    bool replaces() const { return isOpen() && positioned_ && !inPlace_; }
    // The size of the whole new file, before the first write; an in-place write checks it fits.
    // False when it does not (the writer has then failed).
    bool expectSize(uint64_t bytes);
    // False once any write has failed; later writes are then ignored.
    bool write(std::span<const uint8_t> bytes);
    bool ok() const { return isOpen() && !failed_; }
    // True when the bytes go to a regular file, which writeAt can fill in any order; a device or a
    // pipe takes bytes only as they come.
    bool positioned() const { return isOpen() && positioned_; }
    // Writes the bytes at offset from the file's start (positioned() only), growing the file as
    // needed; a failure sticks as write's does.
    bool writeAt(uint64_t offset, std::span<const uint8_t> bytes);
    // Nothing once the file is in place, else the first failure (opening, a write, closing or the
    // rename) as error() gives it.
    std::optional<Error> commit();
    // The first failure, with the system's reason and the destination as the caller named it;
    // nothing while all went well.
    const std::optional<Error>& error() const { return error_; }

private:
    void fail(int errnum);
    void fail(const std::string& reason);
    bool openTemporary(Temporary kind);
    bool linkIntoPlace();
    void dropTemporary();

    std::string path_;         // as given, for messages
    std::string destination_;  // symbolic links resolved
    std::string temporary_;    // the named temporary file; empty for an unnamed one or in place
    bool unnamed_ = false;     // fd_ is an unnamed file, linked into place on commit
    bool inPlace_ = false;     // an existing regular file written in place
    bool sized_ = false;       // expectSize() passed
    uint64_t written_ = 0;
    int cleanupSlot_ = -1;     // temporary_'s place among the files a signal removes
    int fd_ = -1;
    bool positioned_ = false;
    bool failed_ = false;
    std::optional<Error> error_;
};

// Whether an AtomicFileWriter may overwrite a file where it stands when its folder allows no new
// file beside it; for the whole process, off until the program says so (tessaline-convert --in-place).
void allowInPlaceWrites(bool allowed);

// The whole file through an AtomicFileWriter; nothing when it was written, else why not.
std::optional<Error> writeWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace tess
