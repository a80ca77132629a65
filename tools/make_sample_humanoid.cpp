// Writes the second bundled sample, a small humanoid to make a player model from:
// examples/humanoid.mdx (legs, chest, arms, head, a sword; Stand, Walk, Attack, Death; the
// attachments "Head Ref", "Chest Ref", "Weapon Ref", "Origin Ref") and its skin,
// examples/Textures/Humanoid.blp. The chest shows the team colour beneath the skin, as the
// windmill's banner does (examples/ReplaceableTextures/TeamColor/TeamColor00.blp).
//
//   make-sample-humanoid <output folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "tests/support/blp_writer.h"
#include "tests/support/humanoid_model.h"

namespace {

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sample-humanoid <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"humanoid.mdx", tess::test::humanoidMdx()},
        {"Textures/Humanoid.blp", tess::test::writeBlpPalette(tess::test::humanoidSkin(), {.alphaBits = 8, .mipmaps = true})},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = folder + "/" + name;
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        if (tess::writeWholeFile(path, bytes)) {
            std::fprintf(stderr, "make-sample-humanoid: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
