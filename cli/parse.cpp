/*
 * Turns the command line into an Options value and runs the program with it. Rules between two
 * options are declared on the CLI11 app with needs and excludes, which app.parse enforces; those
 * that depend on values, paths or either of two options are checked by hand afterwards. Both kinds
 * throw CLI::ParseError, so one catch block words every usage error. parse gives an exit code when
 * the program should stop there and nullopt when it should go on, and main then attaches the
 * streams, calls run and flushes standard output.
 */
#include <CLI/CLI.hpp>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "cli/cli.h"
#include "cli/cli_support.h"
#include "cli/help_format.h"
#include "cli/option_values.h"
#include "cli/shell_completion.h"
#include "cli/texture_cli.h"

namespace tess::cli {

namespace {

// What the inputs allow: one output name for one model only, standard input alone.
void checkInputs(const Options& options, bool outputGiven, bool outDirGiven) {
    // A single folder counts as several inputs, because it may hold any number of models; the
    // checks on --output, --package and --player below all rely on this.
    const bool several = options.inputs.size() > 1 ||
                         (options.inputs.size() == 1 && std::filesystem::is_directory(options.inputs[0]));
    if (several && outputGiven && options.texture.empty())
        throw CLI::ValidationError("--output", "names one file; for several inputs or a folder use --out-dir");
    for (const std::string& input : options.inputs)
        if (input == "-" && (options.inputs.size() > 1 || outDirGiven))
            throw CLI::ValidationError("INPUT", "- (standard input) must be the only input, without --out-dir");
    // Standard input has no file name from which a default output could be made. With --info or
    // --check no output name is needed, so - alone is enough there.
    if (options.inputs.size() == 1 && options.inputs[0] == "-" && options.output.empty() && !options.info &&
        !options.check)
        throw CLI::ValidationError("INPUT", "- (standard input) needs -o FILE or -o - to say where the MD3 goes");
    if (several && !options.package.empty() && options.package.size() > 4 &&
        std::filesystem::path(options.package).extension() == ".pk3")
        throw CLI::ValidationError("--package", "one .pk3 holds one model; for several give a folder");
    if (several && !options.player.empty())
        throw CLI::ValidationError("--player", "names one player; convert several models into players one at a time");
}

// --format, else what the output's extension names, else MD3; a format and an extension that
// disagree, or an IQM with --plain (the window's plain MD3), are refused.
OutputFormat chooseFormat(const std::string& value, bool given, const Options& options, bool plain) {
    // Stays empty unless --format was given, so that a format asked for can be told from the MD3
    // default. Only then can it clash with the extension: "--format md3 -o a.iqm" is refused,
    // while "-o a.iqm" alone simply gives an IQM.
    std::optional<OutputFormat> chosen;
    if (given) {
        if (value != "md3" && value != "iqm") throw CLI::ValidationError("--format", "must be md3 or iqm, not '" + value + "'");
        chosen = value == "iqm" ? OutputFormat::Iqm : OutputFormat::Md3;
    }
    // With --texture the output is an image, so its extension says nothing about the model format
    // and is not looked at.
    const std::optional<OutputFormat> named = options.texture.empty() ? outputFormatOfPath(options.output) : std::nullopt;
    if (chosen && named && *chosen != *named)
        throw CLI::ValidationError("--format", value + ", but the output " + options.output + " ends in ." + outputFormatName(*named));
    const OutputFormat format = chosen ? *chosen : named.value_or(OutputFormat::Md3);
    // --format and --plain already exclude each other in the parser, so what reaches this test is
    // --plain with an output whose extension names an IQM.
    if (plain && format == OutputFormat::Iqm) throw CLI::ValidationError("--plain", "writes the window's plain MD3; an IQM is game-ready");
    return format;
}

}  // namespace

// Each option has to be declared before another can name it in needs or excludes, which fixes the
// order of the declarations: check comes before package, and package before player. An exclusion
// works both ways in CLI11, so it is written on one side only; needs works one way. The pointers
// are kept where later code asks count(), which tells an option that was given from one left at
// its default.
std::optional<int> parse(int argc, const char* const* argv, Options& options, std::ostream& out, std::ostream& err) {
    CLI::App app{"Converts a Warcraft III model (MDX, version 800) with its animation into a Quake III model "
                 "(MD3, baked vertex frames), or describes it.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + TESS_VERSION);
    app.formatter(std::make_shared<HelpFormatter>());
    // Must live as long as app is used: it remembers what each option wants, and the catch block
    // below asks it to reword CLI11's message for a missing value.
    OptionValues values;
    bool plainFlag = false, gameReadyFlag = false;
    // Kept apart from options.levelOfDetail, which is set only when --lod was given, so that an
    // explicit "--lod 0" differs from no --lod at all.
    int lodValue = 0;
    // Not marked as required here, because --texture, --man and --completion work without it; the
    // check after parsing asks for it once those cases are settled.
    auto* inputs = app.add_option("INPUT", options.inputs,
                                  "model files (MDX or MDL) and folders (searched for *.mdx and *.mdl, or *.md3 with "
                                  "--check); - reads standard input (required unless --texture is given)");
    auto* info = app.add_flag("--info", options.info, "describe the model: its sequences, geosets and nodes");
    auto* json = app.add_flag("--json", options.json, "with --info or --check: print the description or the findings as JSON");
    auto* output = app.add_option("-o,--output", options.output,
                                  "the MD3 or IQM file to write, - for standard output (default: INPUT with the "
                                  "format's extension); with --texture, the .png or .tga file")
                       ->option_text("FILE")
                       ->excludes(info);
    auto* sequence = app.add_option("--sequence", options.sequence, "the sequence to bake, by index or name (default: 0)")
                         ->option_text("N|NAME")
                         ->excludes(info);
    auto* geosets = app.add_option("--geosets", options.geosets, "the geosets to export, e.g. 0,1,3 or 0-2,5 (default: all)")
        ->option_text("LIST")
        ->excludes(info);
    auto* shader = app.add_option("--shader", options.shader, "the shader name of every surface (default: none)")
                       ->option_text("NAME")
                       ->excludes(info);
    auto* plain = app.add_flag("--plain", plainFlag,
                               "write the MD3 exactly as the desktop program's \"Convert To MD3\" does: one surface "
                               "per geoset, the sequence at 15 frames per second, no normals or bounds, coordinates "
                               "past 512 units clamped")
                      ->excludes(info);
    // Giving this changes no setting, since options.gameReady is taken from plainFlag alone. It
    // lets the default be spelled out, and refuses the contradiction with --plain.
    app.add_flag("--game-ready", gameReadyFlag,
                 "the default: an MD3 that engines load, light and cull correctly, surfaces split to 999 vertices and "
                 "1999 triangles, normals, frame bounds, visibility, sized to fit")
        ->excludes(info)
        ->excludes(plain);
    std::string formatValue;
    auto* format = app.add_option("--format", formatValue,
                                  "md3 (the default) or iqm: a skeletal model that ioquake3-family engines load, every "
                                  "sequence at its full rate, with no frame or memory budget (-o FILE.iqm chooses it too)")
                       ->option_text("md3|iqm")
                       ->excludes(info)
                       ->excludes(plain);
    app.add_flag("--literal-pose", options.literalPose,
                 "with --plain: pose every frame with the reference path (slower; writes the same bytes)")
        ->needs(plain);
    auto* scale = values.positive(app, "--scale", options.scale, "0.5",
                                  "multiply positions by S exactly (default: 1, lowered to fit the MD3's 16-bit range)")
                      ->option_text("S")
                      ->excludes(plain);
    // Height and scale both decide the size of the model, so only one may be given;
    // --fit-whole-model excludes --scale for the same reason but may be combined with --height.
    values.positive(app, "--height", options.height, "56",
                    "scale the standing pose to H units tall, counting what it draws (a player is about 56)")
        ->option_text("H")
        ->excludes(plain)
        ->excludes(scale);
    // The lower bound is above zero because this is a rate to sample at. --min-fps may be 0, since
    // it is only a floor for thinning.
    values.number(app, "--fps", options.fps, 0.001, 1000, "24", "frames per second of each sequence (default: 15)")
        ->option_text("N")
        ->excludes(plain);
    // The upper bound is 2147483648, one more than an int can hold, so the shift is done in
    // int64_t and the 64-bit overload of whole is used.
    auto* frameBudget = values.whole(app, "--frame-budget", options.frameBudget, 1, int64_t{1} << 31, "512",
                 "the most frames the file holds; the longest sequences are thinned first (default: 1024)")
        ->excludes(plain);
    auto* minFps = values.number(app, "--min-fps", options.minFps, 0, 1000, "2",
                  "the least rate the budgets thin a sequence to; when they cannot hold every sequence at it, whole "
                  "sequences are left out, the least needed first (default: 5)")
        ->option_text("N")
        ->excludes(plain);
    auto* fitWholeModel = app.add_flag("--fit-whole-model", options.fitWholeModel,
                 "scale the whole model down until every sequence fits the MD3's range, rather than clamping a "
                 "sequence that alone reaches further than the standing pose")
        ->excludes(plain)
        ->excludes(scale);
    auto* memoryBudget = values.number(app, "--memory-budget", options.memoryBudgetMb, 0.001, 1e6, "64",
                  "the model's share of the engine's hunk in MB while it loads, frames thinned to fit (default: 32, "
                  "beside a map in a player's 128)")
        ->option_text("MB")
        ->excludes(plain);
    auto* lod = values.whole(app, "--lod", lodValue, 0, INT32_MAX, "1",
                 "read the geosets of level of detail N of a newer model (default: 0, the finest) and those of every "
                 "level");
    values.whole(app, "--max-frames", options.maxFrames, 1, int64_t{1} << 31, "200000",
                 "refuse an output of more frames than N before writing anything (default: 100000)");
    // A ratio of at least 1 means the limit is never below the size of the model itself: for a
    // 2000 byte model, the smallest limit that can be asked for is 2000 bytes.
    values.number(app, "--max-ratio", options.maxRatio, 1, 1e9, "5000",
                  "refuse an MD3 more than R times as large as its model before writing anything (default: 1000; real "
                  "models stay under 250)")
        ->option_text("R");
    app.add_option("--sequences", options.sequences,
                   "the sequences to bake one after another, \"all\" or e.g. 0,2-4,Walk; writes frame tables beside "
                   "the MD3")
        ->option_text("all|LIST")
        ->excludes(plain)
        ->excludes(sequence);
    // Without allow_extra_args(false) an option that fills a list would go on taking the words
    // after its value, so "--tag a=b model.mdx" would swallow the input. Each use takes one value
    // and the option is repeated for more. --textures and --anim follow the same rule.
    app.add_option("--tag", options.tags,
                   "name the tag of the attachment point ATTACHMENT (matched without stray spaces or case) NAME; given "
                   "again for the same point, a further tag there (repeatable)")
        ->option_text("NAME=ATTACHMENT")
        ->allow_extra_args(false)
        ->excludes(plain);
    auto* check = app.add_flag("--check", options.check,
                 "check each MD3 INPUT for what engines refuse or get wrong; with an MDX INPUT, check the MD3 "
                 "that the conversion would write, writing nothing")
        ->excludes(info);
    auto* package = app.add_option("--package", options.package,
                                   "write a game package, the MD3 with its skin, shader script and "
                                   "textures as TGA under models/NAME/ and scripts/, into the folder DIR or the zip "
                                   "FILE.pk3 (NAME from the output's file name)")
                        ->option_text("DIR|FILE.pk3")
                        ->excludes(plain)
                        ->excludes(shader)
                        ->excludes(check);
    // This and --team are useful with either --info or --package. needs would demand every option
    // it names, so the choice between the two is tested after parsing instead.
    auto* textures = app.add_option("--textures", options.textureRoots,
                                    "with --info or --package: a folder to look for the textures in before the model's "
                                    "own and those above it (repeatable, searched in order)")
                         ->option_text("DIR")
                         ->allow_extra_args(false);
    auto* team = values.whole(app, "--team", options.team, 0, 11, "1",
                              "with --info or --package: the player 0 to 11 whose team colour and glow are looked for");
    auto* player = app.add_option("--player", options.player,
                                  "with --package: write the model as the player model NAME (models/players/NAME/: "
                                  "lower, upper and head, animation.cfg, skins, icon), sized to a player (56 units) unless "
                                  "--height or --scale says otherwise")
                       ->option_text("NAME")
                       ->needs(package);
    // Needing --player is enough to need --package as well, because --player itself needs it; the
    // same holds for --anim.
    app.add_option("--split-bones", options.splitBones,
                   "with --player: the bones at and below which the head and the upper body are cut, in place of "
                   "the parents of the Head Ref and Chest Ref attachments")
        ->option_text("HEAD,CHEST")
        ->needs(player);
    app.add_option("--anim", options.anims,
                   "with --player: play the game animation GAME_ANIM (e.g. LEGS_RUN) with the sequence SEQUENCE "
                   "(name or index) (repeatable)")
        ->option_text("GAME_ANIM=SEQUENCE")
        ->allow_extra_args(false)
        ->needs(player);
    // The inputs are excluded, so the image named here is the only thing converted. Needing
    // --output also rules out --out-dir, which excludes it.
    app.add_option("--texture", options.texture,
                   "convert the image IN (BLP, DDS, BMP, PNG, TGA or JPEG) to the PNG or TGA file given with -o, "
                   "keeping its alpha")
        ->option_text("IN")
        ->needs(output)
        ->excludes(inputs)
        ->excludes(info)
        ->excludes(sequence)
        ->excludes(geosets)
        ->excludes(shader)
        ->excludes(plain)
        ->excludes(check);
    auto* outDir = app.add_option("--out-dir", options.outDir,
                                  "write the outputs under DIR, mirroring the inputs' paths (a folder's models keep "
                                  "their place below it)")
                       ->option_text("DIR")
                       ->excludes(output);
    values.whole(app, "-j,--jobs", options.jobs, 1, 1024, "4",
                 "convert N models at once (default: one per core, fewer when memory would not hold the largest "
                 "models' conversions)");
    app.add_option("--report", options.report,
                   "write FILE.json describing every input: its status, the files written, the warnings, surfaces, "
                   "frames, bytes and seconds")
        ->option_text("FILE.json");
    app.add_flag("--replace", options.replace,
                 "with --package DIR: replace a package of the same name that another model wrote there (without it, "
                 "that is refused)")
        ->needs(package);
    app.add_flag("--in-place", options.inPlace,
                 "overwrite an existing file where it stands when its folder allows no new file beside it (a write "
                 "interrupted there leaves neither the old file nor the new one)");
    app.add_flag("--strict", options.strict,
                 "fail (exit 7) on warnings that mean lost data: input cut short, coordinates clamped, nothing "
                 "exported, textures missing");
    auto* quiet = app.add_flag("-q,--quiet", options.quiet, "print errors only");
    app.add_flag("-v,--verbose", options.verbose, "say more: the job count, and in a batch each file written, each model skipped and each note")->excludes(quiet);
    app.footer(helpFooter());
    // For the build, which installs what they print: not listed in the help.
    bool manPage = false;
    std::string completion;
    // An empty group name is what keeps these two options out of CLI11's help.
    app.add_flag("--man", manPage)->group("");
    app.add_option("--completion", completion)->group("");
    try {
        app.parse(argc, argv);
        // Handled before the checks below, so that neither this nor --completion asks for an
        // INPUT.
        if (manPage) {
            printManPage(app, out);
            return kExitOk;
        }
        if (!completion.empty()) {
            if (printCompletion(app, completion, out)) return kExitOk;
            // Reached when printCompletion returns false for the name. An empty name does not come
            // here: it skips this block and is refused by refuseEmptyValues.
            throw CLI::ValidationError("--completion must be " + std::string(kCompletionShells) + ", not '" + completion + "'");
        }
        // Must come before the tests that follow, which read an empty string as "not given".
        // Otherwise "--package ''" would pass for no package at all.
        refuseEmptyValues(app);
        if (options.texture.empty() && options.inputs.empty()) throw CLI::RequiredError("INPUT");
        for (const std::string& root : options.textureRoots) {
            std::error_code ec;
            // The error_code overloads keep a path that cannot be examined from throwing a
            // filesystem exception, which the catch block for ParseError would not take.
            if (!std::filesystem::is_directory(root, ec))
                throw CLI::ValidationError("--textures", root + (std::filesystem::exists(root, ec) ? " is not a folder" : " does not exist"));
        }
        for (const CLI::Option* lookup : {textures, team})
            if (lookup->count() && !info->count() && !package->count())
                throw CLI::ValidationError(lookup->get_name(), "needs --info or --package");
        if (json->count() && !info->count() && !check->count()) throw CLI::ValidationError("--json", "needs --info or --check");
        if (!options.texture.empty() && !imageFileType(options.output))
            throw CLI::ValidationError("--output", "with --texture, the file must end in .png or .tga");
        checkInputs(options, output->count() > 0, outDir->count() > 0);
        // The value of options.scale cannot show whether the user chose it, so that is recorded
        // separately.
        options.scaleGiven = scale->count() > 0;
        options.gameReady = !plainFlag;
        // The inputs and output are checked first, and the format must be settled before the next
        // test, which refuses the options for fitting an MD3 when an IQM is written.
        options.format = chooseFormat(formatValue, format->count() > 0, options, plainFlag);
        // An IQM keeps every frame at its rate and its float positions: there is nothing to fit.
        if (options.format == OutputFormat::Iqm)
            for (const CLI::Option* fitting : {frameBudget, minFps, fitWholeModel, memoryBudget})
                if (fitting->count())
                    throw CLI::ValidationError(fitting->get_name(), "fits an MD3 to its frame, memory and 16-bit limits; an IQM has none to fit");
        if (lod->count()) options.levelOfDetail = lodValue;
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version by throwing as well, with exit code 0. app.exit
        // prints their text, and the run ends as a success rather than as a usage error.
        if (e.get_exit_code() == 0) {
            app.exit(e, out, err);
            return kExitOk;
        }
        error(err) << values.reworded(app, e) << "\n" << kProgram << ": run '" << kProgram << " --help' for the options\n";
        return kExitUsage;
    }
    return std::nullopt;
}

int main(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal,
         int terminalWidth) {
    Options options;
    // A value here means that parse has already printed all there is to say, so nothing is run.
    // The streams are attached to options only after this point, and parse does not use them.
    if (auto code = parse(argc, argv, options, out, err)) return *code;
    options.in = &in;
    // Data written to standard output, such as an MD3 for "-o -", goes through the same stream as
    // the messages, so the one flush below covers both.
    options.stdoutData = &out;
    options.errIsTerminal = errIsTerminal;
    options.terminalWidth = terminalWidth;
    const int code = run(options, out, err);
    // What was printed is part of the result: standard output that could not take it (a full
    // device, a reader gone) fails the run, after whatever else it did.
    errno = 0;
    // errno was cleared just before, so a cause left over from the run is not blamed for this
    // failure. The code returned here replaces the one from run, even when that reported an error
    // of its own.
    if (!out.flush()) {
        error(err) << streamFailure("standard output", errno).message() << "\n";
        return kExitCannotWrite;
    }
    return code;
}

// For callers without a standard input or a terminal: reading - meets the end of the input at once
// instead of waiting. The empty stream is a local that outlives the call, as options.in points to
// it throughout.
int main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::istringstream nothing;
    return main(argc, argv, nothing, out, err, false);
}

}  // namespace tess::cli
