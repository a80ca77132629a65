#pragma once
// Where the game-ready writer puts its bytes: at given places of a file whose size is known before
// the first byte. A regular file is written in place through positioned writes (so nothing of the
// file is held in memory); a destination that cannot seek (a device, a pipe) and callers that want
// the bytes get them in memory.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/error.h"
#include "io/file_io.h"

namespace tess::md3 {

class PositionedOutput {
public:
    virtual ~PositionedOutput() = default;
    virtual void writeAt(int64_t offset, std::span<const uint8_t> bytes) = 0;
};

// The file in memory, sized up front.
class MemoryOutput final : public PositionedOutput {
public:
    explicit MemoryOutput(size_t size) : bytes(size, 0) {}
    void writeAt(int64_t offset, std::span<const uint8_t> data) override;
    std::vector<uint8_t> bytes;
};

// A file of `size` bytes that replaces its destination once commit() succeeds (AtomicFileWriter).
class FileOutput final : public PositionedOutput {
public:
    FileOutput(const std::string& destination, int64_t size);
    // Why the destination could not be opened; nothing when it was.
    std::optional<Error> openError() const { return file_.isOpen() ? std::nullopt : file_.error(); }
    void writeAt(int64_t offset, std::span<const uint8_t> bytes) override;
    // Nothing when the file is complete and in place, else why not.
    std::optional<Error> commit();

private:
    AtomicFileWriter file_;
    std::optional<MemoryOutput> memory_;  // for a destination that cannot seek
};

}  // namespace tess::md3
