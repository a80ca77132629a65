#include "md3/md3_sink.h"

namespace tess {

FileSink::FileSink(const std::string& destination, size_t blockSize)
    : file_(destination), blockSize_(blockSize == 0 ? 1 : blockSize) {
    if (file_.isOpen()) block_.reserve(blockSize_);
}

void FileSink::write(std::span<const uint8_t> bytes) {
    if (!file_.isOpen() || finished_) return;
    total_ += bytes.size();
    // A block or more goes straight to the file, after what is already buffered.
    if (bytes.size() >= blockSize_) {
        flush();
        file_.write(bytes);
        return;
    }
    while (!bytes.empty()) {
        const size_t room = blockSize_ - block_.size();
        const size_t n = bytes.size() < room ? bytes.size() : room;
        block_.insert(block_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        if (block_.size() == blockSize_) flush();
    }
}

void FileSink::flush() {
    if (block_.empty()) return;
    file_.write(block_);  // a failure sticks in the writer and makes commit() fail
    block_.clear();
}

HRESULT FileSink::finish() {
    if (!file_.isOpen() || finished_) return E_FAIL;
    finished_ = true;
    flush();
    return file_.commit() ? E_FAIL : S_OK;
}

}  // namespace tess
