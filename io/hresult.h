#pragma once
#include <cstdint>

namespace tess {

// Operations that can fail return an HRESULT-style value; callers test for a negative result.
using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

inline constexpr bool failed(HRESULT hr) { return hr < 0; }

}  // namespace tess
