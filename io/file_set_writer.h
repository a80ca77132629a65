#pragma once
// Several files written as one change, such as a game package's folder: each is first written
// whole beside its destination (as an AtomicFileWriter's temporary file), and only once all are
// complete are they moved into place, one after another, with the files they replace kept aside
// until the last is in place. A failure at any point, a signal that ends the process (SIGINT,
// SIGTERM, SIGHUP) or the writer's end without commit() leaves the folders as they were: the new
// files gone, the replaced ones back, the folders it made removed. Only regular files are written
// (a device, a pipe, or a file that could only be overwritten in place, is refused).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/error.h"

namespace tess {

class AtomicFileWriter;

class FileSetWriter {
public:
    FileSetWriter();
    ~FileSetWriter();
    FileSetWriter(const FileSetWriter&) = delete;
    FileSetWriter& operator=(const FileSetWriter&) = delete;

    // Writes the bytes beside path, making the folders it needs; false once anything has failed.
    bool add(const std::string& path, std::span<const uint8_t> bytes);
    // Moves every file into place: nothing when all are there, else why not, with nothing changed.
    std::optional<Error> commit();
    // The first failure; nothing while all went well.
    const std::optional<Error>& error() const { return error_; }

private:
    struct Staged;
    struct Moved {
        std::string destination;
        std::string previous;  // where the file it replaced was kept; empty when there was none
    };
    bool makeFolders(const std::string& folder);
    void undo(std::vector<Moved>& moved);
    void removeFolders();

    std::vector<std::unique_ptr<Staged>> staged_;
    struct MadeFolder {
        std::string path;
        int slot;  // among the temporaries a signal removes
    };
    std::vector<MadeFolder> madeFolders_;  // in the order made
    std::optional<Error> error_;
    bool committed_ = false;
};

}  // namespace tess
