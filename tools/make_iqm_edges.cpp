// Writes IQM files at the edges of what a player's engine loads, for tools/engine/iqm_budget_edges.sh:
// each is a small mesh on a chain of joints whose poses never change, so that its frames cost the hunk
// 40 bytes per joint and frame while the file stays small, or a file padded to the loader's size limit.
//
//   make-iqm-edges <output folder> NAME JOINTS FRAMES [FILE_BYTES]
//
// FILE_BYTES pads the file with a comment to that many bytes (rounded down to 4).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "iqm/iqm_writer.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: make-iqm-edges <output folder> NAME JOINTS FRAMES [FILE_BYTES]\n");
        return 2;
    }
    using namespace tess::iqm;
    const std::filesystem::path folder = argv[1];
    const long joints = std::atol(argv[3]), frames = std::atol(argv[4]);
    if (joints < 1 || frames < 1) return 2;
    Model m;
    for (long j = 0; j < joints; ++j) m.joints.push_back({"j" + std::to_string(j), static_cast<int32_t>(j) - 1, {}});
    ModelMesh mesh{"body", "models/edge/body.tga", {}, {0, 1, 2}};
    for (int v = 0; v < 3; ++v) {
        ModelVertex vertex;
        vertex.position[0] = static_cast<float>(v % 2) * 8, vertex.position[2] = static_cast<float>(v / 2) * 8;
        mesh.vertices.push_back(vertex);
    }
    m.meshes.push_back(mesh);
    m.frameCount = static_cast<uint32_t>(frames);
    m.poses.assign(static_cast<size_t>(joints * frames), Transform{});
    m.bounds.assign(static_cast<size_t>(frames), {{-1, -1, -1}, {9, 9, 9}, 13, 14});
    m.anims = {{"still", 0, static_cast<uint32_t>(frames), 15, true}};
    WrittenImage image = writeImage(m);
    if (argc == 6) {
        const long want = std::atol(argv[5]) / 4 * 4;
        const long pad = want - static_cast<long>(image.bytes.size()) - 1;
        if (pad > 0) {
            m.comment.assign(static_cast<size_t>(pad), 'x');
            image = writeImage(m);
        }
    }
    if (!image.error.empty()) {
        std::fprintf(stderr, "make-iqm-edges: %s\n", image.error.c_str());
        return 1;
    }
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (std::string(argv[2]) + ".iqm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    return 0;
}
