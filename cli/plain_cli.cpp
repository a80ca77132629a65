#include "cli/plain_cli.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "cli/check_print.h"
#include "cli/cli_support.h"
#include "cli/outcome.h"
#include "cli/progress.h"
#include "io/file_io.h"
#include "io/number_text.h"
#include "md3/export.h"
#include "md3/md3_check.h"
#include "md3/md3_sink.h"

namespace tess::cli {
namespace {

// MD3 bytes for standard output.
class StreamSink final : public Md3Sink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    bool isOpen() const override { return true; }
    void write(std::span<const uint8_t> bytes) override {
        if (!out_) return;
        errno = 0;
        out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out_) errnum_ = errno;  // a reader gone: EPIPE, now that SIGPIPE is ignored
        total_ += bytes.size();
    }
    HRESULT finish() override {
        errno = 0;
        if (out_ && !out_.flush()) errnum_ = errno;
        return out_ ? S_OK : E_FAIL;
    }
    uint64_t size() const override { return total_; }
    std::optional<Error> error() const override {
        if (out_) return std::nullopt;
        return streamFailure("standard output", errnum_);
    }

private:
    std::ostream& out_;
    uint64_t total_ = 0;
    int errnum_ = 0;
};

// The limit on an MD3's size, and the size it refused (0 when none); the caller's, since the
// export owns (and ends) the sink.
struct SizeLimit {
    uint64_t limit = 0;  // 0: none
    uint64_t refused = 0;
};

// The sink it stands for (made when the export first asks for it, or the caller's), given the bytes
// only once their total is known to be within the limit: a larger MD3 is refused before its first byte.
class CappedSink final : public Md3Sink {
public:
    CappedSink(std::function<std::unique_ptr<Md3Sink>()> make, SizeLimit& limit) : make_(std::move(make)), limit_(limit) {}
    CappedSink(Md3Sink& target, SizeLimit& limit) : borrowed_(&target), limit_(limit) {}
    bool isOpen() const override { return target().isOpen(); }
    bool expectSize(uint64_t bytes) override {
        if (limit_.limit > 0 && bytes > limit_.limit) {
            limit_.refused = bytes;
            return false;
        }
        return target().expectSize(bytes);
    }
    void write(std::span<const uint8_t> bytes) override { target().write(bytes); }
    HRESULT finish() override { return target().finish(); }
    uint64_t size() const override { return target().size(); }
    std::optional<Error> error() const override { return limit_.refused ? std::nullopt : target().error(); }

private:
    Md3Sink& target() const {
        if (borrowed_) return *borrowed_;
        if (!made_) made_ = make_();
        return *made_;
    }
    std::function<std::unique_ptr<Md3Sink>()> make_;
    mutable std::unique_ptr<Md3Sink> made_;
    Md3Sink* borrowed_ = nullptr;
    SizeLimit& limit_;
};

// Poses the literal path makes: every frame of every selected surface.
int64_t poseCount(const MdxDocument& model, int32_t sequence, const std::vector<uint8_t>& selected) {
    int64_t frames = 1;
    if (sequence >= 0 && static_cast<size_t>(sequence) < model.sequences.size()) {
        const Sequence& s = model.sequences[static_cast<size_t>(sequence)];
        frames = std::max<int64_t>(md3FrameCount(s.start, s.end), 0);
    }
    return frames * std::count_if(selected.begin(), selected.end(), [](uint8_t b) { return b != 0; });
}

// Says why the plain export wrote nothing: the frame cap refuses the model, anything else is the file.
int plainFailure(const Options& options, const ExportSummary& s, const SizeLimit& size, std::ostream& err) {
    if (size.refused)
        return refuseModel(options, err, "the MD3 would be " + std::to_string(size.refused) + " bytes, more than the limit of " +
                                             std::to_string(size.limit) + " that guards against damaged files; nothing was written" +
                                             ratioHint(options));
    if (!s.refusedFrames) {
        error(err) << s.error << "\n";
        return kExitCannotWrite;
    }
    return refuseModel(options, err, s.error + " (--max-frames N lifts the limit)");
}

// The written file as --check sees it: what the engine would refuse is said, since --plain writes
// what the desktop program does, whatever the engine makes of it.
void warnWhatTheEngineRefuses(const Options& options, const std::string& output, std::ostream& err) {
    const Result<std::vector<uint8_t>> written = readFile(output);
    if (!written) return;  // a device or a pipe: nothing to read back
    for (const Md3Finding& f : checkMd3(*written).findings)
        if (f.severity == Md3Severity::Fatal)
            warn(options, err,
                 Warning(WarningCode::EngineRefuses, "the engine would refuse this MD3: " + warningSentence(f.message) +
                                                         " (without --plain, the MD3 fits the engine)"));
}

}  // namespace

int exportPlain(AnimationState& model, const Options& options, int32_t sequence, const std::vector<uint8_t>& selected,
                const std::string& output, std::ostream& out, std::ostream& err) {
    const MdxDocument& document = model.document();
    // By default each frame is posed once for every surface; the reference path poses every frame
    // of every surface through the state itself. Both write the same bytes.
    Md3Writer::Poser poser;
    std::optional<PoseProgress> progress;
    if (options.literalPose) {
        progress.emplace(options, err, poseCount(document, sequence, selected));
        poser = [&model, &progress](int32_t t) {
            model.poseAtTime(t);
            progress->step();
        };
    }
    const bool toStdout = output == "-";
    std::ostream& status = toStdout ? err : out;
    // The destination is opened only once nothing refuses the export.
    SizeLimit size{outputByteLimit(options)};
    auto capped = std::make_unique<CappedSink>(
        [&]() -> std::unique_ptr<Md3Sink> {
            if (toStdout && options.stdoutData) return std::make_unique<StreamSink>(*options.stdoutData);
            return std::make_unique<FileSink>(output);
        },
        size);
    const ExportSummary s = exportMd3(model, std::move(capped), toStdout ? "standard output" : output, sequence, options.shader,
                                      selected, poser, options.maxFrames);
    if (progress) progress->finish();
    if (!s.ok) return plainFailure(options, s, size, err);
    recordOutput(options, output);
    if (options.outcome) {
        options.outcome->surfaces = s.surfaces;
        options.outcome->frames = s.frames;
        options.outcome->bytes = s.bytes;
    }
    if (!options.quiet)
        status << "Wrote " << (toStdout ? "standard output" : output) << ": " << s.surfaces
               << (s.surfaces == 1 ? " surface, " : " surfaces, ") << s.frames << (s.frames == 1 ? " frame, " : " frames, ")
               << s.bytes << " bytes\n";
    for (const Warning& w : s.warnings)
        warn(options, err, w, w.code == WarningCode::Clamped ? " (without --plain the model is scaled to fit)" : "");
    if (!toStdout) warnWhatTheEngineRefuses(options, output, err);
    return kExitOk;
}

int checkPlainImage(AnimationState& model, const Options& options, int32_t sequence, const std::vector<uint8_t>& selected,
                    std::ostream& out, std::ostream& err) {
    MemorySink image;
    SizeLimit size{outputByteLimit(options)};
    auto capped = std::make_unique<CappedSink>(image, size);
    const ExportSummary s =
        exportMd3(model, std::move(capped), "memory", sequence, options.shader, selected, {}, options.maxFrames);
    if (!s.ok) return plainFailure(options, s, size, err);
    return printCheck(options.model, checkMd3(image.bytes), options.json, out);
}

}  // namespace tess::cli
