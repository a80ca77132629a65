#pragma once
// MD3 vertex records straight from posed positions: x, y, z times 64, truncated toward zero and
// clamped to 16 bits (md3Coordinate), then two zero normal bytes. The common case, a coordinate
// inside the field, is done in registers; anything else goes through md3Coordinate itself.
#include <cstdint>

#include "math/d3dx_math.h"
#include "math/d3dx_types.h"
#include "md3/md3_writer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tess::fast {

// x * 64 is exact in float as in double, so inside the field its truncation is md3Coordinate's.
inline uint16_t md3Coordinate16(float x, int64_t& clamped) {
    const float scaled = x * 64.0f;
    if (scaled > -32769.0f && scaled < 32768.0f) return static_cast<uint16_t>(static_cast<int32_t>(scaled));
    bool out = false;
    const int16_t q = md3Coordinate(x, out);
    clamped += out;
    return static_cast<uint16_t>(q);
}

inline void putRecord(uint8_t* out, uint16_t x, uint16_t y, uint16_t z) {
    out[0] = static_cast<uint8_t>(x), out[1] = static_cast<uint8_t>(x >> 8);
    out[2] = static_cast<uint8_t>(y), out[3] = static_cast<uint8_t>(y >> 8);
    out[4] = static_cast<uint8_t>(z), out[5] = static_cast<uint8_t>(z >> 8);
    out[6] = out[7] = 0;
}

inline void encodeRecord(const float p[3], uint8_t* out, int64_t& clamped) {
    const uint16_t x = md3Coordinate16(p[0], clamped);
    const uint16_t y = md3Coordinate16(p[1], clamped);
    const uint16_t z = md3Coordinate16(p[2], clamped);
    putRecord(out, x, y, z);
}

// transformPoint(m, in) followed by encodeRecord. The four lanes hold the three columns (and a
// fourth that is dropped), each summed in transformPoint's order: ((x m1j + y m2j) + z m3j) + m4j.
inline void transformAndEncode(const D3DXMATRIX& m, const float in[3], uint8_t* out, int64_t& clamped) {
#if defined(__SSE2__)
    __m128 r = _mm_mul_ps(_mm_set1_ps(in[0]), _mm_loadu_ps(m.m[0]));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(in[1]), _mm_loadu_ps(m.m[1])));
    r = _mm_add_ps(r, _mm_mul_ps(_mm_set1_ps(in[2]), _mm_loadu_ps(m.m[2])));
    r = _mm_add_ps(r, _mm_loadu_ps(m.m[3]));
    const __m128 scaled = _mm_mul_ps(r, _mm_set1_ps(64.0f));
    const __m128 inside =
        _mm_and_ps(_mm_cmpgt_ps(scaled, _mm_set1_ps(-32769.0f)), _mm_cmplt_ps(scaled, _mm_set1_ps(32768.0f)));
    if ((_mm_movemask_ps(inside) & 7) == 7) {
        const __m128i xyz0 = _mm_and_si128(_mm_cvttps_epi32(scaled), _mm_set_epi32(0, -1, -1, -1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(xyz0, xyz0));
        return;
    }
    float p[4];
    _mm_storeu_ps(p, r);
    encodeRecord(p, out, clamped);
#else
    float p[3];
    transformPoint(m, in, p);
    encodeRecord(p, out, clamped);
#endif
}

}  // namespace tess::fast
