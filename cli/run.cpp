#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_support.h"
#include "cli/game_ready_cli.h"
#include "cli/info.h"
#include "cli/texture_cli.h"
#include "io/file_io.h"
#include "md3/export.h"
#include "model/load_report_text.h"
#include "model/mdx_document.h"

namespace tess::cli {

namespace {

// Reads the model; reports why it could not be read.
std::optional<MdxLoad> loadModel(const std::string& path, std::ostream& err) {
    Result<std::vector<uint8_t>> image = readFile(path);
    if (!image) {
        error(err) << "Unable to open the MDX file for reading. (" << path;
        if (!image.error().reason.empty()) err << ": " << image.error().reason;
        err << ")\n";
        return std::nullopt;
    }
    MdxLoad load = readMdxDocument(*image);
    if (const std::optional<std::string> why = loadRefusal(load.report, path)) {
        error(err) << *why << "\n";
        return std::nullopt;
    }
    for (const std::string& line : loadWarnings(load.report, path)) warning(err) << line << "\n";
    return load;
}

// The sequence named by index or by name; -1 with a message when there is none.
int32_t resolveSequence(const MdxDocument& model, const std::string& text, std::ostream& err) {
    const auto count = static_cast<int32_t>(std::min<size_t>(model.sequences.size(), INT32_MAX));
    if (count == 0) {
        error(err) << "the model has no sequences; leave out --sequence to export its bind pose\n";
        return -1;
    }
    int64_t index = 0;
    if (parseIndex(text, index)) {
        if (index < count) return static_cast<int32_t>(index);
        reportNoSuchIndex(err, "sequence", index, count);
        return -1;
    }
    for (int32_t i = 0; i < count; ++i)
        if (model.sequences[static_cast<size_t>(i)].name == text) return i;
    error(err) << "there is no sequence named \"" << text << "\"; the model has:";
    for (int32_t i = 0; i < count; ++i) err << (i ? ", " : " ") << '"' << model.sequences[static_cast<size_t>(i)].name << '"';
    err << "\n";
    return -1;
}

// One byte per geoset; empty with a message when the list is wrong. exit tells which error it was.
std::vector<uint8_t> resolveGeosets(const MdxDocument& model, const std::string& list, std::ostream& err, int& exit) {
    const auto count = static_cast<int64_t>(model.geosets.size());
    std::vector<uint8_t> selected(static_cast<size_t>(count), list.empty() ? 1 : 0);
    if (list.empty()) return selected;
    for (const std::string& item : splitList(list)) {
        const std::optional<IndexRange> range = parseIndexRange(item);
        if (!range) {
            error(err) << "--geosets: \"" << item << "\" is not an index or a range like 2-5\n";
            exit = kExitUsage;
            return {};
        }
        if (range->last >= count) {
            reportNoSuchIndex(err, "geoset", range->first >= count ? range->first : range->last, count);
            exit = kExitUnknownChoice;
            return {};
        }
        for (int64_t i = range->first; i <= range->last; ++i) selected[static_cast<size_t>(i)] = 1;
    }
    return selected;
}

std::string defaultOutput(const std::string& model) {
    return std::filesystem::path(model).replace_extension(".md3").string();
}

}  // namespace

int run(const Options& options, std::ostream& out, std::ostream& err) {
    if (!options.texture.empty()) return convertTexture(options, out, err);
    if (options.check && !looksLikeMdx(options.model)) return checkMd3File(options.model, out, err);
    const std::optional<MdxLoad> load = loadModel(options.model, err);
    if (!load) return kExitBadInput;
    const MdxDocument& document = *load->document;
    if (options.info) {
        const std::vector<ResolvedTexture> textures =
            resolveTextures(document, options.model, options.textureRoots, options.team);
        if (options.json)
            printInfoJson(document, load->report, textures, options.model, out);
        else
            printInfo(document, load->report, textures, options.model, out);
        return kExitOk;
    }
    // The state the desktop program leaves a model in after opening it: sequence 0 selected.
    AnimationState model(load->document);
    model.selectSequence(0);

    int32_t sequence = 0;
    if (!options.sequence.empty()) {
        sequence = resolveSequence(document, options.sequence, err);
        if (sequence < 0) return kExitUnknownChoice;
    }
    int exit = kExitOk;
    const std::vector<uint8_t> selected = resolveGeosets(document, options.geosets, err, exit);
    if (exit != kExitOk) return exit;
    // ... and then the chosen sequence picked in the animation list.
    model.selectSequence(sequence);

    const std::string output = options.output.empty() ? defaultOutput(options.model) : options.output;
    if (options.gameReady) {
        if (!options.package.empty()) return exportPackage(load->document, options, sequence, selected, output, out, err);
        const int code = exportGameReady(load->document, options, sequence, selected, output, out, err);
        return code == kExitOk && options.check ? checkMd3File(output, out, err) : code;
    }
    // By default each frame is posed once for every surface; the reference path poses every frame
    // of every surface through the state itself. Both write the same bytes.
    Md3Writer::Poser poser;
    if (options.literalPose) poser = [&model](int32_t t) { model.poseAtTime(t); };
    const ExportSummary s = exportMd3(model, output, sequence, options.shader, selected, poser);
    if (!s.ok) {
        error(err) << s.error << "\n";
        return kExitCannotWrite;
    }
    out << "Wrote " << output << ": " << s.surfaces << (s.surfaces == 1 ? " surface, " : " surfaces, ") << s.frames
        << (s.frames == 1 ? " frame, " : " frames, ") << s.bytes << " bytes\n";
    if (options.shader.size() >= 64)
        warning(err) << "the shader name has " << options.shader.size()
                     << " characters, more than the 63 an MD3 holds; the surfaces carry no shader\n";
    if (s.staticBindPose) warning(err) << "the model has no sequences; its bind pose was exported as one static frame\n";
    if (s.surfaces == 0) warning(err) << "no geosets were exported; the MD3 has no surfaces\n";
    if (s.frames == 0)
        warning(err) << "the sequence is shorter than one frame at 15 frames per second; the MD3 has no frames\n";
    if (s.clampedValues > 0)
        warning(err) << s.clampedValues << " coordinate values lie beyond the MD3 range of -512 to 512 units and were clamped\n";
    if (s.droppedTriangles > 0)
        warning(err) << s.droppedTriangles << " triangles name vertices their geoset does not have and were left out\n";
    if (options.check) return checkMd3File(output, out, err);
    return kExitOk;
}

}  // namespace tess::cli
