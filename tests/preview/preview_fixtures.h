#pragma once
// Models, bitmaps and files shared by the preview tests.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/preview_model.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {

// A model loaded from builder bytes.
inline std::unique_ptr<MdxModel> loadModel(IDevice* device, const std::vector<uint8_t>& bytes) {
    return std::make_unique<MdxModel>(device, std::span<const uint8_t>(bytes));
}

// A square of side 2 x half in the plane z = z0 of the model, centred on (cx, cy), facing -z.
inline GeosetDesc square(float cx, float cy, float z0, float half, int32_t objectId = 0) {
    GeosetDesc g;
    g.vertices = {{cx - half, cy - half, z0}, {cx + half, cy - half, z0}, {cx + half, cy + half, z0},
                  {cx - half, cy + half, z0}};
    g.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    g.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    g.indices = {0, 1, 2, 0, 2, 3};
    g.vertexGroups = {0, 0, 0, 0};
    g.matrixGroups = {{objectId}};
    return g;
}

// One bone (object id 0) that the geosets hang on, optionally with a geoset animation whose alpha
// is constant over the sequence 0..1000.
inline std::vector<uint8_t> modelBytes(const std::vector<GeosetDesc>& geosets, std::optional<float> alpha = {}) {
    MdxBuilder b;
    b.model("Test").sequences({{.name = "Stand", .start = 0, .end = 1000}}).geosets(geosets);
    NodeDesc bone{.name = "Root", .objectId = 0};
    if (alpha) {
        b.geosetAnimations({{.geosetId = 0, .alpha = ScalarTrack{.interpolation = 0, .keys = {{0, {*alpha}}}}}});
        bone.geosetAnimationId = 0;
    }
    b.bones({bone}).pivots({{0, 0, 0}});
    return b.build();
}

// An uncompressed bitmap without palette, rows bottom-up. pixels holds B, G, R, A per pixel (alpha is
// dropped for 24 bits), rows of the picture from the bottom.
inline std::vector<uint8_t> bitmap(int32_t width, int32_t height, const std::vector<uint8_t>& bgra, int bits = 32) {
    const uint32_t rowBytes = bits == 32 ? uint32_t(width) * 4 : (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * uint32_t(height < 0 ? -height : height);
    ByteWriter w;
    w.tag("BM").u32(54 + pixelBytes).u32(0).u32(54);
    w.u32(40).i32(width).i32(height).u16(1).u16(uint16_t(bits)).u32(0).u32(pixelBytes).i32(2835).i32(2835).u32(0).u32(0);
    const int32_t rows = height < 0 ? -height : height;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t p = (size_t(y) * size_t(width) + size_t(x)) * 4;
            w.u8(bgra[p]).u8(bgra[p + 1]).u8(bgra[p + 2]);
            if (bits == 32) w.u8(bgra[p + 3]);
        }
        if (bits == 24) w.zeros(rowBytes - uint32_t(width) * 3);
    }
    return w.take();
}

// A folder of its own under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tess-preview-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string file = path_ + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::string path_;
};

inline PreviewVertex previewVertexAt(const std::vector<uint8_t>& bytes, size_t index) {
    PreviewVertex v;
    std::memcpy(&v, bytes.data() + index * sizeof(PreviewVertex), sizeof v);
    return v;
}

}  // namespace tess::test
