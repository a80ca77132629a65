/*
 * Turns the command line's options into game-ready exports, packages and checks of one model.
 * gameReadyOptions translates the options for all of these builds and resolves sequences and tags
 * first, so a wrong choice ends with an exit code before anything is built. The exports and the
 * in-memory check then look at the report's ok flag: refuse words a failure, while a success goes
 * on to its figures or check and its warnings. A file given to be checked skips all this and goes
 * to the checker that its first bytes call for.
 */
#include "cli/game_ready_cli.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string_view>
#include <vector>

#include "cli/check_print.h"
#include "cli/cli_support.h"
#include "cli/json_text.h"
#include "cli/outcome.h"
#include "cli/progress.h"
#include "export/attachment_tags.h"
#include "md3/game_ready.h"
#include "iqm/iqm_check.h"
#include "md3/md3_check.h"
#include "io/file_io.h"
#include "io/letter_case.h"
#include "model/mdl_lexer.h"
#include "package/export_write.h"
#include "package/package.h"

namespace tess::cli {
namespace {

// "all", or a comma-separated list of indices, index ranges (2-5) and names, kept in its order; an
// exit code when it is wrong.
int resolveSequenceList(const MdxDocument& model, const std::string& list, std::vector<int32_t>& chosen, std::ostream& err) {
    const auto count = static_cast<int64_t>(model.sequences.size());
    // The word means every sequence only when it is the whole list; in "all,2" it is looked up as
    // a name like any other. A model without sequences succeeds here and leaves chosen empty,
    // which gameReadyOptions then answers with a warning about the bind pose.
    if (trim(list) == "all") {
        for (int64_t i = 0; i < count; ++i) chosen.push_back(static_cast<int32_t>(i));
        return kExitOk;
    }
    for (const std::string& item : splitList(list)) {
        if (item.empty()) {
            error(err) << "--sequences: an empty entry in \"" << list << "\"\n";
            return kExitUsage;
        }
        // A name may have a dash too: what is no index or range is looked up by name.
        if (const std::optional<IndexRange> range = parseIndexRange(item)) {
            // last is never below first, so this one test covers both ends. The message names the
            // first index that was typed and does not exist: with 3 sequences, "1-5" complains
            // about 5 and "4-5" about 4.
            if (range->last >= count) {
                reportNoSuchIndex(err, "sequence", range->first >= count ? range->first : range->last, count);
                return kExitUnknownChoice;
            }
            // Order and repeats are kept: "2,0-2" gives 2, 0, 1, 2.
            for (int64_t i = range->first; i <= range->last; ++i) chosen.push_back(static_cast<int32_t>(i));
            continue;
        }
        int64_t found = -1;
        // The match is exact, letter case included, and the first of several sequences with the
        // same name wins; a later one can be reached only by its index.
        for (int64_t i = 0; i < count && found < 0; ++i)
            if (model.sequences[static_cast<size_t>(i)].name == item) found = i;
        if (found < 0) {
            error(err) << "there is no sequence named \"" << item << "\"; the model has:";
            for (int64_t i = 0; i < count; ++i)
                err << (i ? ", " : " ") << '"' << model.sequences[static_cast<size_t>(i)].name << '"';
            err << "\n";
            return kExitUnknownChoice;
        }
        chosen.push_back(static_cast<int32_t>(found));
    }
    return kExitOk;
}

const char* plural(int64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// The tags of --tag NAME=ATTACHMENT beside the attachment points' own.
int tagOptions(const MdxDocument& model, const Options& options, GameReadyOptions& o, std::ostream& err) {
    std::vector<TagRename> renames;
    for (const std::string& item : options.tags) {
        // The split is at the first '=', so an attachment's name may hold one itself: "a=b=c" asks
        // for tag a at attachment "b=c". Nothing is trimmed, and an empty side is a usage error.
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) {
            error(err) << "--tag " << item << ": give NAME=ATTACHMENT, e.g. tag_flag=\"Hand Left Ref\"\n";
            return kExitUsage;
        }
        renames.push_back({item.substr(0, eq), item.substr(eq + 1)});
    }
    TagSelection selection = chooseTags(model, renames);
    if (!selection.error.empty()) {
        error(err) << options.model << ": " << selection.error << "\n";
        return kExitUnknownChoice;
    }
    // selection is moved away here, so its error has to be read before this. The hooks are set
    // even when no --tag was given, for the tags of the attachment points themselves.
    o.frameHooks = std::make_shared<AttachmentTagHooks>(model, std::move(selection));
    return kExitOk;
}

void printTags(const GameReadyReport& r, std::ostream& out) {
    if (r.tags.empty()) return;
    out << "Tags:";
    for (size_t i = 0; i < r.tags.size(); ++i) out << (i ? ", " : " ") << r.tags[i];
    out << "\n";
}

// The game-ready options of the command line; an exit code when it is wrong.
int gameReadyOptions(const MdxDocument& model, const Options& options, int32_t sequence, const std::vector<uint8_t>& selected,
                     GameReadyOptions& o, std::ostream& err) {
    o.scale = options.scale;
    // scaleGiven, not the value, tells a chosen scale from the default: --scale 1 turns the
    // fitting off, although 1.0 is also what scale holds when nothing was said.
    o.fitScale = !options.scaleGiven;
    o.threads = options.exportThreads;
    o.height = options.height;
    o.framesPerSecond = options.fps;
    o.frameBudget = options.frameBudget;
    o.minFramesPerSecond = options.minFps;
    o.fitWholeModel = options.fitWholeModel;
    // The cast comes after the multiplication, so fractions of a megabyte count: 1.5 gives 1572864
    // bytes.
    o.memoryBudget = static_cast<int64_t>(options.memoryBudgetMb * (1 << 20));
    o.maxFrames = options.maxFrames;
    // The limit is unsigned and may be larger than maxBytes can hold; capping it at INT64_MAX
    // keeps the cast from giving a negative limit.
    o.maxBytes = static_cast<int64_t>(std::min<uint64_t>(outputByteLimit(options), INT64_MAX));
    o.shader = options.shader;
    o.geosetSelected = selected;
    if (std::string why = checkGameShaderName(o.shader); !why.empty()) {
        error(err) << why << "\n";
        return kExitUsage;
    }
    if (!options.sequences.empty()) {
        // The list can be empty after a success only for "all" on a model without sequences: every
        // other item either adds at least one index or returns an error.
        if (const int exit = resolveSequenceList(model, options.sequences, o.sequences, err); exit != kExitOk) return exit;
        if (o.sequences.empty())
            warn(options, err, Warning(WarningCode::BindPose, "the model has no sequences; its bind pose is exported as one frame"));
    } else if (!model.sequences.empty()) {
        // A model without sequences skips this and keeps the list empty, so its bind pose is
        // exported and `sequence` is not used as an index into nothing.
        o.sequences = {sequence};
    }
    return tagOptions(model, options, o, err);
}

}  // namespace

void warnAll(const Options& options, const GameReadyReport& r, std::ostream& err) {
    for (const Warning& w : r.warnings) warn(options, err, w);
    // Said on their "Fitted:" lines; recorded too, since they lose data.
    for (const GameReadyAdjustment& a : r.adjustments) {
        // This does not depend on the "Fitted:" lines having been printed, so a quiet export or a
        // check with JSON output still has the loss on record.
        if (a.kind == GameReadyAdjustment::Kind::Clamped) recordWarning(options, Warning(WarningCode::SequenceClamped, warningSentence(a.text)));
        if (a.kind == GameReadyAdjustment::Kind::LeftOut) recordWarning(options, Warning(WarningCode::SequencesLeftOut, warningSentence(a.text)));
    }
}

int refuse(const Options& options, const GameReadyReport& r, std::ostream& err) {
    // A failed write is told apart first, because it alone gives kExitCannotWrite; the cases below
    // go through refuseModel as refusals of the model.
    if (r.fileError) {
        error(err) << r.fileError->message() << "\n";
        return kExitCannotWrite;
    }
    if (r.refusal == Refusal::OtherPackage) return refuseModel(options, err, r.error + "; --replace replaces it");
    // The report says why in a sentence for a message box, and which refusal it is.
    std::string why = warningSentence(r.error);
    if (r.refusal == Refusal::FrameLimit) why += " (--max-frames N lifts the limit)";
    if (r.refusal == Refusal::SizeLimit) why += ratioHint(options);
    // Only a model with nothing to draw gets the short reason that marks it as skipped; every
    // other refusal passes an empty one.
    return refuseModel(options, err, why, r.refusal == Refusal::NothingToDraw ? "nothing to draw" : "");
}

// The size is passed apart from the report because the callers count differently: exportGameReady
// gives the report's fileSize, exportPackage the bytes that writeExport counted.
void recordFigures(const Options& options, const GameReadyReport& r, uint64_t bytes) {
    if (!options.outcome) return;
    options.outcome->surfaces = r.surfaceCount;
    options.outcome->frames = r.frameCount;
    options.outcome->sequences = r.sequences;
    options.outcome->leftOut = r.leftOut;
    options.outcome->bytes = bytes;
}

// How to set each budget oneself.
const char* adjustmentHint(GameReadyAdjustment::Kind kind) {
    // There is no default, so that a compiler can warn when a new kind lacks its hint; the return
    // after the switch serves values outside the enum. Kinds with an empty hint have no option to
    // point to.
    switch (kind) {
        case GameReadyAdjustment::Kind::Frames: return " (--frame-budget N or --fps N changes it)";
        case GameReadyAdjustment::Kind::Memory: return " (--memory-budget MB changes the hunk share)";
        case GameReadyAdjustment::Kind::Scale: return " (--scale S or --height H sets the scale)";
        case GameReadyAdjustment::Kind::Clamped: return " (--fit-whole-model scales the whole model instead)";
        case GameReadyAdjustment::Kind::LeftOut: return " (--min-fps N or --sequences LIST changes what is kept)";
        case GameReadyAdjustment::Kind::Zone:
        case GameReadyAdjustment::Kind::Surfaces: return "";
    }
    return "";
}

void printAdjustments(const GameReadyReport& r, std::ostream& out) {
    for (const GameReadyAdjustment& a : r.adjustments) out << "Fitted: " << a.text << adjustmentHint(a.kind) << "\n";
}

bool endsWithPk3(const std::string& path) { return endsWithIgnoringCase(path, ".pk3"); }

bool looksLikeModel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // gcount cuts the buffer to what was really read, so a short file is not judged with zero
    // padding behind it. A file that cannot be opened leaves it empty, and the size test then
    // keeps the four-byte view from reading past the end. Text models count too, through
    // looksLikeMdl.
    std::vector<uint8_t> start(4096);
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(in.gcount()));
    return (start.size() >= 4 && std::string_view(reinterpret_cast<const char*>(start.data()), 4) == "MDLX") ||
           looksLikeMdl(start);
}

namespace {

bool startsWith(const std::vector<uint8_t>& bytes, std::string_view magic) {
    // The size test has to come first: std::equal reads as many bytes as magic has, whatever bytes
    // holds.
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// The frame tables beside an IQM that make the game ask it for frames: a player's animation.cfg
// beside lower.iqm or upper.iqm, and the export's own tables beside any IQM.
void checkFrameTablesBeside(const std::string& path, IqmCheckReport& report) {
    namespace fs = std::filesystem;
    // Lower-cased so that "Lower.IQM" is also taken for a player's part.
    const std::string file = lowerAscii(fs::path(path).filename().string());
    struct Table {
        std::string path;
        FrameTableKind kind;
    };
    std::vector<Table> tables = {{animationCfgPath(path), FrameTableKind::Sequences}, {frameGroupsPath(path), FrameTableKind::FrameGroups}};
    // A player's two parts share the one animation.cfg in their folder, so the kind pushed below
    // says for which part it is to be read.
    const std::string playerCfg = (fs::path(path).parent_path() / "animation.cfg").string();
    if (file == "lower.iqm") tables.push_back({playerCfg, FrameTableKind::PlayerLower});
    if (file == "upper.iqm") tables.push_back({playerCfg, FrameTableKind::PlayerUpper});
    for (const Table& t : tables) {
        // With an error_code, is_regular_file does not throw. A table that is not there is normal
        // and is passed over.
        std::error_code ec;
        if (!fs::is_regular_file(t.path, ec)) continue;
        const Result<std::vector<uint8_t>> text = readFile(t.path);
        if (text) checkFrameTable(report, std::string_view(reinterpret_cast<const char*>(text->data()), text->size()), t.kind, t.path);
    }
}

}  // namespace

int checkModelFile(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    const Result<std::vector<uint8_t>> bytes = readFile(path);
    if (!bytes) {
        error(err) << bytes.error().message() << "\n";
        return kExitBadInput;
    }
    // Whatever lacks the IQM magic goes to the MD3 checker, so a file of some other kind gets that
    // checker's findings; kExitBadInput is kept for files that cannot be read.
    if (!startsWith(*bytes, "INTERQUAKEMODEL")) return printCheck(path, checkMd3(*bytes), json, out);
    IqmCheckReport report = checkIqm(*bytes);
    // The tables' findings go into the same report, so this has to run before printCheck, which
    // draws the exit code from it.
    checkFrameTablesBeside(path, report);
    return printCheck(path, report, json, out);
}

int checkOne(const Options& options, const std::string& path, std::ostream& out, std::ostream& err) {
    return checkModelFile(path, options.json, out, err);
}

int exportGameReady(const std::shared_ptr<const MdxDocument>& document, const Options& options, int32_t sequence, const std::vector<uint8_t>& selected,
                    const std::string& output, std::ostream& out, std::ostream& err) {
    GameReadyOptions o;
    if (const int exit = gameReadyOptions(*document, options, sequence, selected, o, err); exit != kExitOk) return exit;
    const bool toStdout = output == "-";
    // Without --shader, each surface names its material's shader as the package would, and a skin
    // beside the model says so too.
    PackageOptions p;
    // Standard output has no file name to take the name from, so the model's path serves instead.
    p.name = toStdout ? options.model : output;
    p.modelPath = options.model;
    p.textureRoots = options.textureRoots;
    p.team = options.team;
    p.format = options.format;
    PoseProgress progress(options, err, 0);
    // The callback holds progress by reference, so progress has to outlive the build that calls
    // it.
    o.framePosed = [&progress](int64_t posed, int64_t total) { progress.update(posed, total); };
    // p takes a copy of o, so the callback has to be set before this line. The layer shaders set
    // on o further down reach only the standard output build, which works from o and not from p.
    p.gameReady = o;
    WrittenExport written;
    // r refers to a member inside written, so it stays valid when writeExport's result is assigned
    // to written as a whole: after either branch it shows the new report.
    GameReadyReport& r = written.package.report;
    if (toStdout) {
        // Standard output takes the model alone: frame tables and a skin need a file to stand beside.
        if (const std::optional<PackageShaderNames> names = bareModelShaderNames(document, p)) o.layerShaders = names->layerShaders();
        GameReadyModel image = buildGameReadyModel(document, o, options.format);
        // Only the report is moved out; the image's bytes are a separate member and are still
        // written below.
        r = std::move(image.report);
        written.written = {output};
        if (r.ok && options.stdoutData) {
            // Cleared so that a value left by some earlier call is not given as the reason; if it
            // is still 0 after a failure, streamFailure says just that the stream failed. The
            // flush belongs to the test because write may only fill a buffer, and a broken pipe
            // then shows at the flush.
            errno = 0;
            options.stdoutData->write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
            if (!options.stdoutData->flush()) {
                error(err) << streamFailure("standard output", errno).message() << "\n";
                return kExitCannotWrite;
            }
        }
    } else {
        written = writeExport(document, p, {ExportKind::BareModel, output});
    }
    // Ends the progress display before the refusal or the summary below is printed.
    progress.finish();
    if (!r.ok) {
        return refuse(options, r, err);
    }
    for (const std::string& path : written.written) recordOutput(options, path);
    recordFigures(options, r, r.fileSize);
    // When the model's bytes go to standard output, the summary goes to err, so that no text is
    // mixed into the model.
    std::ostream& status = toStdout ? err : out;
    if (!options.quiet) {
        const bool iqm = options.format == OutputFormat::Iqm;
        status << "Wrote " << (toStdout ? "standard output" : output) << " (game-ready" << (iqm ? " IQM" : "") << "): " << r.surfaceCount
               << (iqm ? plural(r.surfaceCount, " mesh, ", " meshes, ") : plural(r.surfaceCount, " surface, ", " surfaces, ")) << r.frameCount << plural(r.frameCount, " frame", " frames")
               << " in " << r.sequences.size() << plural(static_cast<int64_t>(r.sequences.size()), " sequence, ", " sequences, ")
               << r.fileSize << " bytes\n";
        printTags(r, status);
        for (const std::string& path : r.frameTablePaths) status << "Wrote " << path << "\n";
        if (!written.skinPath.empty()) status << "Wrote " << written.skinPath << "\n";
        printAdjustments(r, status);
    }
    warnAll(options, r, err);
    // The model itself is written and recorded by now. A frame table or skin that failed beside it
    // still makes the exit code kExitCannotWrite, but only after every failure has been printed.
    for (const Error& failure : r.frameTableErrors) error(err) << failure.message() << "\n";
    if (written.skinError) error(err) << written.skinError->message() << "\n";
    return r.frameTableErrors.empty() && !written.skinError ? kExitOk : kExitCannotWrite;
}

std::optional<GameReadyReport> gameReadyPlan(const std::shared_ptr<const MdxDocument>& document, const Options& options,
                                             std::ostream& err) {
    GameReadyOptions o;
    if (gameReadyOptions(*document, options, 0, {}, o, err) != kExitOk) return std::nullopt;
    if (options.sequences.empty()) {
        // gameReadyOptions has already put sequence 0 into the list, so without the clear it would
        // be there twice. For a model with 3 sequences the plan covers 0, 1 and 2.
        o.sequences.clear();
        for (size_t i = 0; i < document->sequences.size(); ++i) o.sequences.push_back(static_cast<int32_t>(i));
    }
    // A plan must leave nothing on disk, so the frame tables are switched off.
    o.writeFrameTables = false;
    // The report is returned whatever its ok flag says: null stands for wrong options only, and a
    // caller has to look at ok to see a refusal.
    return buildGameReadyMd3(document, o).report;
}

int checkGameReadyImage(const std::shared_ptr<const MdxDocument>& document, const Options& options, int32_t sequence,
                        const std::vector<uint8_t>& selected, const std::string& label, std::ostream& out,
                        std::ostream& err) {
    GameReadyOptions o;
    if (const int exit = gameReadyOptions(*document, options, sequence, selected, o, err); exit != kExitOk) return exit;
    o.writeFrameTables = false;
    const GameReadyModel image = buildGameReadyModel(document, o, options.format);
    if (!image.report.ok) {
        return refuse(options, image.report, err);
    }
    // With JSON, out has to hold the check's JSON alone, so these lines are left out; the warnings
    // go to err and cannot disturb it.
    if (!options.json) printAdjustments(image.report, out);
    warnAll(options, image.report, err);
    // The format is known from the options, so the checker is chosen by it and not by the first
    // bytes as in checkModelFile.
    if (options.format == OutputFormat::Iqm) return printCheck(label, checkIqm(image.bytes), options.json, out);
    return printCheck(label, checkMd3(image.bytes), options.json, out);
}

int exportPackage(const std::shared_ptr<const MdxDocument>& document, const Options& options, int32_t sequence,
                  const std::vector<uint8_t>& selected, const std::string& output, std::ostream& out, std::ostream& err) {
    PackageOptions p;
    if (const int exit = gameReadyOptions(*document, options, sequence, selected, p.gameReady, err); exit != kExitOk)
        return exit;
    p.name = output;
    p.modelPath = options.model;
    p.textureRoots = options.textureRoots;
    p.team = options.team;
    p.format = options.format;
    PoseProgress progress(options, err, 0);
    p.gameReady.framePosed = [&progress](int64_t posed, int64_t total) { progress.update(posed, total); };
    // The ending of the path alone decides between archive and folder; what may already stand
    // there is not looked at here.
    const ExportKind kind = endsWithPk3(options.package) ? ExportKind::PackageZip : ExportKind::PackageFolder;
    // Without options.replace, a package of the same name from another model comes back as
    // Refusal::OtherPackage, and refuse then names the option that replaces it.
    const WrittenExport written = writeExport(document, p, {kind, options.package, options.replace});
    progress.finish();
    const Package& package = written.package;
    const GameReadyReport& r = package.report;
    if (!r.ok) {
        return refuse(options, r, err);
    }
    for (const std::string& path : written.written) recordOutput(options, path);
    recordFigures(options, r, written.bytes);
    if (!options.quiet) {
        out << "Wrote " << options.package << " (game package \"" << package.name << "\"): " << package.files.size()
            << plural(static_cast<int64_t>(package.files.size()), " file; ", " files; ") << r.surfaceCount
            << plural(r.surfaceCount, " surface, ", " surfaces, ") << r.frameCount << plural(r.frameCount, " frame", " frames")
            << " in " << r.sequences.size() << plural(static_cast<int64_t>(r.sequences.size()), " sequence\n", " sequences\n");
        for (const PackageFile& file : package.files) out << "  " << file.path << " (" << file.bytes.size() << " bytes)\n";
        printTags(r, out);
        printAdjustments(r, out);
    }
    // This stays outside the quiet test because warnAll also records lost data for --strict and
    // the report, which --quiet must not drop.
    warnAll(options, r, err);
    return kExitOk;
}

}  // namespace tess::cli
