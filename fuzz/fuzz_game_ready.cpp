// Loads arbitrary bytes as an MDX file and builds the game-ready MD3 of every sequence within a
// small budget: whatever the reader kept, the budget (frames, scale, surfaces, memory) must give
// a file the checker says the engine loads, or a refusal with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "md3/game_ready.h"
#include "md3/md3_check.h"
#include "model/mdx_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tess::MdxLoad load = tess::readMdxDocument(std::span<const uint8_t>(data, size));
    if (!load.document) return 0;
    tess::GameReadyOptions options;
    options.frameBudget = 48;  // keeps each run short; the thinning is what is exercised
    options.writeFrameTables = false;
    const tess::GameReadyImage image = tess::buildGameReadyMd3(load.document, options);
    if (!image.report.ok) {
        if (image.report.error.empty()) std::abort();
        return 0;
    }
    if (image.report.frameCount > 48 && image.report.frameCount > static_cast<int32_t>(image.report.sequences.size()))
        std::abort();
    if (!tess::checkMd3(image.md3).loads()) std::abort();
    return 0;
}
