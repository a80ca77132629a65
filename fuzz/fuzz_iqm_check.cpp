// Checks arbitrary bytes as an IQM file, and as a frame table beside one: the checker follows
// counts and offsets from any file, so it must stay inside the bytes whatever they say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "iqm/iqm_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tess::IqmCheckReport report = tess::checkIqm(std::span<const uint8_t>(data, size));
    // A file too short for a header cannot load.
    if (size < 124 && report.loads()) std::abort();
    const auto kind = static_cast<tess::FrameTableKind>(size % 4);
    const size_t before = report.findings.size();
    tess::checkFrameTable(report, std::string_view(reinterpret_cast<const char*>(data), size), kind, "table");
    if (report.findings.size() > before + 1) std::abort();  // one finding per table at most
    return 0;
}
