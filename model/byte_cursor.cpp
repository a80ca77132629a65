/*
 * Covers the cursor's reads past the end of the image, its text fields and optional chunk tags,
 * and the cutting of counts to the room left.
 */
#include "model/byte_cursor.h"

#include <algorithm>
#include <cstring>

namespace tess {

void ByteCursor::readPastTheEnd(void* destination, size_t n) {
    auto* out = static_cast<uint8_t*>(destination);
    size_t available = static_cast<size_t>(std::min<uint64_t>(remaining(), n));
    if (available > 0) std::memcpy(out, image_.data() + position_, available);
    std::memset(out + available, 0, n - available);
    markTruncated();
    advance(n);
}

const std::string& ByteCursor::readTag(size_t n) {
    currentTag_.resize(n);
    readBytes(currentTag_.data(), n);
    currentTag_.resize(std::strlen(currentTag_.c_str()));
    return currentTag_;
}

bool ByteCursor::optionalChunk(std::string_view tag) {
    if (remaining() == 0) return false;
    if (readTag(tag.size()) == tag) {
        if (keepAccepted_) accepted_.push_back({std::string(tag), position_ - tag.size()});
        return true;
    }
    // Goes by the length of the tag, not of currentTag_, which is shorter when the bytes read
    // contain a NUL.
    putBack(tag.size());
    return false;
}

int32_t ByteCursor::countThatFits(uint64_t count, uint64_t elementSize, uint64_t limitEnd) {
    uint64_t end = std::min<uint64_t>(limitEnd, image_.size());
    uint64_t room = position_ < end ? end - position_ : 0;
    // With 100 bytes of room and 12-byte elements, 100 / 12 gives 8, so a count of 10 becomes 8.
    // An element size of zero skips the division.
    uint64_t fits = std::min<uint64_t>(elementSize == 0 ? count : room / elementSize, INT32_MAX);
    if (count <= fits) return static_cast<int32_t>(count);
    markCut();
    return static_cast<int32_t>(fits);
}

}  // namespace tess
