#pragma once
// Models read from builder bytes, and reading back what the writer produced.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/animation_state.h"
#include "md3/md3_writer.h"
#include "model/mdx_document.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {

// The document read from the bytes and an animation state over it.
struct LoadedModel {
    explicit LoadedModel(const std::vector<uint8_t>& bytes) : document(readMdxDocument(bytes).document), state(document) {
        state.selectSequence(0);  // as the desktop program does right after opening
    }
    std::shared_ptr<const MdxDocument> document;
    AnimationState state;
};

inline int32_t i32At(const std::vector<uint8_t>& b, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t{b.at(offset + i)} << (8 * i);
    return static_cast<int32_t>(v);
}
inline int16_t i16At(const std::vector<uint8_t>& b, size_t offset) {
    return static_cast<int16_t>(b.at(offset) | (b.at(offset + 1) << 8));
}
inline std::string textAt(const std::vector<uint8_t>& b, size_t offset, size_t width) {
    std::string s(reinterpret_cast<const char*>(b.data() + offset), width);
    return s.substr(0, s.find('\0'));
}

// Writes the model to memory with the writer as the export uses it.
struct WrittenMd3 {
    HRESULT result = E_FAIL;
    std::vector<uint8_t> bytes;
    int64_t clamped = 0;
    int32_t dropped = 0;
    bool staticBindPose = false;
    std::vector<int32_t> poseTimes;
};
inline WrittenMd3 writeMd3(AnimationState& model, int32_t sequence, std::vector<uint8_t> selection,
                           const std::string& shader = "", const std::string& name = "Box") {
    auto sink = std::make_unique<MemorySink>();
    MemorySink* memory = sink.get();
    int32_t surfaces = 0;
    for (uint8_t s : selection) surfaces += s != 0;
    Md3Writer writer(name, std::move(sink), &model, sequence, shader, surfaces);
    WrittenMd3 out;
    writer.setPoser([&](int32_t t) {
        out.poseTimes.push_back(t);
        model.poseAtTime(t);
    });
    out.result = writer.writeFile(selection, static_cast<int32_t>(model.document().geosets.size()));
    out.bytes = memory->bytes;
    out.clamped = writer.clampedValues();
    out.dropped = writer.droppedTriangles();
    out.staticBindPose = writer.staticBindPose();
    return out;
}

}  // namespace tess::test
