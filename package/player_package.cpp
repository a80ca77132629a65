#include "package/player_package.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "anim/fast_pose.h"
#include "export/drawn_extent.h"
#include "image/image_write.h"
#include "package/player_icon.h"
#include "package/player_parts.h"
#include "package/player_split.h"
#include "package/shader_text.h"

namespace tess {
namespace {

// Indexed by PlayerPart; buildPlayerPackage turns 0, 1 and 2 back into parts.
constexpr const char* kPartStems[3] = {"lower", "upper", "head"};

struct Placement {
    double scale = 1;
    float lift = 0;  // added to z, in model units, so that the lowest vertex lands at kPlayerFeet
};

// Sized and stood on the floor by what the standing pose draws (the first frame of TORSO_STAND's
// sequence); by what the bind pose draws when that is nothing.
Placement place(const std::shared_ptr<const MdxDocument>& document, const PlayerPackageOptions& options,
                const PlayerAnimations& plan) {
    DrawnPoser poser(document, options.package.gameReady.geosetSelected);
    const int32_t stand = plan.lines[static_cast<size_t>(PlayerAnim::TorsoStand)].sequence;
    DrawnExtent standing = poser.at(stand, document->sequences[static_cast<size_t>(stand)].start);
    if (standing.empty) standing = poser.at(-1, 0);
    Placement p;
    if (standing.empty) return p;
    const double lo = standing.min[2], hi = standing.max[2];
    p.scale = options.scale > 0 ? options.scale : hi - lo > 1e-6 ? options.height / (hi - lo) : 1.0;
    p.lift = static_cast<float>(kPlayerFeet / p.scale - lo);
    return p;
}

// The part's frames: lower the deaths and the legs', upper the deaths and the torso's, head one
// frame of Stand (the game draws the head's first frame only).
void chooseFrames(const PlayerAnimations& plan, PlayerPart part, GameReadyOptions& o) {
    // The two lists run in parallel; whatever the caller's options held in them is dropped.
    o.sequences.clear();
    o.sequenceFrameCounts.clear();
    const auto add = [&](const std::vector<PlayerClip>& clips) {
        for (const PlayerClip& c : clips) o.sequences.push_back(c.sequence), o.sequenceFrameCounts.push_back(c.frameCount);
    };
    if (part == PlayerPart::Head) {
        o.sequences = {plan.lines[static_cast<size_t>(PlayerAnim::TorsoStand)].sequence};
        o.sequenceFrameCounts = {1};
        return;
    }
    // The deaths go first in both parts, as on the timeline, so a BOTH_ frame has the same number
    // in lower and upper.
    add(plan.bothClips);
    add(part == PlayerPart::Lower ? plan.legsClips : plan.torsoClips);
}

// Whether an exported geoset has a triangle to cut: a model of attachments alone has none.
bool anyTriangle(const PlayerSplit& split, const std::vector<uint8_t>& selected) {
    for (size_t g = 0; g < split.triangles.size(); ++g)
        if ((selected.empty() || (g < selected.size() && selected[g])) && !split.triangles[g].empty()) return true;
    return false;
}

bool usesTeamTextures(const MdxDocument& model) {
    return std::any_of(model.textures.begin(), model.textures.end(),
                       [](const Texture& t) { return t.replaceableId == 1 || t.replaceableId == 2; });
}

class Assembly {
public:
    // A file once; a part's shader script adds the shaders the parts before it did not use.
    void add(PackageFile file) {
        if (paths_.insert(file.path).second) {
            files_.push_back(std::move(file));
            return;
        }
        if (!file.path.ends_with(".shader")) return;
        for (PackageFile& had : files_) {
            if (had.path != file.path) continue;
            const std::string merged = mergedScript({had.bytes.begin(), had.bytes.end()}, {file.bytes.begin(), file.bytes.end()});
            had.bytes.assign(merged.begin(), merged.end());
        }
    }
    void warn(const Warning& w) {
        if (warned_.insert(w.text).second) warnings_.push_back(w);
    }
    std::vector<PackageFile> files_;
    std::vector<Warning> warnings_;

private:
    std::set<std::string> paths_, warned_;
};

// Each team's skins: the default with the chosen team's colours, red and blue with players 0 and 1's
// in folders of their own (their shader scripts name the same materials).
struct Skin {
    const char* suffix;
    int team;
    bool main() const { return std::string_view(suffix) == "default"; }
};

// Builds the parts as game packages of their own and gathers their files.
class PartBuilder {
public:
    PartBuilder(const std::shared_ptr<const MdxDocument>& document, const PlayerPackageOptions& options,
                const PlayerAnimations& plan, const PlayerSplit& split, const PlayerTagPoints& points,
                const Placement& placement, std::string name)
        : document_(document), options_(options), plan_(plan), split_(split), points_(points), placement_(placement),
          name_(std::move(name)), folder_("models/players/" + name_ + "/") {}

    const std::string& folder() const { return folder_; }

    // The part's MD3 (with the main skin) and its skin and textures; nothing when it was built,
    // else its refused report, whose sentence names the part's file.
    std::optional<GameReadyReport> build(PlayerPart part, const Skin& skin, PlayerPackage& out) {
        const auto p = static_cast<size_t>(part);
        PackageOptions po = options_.package;
        po.team = skin.team;
        po.name = skin.main() ? name_ : name_ + "_" + skin.suffix;
        po.folder = skin.main() ? folder_ : folder_ + skin.suffix + "/";
        po.fileStem = kPartStems[p];
        GameReadyOptions& o = po.gameReady;
        o.scale = placement_.scale;
        o.writeFrameTables = false;
        // animation.cfg numbers every clip: none may be left out.
        o.dropSequences = false;
        o.modelName = kPartStems[p];
        chooseFrames(plan_, part, o);
        o.frameHooks = std::make_shared<PlayerPartHooks>(part, split_, points_, placement_.lift);
        Package built = buildPackage(document_, po);
        const std::string model = std::string(".") + outputFormatName(po.format);
        if (!built.report.ok) {
            built.report.error = std::string(kPartStems[p]) + model + ": " + built.report.error;
            return std::move(built.report);
        }
        const std::string skinPath = po.folder + po.fileStem + "_default.skin";
        for (PackageFile& file : built.files) {
            if (file.path == skinPath) file.path = skinFile(p, skin.suffix);
            if (skin.main() || !file.path.ends_with(model)) assembly.add(std::move(file));
        }
        if (!skin.main()) return std::nullopt;
        out.package.superseded.insert(out.package.superseded.end(), built.superseded.begin(), built.superseded.end());
        for (const Warning& w : built.report.warnings) assembly.warn(w);  // the textures' come once
        out.frames[p] = built.report.frameCount;
        out.triangles[p] = built.report.triangleCount;
        GameReadyReport& report = out.package.report;
        if (part == PlayerPart::Lower) report = built.report;
        if (part == PlayerPart::Upper) {
            report.tags.insert(report.tags.end(), built.report.tags.begin(), built.report.tags.end());
            // The torso's clips beside the legs' (the deaths both parts hold are there once).
            for (const GameReadySequenceFrames& clip : built.report.sequences)
                if (std::none_of(report.sequences.begin(), report.sequences.end(), [&](const GameReadySequenceFrames& s) {
                        return s.sequenceIndex == clip.sequenceIndex && s.frameCount == clip.frameCount;
                    }))
                    report.sequences.push_back(clip);
        }
        return std::nullopt;
    }

    // The default skin again under another team's name, when no texture depends on the team.
    void copySkin(size_t part, const char* suffix) {
        std::string text;
        // The default skin has to be gathered already, or the copy comes out empty.
        for (const PackageFile& f : assembly.files_)
            if (f.path == skinFile(part, "default")) text.assign(f.bytes.begin(), f.bytes.end());
        assembly.add({skinFile(part, suffix), {text.begin(), text.end()}});
    }

    Assembly assembly;

private:
    std::string skinFile(size_t part, const char* suffix) const {
        return folder_ + kPartStems[part] + "_" + suffix + ".skin";
    }

    // References, so the builder must not outlive what it was constructed from.
    const std::shared_ptr<const MdxDocument>& document_;
    const PlayerPackageOptions& options_;
    const PlayerAnimations& plan_;
    const PlayerSplit& split_;
    const PlayerTagPoints& points_;
    const Placement& placement_;
    // name_ has to stay declared before folder_, which is initialised from it once the
    // constructor's argument has been moved away.
    const std::string name_, folder_;
};

// The icon: the first frame of Stand.
std::vector<uint8_t> icon(const std::shared_ptr<const MdxDocument>& document, const PlayerAnimations& plan,
                          const PlayerSplit& split) {
    AnimationState state(document);
    const int32_t stand = plan.lines[static_cast<size_t>(PlayerAnim::TorsoStand)].sequence;
    // The sequence is selected first, then posed at its start time, and only then are
    // state.vertices read for the picture.
    state.selectSequence(stand);
    FastPoser(state).poseAtTime(document->sequences[static_cast<size_t>(stand)].start);
    return encodeTga(playerIcon(*document, state.vertices, split));
}

}  // namespace

PlayerPackage buildPlayerPackage(const std::shared_ptr<const MdxDocument>& document, const PlayerPackageOptions& options) {
    const MdxDocument& model = *document;
    PlayerPackage out;
    Package& package = out.package;
    package.name = packageName(options.name);
    const auto fail = [&](Refusal kind, std::string why) {
        package.report.ok = false;
        package.report.error = std::move(why);
        package.report.refusal = kind;
        package.files.clear();
        return out;
    };
    const PlayerAnimations plan = planPlayerAnimations(model, options.animations);
    if (!plan.error.empty()) return fail(plan.refusal, plan.error);
    const PlayerSplit split = splitPlayer(model, options.splitBones);
    if (!split.error.empty()) return fail(split.refusal, split.error);
    if (!anyTriangle(split, options.package.gameReady.geosetSelected))
        return fail(Refusal::NothingToDraw, "The model has nothing to draw: it has the attachments to cut a player at, but no triangle to cut; "
                    "nothing was written.");
    std::vector<Warning> notes;
    const PlayerTagPoints points = playerTagPoints(model, split, !options.splitBones.empty(), notes);
    const Placement placement = place(document, options, plan);
    out.scale = placement.scale;
    out.mapping = plan.mapping;

    PartBuilder parts(document, options, plan, split, points, placement, package.name);
    for (const Warning& n : notes) parts.assembly.warn(n);
    const bool teamTextures = usesTeamTextures(model);
    std::vector<Skin> skins = {{"default", options.package.team}};
    if (teamTextures) skins.insert(skins.end(), {{"red", 0}, {"blue", 1}});
    for (size_t p = 0; p < 3; ++p) {
        for (const Skin& skin : skins)
            if (std::optional<GameReadyReport> refused = parts.build(static_cast<PlayerPart>(p), skin, out))
                return fail(refused->refusal, std::move(refused->error));
        if (!teamTextures)
            for (const char* suffix : {"red", "blue"}) parts.copySkin(p, suffix);
        if (split.triangleCounts[p] == 0)
            parts.assembly.warn(Warning(WarningCode::GameReady,
                                        std::string("The ") + kPartStems[p] + " part has no triangles; the game draws nothing for it."));
    }
    const std::string cfg = playerAnimationCfg(model, plan);
    parts.assembly.add({parts.folder() + "animation.cfg", {cfg.begin(), cfg.end()}});
    parts.assembly.add({parts.folder() + "icon_default.tga", icon(document, plan, split)});

    package.report.warnings = std::move(parts.assembly.warnings_);
    package.report.frameTablePaths.clear();
    package.files = std::move(parts.assembly.files_);
    return out;
}

}  // namespace tess
