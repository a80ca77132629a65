#pragma once
// Little-endian fields in byte buffers, as the model formats store them: writers put values at a
// pointer they sized; readers take any bytes and give zeros where a field reaches past their end,
// so that a checker can read whatever a file claims without a bounds test at every field.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tess::le {

inline void putU16(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(uint8_t* out, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void putI32(uint8_t* out, int32_t v) { putU32(out, static_cast<uint32_t>(v)); }
inline void putF32(uint8_t* out, float v) { putU32(out, std::bit_cast<uint32_t>(v)); }

inline uint8_t readU8(std::span<const uint8_t> bytes, uint64_t offset) { return offset < bytes.size() ? bytes[offset] : 0; }
inline uint32_t readU32(std::span<const uint8_t> bytes, uint64_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}
inline int32_t readI32(std::span<const uint8_t> bytes, uint64_t offset) { return static_cast<int32_t>(readU32(bytes, offset)); }
inline uint16_t readU16(std::span<const uint8_t> bytes, uint64_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 2) return 0;
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}
inline float readF32(std::span<const uint8_t> bytes, uint64_t offset) { return std::bit_cast<float>(readU32(bytes, offset)); }

// The bytes from offset up to the first NUL, at most `limit` of them, and never past the buffer.
inline std::string readText(std::span<const uint8_t> bytes, uint64_t offset, uint64_t limit) {
    std::string out;
    for (uint64_t i = offset; i < bytes.size() && i - offset < limit && bytes[i] != 0; ++i) out.push_back(static_cast<char>(bytes[i]));
    return out;
}

}  // namespace tess::le
