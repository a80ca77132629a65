#pragma once
// Where an MD3 writer's bytes go. Bytes arrive in one forward pass; the file sink gathers them into
// large blocks, so a record is a memory copy rather than a system call.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/error.h"
#include "io/file_io.h"
#include "io/hresult.h"

namespace tess {

class Md3Sink {
public:
    virtual ~Md3Sink() = default;
    // False when the destination could not be opened; nothing is written then.
    virtual bool isOpen() const = 0;
    virtual void write(std::span<const uint8_t> bytes) = 0;
    // Makes everything written final. S_OK only when every byte reached its destination.
    virtual HRESULT finish() = 0;
    // Bytes accepted so far.
    virtual uint64_t size() const = 0;
    // The size of everything that will be written, said before the first byte; false when the
    // destination cannot take that much.
    virtual bool expectSize(uint64_t) { return true; }
    // Why the bytes did not reach the destination, once that is known; nothing otherwise.
    virtual std::optional<Error> error() const { return std::nullopt; }
};

// A file that replaces its destination only once it is complete: the bytes go to a temporary file
// beside it, renamed into place by finish(). A sink destroyed without a successful finish() leaves
// any existing destination untouched.
class FileSink final : public Md3Sink {
public:
    explicit FileSink(const std::string& destination, size_t blockSize = size_t{1} << 20);
    bool isOpen() const override { return file_.isOpen(); }
    void write(std::span<const uint8_t> bytes) override;
    HRESULT finish() override;
    uint64_t size() const override { return total_; }
    bool expectSize(uint64_t bytes) override { return file_.expectSize(bytes); }
    std::optional<Error> error() const override { return file_.error(); }

private:
    void flush();

    AtomicFileWriter file_;
    std::vector<uint8_t> block_;
    size_t blockSize_;
    uint64_t total_ = 0;
    bool finished_ = false;
};

// Bytes kept in memory (tests, and callers that want the image).
class MemorySink final : public Md3Sink {
public:
    bool isOpen() const override { return true; }
    void write(std::span<const uint8_t> data) override { bytes.insert(bytes.end(), data.begin(), data.end()); }
    HRESULT finish() override { return S_OK; }
    uint64_t size() const override { return bytes.size(); }

    std::vector<uint8_t> bytes;
};

}  // namespace tess
