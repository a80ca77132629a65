// The MD3 writers driven by whatever the reader makes of arbitrary bytes: the plain export (its fast
// path and the literal one must write the same bytes, as large as their header says) and the
// game-ready build, whose image goes through the checker. Sequences of more than a few frames are
// left out so that each input stays quick.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "md3/export.h"
#include "md3/game_ready.h"
#include "md3/md3_check.h"
#include "model/mdx_document.h"

namespace {

constexpr int32_t kMaxFrames = 24;
constexpr int64_t kMaxVertexFrames = 200000;  // vertices x frames posed per export

// Bytes kept in a vector the caller still holds once the writer is gone.
class VectorSink final : public tess::Md3Sink {
public:
    explicit VectorSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool isOpen() const override { return true; }
    void write(std::span<const uint8_t> data) override { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    tess::HRESULT finish() override { return tess::S_OK; }
    uint64_t size() const override { return bytes_.size(); }

private:
    std::vector<uint8_t>& bytes_;
};

int32_t readInt32(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

std::vector<uint8_t> plainExport(const std::shared_ptr<const tess::MdxDocument>& document, int32_t sequence,
                                 const std::vector<uint8_t>& selected, bool literal, tess::ExportSummary& summary) {
    std::vector<uint8_t> bytes;
    tess::AnimationState state(document);
    tess::Md3Writer::Poser poser;
    if (literal) poser = [&state](int32_t t) { state.poseAtTime(t); };
    summary = tess::exportMd3(state, std::make_unique<VectorSink>(bytes), "fuzz", sequence, "skin", selected, poser);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tess::MdxLoad load = tess::readMdxDocument(std::span<const uint8_t>(data, size));
    if (load.report.header != tess::HeaderCheck::Valid) return 0;
    const std::shared_ptr<const tess::MdxDocument>& document = load.document;

    int64_t vertices = 0;
    for (const tess::Geoset& g : document->geosets) vertices += static_cast<int64_t>(g.bindVertices.size());
    std::vector<int32_t> quick;
    for (size_t i = 0; i < document->sequences.size() && quick.size() < 3; ++i) {
        const tess::Sequence& s = document->sequences[i];
        const int32_t frames = tess::md3FrameCount(s.start, s.end);
        if (frames <= kMaxFrames && std::max(frames, 1) * vertices <= kMaxVertexFrames) quick.push_back(static_cast<int32_t>(i));
    }
    if (!document->sequences.empty() && quick.empty()) return 0;
    if (vertices > kMaxVertexFrames) return 0;

    // Every other geoset, so that the selection matters.
    std::vector<uint8_t> selected(document->geosets.size());
    for (size_t i = 0; i < selected.size(); ++i) selected[i] = (i % 2 == 0) ? 1 : 0;
    const int32_t sequence = quick.empty() ? 0 : quick.front();
    tess::ExportSummary fast, literal;
    const std::vector<uint8_t> fastBytes = plainExport(document, sequence, selected, false, fast);
    const std::vector<uint8_t> literalBytes = plainExport(document, sequence, selected, true, literal);
    if (fast.ok != literal.ok || fastBytes != literalBytes) std::abort();
    if (fast.ok && (fastBytes.size() != fast.bytes || fastBytes.size() < 108 ||
                    readInt32(fastBytes, 104) != static_cast<int32_t>(fastBytes.size())))
        std::abort();
    if (fast.ok) (void)tess::checkMd3(fastBytes);

    tess::GameReadyOptions options;
    options.sequences = quick;
    options.geosetSelected = selected;
    options.scale = size % 2 ? 1.0 : 0.25;
    const tess::GameReadyImage image = tess::buildGameReadyMd3(document, options);
    if (!image.report.ok) return 0;
    if (image.md3.size() != image.report.fileSize) std::abort();
    const tess::Md3CheckReport check = tess::checkMd3(image.md3);
    if (check.frameCount != image.report.frameCount || check.surfaceCount != image.report.surfaceCount) std::abort();
    return 0;
}
