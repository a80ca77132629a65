/*
 * Carries one conversion from the command line to its exit code: it loads the model, checks the
 * level of detail, sequence and geosets asked for, then hands over to the information, check or
 * export code. Each check prints its own message and returns its own code, so nothing is exported
 * on a wrong choice. The order matters, since the choices can only be judged against the loaded
 * document. The plain export works on an AnimationState, which must have the sequence selected by
 * then, while the game-ready ones start from the document itself.
 */
#include <algorithm>
#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_support.h"
#include "cli/game_ready_cli.h"
#include "cli/info.h"
#include "cli/outcome.h"
#include "cli/plain_cli.h"
#include "cli/player_cli.h"
#include "cli/texture_cli.h"
#include "io/file_io.h"
#include "model/load_report_text.h"
#include "model/mdx_document.h"
#include "model/model_file.h"

namespace tess::cli {

namespace {

// Standard input as a whole.
Result<std::vector<uint8_t>> readStream(std::istream* in) {
    if (!in) return Error(ErrorCode::CannotRead, "standard input", "no standard input");
    std::vector<uint8_t> bytes;
    char block[1 << 16];
    // The last read usually comes up short and sets the fail state, which ends the loop, but
    // gcount() still tells how many bytes arrived and they are kept. Only bad() afterwards means a
    // real failure.
    while (*in) {
        in->read(block, sizeof block);
        bytes.insert(bytes.end(), block, block + in->gcount());
    }
    if (in->bad()) return Error(ErrorCode::CannotRead, "standard input", "the stream failed");
    return bytes;
}

// A file shorter than the 16 bytes of "MDLX", "VERS", its size and the version, that starts as
// one would: it was cut, not something else.
bool cutInItsHeader(const std::vector<uint8_t>& bytes) {
    static constexpr char kStart[] = "MDLXVERS";
    // Compares as many bytes as there are, up to 8: the 5 bytes "MDLXV" count as cut, "MDLY" does
    // not. An empty input is left to the caller, which has a message of its own for it.
    if (bytes.empty() || bytes.size() >= 16) return false;
    return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(bytes.size(), 8)), kStart);
}

// Reads the model; reports why it could not be read.
std::optional<MdxLoad> loadModel(const Options& options, std::ostream& err) {
    const std::string& path = options.model;
    Result<std::vector<uint8_t>> image = path == "-" ? readStream(options.in) : readFile(path);
    if (!image) {
        error(err) << image.error().message() << "\n";
        return std::nullopt;
    }
    if (cutInItsHeader(*image)) {
        error(err) << path << " ends early: its " << image->size()
                   << (image->size() == 1 ? " byte stop" : " bytes stop") << " within the 16-byte header\n";
        return std::nullopt;
    }
    // The level of detail is only passed along here; whether the model has it is checked in
    // runOne, against the levels the report lists.
    MdxLoad load = readModelFile(*image, {options.levelOfDetail});
    if (load.report.header == HeaderCheck::NotMdx && image->empty()) {
        error(err) << path << " is empty, not an MDX file\n";
        return std::nullopt;
    }
    if (const std::optional<std::string> why = loadRefusal(load.report, path)) {
        error(err) << *why << "\n";
        return std::nullopt;
    }
    // Reached only when the load was not refused, so these warnings accompany a usable model and
    // the conversion goes on.
    for (const Warning& w : loadWarnings(load.report, path)) warn(options, err, w);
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
    // Text that reads as an index is never tried as a name: "3" means the sequence at index 3 even
    // if another one is called "3".
    if (parseIndex(text, index)) {
        if (index < count) return static_cast<int32_t>(index);
        reportNoSuchIndex(err, "sequence", index, count);
        return -1;
    }
    // Names are compared exactly, letter case included, and of several sequences with the same
    // name the first is taken.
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
    // No list means every geoset, so the bytes start at 1; with a list they start at 0 and only
    // the named ones are set. A model without geosets gives an empty result too, which is why the
    // caller must test exit and not the vector.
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
            // Names the first index that is out of range in the item: with 4 geosets, 6-9 reports
            // 6, while 2-9 reports 9, its start being valid.
            reportNoSuchIndex(err, "geoset", range->first >= count ? range->first : range->last, count);
            exit = kExitUnknownChoice;
            return {};
        }
        // Overlapping items do no harm, as 1-3,2-5 just sets 2 and 3 twice.
        for (int64_t i = range->first; i <= range->last; ++i) selected[static_cast<size_t>(i)] = 1;
    }
    return selected;
}

std::string defaultOutput(const std::string& model, OutputFormat format) {
    return withFormatExtension(model, format);
}

}  // namespace

int runOne(const Options& given, std::ostream& out, std::ostream& err) {
    // A file that does not look like a model is checked as it stands, without loading. Standard
    // input has no name to judge by and is always read as a model.
    if (given.check && given.model != "-" && !looksLikeModel(given.model)) return checkOne(given, given.model, out, err);
    const std::optional<MdxLoad> load = loadModel(given, err);
    if (!load) return kExitBadInput;
    // A copy, because the size of the loaded file has to travel with the options to the code
    // below.
    Options options = given;
    options.modelBytes = load->report.fileSize;
    const std::vector<int32_t>& levels = load->report.levelsOfDetail;
    if (options.levelOfDetail && std::find(levels.begin(), levels.end(), *options.levelOfDetail) == levels.end()) {
        std::string named;
        for (int32_t level : levels) named += (named.empty() ? "" : ", ") + std::to_string(level);
        error(err) << options.model << " has no level of detail " << *options.levelOfDetail << " (its geosets have "
                   << (named.empty() ? "none" : named) << ")\n";
        return kExitUnknownChoice;
    }
    const MdxDocument& document = *load->document;
    // Answers before the sequence and geoset choices are resolved, so neither resolver's message
    // can appear with --info.
    if (options.info) {
        const std::vector<ResolvedTexture> textures =
            resolveTextures(document, options.model, options.textureRoots, options.team);
        if (options.json) {
            // Only the JSON form needs the game-ready plan; without one nothing is printed to the
            // output and the run ends as a usage error.
            const std::optional<GameReadyReport> plan = gameReadyPlan(load->document, options, err);
            if (!plan) return kExitUsage;
            printInfoJson(document, load->report, textures, options.model, out, 15, &*plan);
        } else
            printInfo(document, load->report, textures, options.model, out);
        return kExitOk;
    }
    if (options.loaded) options.loaded(document);
    // The state the desktop program leaves a model in after opening it: sequence 0 selected.
    AnimationState model(load->document);
    model.selectSequence(0);

    int32_t sequence = 0;
    if (!options.sequence.empty()) {
        sequence = resolveSequence(document, options.sequence, err);
        if (sequence < 0) return kExitUnknownChoice;
    }
    int exit = kExitOk;
    // exit is changed only when the list is wrong, so it alone tells failure from an empty
    // selection.
    const std::vector<uint8_t> selected = resolveGeosets(document, options.geosets, err, exit);
    if (exit != kExitOk) return exit;
    // ... and then the chosen sequence picked in the animation list.
    model.selectSequence(sequence);

    const std::string output = options.output.empty() ? defaultOutput(options.model, options.format) : options.output;
    // --check of a model converts it in memory and checks that: nothing is written.
    if (options.check && options.gameReady)
        return checkGameReadyImage(load->document, options, sequence, selected, options.model, out, err);
    // Works on the state whose sequence was selected just above, as the plain export does, so what
    // is checked matches what would be written.
    if (options.check) return checkPlainImage(model, options, sequence, selected, out, err);
    if (options.gameReady) {
        // A player name is tested before a package, because a player is written into
        // options.package as well; the other way round it would come out as an ordinary package.
        if (!options.player.empty()) return exportPlayer(load->document, options, selected, out, err);
        if (!options.package.empty()) return exportPackage(load->document, options, sequence, selected, output, out, err);
        return exportGameReady(load->document, options, sequence, selected, output, out, err);
    }
    return exportPlain(model, options, sequence, selected, output, out, err);
}

}  // namespace tess::cli
