/*
 * Tests the export by building models in memory, converting them with buildGameReadyMd3 and
 * reading the bytes back through two separate routes: a parser from the test support, and
 * checkMd3. Geometry is compared with poses computed by test::literalFrames, so an error in the
 * export's own posing cannot hide in the expected values. Small models cover splitting, bounds,
 * normals, visibility, scale, frame tables and shader names; random and extreme documents then
 * probe the limits. Only the export test and the large model write files, each in a temporary
 * directory that is removed afterwards.
 */
#include "md3/game_ready.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <thread>

#include "game_ready_support.h"
#include "export/frame_table.h"
#include "md3/md3_format.h"
#include "md3/md3_check.h"
#include "io/file_io.h"
#include "tests/support/mdx_builder.h"
#include "tests/support/random_model.h"

namespace tess {
namespace {

using test::MdxBuilder;
using test::ParsedMd3;
using test::Vec3;

// Joins the findings into one text for failure messages, with the severity in front of each.
std::string findings(const Md3CheckReport& r) {
    std::string s;
    for (const Md3Finding& f : r.findings) s += std::string(severityName(f.severity)) + ": " + f.message + "\n";
    return s;
}

// Joins the warnings into one text, so a test can search for a phrase without depending on the
// number or order of the warnings.
std::string warnings(const GameReadyReport& r) {
    std::string s;
    for (const Warning& w : r.warnings) s += w.text + "\n";
    return s;
}

// A quaternion holds the half angle, hence 360 and not 180 in the conversion to radians. For 90
// degrees h is 0.785, and the second key is (0, 0, 0.7071, 0.7071) in x, y, z, w order. The first
// key is no rotation at all.
test::QuaternionTrack turnAboutZ(int32_t start, int32_t end, float degrees) {
    const float h = degrees * static_cast<float>(std::numbers::pi) / 360.f;
    return {.keys = {{start, {0, 0, 0, 1}}, {end, {0, 0, std::sin(h), std::cos(h)}}}};
}

// A grid of w x h quads in the z = 0 plane, its left half on bone 0 (still), its right half on
// bone 1, which turns about z in "Bend" and about x (its parent's turn) in "Wave".
std::vector<uint8_t> gridModel(int32_t w, int32_t h) {
    // The grid has (w + 1) x (h + 1) vertices and 2 x w x h triangles, so 50 x 40 gives 2091 and
    // 4000. The vertex count must stay within 65536, because the indices are cut to 16 bits below.
    test::GeosetDesc g;
    for (int32_t y = 0; y <= h; ++y)
        for (int32_t x = 0; x <= w; ++x) {
            // The grid is centred on the origin, where both bones have their pivot, so the turns
            // keep it well inside the MD3 range.
            g.vertices.push_back({static_cast<float>(x) - static_cast<float>(w) / 2, static_cast<float>(y) - static_cast<float>(h) / 2, 0});
            g.normals.push_back({0, 0, 1});
            g.uvs.push_back({static_cast<float>(x) / static_cast<float>(w), static_cast<float>(y) / static_cast<float>(h)});
            // The middle column belongs to the right half: with w = 50, x = 24 is in group 0 and x
            // = 25 in group 1. The quads between these two columns hang on both bones and stretch
            // as the arm turns.
            g.vertexGroups.push_back(x * 2 < w ? 0 : 1);
        }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // a and b are neighbours in one row, and c and d lie above them in the next. Rows are
            // w + 1 vertices long, not w.
            const auto a = static_cast<uint16_t>(y * (w + 1) + x), b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + w + 1), d = static_cast<uint16_t>(c + 1);
            // Both triangles run counterclockwise seen from +z, in agreement with the normals (0,
            // 0, 1). They share the diagonal from b to c.
            g.indices.insert(g.indices.end(), {a, b, c, b, d, c});
        }
    g.matrixGroups = {{0}, {1}};
    // The root's two equal keys at 0 and 2000 hold it still through "Bend"; from 2000 to 2600 it
    // turns 30 degrees about x (0.2588 is the sine of 15 degrees). The arm is its child and
    // therefore follows that turn in "Wave".
    return MdxBuilder()
        .model("Grid")
        .sequences({{.name = "Bend", .start = 0, .end = 1000}, {.name = "Wave", .start = 2000, .end = 2600, .nonLooping = 1}})
        .geosets({g})
        .bones({{.name = "Root", .objectId = 0, .rotation = test::QuaternionTrack{.keys = {{0, {0, 0, 0, 1}}, {2000, {0, 0, 0, 1}}, {2600, {0.2588f, 0, 0, 0.9659f}}}}},
                {.name = "Arm", .objectId = 1, .parentId = 0, .rotation = turnAboutZ(0, 1000, 90)}})
        .pivots({{0, 0, 0}, {0, 0, 0}})
        .build();
}

// The triangles of one frame as corner positions and texture coordinates, in the geoset's winding.
using Corner = std::tuple<std::array<int16_t, 3>, float, float>;
using Triangle = std::array<Corner, 3>;

// Compares triangles by value and not by index, since splitting renumbers and duplicates vertices.
// A multiset ignores the order of triangles and surfaces but still notices one that is lost or
// written twice. The corners inside a triangle are not sorted, so a changed winding or first
// corner counts as a difference.
std::multiset<Triangle> fileTriangles(const ParsedMd3& md3, int32_t frame) {
    std::multiset<Triangle> out;
    for (const test::ParsedSurface& s : md3.surfaces)
        for (const auto& t : s.triangles) {
            Triangle tri;
            for (size_t k = 0; k < 3; ++k) {
                // Reading the corners backwards restores the geoset's order: a triangle (a, b, c)
                // is stored as (c, b, a).
                const int32_t v = t[2 - k];  // stored reversed
                tri[k] = {s.at(frame, v), s.st[static_cast<size_t>(v)][0], s.st[static_cast<size_t>(v)][1]};
            }
            out.insert(tri);
        }
    return out;
}

// Builds the expected set for one frame, in the same form as fileTriangles. The outer index of
// frame is the geoset, the inner one the vertex.
std::multiset<Triangle> posedTriangles(const MdxDocument& model, const std::vector<std::vector<GeosetVertex>>& frame) {
    std::multiset<Triangle> out;
    for (size_t g = 0; g < model.geosets.size(); ++g) {
        const Geoset& geoset = model.geosets[g];
        // A remainder of one or two indices at the end forms no triangle and is passed over.
        for (size_t i = 0; i + 2 < geoset.indices.size(); i += 3) {
            Triangle tri;
            for (size_t k = 0; k < 3; ++k) {
                const GeosetVertex& v = frame[g][geoset.indices[i + k]];
                // Positions go through the same quantisation as the file's, so the two sets can be
                // compared exactly and without a tolerance.
                tri[k] = {test::quantised(v.position), v.texCoord[0], v.texCoord[1]};
            }
            out.insert(tri);
        }
    }
    return out;
}

// A geoset above the limits of one surface must come out as several, with no triangle lost,
// doubled or moved in any frame of either sequence.
TEST(GameReady, SplitsLargeGeosetsKeepingEveryTriangleAtEveryFrame) {
    const auto document = test::load(gridModel(50, 40));  // 2091 vertices, 4000 triangles
    const GameReadyImage image = buildGameReadyMd3(document, {});
    ASSERT_TRUE(image.report.ok) << image.report.error;
    const Md3CheckReport check = checkMd3(image.md3);
    EXPECT_TRUE(check.findings.empty()) << findings(check);

    const ParsedMd3 md3 = test::parseMd3(image.md3);
    // Both limits force at least three surfaces: 2091 vertices do not fit in 2 x 999, and 4000
    // triangles do not fit in 2 x 1999. Vertices shared across a cut are duplicated, so there may
    // be more.
    EXPECT_GE(md3.surfaces.size(), 3u);
    EXPECT_EQ(image.report.surfaceCount, static_cast<int32_t>(md3.surfaces.size()));
    EXPECT_EQ(image.report.triangleCount, 4000);
    std::set<std::string> names;
    for (const auto& s : md3.surfaces) {
        EXPECT_LE(s.vertexCount, 999);
        EXPECT_LE(s.triangles.size(), 1999u);
        EXPECT_EQ(s.frames, md3.frameCount);
        // Names are compared in the form engineSurfaceName gives them, because two names that
        // differ in the file could still become one there.
        EXPECT_TRUE(names.insert(md3::engineSurfaceName(s.name)).second) << s.name;
    }

    // Same sample times and quantisation as the plain export, every sequence one after another.
    AnimationState state(document);
    const auto frames = test::literalFrames(state, {0, 1});
    ASSERT_EQ(md3.frameCount, static_cast<int32_t>(frames.size()));
    // 1000 ms at 15 fps give 15 frames and 600 ms give 9, written in the order of the sequences.
    EXPECT_EQ(md3.frameCount, 15 + 9);
    for (int32_t f = 0; f < md3.frameCount; ++f)
        EXPECT_EQ(fileTriangles(md3, f), posedTriangles(*document, frames[static_cast<size_t>(f)])) << "frame " << f;
}

// Recomputes the bounds of each frame from the stored vertices, so they must hold for what the
// file contains and not for the unrounded pose.
TEST(GameReady, FrameBoundsHoldEveryVertexTightly) {
    const GameReadyImage image = buildGameReadyMd3(test::load(gridModel(30, 30)), {});
    ASSERT_TRUE(image.report.ok);
    const ParsedMd3 md3 = test::parseMd3(image.md3);
    for (int32_t f = 0; f < md3.frameCount; ++f) {
        const test::ParsedFrame& fr = md3.frames[static_cast<size_t>(f)];
        // The start values lie far outside the 512 units a coordinate can reach, so the first
        // vertex replaces them.
        std::array<float, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        double farthest = 0;
        for (const auto& s : md3.surfaces)
            for (int32_t v = 0; v < s.vertexCount; ++v) {
                double d2 = 0;
                for (size_t k = 0; k < 3; ++k) {
                    // Dividing a 16-bit integer by 64 is exact in a float, which is why the box
                    // can be compared with EXPECT_EQ below.
                    const float x = s.at(f, v)[k] / 64.f;
                    lo[k] = std::min(lo[k], x), hi[k] = std::max(hi[k], x);
                    // The radius is measured from the frame's own origin, the centre of its box,
                    // and not from the origin of the model.
                    d2 += (x - fr.origin[k]) * (x - fr.origin[k]);
                }
                farthest = std::max(farthest, std::sqrt(d2));
            }
        EXPECT_EQ(fr.minimum, lo) << f;
        EXPECT_EQ(fr.maximum, hi) << f;
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(fr.origin[k], (lo[k] + hi[k]) / 2) << f;
        // The sphere must contain the farthest vertex even after rounding to a float, so the
        // radius may be slightly larger but not smaller. The next line limits the excess to one
        // part in a million.
        EXPECT_GE(fr.radius, farthest) << f;
        EXPECT_LE(fr.radius, farthest * (1 + 1e-6)) << f;
        // Frames carry the name of their sequence; "Bend" covers frames 0 to 14.
        EXPECT_EQ(fr.name, f < 15 ? "Bend" : "Wave");
    }
}

// Probes: vertex 3i at p with normal n, vertices 3i+1 and 3i+2 at p + t1 and p + t2 with
// t1 x t2 = n, all on the same bone. The literal posing of the three positions tells how the bone
// turned the surface around p, independently of how the export computes it.
TEST(GameReady, NormalsDecodeToThePosedNormal) {
    // The seed is fixed, so a failing probe comes back with the same number in the next run.
    test::Rng rng(7);
    test::GeosetDesc g;
    constexpr int kProbes = 60;
    for (int i = 0; i < kProbes; ++i) {
        // A random point in a cube, scaled to length 1 below. The directions are not spread evenly
        // over the sphere, but they cover all its octants.
        Vec3 n{rng.real(-1, 1), rng.real(-1, 1), rng.real(-1, 1)};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n) c /= len;
        // t1 perpendicular to n, t2 = n x t1.
        Vec3 a = std::fabs(n[0]) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        // t1 is the cross product of a and n. The axis a is chosen so that it is not close to
        // parallel with n; otherwise t1 would be nearly zero and its direction mostly rounding
        // error.
        Vec3 t1{a[1] * n[2] - a[2] * n[1], a[2] * n[0] - a[0] * n[2], a[0] * n[1] - a[1] * n[0]};
        const float l1 = std::sqrt(t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2]);
        for (float& c : t1) c /= l1;
        // As n and t1 are perpendicular unit vectors, t1 x t2 gives back n exactly in this order.
        // Swapping the factors would turn the expected normals around.
        const Vec3 t2{n[1] * t1[2] - n[2] * t1[1], n[2] * t1[0] - n[0] * t1[2], n[0] * t1[1] - n[1] * t1[0]};
        const Vec3 p{rng.real(-5, 5), rng.real(-5, 5), rng.real(-5, 5)};
        g.vertices.insert(g.vertices.end(), {p, {p[0] + t1[0], p[1] + t1[1], p[2] + t1[2]}, {p[0] + t2[0], p[1] + t2[1], p[2] + t2[2]}});
        g.normals.insert(g.normals.end(), {n, n, n});
        // The probes go round the three bones in turn, 20 on each, and the three vertices of a
        // probe share a bone so that they move as one rigid or stretched patch.
        const auto group = static_cast<uint8_t>(i % 3);
        g.vertexGroups.insert(g.vertexGroups.end(), {group, group, group});
        g.indices.insert(g.indices.end(), {static_cast<uint16_t>(3 * i), static_cast<uint16_t>(3 * i + 1), static_cast<uint16_t>(3 * i + 2)});
    }
    g.matrixGroups = {{0}, {1}, {2}};
    // Between them the bones cover a turn about a slanted axis with a pivot off the origin, an
    // uneven stretch inherited below that turn, and no motion. Under the stretch, a normal moved
    // like a position would lean towards the long axis and no longer be perpendicular to the
    // surface.
    const std::vector<uint8_t> bytes =
        MdxBuilder()
            .sequences({{.name = "Turn", .start = 0, .end = 2000}})
            .geosets({g})
            .bones({{.name = "Turner", .objectId = 0, .rotation = test::QuaternionTrack{.keys = {{0, {0, 0, 0, 1}}, {2000, {0.5f, 0.5f, 0.5f, 0.5f}}}}},
                    // A stretch along one axis: normals must not follow the 3x3 part itself.
                    {.name = "Stretched", .objectId = 1, .parentId = 0,
                     .scaling = test::VectorTrack{.keys = {{0, {1, 1, 1}}, {2000, {3, 1, 0.4f}}}}},
                    {.name = "Still", .objectId = 2}})
            .pivots({{1, 2, 3}, {0, 0, 0}, {0, 0, 0}})
            .build();
    const auto document = test::load(bytes);
    const GameReadyImage image = buildGameReadyMd3(document, {});
    ASSERT_TRUE(image.report.ok) << image.report.error;
    const ParsedMd3 md3 = test::parseMd3(image.md3);
    // The loop below finds the normal of probe i at vertex 3i. That works only while the geoset
    // stays in one surface with its vertices in their original order.
    ASSERT_EQ(md3.surfaces.size(), 1u);
    AnimationState state(document);
    const auto frames = test::literalFrames(state, {0});
    ASSERT_EQ(md3.frameCount, 30);

    double worst = 0;
    for (int32_t f = 0; f < md3.frameCount; ++f) {
        const auto& posed = frames[static_cast<size_t>(f)][0];
        for (int i = 0; i < kProbes; ++i) {
            const float* p = posed[static_cast<size_t>(3 * i)].position;
            const float* q1 = posed[static_cast<size_t>(3 * i + 1)].position;
            const float* q2 = posed[static_cast<size_t>(3 * i + 2)].position;
            const double e1[3] = {q1[0] - p[0], q1[1] - p[1], q1[2] - p[2]};
            const double e2[3] = {q2[0] - p[0], q2[1] - p[1], q2[2] - p[2]};
            // The cross product of the posed edges is perpendicular to the posed surface under any
            // linear transform, the stretch included, so it serves as the reference.
            double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            float decoded[3];
            md3::decodeNormal(md3.surfaces[0].normalAt(f, 3 * i), decoded);
            // The decoded normal has length 1, but the edges may be stretched, so the product is
            // divided by the length of n.
            const double cosine = (n[0] * decoded[0] + n[1] * decoded[1] + n[2] * decoded[2]) / len;
            // Rounding can push the cosine just past 1, where acos has no result; the clamp
            // prevents that.
            const double degrees = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / std::numbers::pi;
            worst = std::max(worst, degrees);
            // The encoding alone can be about 1 degree off, as the next test measures, which
            // leaves less than half a degree for the posing.
            EXPECT_LT(degrees, 1.5) << "frame " << f << " probe " << i;
        }
    }
    // Kept in the test report, so a slow drift towards the limit can be seen before the test
    // fails.
    RecordProperty("worstNormalErrorDegrees", std::to_string(worst));
}

TEST(GameReady, NormalEncodingMatchesTheEngineDecoding) {
    // The engine's decoding of a few encodings, by its own formula.
    struct Case {
        // The low byte is the angle from +z and the high byte the angle around z, both in 256
        // steps per turn: 0x40 is 90 degrees and 0x80 is 180. So 0x4040 is a quarter turn down
        // from +z and a quarter turn around, which is +y.
        uint16_t encoded;
        float x, y, z;
    } const cases[] = {{0x0000, 0, 0, 1}, {0x0080, 0, 0, -1}, {0x0040, 1, 0, 0}, {0x4040, 0, 1, 0}, {0x8040, -1, 0, 0}};
    for (const Case& c : cases) {
        float d[3];
        md3::decodeNormal(c.encoded, d);
        EXPECT_NEAR(d[0], c.x, 1e-6) << c.encoded;
        EXPECT_NEAR(d[1], c.y, 1e-6) << c.encoded;
        EXPECT_NEAR(d[2], c.z, 1e-6) << c.encoded;
        float again[3];
        // The round trip is compared by direction and not by bits, since at the poles the high
        // byte has no effect and many encodings mean the same normal.
        md3::decodeNormal(md3::encodeNormal(c.x, c.y, c.z), again);
        EXPECT_NEAR(again[0] * c.x + again[1] * c.y + again[2] * c.z, 1.0, 1e-6) << c.encoded;
    }
    // Over the whole sphere the nearest encoding is never more than about a degree away.
    test::Rng rng(3);
    double worst = 0;
    for (int i = 0; i < 20000; ++i) {
        // A uniform z with a uniform angle spreads the samples evenly over the sphere, so the
        // poles are not favoured.
        const double z = rng.real(-1, 1), a = rng.real(0, 2 * static_cast<float>(std::numbers::pi));
        const double r = std::sqrt(1 - z * z), x = r * std::cos(a), y = r * std::sin(a);
        float d[3];
        md3::decodeNormal(md3::encodeNormal(x, y, z), d);
        worst = std::max(worst, std::acos(std::clamp(x * d[0] + y * d[1] + z * d[2], -1.0, 1.0)) * 180 / std::numbers::pi);
    }
    // One step is 360 / 256 = 1.406 degrees, so each angle is at most 0.703 off. Both errors
    // together make about 0.99 degrees near the equator, where steps around z are widest; the
    // limit leaves a little room.
    EXPECT_LT(worst, 1.05);
    // A zero vector has no direction to encode. Its result 0 decodes to (0, 0, 1), as the first
    // case above shows.
    EXPECT_EQ(md3::encodeNormal(0, 0, 0), 0);  // no normal: "up"
}

// Two geosets of two triangles each, geoset 0 on bone A, geoset 1 on bone B. The one geoset
// animation names geoset 1 and hides it from 500 ms on; bone A's geoset animation id pointing at
// it does not make it fade geoset 0.
std::vector<uint8_t> fadingModel() {
    // Every vertex uses matrix group 0 of its own geoset, and that group names the bone passed in.
    // The two quads cover x from 0 to 1 and from 2 to 3, so the x coordinate tells the geosets
    // apart in the test below.
    const auto quad = [](float x, uint8_t group) {
        test::GeosetDesc g;
        g.vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}};
        g.normals.assign(4, {0, 0, 1});
        g.vertexGroups.assign(4, 0);
        g.indices = {0, 1, 2, 1, 3, 2};
        g.matrixGroups = {{group}};
        return g;
    };
    // Interpolation 0 makes the alpha jump from 1 to 0 at 500 ms, with no partly faded frames
    // between. Bone A moves along z alone, which leaves the x ranges of the quads apart.
    return MdxBuilder()
        .sequences({{.name = "Fade", .start = 0, .end = 1000}})
        .geosets({quad(0, 0), quad(2, 1)})
        .geosetAnimations({{.geosetId = 1, .alpha = test::ScalarTrack{.interpolation = 0, .keys = {{0, {1}}, {500, {0}}}}}})
        .bones({{.name = "A", .objectId = 0, .translation = test::VectorTrack{.keys = {{0, {0, 0, 0}}, {1000, {0, 0, 2}}}},
                 .geosetAnimationId = 0},
                {.name = "B", .objectId = 1, .geosetAnimationId = -1}})
        .pivots({{0, 0, 0}, {0, 0, 0}})
        .build();
}

// An MD3 surface has one triangle list for all its frames, so a geoset cannot be dropped from some
// of them. It is hidden by moving the corners of its triangles onto one point.
TEST(GameReady, HiddenGeosetsCollapseTheirTriangles) {
    const auto document = test::load(fadingModel());
    // The export poses a state of its own: the preview's setting, on the preview's state over the
    // same document, must not matter, nor change.
    AnimationState state(document);
    // Switched off on this state, which also supplies the reference poses below; those therefore
    // contain the hidden geoset too.
    state.visibilityAnimationEnabled = 0;
    const GameReadyImage image = buildGameReadyMd3(document, {});
    ASSERT_TRUE(image.report.ok) << image.report.error;
    EXPECT_EQ(state.visibilityAnimationEnabled, 0);
    const ParsedMd3 md3 = test::parseMd3(image.md3);
    ASSERT_EQ(md3.surfaces.size(), 2u);
    // Collapsed triangles must not count as a defect in the check.
    EXPECT_TRUE(checkMd3(image.md3).clean()) << findings(checkMd3(image.md3));

    const auto frames = test::literalFrames(state, {0});
    const std::vector<int32_t> times = test::plainSampleTimes(0, 1000);
    for (int32_t f = 0; f < md3.frameCount; ++f) {
        // The key at 500 ms takes effect at that very time, so a sample falling on it is already
        // hidden.
        const bool faded = times[static_cast<size_t>(f)] >= 500;
        std::multiset<Triangle> drawnTriangles;
        for (size_t si = 0; si < 2; ++si) {
            const test::ParsedSurface& s = md3.surfaces[si];
            int collapsed = 0;
            for (const auto& t : s.triangles) {
                const auto &a = s.at(f, t[0]), &b = s.at(f, t[1]), &c = s.at(f, t[2]);
                // Equal stored positions for all three corners mean that the triangle covers no
                // area in this frame.
                if (a == b && b == c) {
                    ++collapsed;
                    continue;
                }
                Triangle tri;
                for (size_t k = 0; k < 3; ++k) {
                    const int32_t v = t[2 - k];
                    tri[k] = {s.at(f, v), s.st[static_cast<size_t>(v)][0], s.st[static_cast<size_t>(v)][1]};
                }
                drawnTriangles.insert(tri);
            }
            // Both triangles of geoset 1 collapse once it is hidden. Surface 0 must keep its two
            // in every frame, although the geoset animation id on its bone points at that
            // animation.
            EXPECT_EQ(collapsed, si == 1 && faded ? 2 : 0) << "surface " << si << ", frame " << f;
        }
        // What stays drawn is exactly where the literal pose puts it.
        std::multiset<Triangle> expected = posedTriangles(*document, frames[static_cast<size_t>(f)]);
        if (faded) {
            // Takes the hidden geoset out of the reference. Its corners lie at x = 2 or more,
            // stored as 128 or more, while geoset 0 reaches 64 at most.
            std::erase_if(expected, [&](const Triangle& tri) {
                return std::any_of(tri.begin(), tri.end(), [](const Corner& c) { return std::get<0>(c)[0] >= 2 * 64; });
            });
        }
        EXPECT_EQ(drawnTriangles, expected) << "frame " << f;
    }

    GameReadyOptions plain;
    plain.bakeVisibility = false;
    const ParsedMd3 unbaked = test::parseMd3(buildGameReadyMd3(document, plain).md3);
    const test::ParsedSurface& s = unbaked.surfaces[1];
    // Vertices 0 and 3 are opposite corners of the quad, so they differ in the last frame unless
    // the geoset was collapsed.
    EXPECT_NE(s.at(md3.frameCount - 1, 0), s.at(md3.frameCount - 1, 3)) << "nothing collapses without visibility";
}

// Positions never clamp unless a scale is given exactly: the whole model is scaled down to the
// largest scale that fits, and that is said.
TEST(GameReady, ScaleFitsTheFieldUnlessGivenExactly) {
    // The largest coordinate is negative and on another axis than the largest positive one, so the
    // fit has to look at both signs and all axes. The z value of 1 survives each scale and shows
    // which one was applied.
    test::GeosetDesc g;
    g.vertices = {{600, 0, 0}, {0, -700, 0}, {0, 0, 1}};
    g.indices = {0, 1, 2};
    // 100 ms at 15 fps give a single frame, so the clamped counts below are plain counts of
    // coordinates.
    const std::vector<uint8_t> bytes = MdxBuilder().sequences({{.name = "S", .start = 0, .end = 100}}).geosets({g}).build();
    const auto model = test::load(bytes);

    // min(32768 / (64 x 600), 32769 / (64 x 700)) = 0.73145..., rounded down to four digits.
    const GameReadyImage fitted = buildGameReadyMd3(model, {});
    ASSERT_TRUE(fitted.report.ok);
    EXPECT_EQ(fitted.report.clampedValues, 0);
    EXPECT_DOUBLE_EQ(fitted.report.scale, 0.7314);
    ASSERT_EQ(fitted.report.adjustments.size(), 1u);
    // Fitting is recorded as an adjustment and not as a warning, since no position is distorted by
    // it.
    EXPECT_EQ(fitted.report.adjustments[0].kind, GameReadyAdjustment::Kind::Scale);
    EXPECT_NE(fitted.report.adjustments[0].text.find("scaled by 0.7314"), std::string::npos)
        << fitted.report.adjustments[0].text;
    EXPECT_TRUE(fitted.report.warnings.empty()) << warnings(fitted.report);
    const ParsedMd3 md3 = test::parseMd3(fitted.md3);
    // The cast drops the fraction towards zero: 600 x 0.7314 x 64 = 28085.76 is stored as 28085,
    // and the -32766.72 on the next line as -32766.
    EXPECT_EQ(md3.surfaces[0].at(0, 0)[0], static_cast<int16_t>(600 * 0.7314 * 64));
    EXPECT_EQ(md3.surfaces[0].at(0, 1)[1], static_cast<int16_t>(-700 * 0.7314 * 64));

    // A scale of 0.7316 takes y to -32775.68, just past -32768, and clamps one value. A scale of 2
    // also takes x to 76800 and clamps two. The z column is the scale times 64 without its
    // fraction, such as 46.8 to 46.
    struct Case {
        double scale;
        bool fit;
        double height;
        int32_t clamped;
        double written;  // the scale the report gives
        int16_t z;       // of vertex 2, at (0, 0, 1)
    } const cases[] = {
        {0.7314, false, 0, 0, 0.7314, 46},
        {0.7316, false, 0, 1, 0.7316, 46},  // exact: clamped, with the warning naming the scale
        {0.5, true, 0, 0, 0.5, 32},         // fits already: kept
        {2, false, 0, 2, 2, 128},
        {1, true, 0.5, 0, 0.5, 32},         // the bind pose is 1 unit tall
        {1, true, 2, 0, 0.7314, 46},        // 2 units tall would clamp: fitted below it
    };
    for (const Case& c : cases) {
        GameReadyOptions o;
        o.scale = c.scale;
        o.fitScale = c.fit;
        o.height = c.height;
        const GameReadyImage image = buildGameReadyMd3(model, o);
        ASSERT_TRUE(image.report.ok) << c.scale;
        EXPECT_EQ(image.report.clampedValues, c.clamped) << c.scale;
        EXPECT_DOUBLE_EQ(image.report.scale, c.written) << c.scale << " " << c.height;
        EXPECT_EQ(test::parseMd3(image.md3).surfaces[0].at(0, 2)[2], c.z) << c.scale;
        // A warning must appear exactly when something was clamped.
        EXPECT_EQ(image.report.warnings.empty(), c.clamped == 0) << c.scale << warnings(image.report);
    }
    // NaN is in the list because it compares false with everything, so a test such as scale <= 0
    // alone would let it through.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        GameReadyOptions o;
        o.scale = bad;
        const GameReadyImage image = buildGameReadyMd3(model, o);
        EXPECT_FALSE(image.report.ok) << bad;
        EXPECT_FALSE(image.report.error.empty());
        // A refused conversion returns no bytes at all, so a caller cannot write a partial file by
        // mistake.
        EXPECT_TRUE(image.md3.empty());
    }
}

// The five sequences cover the ordinary case, one that does not loop, one shorter than a frame,
// one that ends before it starts and one with a name too long for the frame field. The root's keys
// give each of them a different position, which shows where a frame was sampled.
std::vector<uint8_t> sequencesModel() {
    test::GeosetDesc g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.indices = {0, 1, 2};
    g.matrixGroups = {{0}};
    return MdxBuilder()
        .sequences({{.name = "Stand", .start = 0, .end = 1000},
                    {.name = "Death", .start = 2000, .end = 2500, .nonLooping = 1},
                    {.name = "Blink", .start = 3000, .end = 3050},
                    {.name = "Backwards", .start = 5000, .end = 4000},
                    {.name = "A name longer than fifteen", .start = 6000, .end = 6100}})
        .geosets({g})
        .bones({{.name = "Root", .objectId = 0,
                 .translation = test::VectorTrack{.keys = {{0, {0, 0, 0}}, {1000, {10, 0, 0}}, {2000, {0, 5, 0}},
                                                           {3000, {0, 0, 5}}, {6000, {1, 1, 1}}}}}})
        .pivots({{0, 0, 0}})
        .build();
}

TEST(GameReady, SequencesOneAfterAnotherWithFrameTables) {
    const auto model = test::load(sequencesModel());
    const GameReadyImage image = buildGameReadyMd3(model, {});
    // Rates are steps over length: Stand has 14 in 1 s and Death 6 in 0.5 s, which is 12. A
    // sequence with one frame has no steps, so it gets the sampling rate of 15. The third column
    // is the number of looping frames, 0 for Death.
    ASSERT_TRUE(image.report.ok) << image.report.error;
    // Frames: 15, 7 (500 ms), 1 (50 ms: one frame at its start), 1 (ends before it starts), 1 (100 ms).
    EXPECT_EQ(image.animationCfg,
              "// first frame, frame count, looping frames, frames per second\n"
              "0\t15\t15\t14\t// Stand\n"
              "15\t7\t0\t12\t// Death\n"
              "22\t1\t1\t15\t// Blink\n"
              "23\t1\t1\t15\t// Backwards\n"
              "24\t1\t1\t15\t// A name longer than fifteen\n");
    // The same sequences in another layout: spaces instead of tabs, the rate in third place, and a
    // flag for looping where the other table has a count.
    EXPECT_EQ(image.frameGroups,
              "// first frame, frame count, frames per second, looping (1) or not (0)\n"
              "0 15 14 1 // Stand\n"
              "15 7 12 0 // Death\n"
              "22 1 15 1 // Blink\n"
              "23 1 15 1 // Backwards\n"
              "24 1 15 1 // A name longer than fifteen\n");
    // A sequence that ends before it starts is exported with one frame but is named in a warning.
    EXPECT_NE(warnings(image.report).find("Backwards"), std::string::npos);

    const ParsedMd3 md3 = test::parseMd3(image.md3);
    ASSERT_EQ(md3.frameCount, 25);
    EXPECT_EQ(md3.frames[0].name, "Stand");
    EXPECT_EQ(md3.frames[21].name, "Death");
    // The name field has 16 bytes including the terminating zero, so 15 characters remain.
    EXPECT_EQ(md3.frames[24].name, "A name longer t");
    const auto& s = md3.surfaces[0];
    // Vertex 1 starts at x = 1 and the key at 1000 ms adds 10, so the last frame samples the very
    // end of the sequence.
    EXPECT_EQ(s.at(14, 1)[0], 11 * 64) << "Stand ends at +10 in x";
    EXPECT_EQ(s.at(22, 0), (std::array<int16_t, 3>{0, 0, 5 * 64})) << "Blink's one frame is its start";
    EXPECT_EQ(s.at(23, 1), (std::array<int16_t, 3>{64, 0, 0})) << "the bind pose";
    // The sequence starts at 6000, on the key that moves the root by (1, 1, 1); vertex 0 starts at
    // the origin.
    EXPECT_EQ(s.at(24, 0), (std::array<int16_t, 3>{64, 64, 64}));

    // A chosen list keeps its order.
    GameReadyOptions some;
    // Blink's one frame comes first, so Stand begins at frame 1 and the total is 1 + 15 = 16.
    some.sequences = {2, 0};
    const GameReadyImage chosen = buildGameReadyMd3(model, some);
    ASSERT_EQ(chosen.report.sequences.size(), 2u);
    EXPECT_EQ(chosen.report.sequences[0].name, "Blink");
    EXPECT_EQ(chosen.report.sequences[1].firstFrame, 1);
    EXPECT_EQ(chosen.report.frameCount, 16);
    // The indices run from 0 to 4. An index past the end fails the whole conversion and is not
    // skipped.
    some.sequences = {5};
    EXPECT_FALSE(buildGameReadyMd3(model, some).report.ok);
}

TEST(GameReady, FrameTableNamesStayOnOneLine) {
    // A line break in a name would split the entry, and the rest of the name would be read as
    // another row. Line breaks and tabs each become one space, so the two in a row leave two
    // spaces. The rate is rounded to 14.286.
    const GameReadySequenceFrames one{.name = "Attack\n2\r\tend", .firstFrame = 3, .frameCount = 4, .looping = false,
                                      .framesPerSecond = 14.2857};
    EXPECT_EQ(animationCfgText({&one, 1}),
              "// first frame, frame count, looping frames, frames per second\n3\t4\t0\t14.286\t// Attack 2  end\n");
    EXPECT_EQ(frameGroupsText({&one, 1}),
              "// first frame, frame count, frames per second, looping (1) or not (0)\n3 4 14.286 0 // Attack 2  end\n");
}

// Without sequences there is nothing to sample, and an MD3 needs at least one frame. The model has
// no bones either, so the vertices come out where they were given.
TEST(GameReady, AModelWithoutSequencesGetsItsBindPose) {
    test::GeosetDesc g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.indices = {0, 1, 2};
    const GameReadyImage image = buildGameReadyMd3(test::load(MdxBuilder().geosets({g}).build()), {});
    ASSERT_TRUE(image.report.ok) << image.report.error;
    const ParsedMd3 md3 = test::parseMd3(image.md3);
    ASSERT_EQ(md3.frameCount, 1);
    EXPECT_EQ(md3.surfaces[0].at(0, 1)[0], 64);
    EXPECT_TRUE(checkMd3(image.md3).clean()) << findings(checkMd3(image.md3));
}

// The limit of 63 characters comes from the 64-byte name field with its terminating zero. Absolute
// paths, backslashes and steps to a parent directory are refused, as the engine looks names up
// inside its game directories.
TEST(GameReady, ShaderNamesTheEngineCanUse) {
    struct Case {
        std::string shader;
        bool accepted;
    } const cases[] = {
        {"", true},
        {"models/mymodel/skin.tga", true},
        {std::string(63, 'a'), true},
        {std::string(64, 'a'), false},
        {"/home/me/skin.tga", false},
        {"C:\\textures\\skin.tga", false},
        {"models\\skin.tga", false},
        {"../skin.tga", false},
        {"models/../../skin.tga", false},
    };
    const auto model = test::load(sequencesModel());
    for (const Case& c : cases) {
        // The function returns the reason for a refusal, and empty text means the name is
        // accepted. The conversion below must come to the same verdict and repeat the name in its
        // error.
        EXPECT_EQ(checkGameShaderName(c.shader).empty(), c.accepted) << c.shader;
        GameReadyOptions o;
        o.shader = c.shader;
        o.sequences = {0};
        const GameReadyImage image = buildGameReadyMd3(model, o);
        ASSERT_EQ(image.report.ok, c.accepted) << c.shader;
        if (!c.accepted) {
            EXPECT_NE(image.report.error.find(c.shader), std::string::npos) << image.report.error;
            continue;
        }
        const ParsedMd3 md3 = test::parseMd3(image.md3);
        if (c.shader.empty())
            EXPECT_TRUE(md3.surfaces[0].shaders.empty());
        else
            EXPECT_EQ(md3.surfaces[0].shaders, std::vector<std::string>{c.shader});
    }
}

// Names per geoset must reach each surface split from that geoset, in the file as well as in the
// report.
TEST(GameReady, EachGeosetsSurfacesTakeItsShaderName) {
    // Geoset 0 is split into several surfaces, geoset 1 is not; geoset 2 lies past the names.
    std::vector<uint8_t> bytes = gridModel(50, 40);
    const auto grid = test::load(bytes);
    // A copy is made so that geosets can be added and cut without touching the loaded document.
    auto document = std::make_shared<MdxDocument>(*grid);
    document->geosets.push_back(document->geosets[0]);
    document->geosets.push_back(document->geosets[0]);
    // One triangle is left, but the geoset keeps its 2091 vertices. It still fits in one surface,
    // because vertices no triangle uses are not written.
    document->geosets[1].indices.resize(3);
    document->geosets[2].indices.resize(3);
    GameReadyOptions o;
    o.sequences = {0};
    o.shader = "models/every/one.tga";  // not used once there are names per geoset
    // Two names for three geosets: the last one gets no shader and does not fall back to the
    // common name.
    o.geosetShaders = {"models/g/zero", "models/g/one.tga"};
    const GameReadyImage image = buildGameReadyMd3(document, o);
    ASSERT_TRUE(image.report.ok) << image.report.error;
    const ParsedMd3 md3 = test::parseMd3(image.md3);
    ASSERT_EQ(image.report.surfaces.size(), md3.surfaces.size());
    ASSERT_GE(md3.surfaces.size(), 4u);
    // Geosets 1 and 2 give one surface each at the end, so what comes before them belongs to
    // geoset 0. With 5 surfaces, split is 3, and surfaces 3 and 4 map to geosets 1 and 2.
    const size_t split = md3.surfaces.size() - 2;
    for (size_t s = 0; s < md3.surfaces.size(); ++s) {
        const GameReadySurface& surface = image.report.surfaces[s];
        const int32_t geoset = s < split ? 0 : static_cast<int32_t>(s - split + 1);
        EXPECT_EQ(surface.geoset, geoset) << s;
        EXPECT_EQ(surface.name, md3.surfaces[s].name);
        // Parts of a split geoset are numbered from 1, as in mesh0p1. A geoset in one piece has no
        // such suffix.
        EXPECT_EQ(surface.name, geoset == 0 ? "mesh0p" + std::to_string(s + 1) : "mesh" + std::to_string(geoset));
        const std::vector<std::string> expected =
            geoset == 2 ? std::vector<std::string>{} : std::vector<std::string>{o.geosetShaders[static_cast<size_t>(geoset)]};
        EXPECT_EQ(md3.surfaces[s].shaders, expected) << s;
        EXPECT_EQ(surface.shader, geoset == 2 ? "" : expected[0]);
    }
    EXPECT_TRUE(checkMd3(image.md3).loads()) << findings(checkMd3(image.md3));

    // Names per geoset go through the same check as the common name, and one bad entry refuses the
    // whole conversion.
    o.geosetShaders[1] = "/abs/one.tga";
    const GameReadyImage refused = buildGameReadyMd3(document, o);
    EXPECT_FALSE(refused.report.ok);
    EXPECT_NE(refused.report.error.find("/abs/one.tga"), std::string::npos) << refused.report.error;
}

// Owns a fresh directory and removes it with its contents when the test ends, also when an ASSERT
// leaves the test early.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tess-game-ready-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Reads a file byte for byte. One that cannot be opened gives an empty string, so a missing file
// fails the comparison it is used in.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GameReady, ExportWritesTheFileAndItsFrameTables) {
    const auto model = test::load(sequencesModel());
    TempDir dir;
    const std::string out = (dir.path / "unit.md3").string();
    const GameReadyReport report = exportGameReadyMd3(model, {}, out);
    ASSERT_TRUE(report.ok) << report.error;
    // A second, separate conversion is the reference, so this also requires that equal input gives
    // equal bytes.
    const GameReadyImage image = buildGameReadyMd3(model, {});
    EXPECT_EQ(slurp(out), std::string(image.md3.begin(), image.md3.end()));
    // The size reported is that of the MD3 without its tables.
    EXPECT_EQ(report.fileSize, image.md3.size());
    // One table replaces the .md3 extension and the other is added after it, and the report lists
    // them in this order.
    EXPECT_EQ(report.frameTablePaths, (std::vector<std::string>{(dir.path / "unit.animation.cfg").string(),
                                                                (dir.path / "unit.md3.framegroups").string()}));
    EXPECT_EQ(slurp(dir.path / "unit.animation.cfg"), image.animationCfg);
    EXPECT_EQ(slurp(dir.path / "unit.md3.framegroups"), image.frameGroups);

    // The desktop program shows its own box text for a file that could not be written.
    const std::string unwritable = (dir.path / "no" / "such" / "dir.md3").string();
    const GameReadyReport missing = exportGameReadyMd3(model, {}, unwritable);
    EXPECT_FALSE(missing.ok);
    ASSERT_TRUE(missing.fileError.has_value());
    // The path and the ready-made message are separate, so a caller can word the failure itself.
    EXPECT_EQ(missing.fileError->path, unwritable);
    EXPECT_EQ(missing.error, "cannot write " + unwritable + ": No such file or directory");

    // A destination that cannot seek (a named pipe) takes the same bytes, in order.
    const std::string pipe = (dir.path / "pipe.md3").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string piped;
    // The reader needs its own thread: opening a named pipe blocks until the other end is opened
    // too, so reading and writing in one thread would wait forever.
    std::thread reader([&] { piped = slurp(pipe); });
    GameReadyOptions noTables;
    // Keeps the export to the pipe alone, without tables beside it.
    noTables.writeFrameTables = false;
    EXPECT_TRUE(exportGameReadyMd3(model, noTables, pipe).ok);
    // The string is filled by the other thread and may be read only after the join.
    reader.join();
    EXPECT_EQ(piped, std::string(image.md3.begin(), image.md3.end()));

    GameReadyOptions bad;
    bad.shader = "/abs/skin.tga";
    const std::string refused = (dir.path / "refused.md3").string();
    EXPECT_FALSE(exportGameReadyMd3(model, bad, refused).ok);
    EXPECT_FALSE(std::filesystem::exists(refused)) << "nothing is written when the options are refused";
}

TEST(GameReady, HostileValuesAreRefusedOrContained) {
    // Documents as the reader could have made them from such files.
    MdxDocument model = *test::load(sequencesModel());

    // 64 million frames: the budget thins them to 1024; with the budget lifted, the frame cap
    // refuses them, and with that lifted too, the 2 GiB the offsets address. Always before anything
    // is allocated.
    model.sequences[0].start = std::numeric_limits<int32_t>::min();
    model.sequences[0].end = std::numeric_limits<int32_t>::max();
    GameReadyOptions first;
    first.sequences = {0};
    const auto hostile = std::make_shared<const MdxDocument>(model);
    const GameReadyImage thinned = buildGameReadyMd3(hostile, first);
    ASSERT_TRUE(thinned.report.ok) << thinned.report.error;
    EXPECT_EQ(thinned.report.frameCount, 1024);
    // Far above the number of frames, so the budget no longer thins anything and the next limit
    // comes into play.
    first.frameBudget = int64_t{1} << 40;
    const GameReadyImage capped = buildGameReadyMd3(hostile, first);
    EXPECT_FALSE(capped.report.ok);
    EXPECT_NE(capped.report.error.find("64424509 frames, more than the limit of 100000"), std::string::npos)
        << capped.report.error;
    // Lifts the frame cap too, which leaves the size of the file as the last limit. MD3 offsets
    // are signed 32-bit values and cannot address more.
    first.maxFrames = first.frameBudget;
    const GameReadyImage huge = buildGameReadyMd3(hostile, first);
    EXPECT_FALSE(huge.report.ok);
    EXPECT_NE(huge.report.error.find("2 GiB"), std::string::npos) << huge.report.error;
    first = {};

    // Positions that are no numbers are written inside the field and reported on their own.
    Geoset& g = model.geosets[0];
    g.bindVertices[1].position[0] = std::numeric_limits<float>::quiet_NaN();
    g.bindVertices[2].position[1] = std::numeric_limits<float>::infinity();
    // The bind pose is a single frame, so the two damaged coordinates are counted once each.
    first.sequences = {3};  // ends before it starts: the bind pose
    const GameReadyImage odd = buildGameReadyMd3(std::make_shared<const MdxDocument>(model), first);
    ASSERT_TRUE(odd.report.ok) << odd.report.error;
    const ParsedMd3 md3 = test::parseMd3(odd.md3);
    // NaN has no sign or size to go by and is written as 0, while positive infinity goes to the
    // upper end of the range.
    EXPECT_EQ(md3.surfaces[0].at(0, 1)[0], 0);
    EXPECT_EQ(md3.surfaces[0].at(0, 2)[1], 32767);
    // Values that are not finite have a warning of their own and are left out of the clamped
    // count, since no scale would help them.
    EXPECT_EQ(odd.report.clampedValues, 0);
    EXPECT_NE(warnings(odd.report).find("2 coordinate values came out of the animation as no finite number"),
              std::string::npos)
        << warnings(odd.report);
    EXPECT_TRUE(checkMd3(odd.md3).loads());
}

// Generated models, malformed ones included (parent loops, unknown ids, groups past the list,
// sequences of zero or negative length, alpha outside 0..1): every export is a file the engine
// loads, with every triangle of every exported geoset kept.
TEST(GameReady, GeneratedModelsAlwaysGiveLoadableFiles) {
    // Odd seeds give well-formed models and even ones malformed models. The seed in each message
    // is enough to build a failing model again.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        test::RandomModelOptions o = test::randomOptions(seed);
        o.malformed = seed % 2 == 0;
        const auto model = test::makeRandomDocument(seed, o);
        GameReadyOptions options;
        options.scale = 0.25;
        int64_t triangles = 0;
        for (const Geoset& g : model->geosets) {
            const size_t v = g.bindVertices.size();
            // Counts the triangles the export has to keep: those whose three indices all name an
            // existing vertex. The comparison adds 0 or 1, and a remainder of fewer than three
            // indices is ignored.
            for (size_t i = 0; i + 3 <= g.indices.size(); i += 3)
                triangles += g.indices[i] < v && g.indices[i + 1] < v && g.indices[i + 2] < v;
        }
        const GameReadyImage image = buildGameReadyMd3(model, options);
        if (triangles == 0) {
            // Nothing to draw is refused, never written as an empty model.
            EXPECT_FALSE(image.report.ok) << "seed " << seed;
            EXPECT_NE(image.report.error.find("nothing to draw"), std::string::npos) << image.report.error;
            continue;
        }
        ASSERT_TRUE(image.report.ok) << "seed " << seed << ": " << image.report.error;
        const Md3CheckReport check = checkMd3(image.md3);
        EXPECT_TRUE(check.loads()) << "seed " << seed << "\n" << findings(check);
        // Warnings are acceptable for such input. A finding of severity Wrong is not, even though
        // the file would still load.
        for (const Md3Finding& f : check.findings)
            EXPECT_NE(f.severity, Md3Severity::Wrong) << "seed " << seed << ": " << f.message;
        EXPECT_EQ(image.report.triangleCount, triangles) << "seed " << seed;
    }
}

// A large generated model (one geoset of 30,000 vertices, a full skeleton, geoset animations)
// converts within the engine's limits, and an independent reader accepts the result.
TEST(GameReady, ALargeGeneratedModelFitsTheEngine) {
    // 20000 triangles at no more than 1999 per surface need at least 11 surfaces, so this geoset
    // is certain to be split.
    test::RandomModelOptions o = test::largeModelOptions(1, 30000, 8, 400, 50);
    o.nodeCount = 650;  // cut to kMaxNodes
    o.trianglesPerGeoset = 20000;
    o.sequenceCount = 2;
    o.geosetAnimationCount = 4;
    const GameReadyImage image = buildGameReadyMd3(test::makeRandomDocument(11, o), {});
    ASSERT_TRUE(image.report.ok) << image.report.error;
    const Md3CheckReport check = checkMd3(image.md3);
    EXPECT_TRUE(check.loads()) << findings(check);
    // The size may bring warnings, but anything more severe fails the test.
    for (const Md3Finding& f : check.findings) EXPECT_EQ(f.severity, Md3Severity::Warning) << f.message;
    EXPECT_EQ(image.report.triangleCount, 20000);
    RecordProperty("surfaces", image.report.surfaceCount);
    RecordProperty("vertices", image.report.vertexCount);
    RecordProperty("bytes", std::to_string(image.report.fileSize));

    // The shell reports whether the tool is on the path. The checks above have already run at this
    // point, so skipping gives up only the independent reading.
    if (std::system("command -v assimp > /dev/null 2>&1") != 0) GTEST_SKIP() << "assimp is not installed";
    TempDir dir;
    const std::string path = (dir.path / "large.md3").string();
    {
        // The inner block closes the file, so its contents are complete on disk before the other
        // program opens it.
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.md3.data()), static_cast<std::streamsize>(image.md3.size()));
    }
    // The output goes to a file, error text included, so that it can be shown when the command
    // fails and searched when it succeeds.
    const std::string command = "assimp info '" + path + "' > '" + (dir.path / "info.txt").string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << slurp(dir.path / "info.txt");
    const std::string info = slurp(dir.path / "info.txt");
    EXPECT_NE(info.find("Meshes:"), std::string::npos) << info;
}

}  // namespace
}  // namespace tess
