// Loads arbitrary bytes as an MDX file and makes what the attachment points and the player model
// add to the game-ready export: the tags of every frame, the split into head, upper body and legs,
// the animations, the parts in their tags' frames and the icon. Whatever the reader kept must be
// safe for them, and every MD3 they write must have the layout its header describes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "md3/game_ready.h"
#include "md3/md3_check.h"
#include "md3/md3_format.h"
#include "package/player_package.h"

namespace {

constexpr int64_t kFrames = 16;

// The export's cost grows with the frames: keep to models whose sequences are short.
bool smallEnough(const tess::MdxDocument& model) {
    double frames = 0;
    for (const tess::Sequence& s : model.sequences) frames += s.end > s.start ? (static_cast<double>(s.end) - s.start) * 0.015 : 1;
    return frames < 400 && model.sequences.size() < 64;
}

void expectWellFormed(std::span<const uint8_t> md3) {
    const tess::Md3CheckReport r = tess::checkMd3(md3);
    if (!r.loads() || tess::md3::readI32(md3, 80) > tess::md3::kMaxTags) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tess::MdxLoad load = tess::readMdxDocument(std::span<const uint8_t>(data, size));
    const tess::MdxDocument& model = *load.document;
    if (!smallEnough(model)) return 0;

    // One thread, and few frames: each input should take milliseconds, not a second, so that the
    // fuzzer explores; what the frames hold is the same whatever their number.
    tess::GameReadyOptions options;
    options.threads = 1;
    options.frameBudget = kFrames;
    const tess::GameReadyImage image = tess::buildGameReadyMd3(load.document, options);
    if (image.report.ok && !image.md3.empty()) expectWellFormed(image.md3);

    tess::PlayerPackageOptions player;
    player.name = "fuzz";
    player.package.modelPath = "/nonexistent/fuzz.mdx";
    player.package.gameReady.threads = 1;
    player.package.gameReady.frameBudget = kFrames;
    // The attachments' bones, then the first two nodes by name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            if (model.nodes.size() < 2) break;
            player.splitBones = model.nodes[1].name + "," + model.nodes[0].name;
        }
        const tess::PlayerPackage built = tess::buildPlayerPackage(load.document, player);
        for (const tess::PackageFile& file : built.package.files)
            if (file.path.ends_with(".md3")) expectWellFormed(file.bytes);
    }
    return 0;
}
