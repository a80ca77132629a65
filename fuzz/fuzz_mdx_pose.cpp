// Loads arbitrary bytes as an MDX file, then selects sequences, poses and draws the result the way
// the preview and the export do: whatever the reader kept must be safe for its consumers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/mdx_model.h"
#include "preview/headless_device.h"
#include "app/list_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tess::HeadlessDevice device;
    tess::StringListBox geosetList, animationList;
    tess::MdxModel model(&device, std::span<const uint8_t>(data, size), &geosetList, &animationList);
    if (model.loadReport().status != tess::LoadStatus::Loaded) return 0;

    std::vector<uint8_t> selected(static_cast<size_t>(model.geosetCount), 1);
    int32_t sequences = std::min(model.sequenceCount, 4);
    for (int32_t s = 0; s < std::max(sequences, 1); ++s) {
        model.selectSequence(s);
        int64_t start = model.sequenceStart, end = model.sequenceEnd;
        // Non-decreasing times across the interval, and one past its end.
        for (int64_t step = 0; step <= 4; ++step) {
            int64_t t = end >= start ? start + (end - start) * step / 4 : start;
            model.drawPreview(static_cast<int32_t>(t), selected, static_cast<uint8_t>(step & 1));
        }
        model.poseAtTime(static_cast<int32_t>(std::min<int64_t>(end + 1, INT32_MAX)));
    }
    return 0;
}
