/*
 * Puts bytes at given offsets, directly in a file that can be positioned, otherwise in a full-size
 * buffer that commit() writes out before committing the file.
 */
#include "md3/positioned_output.h"

#include <cstring>

namespace tess::md3 {

void MemoryOutput::writeAt(int64_t offset, std::span<const uint8_t> data) {
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!data.empty()) std::memcpy(bytes.data() + offset, data.data(), data.size());
}

FileOutput::FileOutput(const std::string& destination, int64_t size) : file_(destination) {
    // An in-place write is refused here when the file would not fit.
    if (!file_.expectSize(static_cast<uint64_t>(size))) return;
    if (!file_.positioned()) memory_.emplace(static_cast<size_t>(size));
}

void FileOutput::writeAt(int64_t offset, std::span<const uint8_t> bytes) {
    if (memory_)
        memory_->writeAt(offset, bytes);
    else
        file_.writeAt(static_cast<uint64_t>(offset), bytes);
}

std::optional<Error> FileOutput::commit() {
    // Buffered bytes reach the file only here, in one write from the start; ranges never written
    // go out as zeros.
    if (memory_) file_.write(memory_->bytes);
    return file_.commit();
}

}  // namespace tess::md3
