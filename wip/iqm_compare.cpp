// A try-out: MODEL.mdx — the IQM posed as the engine poses it against the game-ready MD3 of the same
// frames, on the vertices that follow one joint. Prints the largest difference and where.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "io/little_endian.h"
#include "iqm/engine_skinning.h"
#include "iqm/iqm_format.h"
#include "iqm/pose_channels.h"
#include "md3/game_ready.h"
#include "md3/md3_format.h"
#include "wip/iqm_export.h"

using namespace tess;

// Builds each sequence on its own as both an IQM and an MD3, skins the IQM's decoded poses, and
// subtracts the positions the MD3 stores. An optional second argument names a joint whose
// differences are printed one by one. Returns 2 without a model and 1 when either build is
// refused.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const MdxLoad load = readMdxDocument(bytes);
    double worst = 0;
    std::string where;
    int64_t compared = 0;
    std::map<std::string, int64_t> bad;
    // A model without sequences still gets one pass, with o.sequences left empty.
    for (size_t seq = 0; seq < std::max<size_t>(1, load.document->sequences.size()); ++seq) {
    GameReadyOptions o;
    // Fitting the scale or thinning frames to a budget would add differences that have nothing to
    // do with skinning, hence no fitting and very large budgets.
    o.fitScale = false;
    o.frameBudget = 1000000;
    o.memoryBudget = int64_t{1} << 40;
    if (!load.document->sequences.empty()) o.sequences = {static_cast<int32_t>(seq)};
    const GameReadyIqmImage iqmImage = buildGameReadyIqm(load.document, o);
    const GameReadyImage md3Image = buildGameReadyMd3(load.document, o);
    if (!iqmImage.report.ok || !md3Image.report.ok) { std::printf("refused: %s %s\n", iqmImage.report.error.c_str(), md3Image.report.error.c_str()); return 1; }
    const std::vector<uint8_t>& b = iqmImage.iqm;
    const iqm::Header h = iqm::readHeader(b);
    std::vector<int32_t> parents;
    std::vector<iqm::Transform> bind;
    for (uint32_t j = 0; j < h.jointCount; ++j) {
        const iqm::Joint jj = iqm::readJoint(b, h.jointOffset + 48 * j);
        parents.push_back(jj.parent);
        iqm::Transform t;
        for (int k = 0; k < 3; ++k) t.translate[k] = jj.translate[k], t.scale[k] = jj.scale[k];
        for (int k = 0; k < 4; ++k) t.rotate[k] = jj.rotate[k];
        bind.push_back(t);
    }
    iqm::EncodedPoses e;
    // The mask has one bit for each channel a joint stores per frame, so the set bits of all poses
    // add up to the 16-bit values in a frame. With 10 joints of 4 channels and 20 frames, the next
    // line reads 800 values.
    for (uint32_t j = 0; j < h.poseCount; ++j) e.poses.push_back(iqm::readPose(b, h.poseOffset + 88 * j)), e.channelCount += static_cast<uint32_t>(__builtin_popcount(e.poses.back().mask));
    for (size_t i = 0; i < size_t{e.channelCount} * h.frameCount; ++i) e.values.push_back(le::readU16(b, h.frameOffset + 2 * i));
    uint32_t pos = 0, idx = 0, wt = 0;
    for (uint32_t a = 0; a < h.vertexArrayCount; ++a) {
        const iqm::VertexArray va = iqm::readVertexArray(b, h.vertexArrayOffset + 20 * a);
        // Types 0, 4 and 5 are the positions, joint indexes and joint weights. They are read below
        // as three floats, four bytes and four bytes a vertex.
        if (va.type == 0) pos = va.offset;
        if (va.type == 4) idx = va.offset;
        if (va.type == 5) wt = va.offset;
    }
    const iqm::EngineSkeleton sk(parents, bind);
    const std::vector<uint8_t>& m = md3Image.md3;
    const md3::Header mh = md3::readHeader(m);
    std::map<std::string, uint64_t> md3Surfaces;
    for (uint64_t at = mh.ofsSurfaces, s = 0; s < static_cast<uint64_t>(mh.surfaces); ++s) {
        const md3::SurfaceHeader sh = md3::readSurfaceHeader(m, at);
        md3Surfaces[sh.name] = at;
        // ofsEnd counts from the surface's own start, so adding it leads to the next header.
        at += static_cast<uint64_t>(sh.ofsEnd);
    }
    std::vector<iqm::Transform> t(parents.size());
    std::vector<iqm::Matrix34> skin(parents.size()), world(parents.size());
    if (!md3Image.report.adjustments.empty()) std::printf("sequence %zu: the MD3 was fitted: %s\n", seq, md3Image.report.adjustments[0].text.c_str());
    for (uint32_t f = 0; f < h.frameCount && f < static_cast<uint32_t>(mh.frames); ++f) {
        iqm::decodeFrame(e, f, t);
        sk.pose(t, skin, world);
        for (uint32_t mi = 0; mi < h.meshCount; ++mi) {
            const iqm::Mesh me = iqm::readMesh(b, h.meshOffset + 24 * mi);
            const std::string name = le::readText(b, h.textOffset + me.name, 64);
            const auto it = md3Surfaces.find(name);
            if (it == md3Surfaces.end()) continue;
            const md3::SurfaceHeader sh = md3::readSurfaceHeader(m, it->second);
            // Vertex v of a mesh is taken to be vertex v of the MD3 surface of the same name,
            // which holds only while both exports split and order vertices alike.
            for (uint32_t v = 0; v < me.vertexCount && v < static_cast<uint32_t>(sh.vertices); ++v) {
                const uint32_t iv = me.firstVertex + v;
                // A first weight of 255 is the whole weight. Blended vertices are skipped because
                // the IQM keeps at most 4 joints for each, so they can differ for that reason
                // alone.
                if (b[wt + 4 * iv] != 255) continue;
                uint8_t ix[4], w[4];
                for (int k = 0; k < 4; ++k) ix[k] = b[idx + 4 * iv + k], w[k] = b[wt + 4 * iv + k];
                const float p[3] = {le::readF32(b, pos + 12 * iv), le::readF32(b, pos + 12 * iv + 4), le::readF32(b, pos + 12 * iv + 8)};
                float out[3];
                const iqm::Matrix34 bm = iqm::blendMatrix(skin, ix, w);
                // The determinant of the 3x3 part, whose rows start at 0, 4 and 8. A uniform scale
                // below 0.001 gives less than 1e-9 and is skipped.
                const double det = bm[0] * (bm[5] * bm[10] - bm[6] * bm[9]) - bm[1] * (bm[4] * bm[10] - bm[6] * bm[8]) + bm[2] * (bm[4] * bm[9] - bm[5] * bm[8]);
                if (std::fabs(det) < 1e-9) continue;  // hidden, or scaled to nothing
                iqm::transformPoint34(bm, p, out);
                // MD3 vertices lie frame after frame, 8 bytes each. With 100 vertices a frame,
                // vertex 5 of frame 2 starts 205 * 8 = 1640 bytes after the first.
                const uint64_t q = it->second + static_cast<uint64_t>(sh.ofsVertices) + (uint64_t{f} * static_cast<uint64_t>(sh.vertices) + v) * 8;
                for (int k = 0; k < 3; ++k) {
                    // Coordinates are signed counts of 1/64 unit, so 160 reads as 2.5. One step is
                    // about 0.016, well below the 0.1 that counts as a difference.
                    const double md3v = static_cast<int16_t>(le::readU16(m, q + 2 * static_cast<uint64_t>(k))) / 64.0;
                    const double d = std::fabs(md3v - out[k]);
                    if (d > worst) worst = d, where = "sequence " + std::to_string(seq) + " " + name + " vertex " + std::to_string(v) + " frame " + std::to_string(f) + " joint " + le::readText(b, h.textOffset + iqm::readJoint(b, h.jointOffset + 48 * ix[0]).name, 80);
                    if (d > 0.1 && argc > 2 && le::readText(b, h.textOffset + iqm::readJoint(b, h.jointOffset + 48 * ix[0]).name, 80) == argv[2] && k == 0) std::printf("frame %u vertex %u iqm %g %g %g md3 %g\n", f, v, out[0], out[1], out[2], md3v);
                    // Counts axes, not vertices: one that is off on x, y and z adds 3 to its
                    // joint.
                    if (d > 0.1) bad[le::readText(b, h.textOffset + iqm::readJoint(b, h.jointOffset + 48 * ix[0]).name, 80)]++;
                }
                ++compared;
            }
        }
    }
    }
    for (const auto& [joint, count] : bad) std::printf("  %s: %lld\n", joint.c_str(), static_cast<long long>(count));
    std::printf("%lld vertex-frames compared; largest difference %.4f units at %s\n", static_cast<long long>(compared), worst, where.c_str());
    return 0;
}
