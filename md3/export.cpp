/*
 * Runs one MD3 export from the first check to the summary. The public functions differ mainly in
 * the sink they supply; exportThrough does the rest. It refuses an unknown sequence or too many
 * frames before it asks for the sink, then lets Md3Writer write, with vertex frames from the
 * caller's poser or from FastVertexFrames. Afterwards the writer's counters go into the summary,
 * from which the warnings are worded on success; a failure gets an error sentence instead.
 */
#include "md3/export.h"

#include <algorithm>
#include <optional>

#include "io/number_text.h"
#include "md3/fast_export.h"

namespace tess {

std::string md3ModelName(const MdxDocument& model) {
    if (model.geosets.empty()) return {};
    // The entry as a 256-byte buffer holds it.
    std::string entry = model.geosets[0].name.substr(0, 255);
    // Three or fewer characters leave no name, and the test keeps the unsigned subtraction from
    // wrapping. The 10 characters of "Footman  0" give the 7 of "Footman".
    return entry.size() > 3 ? entry.substr(0, entry.size() - 3) : std::string();
}

namespace {

// What the plain export writes for the sequence: its frames at 15 per second, or the bind pose's one.
int64_t plainFrameCount(const MdxDocument& document, int32_t sequenceIndex) {
    // Without sequences the index is ignored; otherwise it must already be in range, which
    // exportThrough checks before it calls.
    if (document.sequences.empty()) return 1;
    const Sequence& s = document.sequences[static_cast<size_t>(sequenceIndex)];
    return md3FrameCount(s.start, s.end);
}

// The warnings of a written file, worded for a message box.
std::vector<Warning> plainWarnings(const ExportSummary& s, size_t shaderLength) {
    std::vector<Warning> warnings;
    // This tests the caller's text: 64 characters would leave no room for the terminating zero in
    // a 64-byte name field.
    if (shaderLength >= 64)
        warnings.emplace_back(WarningCode::ShaderTooLong, "The shader name has " + std::to_string(shaderLength) +
                                                              " characters, more than the 63 an MD3 holds; the surfaces carry no shader.");
    if (s.staticBindPose)
        warnings.emplace_back(WarningCode::BindPose, "The model has no sequences; its bind pose was exported as one static frame.");
    if (s.surfaces == 0) warnings.emplace_back(WarningCode::NoSurfaces, "No geosets were exported; the MD3 has no surfaces.");
    if (s.frames == 0)
        warnings.emplace_back(WarningCode::NoFrames,
                              "The sequence is shorter than one frame at 15 frames per second; the MD3 has no frames.");
    if (s.clampedValues > 0)
        warnings.emplace_back(WarningCode::Clamped, countText(s.clampedValues, "coordinate value lies", "coordinate values lie") +
                                                        " beyond the MD3 range of -512 to 512 units and " +
                                                        (s.clampedValues == 1 ? "was" : "were") + " clamped.");
    if (s.droppedTriangles > 0)
        warnings.emplace_back(WarningCode::DroppedTriangles,
                              countText(s.droppedTriangles, "triangle names vertices its geoset does not have and was left out",
                                        "triangles name vertices their geoset does not have and were left out") +
                                  ".");
    return warnings;
}

// Checks the choice, then writes through the sink that makeSink gives (called once nothing refuses).
template <typename MakeSink>
ExportSummary exportThrough(AnimationState& model, const std::string& outputName, MakeSink makeSink,
                            int32_t sequenceIndex, const std::string& shaderText,
                            std::span<const uint8_t> geosetSelected, const Md3Writer::Poser& poser, int64_t maxFrames) {
    ExportSummary summary;
    const MdxDocument& document = model.document();
    // Capped so that the conversion to int32_t cannot give a negative count and upset the range
    // test below.
    const auto sequences = static_cast<int32_t>(std::min<size_t>(document.sequences.size(), INT32_MAX));
    if (sequences > 0 && (sequenceIndex < 0 || sequenceIndex >= sequences)) {
        summary.error = "there is no sequence " + std::to_string(sequenceIndex) + " (the model has " +
                        std::to_string(sequences) + ")";
        return summary;
    }
    // Comes after the index check, which plainFrameCount relies on, and before makeSink, so a
    // refusal creates no output. A count equal to maxFrames is still accepted.
    if (const int64_t frames = plainFrameCount(document, sequenceIndex); frames > maxFrames) {
        summary.refusedFrames = frames;
        summary.error = "the sequence would give " + std::to_string(frames) + " frames, more than the limit of " +
                        std::to_string(maxFrames) + " that guards against damaged files; nothing was written";
        return summary;
    }
    const size_t geosets = document.geosets.size();
    // Cut to the geosets that exist; a shorter selection leaves the remaining ones out. With 5
    // geosets and 3 bytes, only the first 3 can be chosen.
    const auto selected = geosetSelected.first(std::min(geosets, geosetSelected.size()));
    const auto surfaceCount = static_cast<int32_t>(std::count_if(selected.begin(), selected.end(), [](uint8_t b) { return b != 0; }));

    // The output first comes into being here, through makeSink. The writer works on the caller's
    // own state rather than a copy, so the export changes that state's pose.
    Md3Writer writer(md3ModelName(document), makeSink(), &model, sequences > 0 ? sequenceIndex : 0, shaderText,
                     surfaceCount);
    // Without a poser every frame is posed once for all surfaces; with one, each surface poses its
    // frames through it, as the writer does on its own.
    std::optional<FastVertexFrames> fast;
    // The optional is declared outside this branch because attach gives the writer a callback that
    // points into it, and it must still exist when writeFile runs.
    if (poser) {
        writer.setPoser(poser);
    } else {
        fast.emplace(model, selected);
        fast->attach(writer);
    }
    summary.ok = !failed(writer.writeFile(selected, static_cast<int32_t>(std::min<size_t>(geosets, INT32_MAX))));
    // The figures are copied after a failure too, so they count as facts about a finished file
    // only when ok is set.
    summary.surfaces = writer.surfacesWritten();
    summary.frames = writer.frameCount();
    summary.bytes = writer.bytesWritten();
    summary.clampedValues = writer.clampedValues();
    summary.droppedTriangles = writer.droppedTriangles();
    summary.staticBindPose = writer.staticBindPose();
    // Must follow the copies above, since plainWarnings reads the figures from the summary.
    if (summary.ok) summary.warnings = plainWarnings(summary, shaderText.size());
    if (!summary.ok) {
        const std::optional<Error> why = writer.outputError();
        // The size limit is named first, then the sink's own error; the general sentence with
        // outputName serves when neither gives a reason.
        summary.error = writer.exceedsOffsets() ? "the MD3 file would be larger than the 2 GiB its offsets can address"
                        : why                   ? why->message()
                                                : "cannot write " + outputName;
    }
    return summary;
}

// Gives the bytes to a MemorySink the caller keeps, while the writer owns its sink.
class ForwardingSink final : public Md3Sink {
public:
    // The writer destroys this object along with itself, while the MemorySink stays with the
    // caller and keeps the bytes. It is held by reference, so it must outlive the writer.
    explicit ForwardingSink(MemorySink& to) : to_(to) {}
    bool isOpen() const override { return true; }
    void write(std::span<const uint8_t> bytes) override { to_.write(bytes); }
    HRESULT finish() override { return to_.finish(); }
    uint64_t size() const override { return to_.size(); }

private:
    MemorySink& to_;
};

}  // namespace

// The FileSink is built inside the lambda, so a refused export never opens the path.
ExportSummary exportMd3(AnimationState& model, const std::string& outputPath, int32_t sequenceIndex,
                        const std::string& shaderText, std::span<const uint8_t> geosetSelected,
                        const Md3Writer::Poser& poser, int64_t maxFrames) {
    return exportThrough(
        model, outputPath, [&] { return std::make_unique<FileSink>(outputPath); }, sequenceIndex, shaderText,
        geosetSelected, poser, maxFrames);
}

ExportSummary exportMd3Image(AnimationState& model, std::vector<uint8_t>& image, int32_t sequenceIndex,
                             const std::string& shaderText, std::span<const uint8_t> geosetSelected, int64_t maxFrames) {
    MemorySink memory;
    ExportSummary summary = exportThrough(
        model, "memory", [&] { return std::make_unique<ForwardingSink>(memory); }, sequenceIndex, shaderText,
        geosetSelected, {}, maxFrames);
    // The old contents of image are replaced even when the export failed, so only ok tells whether
    // these bytes are a whole file.
    image = std::move(memory.bytes);
    return summary;
}

ExportSummary exportMd3(AnimationState& model, std::unique_ptr<Md3Sink> sink, const std::string& outputName,
                        int32_t sequenceIndex, const std::string& shaderText, std::span<const uint8_t> geosetSelected,
                        const Md3Writer::Poser& poser, int64_t maxFrames) {
    // The lambda gives the sink away and so works for one call, which is all exportThrough makes.
    // After a refusal the sink is destroyed without having been written to.
    return exportThrough(
        model, outputName, [&] { return std::move(sink); }, sequenceIndex, shaderText, geosetSelected, poser, maxFrames);
}

}  // namespace tess
