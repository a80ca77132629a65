/*
 * Turns the command line's choices into a request for a player package, has the package built in
 * memory, writes it as a folder or a .pk3 and prints what went into it. A malformed --anim or a
 * refused model ends the run before anything is written. Once the files are out, their paths and
 * figures are recorded and the warnings passed on ahead of the quiet test, so --quiet skips the
 * summary but not those steps.
 */
#include "cli/player_cli.h"

#include <ostream>

#include "cli/cli_support.h"
#include "cli/game_ready_cli.h"
#include "cli/outcome.h"
#include "io/number_text.h"
#include "package/export_write.h"
#include "package/player_package.h"

namespace tess::cli {
namespace {

// Why no player was written, with the model's path. An --anim or --split-bones choice the model
// does not have is a wrong choice, anything else a refusal of the model (one with nothing to draw
// is skipped in a batch).
int refusePlayer(const Options& options, const GameReadyReport& r, std::ostream& err) {
    if (r.refusal == Refusal::UnknownChoice) {
        error(err) << options.model << ": " << r.error << "\n";
        return kExitUnknownChoice;
    }
    return refuseModel(options, err, warningSentence(r.error), r.refusal == Refusal::NothingToDraw ? "nothing to draw" : "");
}

// Adds up the contents of the files alone. What a zip adds in headers or saves by compression is
// not counted, so the sum can differ from the size of a .pk3 on disk.
uint64_t packageBytes(const std::vector<PackageFile>& files) {
    uint64_t bytes = 0;
    for (const PackageFile& file : files) bytes += file.bytes.size();
    return bytes;
}

}  // namespace

int exportPlayer(const std::shared_ptr<const MdxDocument>& document, const Options& options,
                 const std::vector<uint8_t>& selected, std::ostream& out, std::ostream& err) {
    PlayerPackageOptions p;
    p.name = options.player;
    p.package.modelPath = options.model;
    p.package.textureRoots = options.textureRoots;
    p.package.team = options.team;
    p.package.gameReady.geosetSelected = selected;
    p.package.gameReady.threads = options.exportThreads;
    p.package.format = options.format;
    // The limit is unsigned and maxBytes is signed: a limit above INT64_MAX is held there, because
    // the bare cast would turn it negative.
    p.package.gameReady.maxBytes = static_cast<int64_t>(std::min<uint64_t>(outputByteLimit(options), INT64_MAX));
    p.package.gameReady.minFramesPerSecond = options.minFps;
    p.splitBones = options.splitBones;
    // Scale and height are passed on only when given; otherwise the defaults of
    // PlayerPackageOptions stand.
    if (options.scaleGiven) p.scale = options.scale;
    if (options.height > 0) p.height = options.height;
    for (const std::string& item : options.anims) {
        // The first '=' divides the item, so a sequence name may hold one itself:
        // LEGS_RUN=Walk=Fast gives LEGS_RUN and Walk=Fast. Nothing on either side of it is a usage
        // error.
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == item.size()) {
            error(err) << "--anim " << item << ": give GAME_ANIM=SEQUENCE, e.g. LEGS_RUN=\"Walk Fast\"\n";
            return kExitUsage;
        }
        p.animations.push_back({trim(item.substr(0, eq)), trim(item.substr(eq + 1))});
    }
    if (!options.sequences.empty() || !options.tags.empty())
        warning(err) << "--sequences and --tag do not apply to a player model; its animations and tags are the game's\n";

    const PlayerPackage player = buildPlayerPackage(document, p);
    const GameReadyReport& r = player.package.report;
    if (!r.ok) return refusePlayer(options, r, err);
    const std::vector<PackageFile>& files = player.package.files;
    const ExportKind kind = endsWithPk3(options.package) ? ExportKind::PackageZip : ExportKind::PackageFolder;
    const Result<std::vector<std::string>> written = writePackageFiles(player.package, kind, options.package);
    if (!written) {
        error(err) << written.error().message() << "\n";
        return kExitCannotWrite;
    }
    for (const std::string& path : *written) recordOutput(options, path);
    recordFigures(options, r, packageBytes(files));
    warnAll(options, r, err);
    if (options.quiet) return kExitOk;
    out << "Wrote " << options.package << " (player model \"" << player.package.name << "\", scale " << generalText(player.scale, 6)
        << "): " << countText(static_cast<int64_t>(files.size()), "file", "files") << "\n";
    // These names must keep the order of the player's triangles and frames arrays, which the loop
    // reads with the same index: 0 lower, 1 upper, 2 head.
    const char* parts[] = {"lower", "upper", "head"};
    for (size_t i = 0; i < 3; ++i)
        out << "  " << parts[i] << "." << outputFormatName(options.format) << ": " << countText(player.triangles[i], "triangle", "triangles") << ", "
            << countText(player.frames[i], "frame", "frames") << "\n";
    out << "Animations:\n";
    for (const std::string& line : player.mapping) out << "  " << line << "\n";
    for (const PackageFile& file : files) out << "  " << file.path << " (" << file.bytes.size() << " bytes)\n";
    return kExitOk;
}

}  // namespace tess::cli
