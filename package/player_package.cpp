#include "package/player_package.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "anim/fast_pose.h"
#include "image/image_write.h"
#include "package/player_icon.h"
#include "package/player_parts.h"
#include "package/player_split.h"

namespace tess {
namespace {

constexpr const char* kPartStems[3] = {"lower", "upper", "head"};

struct Placement {
    double scale = 1;
    float lift = 0;  // added to z, in model units, so that the lowest vertex lands at kPlayerFeet
};

Placement place(const MdxDocument& model, const PlayerPackageOptions& options) {
    const std::vector<uint8_t>& selected = options.package.gameReady.geosetSelected;
    double lo = 1e300, hi = -1e300;
    for (size_t g = 0; g < model.geosets.size(); ++g) {
        if (!selected.empty() && (g >= selected.size() || !selected[g])) continue;
        for (const GeosetVertex& v : model.geosets[g].bindVertices)
            if (std::isfinite(v.position[2])) lo = std::min(lo, double{v.position[2]}), hi = std::max(hi, double{v.position[2]});
    }
    Placement p;
    if (lo > hi) return p;
    p.scale = options.scale > 0 ? options.scale : hi - lo > 1e-6 ? options.height / (hi - lo) : 1.0;
    p.lift = static_cast<float>(kPlayerFeet / p.scale - lo);
    return p;
}

// The part's frames: lower the deaths and the legs', upper the deaths and the torso's, head one
// frame of Stand (the game draws the head's first frame only).
void chooseFrames(const PlayerAnimations& plan, PlayerPart part, GameReadyOptions& o) {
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
    add(plan.bothClips);
    add(part == PlayerPart::Lower ? plan.legsClips : plan.torsoClips);
}

bool usesTeamTextures(const MdxDocument& model) {
    return std::any_of(model.textures.begin(), model.textures.end(),
                       [](const Texture& t) { return t.replaceableId == 1 || t.replaceableId == 2; });
}

class Assembly {
public:
    void add(PackageFile file) {
        if (paths_.insert(file.path).second) files_.push_back(std::move(file));
    }
    void warn(const std::string& w) {
        if (warned_.insert(w).second) warnings_.push_back(w);
    }
    std::vector<PackageFile> files_;
    std::vector<std::string> warnings_;

private:
    std::set<std::string> paths_, warned_;
};

}  // namespace

PlayerPackage buildPlayerPackage(const std::shared_ptr<const MdxDocument>& document, const PlayerPackageOptions& options) {
    const MdxDocument& model = *document;
    PlayerPackage out;
    Package& package = out.package;
    package.name = packageName(options.name);
    const auto fail = [&](std::string why) {
        package.report.ok = false;
        package.report.error = std::move(why);
        return out;
    };
    const PlayerAnimations plan = planPlayerAnimations(model, options.animations);
    if (!plan.error.empty()) return fail(plan.error);
    const PlayerSplit split = splitPlayer(model, options.splitBones);
    if (!split.error.empty()) return fail(split.error);
    std::vector<std::string> notes;
    const PlayerTagPoints points = playerTagPoints(model, split, !options.splitBones.empty(), notes);
    const Placement placement = place(model, options);
    out.scale = placement.scale;
    out.mapping = plan.mapping;

    const std::string folder = "models/players/" + package.name + "/";
    Assembly assembly;
    for (const std::string& n : notes) assembly.warn(n);
    // Each team's skins: the default with the chosen team's colours, red and blue with players 0 and
    // 1's in folders of their own (their shader scripts name the same materials), or the default's
    // when no texture depends on the team.
    struct Skin {
        const char* suffix;
        int team;
    };
    const bool teamTextures = usesTeamTextures(model);
    std::vector<Skin> skins = {{"default", options.package.team}};
    if (teamTextures) skins.insert(skins.end(), {{"red", 0}, {"blue", 1}});
    for (size_t p = 0; p < 3; ++p) {
        const auto part = static_cast<PlayerPart>(p);
        for (const Skin& skin : skins) {
            const bool main = std::string_view(skin.suffix) == "default";
            PackageOptions po = options.package;
            po.team = skin.team;
            po.name = main ? package.name : package.name + "_" + skin.suffix;
            po.folder = main ? folder : folder + skin.suffix + "/";
            po.fileStem = kPartStems[p];
            GameReadyOptions& o = po.gameReady;
            o.scale = placement.scale;
            o.writeFrameTables = false;
            o.modelName = kPartStems[p];
            chooseFrames(plan, part, o);
            o.frameHooks = std::make_shared<PlayerPartHooks>(part, split, points, placement.lift);
            Package built = buildPackage(document, po);
            if (!built.report.ok) return fail(std::string(kPartStems[p]) + ".md3: " + built.report.error);
            const std::string skinPath = po.folder + po.fileStem + "_default.skin";
            for (PackageFile& file : built.files) {
                if (file.path == skinPath) {
                    file.path = folder + kPartStems[p] + "_" + skin.suffix + ".skin";
                    assembly.add(std::move(file));
                } else if (main || !file.path.ends_with(".md3")) {
                    assembly.add(std::move(file));
                }
            }
            if (!main) continue;
            for (const std::string& w : built.report.warnings) assembly.warn(w);  // the textures' come once
            out.frames[p] = built.report.frameCount;
            out.triangles[p] = built.report.triangleCount;
            if (part == PlayerPart::Lower) package.report = built.report;
            if (part == PlayerPart::Upper) package.report.tags.insert(package.report.tags.end(), built.report.tags.begin(), built.report.tags.end());
        }
        if (!teamTextures)
            for (const char* suffix : {"red", "blue"}) {
                std::string text;
                for (const PackageFile& f : assembly.files_)
                    if (f.path == folder + kPartStems[p] + "_default.skin") text.assign(f.bytes.begin(), f.bytes.end());
                assembly.add({folder + kPartStems[p] + "_" + suffix + ".skin", {text.begin(), text.end()}});
            }
        if (split.triangleCounts[p] == 0)
            assembly.warn(std::string("The ") + kPartStems[p] + " part has no triangles; the game draws nothing for it.");
    }
    assembly.add({folder + "animation.cfg", [&] {
                      const std::string cfg = playerAnimationCfg(model, plan);
                      return std::vector<uint8_t>(cfg.begin(), cfg.end());
                  }()});

    // The icon: the first frame of Stand.
    AnimationState state(document);
    const int32_t stand = plan.lines[static_cast<size_t>(PlayerAnim::TorsoStand)].sequence;
    state.selectSequence(stand);
    FastPoser(state).poseAtTime(model.sequences[static_cast<size_t>(stand)].start);
    assembly.add({folder + "icon_default.tga", encodeTga(playerIcon(model, state.vertices, split))});

    package.report.warnings = std::move(assembly.warnings_);
    package.report.frameTablePaths.clear();
    package.files = std::move(assembly.files_);
    return out;
}

}  // namespace tess
