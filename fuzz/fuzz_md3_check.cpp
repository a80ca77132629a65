// Checks arbitrary bytes as an MD3 file: the checker follows counts and offsets from any file, so
// it must stay inside the bytes whatever they say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "md3/md3_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tess::Md3CheckReport report = tess::checkMd3(std::span<const uint8_t>(data, size));
    // A file too short for a header cannot load.
    if (size < 108 && report.loads()) std::abort();
    return 0;
}
