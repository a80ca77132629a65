#pragma once
// Per-vertex tangents, which renderer opengl2 needs for an IQM: the direction in which the texture's
// u grows across each triangle, summed over the triangles around the vertex, made at right angles to
// its normal, with the sign that says which way v grows (the bitangent is sign x normal x tangent).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tess::iqm {

std::vector<std::array<float, 4>> vertexTangents(std::span<const std::array<float, 3>> positions,
                                                 std::span<const std::array<float, 3>> normals,
                                                 std::span<const std::array<float, 2>> texCoords, std::span<const uint32_t> triangles);

}  // namespace tess::iqm
