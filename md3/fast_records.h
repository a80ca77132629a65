#pragma once
// MD3 vertex records straight from posed positions: x, y, z times 64, truncated toward zero and
// clamped to 16 bits (md3Coordinate), then two zero normal bytes. The common case, a coordinate
// inside the field, is done in registers; anything else goes through md3Coordinate itself.
#include <cstddef>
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

// The same for n vertices that share one matrix, given as separate x, y and z arrays; vertex i's
// record goes to out + 8 * index[i]. Four vertices at a time, one lane each, every lane summed in
// transformPoint's order.
inline void transformAndEncodeRun(const D3DXMATRIX& m, const float* xs, const float* ys, const float* zs,
                                  const uint32_t* index, size_t n, uint8_t* out, int64_t& clamped) {
    size_t i = 0;
#if defined(__SSE2__)
    __m128 c[4][3];
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 3; ++j) c[r][j] = _mm_set1_ps(m.m[r][j]);
    const __m128 scale = _mm_set1_ps(64.0f), lo = _mm_set1_ps(-32769.0f), hi = _mm_set1_ps(32768.0f);
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_loadu_ps(xs + i), y = _mm_loadu_ps(ys + i), z = _mm_loadu_ps(zs + i);
        __m128 p[3], s[3];
        __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (int j = 0; j < 3; ++j) {
            p[j] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, c[0][j]), _mm_mul_ps(y, c[1][j])), _mm_mul_ps(z, c[2][j])),
                              c[3][j]);
            s[j] = _mm_mul_ps(p[j], scale);
            inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpgt_ps(s[j], lo), _mm_cmplt_ps(s[j], hi)));
        }
        if (_mm_movemask_ps(inside) == 15) {
            const __m128i xy = _mm_packs_epi32(_mm_cvttps_epi32(s[0]), _mm_cvttps_epi32(s[1]));
            const __m128i z0 = _mm_packs_epi32(_mm_cvttps_epi32(s[2]), _mm_setzero_si128());
            const __m128i xzxz = _mm_unpacklo_epi16(xy, z0), y0y0 = _mm_unpackhi_epi16(xy, z0);
            const __m128i first = _mm_unpacklo_epi16(xzxz, y0y0), second = _mm_unpackhi_epi16(xzxz, y0y0);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * size_t{index[i]}), first);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * size_t{index[i + 1]}), _mm_unpackhi_epi64(first, first));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * size_t{index[i + 2]}), second);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * size_t{index[i + 3]}), _mm_unpackhi_epi64(second, second));
            continue;
        }
        float px[4], py[4], pz[4];
        _mm_storeu_ps(px, p[0]);
        _mm_storeu_ps(py, p[1]);
        _mm_storeu_ps(pz, p[2]);
        for (int k = 0; k < 4; ++k) {
            const float q[3] = {px[k], py[k], pz[k]};
            encodeRecord(q, out + 8 * size_t{index[i + static_cast<size_t>(k)]}, clamped);
        }
    }
#endif
    for (; i < n; ++i) {
        const float in[3] = {xs[i], ys[i], zs[i]};
        transformAndEncode(m, in, out + 8 * size_t{index[i]}, clamped);
    }
}

}  // namespace tess::fast
