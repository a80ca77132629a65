#include "md3/game_ready.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "anim/fast_pose.h"
#include "md3/attachment_tags.h"
#include "md3/frame_table.h"
#include "md3/game_ready_frames.h"
#include "md3/md3_format.h"
#include "md3/game_ready_split.h"
#include "md3/game_ready_visibility.h"
#include "io/file_io.h"

namespace tess {
namespace {

using md3::GeosetFrames;
using md3::VertexSample;

struct SequencePlan {
    int32_t index = -1;  // -1: the bind pose
    bool bindPose = false;
    int32_t start = 0, end = 0;
    int64_t frameCount = 1;
    GameReadySequenceFrames frames;
};

struct Surface {
    size_t source = 0;  // index into the GeosetFrames list
    std::string name;
    std::string shader;  // empty: none
    // For each of the surface's vertices: the geoset vertex it copies, and for a corner of its own
    // of a triangle whose corners are not hidden together, that triangle (else -1).
    std::vector<int32_t> vertices;
    std::vector<int32_t> owners;
    std::vector<int32_t> triangles;  // local indices, three per triangle, source corner order
};

std::string formatScale(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", s);
    return text;
}

// Room for n more bytes at the end of the image, which has its whole size reserved.
uint8_t* grow(std::vector<uint8_t>& bytes, size_t n) {
    const size_t at = bytes.size();
    bytes.resize(at + n);
    return bytes.data() + at;
}

bool isAbsoluteGamePath(const std::string& s) {
    if (s.empty()) return false;
    if (s[0] == '/' || s[0] == '\\') return true;
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

GameReadyImage failure(std::string message) {
    GameReadyImage image;
    image.report.ok = false;
    image.report.error = std::move(message);
    return image;
}


constexpr const char* kTooLarge =
    "The model would need an MD3 file larger than 2 GiB, which the format cannot address; export fewer sequences or "
    "geosets.";

// The frames of each chosen sequence, one sequence after another; the bind pose when none is chosen.
std::vector<SequencePlan> planSequences(const MdxDocument& model, const std::vector<int32_t>& chosen,
                                        const std::vector<int32_t>& fixedCounts, std::vector<std::string>& warnings) {
    std::vector<SequencePlan> plans;
    if (chosen.empty()) {
        SequencePlan& plan = plans.emplace_back();
        plan.bindPose = true;
        plan.frames.name = "bind pose";
    }
    for (size_t c = 0; c < chosen.size(); ++c) {
        const int32_t s = chosen[c];
        const Sequence& sequence = model.sequences[static_cast<size_t>(s)];
        SequencePlan& plan = plans.emplace_back();
        plan.index = s;
        plan.frames.sequenceIndex = s;
        plan.frames.name = sequence.name;
        plan.frames.looping = sequence.nonLooping == 0;
        plan.start = sequence.start;
        plan.end = sequence.end;
        if (sequence.end < sequence.start) {
            // Posing ignores every time of such an interval; its one frame is the bind pose.
            plan.bindPose = true;
            warnings.push_back("Sequence \"" + sequence.name + "\" ends before it starts; its one frame shows the bind pose.");
        } else {
            const double exact = md3::exactFrameCount(sequence.start, sequence.end);
            plan.frameCount = exact >= 1 ? static_cast<int64_t>(exact) : 1;  // at most 2^32 x 0.015
        }
        if (c < fixedCounts.size() && fixedCounts[c] > 0) plan.frameCount = fixedCounts[c];
        if (!plan.bindPose && plan.frameCount >= 2 && sequence.end > sequence.start)
            plan.frames.framesPerSecond = static_cast<double>(plan.frameCount - 1) * 1000.0 /
                                          (static_cast<double>(sequence.end) - sequence.start);
    }
    int64_t first = 0;
    for (SequencePlan& plan : plans) {
        plan.frames.firstFrame = static_cast<int32_t>(std::min<int64_t>(first, std::numeric_limits<int32_t>::max()));
        plan.frames.frameCount = static_cast<int32_t>(std::min<int64_t>(plan.frameCount, std::numeric_limits<int32_t>::max()));
        first += plan.frameCount;
    }
    return plans;
}

// The selected geosets that have something to draw; a geoset without triangles would only be a
// surface for the skins to name.
std::vector<GeosetFrames> exportedGeosets(const MdxDocument& model, const std::vector<uint8_t>& selected) {
    const size_t available = model.geosets.size();
    std::vector<GeosetFrames> sources;
    for (size_t g = 0; g < available; ++g) {
        if (!selected.empty() && (g >= selected.size() || !selected[g])) continue;
        const Geoset& geoset = model.geosets[g];
        const size_t v = geoset.bindVertices.size();
        const size_t indexTotal = geoset.indices.size();
        if (v == 0 || indexTotal < 3) continue;
        GeosetFrames& source = sources.emplace_back();
        source.geoset = static_cast<int32_t>(g);
        source.vertexCount = v;
    }
    return sources;
}

// Poses every frame once and keeps, for each exported geoset, every vertex's quantised position,
// encoded normal and visibility.
void poseFrames(AnimationState& model, const std::vector<SequencePlan>& plans, const GameReadyOptions& options,
                md3::Quantiser& quantise, std::vector<GeosetFrames>& sources, GameReadyFrameHooks* hooks) {
    const bool bakeVisibility = options.bakeVisibility;
    int64_t total = 0;
    for (const SequencePlan& plan : plans) total += plan.frameCount;
    model.visibilityAnimationEnabled = bakeVisibility ? 1 : 0;
    FastPoser poser(model);
    poser.setCaptureVertexMatrices(true);
    size_t frame = 0;
    for (const SequencePlan& plan : plans) {
        if (!plan.bindPose) model.selectSequence(plan.index);
        for (int64_t j = 0; j < plan.frameCount; ++j, ++frame) {
            if (!plan.bindPose) poser.poseAtTime(md3::sampleTime(plan.start, plan.end, plan.frameCount, j));
            if (hooks) hooks->framePosed(model, frame, plan.bindPose);
            const D3DXMATRIX* moved = hooks ? hooks->vertexTransform(frame) : nullptr;
            for (GeosetFrames& source : sources) {
                const Geoset& geoset = model.document().geosets[static_cast<size_t>(source.geoset)];
                const std::vector<GeosetVertex>& posedVertices = model.vertices[static_cast<size_t>(source.geoset)];
                const std::span<const D3DXMATRIX> matrices =
                    plan.bindPose ? std::span<const D3DXMATRIX>{} : poser.vertexMatrices(source.geoset);
                const bool haveMatrices = matrices.size() >= source.vertexCount;
                VertexSample* out = source.samples.data() + frame * source.vertexCount;
                for (size_t v = 0; v < source.vertexCount; ++v) {
                    const GeosetVertex& bind = geoset.bindVertices[v];
                    const GeosetVertex& posed = plan.bindPose ? bind : posedVertices[v];
                    const D3DXMATRIX* bone = haveMatrices ? &matrices[v] : nullptr;
                    if (moved) {
                        md3::movedSample(posed.position, bind.normal, bone, *moved, quantise, out[v]);
                    } else {
                        for (int k = 0; k < 3; ++k) out[v].xyz[k] = quantise(posed.position[k]);
                        out[v].normal = md3::posedNormal(bind.normal, bone);
                    }
                    if (!plan.bindPose && bakeVisibility && (posed.color >> 24) < md3::kHiddenAlpha) {
                        if (source.hidden.empty()) source.hidden.assign(source.samples.size(), 0);
                        source.hidden[frame * source.vertexCount + v] = 1;
                    }
                }
            }
            if (options.framePosed) options.framePosed(static_cast<int64_t>(frame) + 1, total);
        }
    }
}

// Each geoset's usable triangles, split into surfaces within the engine's limits. Surfaces are
// named after their geoset ("mesh3", or "mesh3p1", "mesh3p2", ... when it was split): lowercase,
// without a trailing "_X", so the engine keeps every name as it is and they stay unique.
std::vector<Surface> buildSurfaces(const MdxDocument& model, std::vector<GeosetFrames>& sources, size_t frameCount,
                                   const GameReadyFrameHooks* hooks, std::vector<std::string>& warnings) {
    std::vector<Surface> surfaces;
    for (size_t si = 0; si < sources.size(); ++si) {
        GeosetFrames& source = sources[si];
        const Geoset& geoset = model.geosets[static_cast<size_t>(source.geoset)];
        const size_t indexTotal = geoset.indices.size();
        std::vector<int32_t>& corners = source.corners;
        corners.reserve(indexTotal / 3 * 3);
        size_t dropped = 0;
        bool filtered = false;
        for (size_t t = 0; t + 3 <= indexTotal; t += 3) {
            const uint16_t a = geoset.indices[t], b = geoset.indices[t + 1], c = geoset.indices[t + 2];
            if (a >= source.vertexCount || b >= source.vertexCount || c >= source.vertexCount) {
                ++dropped;
                continue;
            }
            if (hooks && !hooks->keepTriangle(source.geoset, t / 3)) {
                filtered = true;
                continue;
            }
            corners.insert(corners.end(), {a, b, c});
        }
        if (dropped)
            warnings.push_back(std::to_string(dropped) + " triangles of geoset " + std::to_string(source.geoset) +
                               " refer to vertices the geoset does not have and were left out.");
        if (corners.empty()) continue;

        const md3::SeparatedMesh mesh = md3::separateMixedTriangles(source, frameCount);
        std::vector<md3::MeshPart> parts = md3::splitMesh(static_cast<int32_t>(mesh.vertexSource.size()),
                                                          mesh.triangles, md3::kMaxVertices, md3::kMaxTriangles);
        if (filtered)
            for (md3::MeshPart& part : parts) md3::dropUnusedVertices(part);
        for (size_t p = 0; p < parts.size(); ++p) {
            const md3::MeshPart& part = parts[p];
            Surface& surface = surfaces.emplace_back();
            surface.source = si;
            surface.name = "mesh" + std::to_string(source.geoset);
            if (parts.size() > 1) surface.name += "p" + std::to_string(p + 1);
            surface.vertices.reserve(part.vertices.size());
            surface.owners.reserve(part.vertices.size());
            for (int32_t e : part.vertices) {
                surface.vertices.push_back(mesh.vertexSource[static_cast<size_t>(e)]);
                surface.owners.push_back(mesh.owners[static_cast<size_t>(e)]);
            }
            surface.triangles = part.triangles;
        }
    }
    return surfaces;
}

// Lays out the file: header, frame records, surfaces. Vertex frames are evaluated on the fly from
// the samples (three times per surface and frame: for the bounds, the radius and the records), so
// nothing beside the samples and the image is held.
class ImageWriter {
public:
    ImageWriter(const MdxDocument& model, const std::vector<SequencePlan>& plans, const std::vector<GeosetFrames>& sources,
                const std::vector<Surface>& surfaces, uint64_t frameCount, const std::vector<md3::Tag>& tags)
        : model_(model), plans_(plans), sources_(sources), surfaces_(surfaces), frames_(frameCount), tags_(tags) {}

    int64_t tagsOffset() const { return md3::surfacesOffset(static_cast<int64_t>(frames_)); }
    int64_t surfacesStart() const {
        return tagsOffset() + md3::blockSize(md3::kTagSize, static_cast<int64_t>(tags_.size()));
    }

    int64_t fileSize() const {
        int64_t size = surfacesStart();
        for (const Surface& s : surfaces_) size += layout(s).size;
        return size;
    }

    // Only once fileSize() is known to be addressable: every offset then fits its field.
    void write(const std::string& modelName, std::vector<uint8_t>& bytes) {
        const int64_t size = fileSize();
        bytes.reserve(static_cast<size_t>(size));
        md3::Header header;
        header.name = modelName;
        header.frames = static_cast<int32_t>(frames_);
        header.surfaces = static_cast<int32_t>(surfaces_.size());
        header.ofsFrames = static_cast<int32_t>(md3::kHeaderSize);
        header.tags = frames_ ? static_cast<int32_t>(tags_.size() / frames_) : 0;
        header.ofsTags = static_cast<int32_t>(tagsOffset());
        header.ofsSurfaces = static_cast<int32_t>(surfacesStart());
        header.ofsEnd = static_cast<int32_t>(size);
        md3::putHeader(grow(bytes, md3::kHeaderSize), header);
        size_t f = 0;
        for (const SequencePlan& plan : plans_)
            for (int64_t j = 0; j < plan.frameCount; ++j) writeFrame(bytes, f++, plan.frames.name);
        for (const md3::Tag& tag : tags_) md3::putTag(grow(bytes, md3::kTagSize), tag);
        for (size_t s = 0; s < surfaces_.size(); ++s) writeSurface(bytes, s);
    }

private:
    md3::SurfaceLayout layout(const Surface& s) const {
        return md3::surfaceLayout(static_cast<int64_t>(s.vertices.size()), static_cast<int64_t>(s.triangles.size() / 3),
                                  static_cast<int64_t>(frames_), !s.shader.empty());
    }

    const std::vector<VertexSample>& evaluate(size_t surface, size_t frame) {
        const Surface& s = surfaces_[surface];
        frameVertices_.evaluate(s.vertices, s.owners, s.triangles, sources_[s.source], frame, written_);
        return written_;
    }

    // The bounds of what the frame draws, their centre, and a radius from it that holds every vertex.
    void writeFrame(std::vector<uint8_t>& bytes, size_t f, const std::string& name) {
        int32_t lo[3] = {32767, 32767, 32767}, hi[3] = {-32768, -32768, -32768};
        bool any = false;
        for (size_t s = 0; s < surfaces_.size(); ++s) {
            for (const VertexSample& v : evaluate(s, f))
                for (int k = 0; k < 3; ++k) lo[k] = std::min<int32_t>(lo[k], v.xyz[k]), hi[k] = std::max<int32_t>(hi[k], v.xyz[k]);
            any = any || !written_.empty();
        }
        md3::Frame frame;
        frame.name = name;
        if (any) {
            for (int k = 0; k < 3; ++k) {
                frame.minimum[k] = static_cast<float>(lo[k] / md3::kXyzScale);
                frame.maximum[k] = static_cast<float>(hi[k] / md3::kXyzScale);
                // Exact: a multiple of 1/128.
                frame.origin[k] = static_cast<float>((lo[k] + hi[k]) / (2 * md3::kXyzScale));
            }
            double farthest = 0;
            for (size_t s = 0; s < surfaces_.size(); ++s) {
                for (const VertexSample& v : evaluate(s, f)) {
                    double d2 = 0;
                    for (int k = 0; k < 3; ++k) {
                        const double d = v.xyz[k] / md3::kXyzScale - frame.origin[k];
                        d2 += d * d;
                    }
                    farthest = std::max(farthest, d2);
                }
            }
            const double exact = std::sqrt(farthest);
            frame.radius = static_cast<float>(exact);
            if (static_cast<double>(frame.radius) < exact)
                frame.radius = std::nextafter(frame.radius, std::numeric_limits<float>::infinity());
        }
        md3::putFrame(grow(bytes, md3::kFrameSize), frame);
    }

    void writeSurface(std::vector<uint8_t>& bytes, size_t s) {
        const Surface& surface = surfaces_[s];
        const Geoset& geoset = model_.geosets[static_cast<size_t>(sources_[surface.source].geoset)];
        const auto V = static_cast<uint32_t>(surface.vertices.size());
        const auto T = static_cast<uint32_t>(surface.triangles.size() / 3);
        const md3::SurfaceLayout offsets = layout(surface);
        md3::SurfaceHeader header;
        header.name = surface.name;
        header.frames = static_cast<int32_t>(frames_);
        header.shaders = surface.shader.empty() ? 0 : 1;
        header.vertices = static_cast<int32_t>(V);
        header.triangles = static_cast<int32_t>(T);
        header.ofsTriangles = static_cast<int32_t>(offsets.ofsTriangles);
        header.ofsShaders = static_cast<int32_t>(offsets.ofsShaders);
        header.ofsTexCoords = static_cast<int32_t>(offsets.ofsTexCoords);
        header.ofsVertices = static_cast<int32_t>(offsets.ofsVertices);
        header.ofsEnd = static_cast<int32_t>(offsets.size);
        md3::putSurfaceHeader(grow(bytes, md3::kSurfaceHeaderSize), header);
        if (!surface.shader.empty()) md3::putShader(grow(bytes, md3::kShaderSize), surface.shader, 0);
        uint8_t* out = grow(bytes, size_t{md3::kTriangleSize} * T);
        for (uint32_t t = 0; t < T; ++t, out += md3::kTriangleSize)
            md3::putTriangle(out, static_cast<uint32_t>(surface.triangles[3 * t]),
                             static_cast<uint32_t>(surface.triangles[3 * t + 1]),
                             static_cast<uint32_t>(surface.triangles[3 * t + 2]));
        out = grow(bytes, size_t{md3::kTexCoordSize} * V);
        for (int32_t v : surface.vertices) {
            const GeosetVertex& vertex = geoset.bindVertices[static_cast<size_t>(v)];
            md3::putTexCoord(out, vertex.texCoord[0], vertex.texCoord[1]);
            out += md3::kTexCoordSize;
        }
        for (size_t f = 0; f < frames_; ++f) {
            const std::vector<VertexSample>& frame = evaluate(s, f);
            out = grow(bytes, md3::kVertexSize * frame.size());
            for (const VertexSample& v : frame) {
                md3::putVertex(out, v.xyz[0], v.xyz[1], v.xyz[2], v.normal);
                out += md3::kVertexSize;
            }
        }
    }

    const MdxDocument& model_;
    const std::vector<SequencePlan>& plans_;
    const std::vector<GeosetFrames>& sources_;
    const std::vector<Surface>& surfaces_;
    const uint64_t frames_;
    const std::vector<md3::Tag>& tags_;  // frame after frame
    md3::FrameVertices frameVertices_;
    std::vector<VertexSample> written_;
};

}  // namespace

std::string checkGameShaderName(const std::string& shader) {
    if (shader.empty()) return {};
    if (shader.size() >= md3::kNameSize)
        return "The shader name \"" + shader + "\" has " + std::to_string(shader.size()) +
               " characters; the engine keeps names of at most 63.";
    if (isAbsoluteGamePath(shader))
        return "The shader name \"" + shader +
               "\" is an absolute path; give a path inside the game's folders, such as models/mymodel/skin.tga.";
    if (shader.find('\\') != std::string::npos)
        return "The shader name \"" + shader + "\" contains a backslash; game paths use forward slashes.";
    if (shader == ".." || shader.starts_with("../") || shader.find("/../") != std::string::npos ||
        shader.ends_with("/.."))
        return "The shader name \"" + shader + "\" leaves the game's folders (\"..\"); give a path inside them.";
    return {};
}

std::string animationCfgPath(const std::string& outputPath) {
    std::string stem = outputPath;
    const size_t slash = stem.find_last_of('/');
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
    return stem + ".animation.cfg";
}

std::string frameGroupsPath(const std::string& outputPath) { return outputPath + ".framegroups"; }

GameReadyImage buildGameReadyMd3(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options) {
    const MdxDocument& model = *document;
    if (!std::isfinite(options.scale) || options.scale <= 0) return failure("The scale must be a number above zero.");
    if (std::string why = checkGameShaderName(options.shader); !why.empty()) return failure(why);
    for (const std::string& shader : options.geosetShaders)
        if (std::string why = checkGameShaderName(shader); !why.empty()) return failure(why);
    const size_t sequencesAvailable = model.sequences.size();
    std::vector<int32_t> chosen = options.sequences;
    if (chosen.empty())
        for (size_t s = 0; s < sequencesAvailable; ++s) chosen.push_back(static_cast<int32_t>(s));
    for (int32_t s : chosen)
        if (s < 0 || static_cast<size_t>(s) >= sequencesAvailable)
            return failure("The model has no sequence " + std::to_string(s) + ".");

    GameReadyImage image;
    GameReadyReport& report = image.report;
    const std::vector<SequencePlan> plans = planSequences(model, chosen, options.sequenceFrameCounts, report.warnings);
    uint64_t frameCount = 0;
    for (const SequencePlan& plan : plans) frameCount += static_cast<uint64_t>(plan.frameCount);

    // Refused before anything is allocated: the samples alone are as large as the vertex frames.
    std::vector<GeosetFrames> sources = exportedGeosets(model, options.geosetSelected);
    uint64_t vertexTotal = 0;
    for (const GeosetFrames& source : sources) vertexTotal += source.vertexCount;
    const auto frames = static_cast<int64_t>(frameCount);
    const int64_t framesEnd = md3::surfacesOffset(frames);
    const int64_t vertexFrames = md3::blockSize(md3::kVertexSize, static_cast<int64_t>(vertexTotal), frames);
    if (!md3::addressable(framesEnd) || !md3::addressable(vertexFrames) || !md3::addressable(framesEnd + vertexFrames))
        return failure(kTooLarge);
    std::shared_ptr<GameReadyFrameHooks> hooks = options.frameHooks;
    if (!hooks && options.attachmentTags)
        hooks = std::make_shared<AttachmentTagHooks>(model, chooseTags(model, {}));
    const int64_t tagBlock =
        md3::blockSize(md3::kTagSize, hooks ? static_cast<int64_t>(hooks->tagCount()) : 0, frames);
    if (!md3::addressable(tagBlock) || !md3::addressable(framesEnd + vertexFrames + tagBlock)) return failure(kTooLarge);
    for (GeosetFrames& source : sources) source.samples.resize(source.vertexCount * static_cast<size_t>(frameCount));

    md3::Quantiser quantise{.scale = options.scale};
    AnimationState state(document);
    poseFrames(state, plans, options, quantise, sources, hooks.get());
    std::vector<Surface> surfaces =
        buildSurfaces(model, sources, static_cast<size_t>(frameCount), hooks.get(), report.warnings);
    for (Surface& surface : surfaces) {
        const auto geoset = static_cast<size_t>(sources[surface.source].geoset);
        surface.shader = options.geosetShaders.empty() ? options.shader
                         : geoset < options.geosetShaders.size() ? options.geosetShaders[geoset]
                                                                 : std::string();
        report.surfaces.push_back({surface.name, static_cast<int32_t>(geoset), surface.shader});
    }

    std::vector<md3::Tag> tags;
    if (hooks) {
        tags = scaledTags(*hooks, static_cast<size_t>(frameCount), options.scale);
        for (size_t i = 0; i < hooks->tagCount() && frameCount > 0; ++i) report.tags.push_back(tags[i].name);
        for (std::string& w : hooks->warnings()) report.warnings.push_back(std::move(w));
    }
    ImageWriter writer(model, plans, sources, surfaces, frameCount, tags);
    if (!md3::addressable(writer.fileSize())) return failure(kTooLarge);
    writer.write(options.modelName.empty() ? model.modelName : options.modelName, image.md3);

    report.ok = true;
    report.surfaceCount = static_cast<int32_t>(surfaces.size());
    report.frameCount = static_cast<int32_t>(frameCount);
    for (const Surface& s : surfaces) {
        report.vertexCount += static_cast<int32_t>(s.vertices.size());
        report.triangleCount += static_cast<int32_t>(s.triangles.size() / 3);
    }
    report.fileSize = image.md3.size();
    report.clampedValues = quantise.clamped;
    report.largestUnclampedScale = md3::largestUnclampedScale(quantise.maxPositive, quantise.maxNegative);
    for (const SequencePlan& plan : plans) report.sequences.push_back(plan.frames);
    if (report.surfaceCount > md3::kMaxSurfaces)
        report.warnings.push_back("The model needs " + std::to_string(report.surfaceCount) +
                                  " surfaces; the engine's skins hold at most 32.");
    if (report.frameCount > md3::kMaxFrames)
        report.warnings.push_back("The model has " + std::to_string(report.frameCount) +
                                  " frames; the MD3 format holds at most 1024.");
    if (quantise.clamped > 0)
        report.warnings.push_back(std::to_string(quantise.clamped) +
                                  " coordinate values lie outside the 16-bit range (about 512 units either way) and were "
                                  "clamped; a scale of " +
                                  formatScale(report.largestUnclampedScale) + " or less avoids that.");
    if (quantise.nonFinite > 0)
        report.warnings.push_back(std::to_string(quantise.nonFinite) +
                                  " coordinate values came out of the animation as no finite number; they were "
                                  "written as 0 or as the field's largest value.");
    if (surfaces.empty()) report.warnings.push_back("No geoset with triangles was exported: the model has no surfaces.");

    image.animationCfg = md3::animationCfgText(report.sequences);
    image.frameGroups = md3::frameGroupsText(report.sequences);
    return image;
}

std::string frameTableWarning(const Error& failure) {
    return "The frame table " + failure.path + " could not be written" +
           (failure.reason.empty() ? "" : ": " + failure.reason) + ".";
}

GameReadyReport exportGameReadyMd3(const std::shared_ptr<const MdxDocument>& document, const GameReadyOptions& options,
                                   const std::string& outputPath) {
    GameReadyImage image = buildGameReadyMd3(document, options);
    GameReadyReport report = std::move(image.report);
    if (!report.ok) return report;

    // Nothing when the file was written, else why not.
    const auto writeFile = [](const std::string& path, std::span<const uint8_t> bytes) { return writeWholeFile(path, bytes); };
    if (std::optional<Error> why = writeFile(outputPath, image.md3)) {
        report.ok = false;
        report.error = why->message();
        report.fileError = std::move(why);
        return report;
    }
    if (options.writeFrameTables) {
        const std::pair<std::string, const std::string*> tables[] = {
            {animationCfgPath(outputPath), &image.animationCfg}, {frameGroupsPath(outputPath), &image.frameGroups}};
        for (const auto& [path, text] : tables) {
            const auto* data = reinterpret_cast<const uint8_t*>(text->data());
            if (std::optional<Error> why = writeFile(path, {data, text->size()}))
                report.frameTableErrors.push_back(std::move(*why));
            else
                report.frameTablePaths.push_back(path);
        }
    }
    return report;
}

}  // namespace tess
