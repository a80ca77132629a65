#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/cli.h"
#include "cli/cli_support.h"
#include "cli/texture_cli.h"

namespace tess::cli {

std::optional<int> parse(int argc, const char* const* argv, Options& options, std::ostream& out, std::ostream& err) {
    CLI::App app{"Converts a Warcraft III model (MDX, version 800) with its animation into a Quake III model "
                 "(MD3, baked vertex frames), or describes it.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + TESS_VERSION);
    auto* model = app.add_option("MODEL", options.model, "the MDX file (required unless --texture is given)");
    auto* info = app.add_flag("--info", options.info, "describe the model: its sequences, geosets and nodes");
    auto* json = app.add_flag("--json", options.json, "with --info or --check: print the description or the findings as JSON");
    auto* output = app.add_option("-o,--output", options.output,
                                  "the MD3 file to write (default: MODEL with the extension .md3); with --texture, "
                                  "the .png or .tga file")
                       ->excludes(info);
    auto* sequence = app.add_option("--sequence", options.sequence, "the sequence to bake, by index or name (default: 0)")
                         ->excludes(info);
    auto* geosets = app.add_option("--geosets", options.geosets, "the geosets to export, e.g. 0,1,3 or 0-2,5 (default: all)")
        ->excludes(info);
    auto* shader = app.add_option("--shader", options.shader, "the shader name of every surface (default: none)")
                       ->excludes(info);
    auto* literalPose = app.add_flag("--literal-pose", options.literalPose,
                 "pose every frame with the reference path (slower; writes the same bytes)")
        ->excludes(info);
    auto* gameReady = app.add_flag("--game-ready", options.gameReady,
                                   "write an MD3 that engines load, light and cull correctly: surfaces split to "
                                   "999 vertices and 1999 triangles, normals, frame bounds, visibility")
                          ->excludes(info);
    auto* scale = app.add_option("--scale", options.scale,
                                 "with --game-ready: multiply positions by S exactly (default: 1, lowered to fit the "
                                 "MD3's 16-bit range)")
                      ->check(CLI::PositiveNumber)
                      ->needs(gameReady);
    app.add_option("--height", options.height, "with --game-ready: scale the bind pose to H units tall (a player is about 56)")
        ->check(CLI::PositiveNumber)
        ->needs(gameReady)
        ->excludes(scale);
    app.add_option("--fps", options.fps, "with --game-ready: frames per second of each sequence (default: 15)")
        ->check(CLI::Range(0.001, 1000.0))
        ->needs(gameReady);
    app.add_option("--frame-budget", options.frameBudget,
                   "with --game-ready: the most frames the file holds; the longest sequences are thinned first "
                   "(default: 1024)")
        ->check(CLI::Range(int64_t{1}, int64_t{1} << 31))
        ->needs(gameReady);
    app.add_option("--memory-budget", options.memoryBudgetMb,
                   "with --game-ready: the model's share of the engine's hunk in MB while it loads, frames thinned to "
                   "fit (default: 32, beside a map in a player's 128)")
        ->check(CLI::Range(0.001, 1e6))
        ->needs(gameReady);
    app.add_option("--max-frames", options.maxFrames,
                   "refuse an output of more frames than N before writing anything (default: 100000)")
        ->check(CLI::Range(int64_t{1}, int64_t{1} << 31));
    app.add_option("--sequences", options.sequences,
                   "with --game-ready: the sequences to bake one after another, \"all\" or e.g. 0,2-4,Walk; "
                   "writes frame tables beside the MD3")
        ->needs(gameReady)
        ->excludes(sequence);
    auto* check = app.add_flag("--check", options.check,
                 "check the MD3 file MODEL for what engines refuse or get wrong; with an MDX MODEL, check the MD3 "
                 "that the conversion writes")
        ->excludes(info);
    auto* package = app.add_option("--package", options.package,
                                   "with --game-ready: write a game package, the MD3 with its skin, shader script and "
                                   "textures as TGA under models/NAME/ and scripts/, into the folder DIR or the zip "
                                   "FILE.pk3 (NAME from the output's file name)")
                        ->option_text("DIR|FILE.pk3")
                        ->needs(gameReady)
                        ->excludes(shader)
                        ->excludes(check);
    auto* textures = app.add_option("--textures", options.textureRoots,
                                    "with --info or --package: a folder to look for the textures in before the model's "
                                    "own and those above it (repeatable, searched in order)")
                         ->allow_extra_args(false);
    auto* team = app.add_option("--team", options.team,
                                "with --info or --package: the player 0..11 whose team colour and glow are looked for")
                     ->check(CLI::Range(0, 11));
    app.add_option("--texture", options.texture,
                   "convert the image IN (BLP, BMP, PNG, TGA or JPEG) to the PNG or TGA file given with -o, "
                   "keeping its alpha")
        ->option_text("IN")
        ->needs(output)
        ->excludes(model)
        ->excludes(info)
        ->excludes(sequence)
        ->excludes(geosets)
        ->excludes(shader)
        ->excludes(literalPose)
        ->excludes(gameReady)
        ->excludes(check);
    app.footer(
        "Exit status: 0 done, 2 wrong command line, 3 the model (or image) cannot be read, 4 no such sequence or geoset,\n"
        "5 the output cannot be written, 6 --check found what engines refuse or get wrong.");
    try {
        app.parse(argc, argv);
        if (options.texture.empty() && options.model.empty()) throw CLI::RequiredError("MODEL");
        if (json->count() && !info->count() && !check->count())
            throw CLI::ValidationError("--json", "needs --info or --check");
        options.scaleGiven = scale->count() > 0;
        for (const CLI::Option* lookup : {textures, team})
            if (lookup->count() && !info->count() && !package->count())
                throw CLI::ValidationError(lookup->get_name(), "needs --info or --package");
        if (!options.texture.empty() && !imageFileType(options.output))
            throw CLI::ValidationError("--output", "with --texture, the file must end in .png or .tga");
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, out, err);
        return code == 0 ? kExitOk : kExitUsage;
    }
    return std::nullopt;
}

int main(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Options options;
    if (auto code = parse(argc, argv, options, out, err)) return *code;
    return run(options, out, err);
}

}  // namespace tess::cli
