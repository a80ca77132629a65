#pragma once
// The one way the reader touches file bytes. Every read is bounds-checked against the file image.
//
// Short files: the image reads as if it were followed by endless zero bytes. A read that needs
// bytes beyond the end gets zeros for them, and moving past the end (a chunk or record whose size
// reaches beyond the file) is allowed; both set truncated(), and what was read before stays. The
// position is 64-bit; advancing saturates instead of wrapping, so sizes taken from the file can be
// added without checks. Putting back bytes after a read is exact.
//
// Counts taken from the file are cut by countThatFits() to what the bytes up to a limit (the end
// of the enclosing record, and never beyond the end of the image) can hold, so that no array is
// allocated larger than the input justifies; cutting a count sets countsCut(). Element counts are
// signed: a negative one means none.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/damage_site.h"

namespace tess {

class ByteCursor {
public:
    static constexpr uint64_t kNoLimit = UINT64_MAX;

    explicit ByteCursor(std::span<const uint8_t> image) : image_(image) {}

    uint64_t position() const { return position_; }
    uint64_t size() const { return image_.size(); }
    // Bytes of the image from the position to its end (zero when past the end).
    uint64_t remaining() const { return position_ < image_.size() ? image_.size() - position_ : 0; }
    bool truncated() const { return truncated_; }
    bool countsCut() const { return countsCut_; }

    void seek(uint64_t position) {
        if (position > image_.size()) markTruncated();
        position_ = position;
    }
    void advance(uint64_t n) { seek(saturatingAdd(position_, n)); }
    // Steps back over bytes just read; n never exceeds the position.
    void putBack(uint64_t n) { position_ -= n < position_ ? n : position_; }

    // Copies n bytes to destination and moves past them; missing bytes are zeros.
    void readBytes(void* destination, size_t n) {
        if (n <= remaining()) {
            if (n > 0) std::memcpy(destination, image_.data() + position_, n);
            position_ += n;
        } else {
            readPastTheEnd(destination, n);
        }
    }
    uint8_t readU8() { return readLittleEndian<uint8_t>(); }
    uint16_t readU16() { return readLittleEndian<uint16_t>(); }
    uint32_t readU32() { return readLittleEndian<uint32_t>(); }
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    float readF32() { return std::bit_cast<float>(readU32()); }

    // Reads an n-byte text field: currentTag() becomes the text up to its first NUL.
    const std::string& readTag(size_t n);
    const std::string& currentTag() const { return currentTag_; }

    // The optional chunk rule: reads a 4-byte tag and keeps it when it equals `tag`; otherwise puts
    // the four bytes back and reports the chunk absent. A tag test at the end of the image is an
    // absent chunk, not a truncation.
    bool optionalChunk(std::string_view tag);

    // Where each chunk the optional chunk rule accepted began (its tag's offset), in reading order;
    // kept only once asked for.
    struct AcceptedChunk {
        std::string tag;
        uint64_t offset = 0;
    };
    void keepAcceptedChunks() { keepAccepted_ = true; }
    const std::vector<AcceptedChunk>& acceptedChunks() const { return accepted_; }
    // A place where the file's sizes and contents disagree: kept (the first kMaxDamageSites) for the
    // load report.
    void noteDamage(uint64_t offset, std::string what) {
        if (damage_.size() < kMaxDamageSites) damage_.push_back({offset, std::move(what)});
        ++damageCount_;
    }
    const std::vector<DamageSite>& damage() const { return damage_; }
    uint64_t damageCount() const { return damageCount_; }
    // Where the first read or move past the end started, and where the first cut count stood.
    uint64_t truncatedAt() const { return truncatedAt_; }
    uint64_t countCutAt() const { return countCutAt_; }

    // `count` cut to the number of elements of elementSize bytes that fit between the position and
    // limitEnd (an absolute offset, clipped to the end of the image), and to INT32_MAX.
    int32_t countThatFits(uint64_t count, uint64_t elementSize, uint64_t limitEnd = kNoLimit);
    // Reads a signed 32-bit element count: zero or less means none (a negative one counts as cut),
    // and what is left is cut by countThatFits().
    int32_t readCount(uint64_t elementSize, uint64_t limitEnd = kNoLimit) {
        int32_t count = readI32();
        if (count < 0) markCut();
        return count <= 0 ? 0 : countThatFits(static_cast<uint64_t>(count), elementSize, limitEnd);
    }

    static uint64_t saturatingAdd(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

private:
    void readPastTheEnd(void* destination, size_t n);

    template <typename T>
    T readLittleEndian() {
        uint8_t b[sizeof(T)];
        readBytes(b, sizeof(T));
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>(value | (T{b[i]} << (8 * i)));
        return value;
    }

    void markTruncated() {
        if (!truncated_) truncatedAt_ = position_;
        truncated_ = true;
    }
    void markCut() {
        if (!countsCut_) countCutAt_ = position_;
        countsCut_ = true;
    }

    std::span<const uint8_t> image_;
    uint64_t position_ = 0;
    bool truncated_ = false;
    bool countsCut_ = false;
    uint64_t truncatedAt_ = 0;
    uint64_t countCutAt_ = 0;
    bool keepAccepted_ = false;
    std::vector<AcceptedChunk> accepted_;
    std::vector<DamageSite> damage_;
    uint64_t damageCount_ = 0;
    std::string currentTag_;
};

}  // namespace tess
