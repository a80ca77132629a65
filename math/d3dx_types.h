#pragma once

namespace tess {

// 4 x 4 floats stored row by row; points are row vectors, so in A x B the matrix A acts first.
struct D3DXMATRIX {
    float m[4][4];
};

// x, y, z, w in the order rotation keys store them; never renormalised.
struct D3DXQUATERNION {
    float x, y, z, w;
};

struct D3DXVECTOR3 {
    float x, y, z;
};

}  // namespace tess
