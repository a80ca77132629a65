/*
 * Writes a small two-mesh model into an in-memory IQM image, reads the header, a mesh, a joint and
 * an animation back with the format's own readers, and hands the same bytes to checkIqm. Models
 * spoiled in one place must come back with an error text instead. The last test leaves the file
 * format aside: three hand-built frames go through encodePoses, and decodedChannel turns the
 * 16-bit values back into numbers to compare.
 */
#include "iqm/iqm_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "io/little_endian.h"
#include "iqm/iqm_check.h"
#include "iqm/iqm_format.h"
#include "iqm/pose_channels.h"
#include "tests/iqm/iqm_fixture.h"

namespace tess {
namespace {

// Name offsets count from the start of the text block, so the block's own offset is added, widened
// to 64 bits so that the sum cannot wrap. What is left of the block bounds the read, so offset
// must not exceed textCount.
std::string textAt(const std::vector<uint8_t>& b, const iqm::Header& h, uint32_t offset) {
    return le::readText(b, uint64_t{h.textOffset} + offset, h.textCount - offset);
}

TEST(IqmWriter, LaysOutAFileTheCheckerPasses) {
    const iqm::WrittenImage image = iqm::writeImage(test::smallIqm());
    ASSERT_TRUE(image.error.empty()) << image.error;
    const std::vector<uint8_t>& b = image.bytes;
    const iqm::Header h = iqm::readHeader(b);
    EXPECT_EQ(h.magic, "INTERQUAKEMODEL");
    EXPECT_EQ(h.fileSize, b.size());
    EXPECT_EQ(h.meshCount, 2u);
    EXPECT_EQ(h.vertexCount, 7u);
    EXPECT_EQ(h.triangleCount, 3u);
    EXPECT_EQ(h.vertexArrayCount, 6u);  // position, texture coordinate, normal, tangent, blend indexes and weights
    EXPECT_EQ(h.frameCount, 3u);
    EXPECT_EQ(le::readU8(b, h.textOffset), 0);  // the text starts with the empty string
    for (uint32_t offset : {h.textOffset, h.meshOffset, h.vertexArrayOffset, h.triangleOffset, h.jointOffset, h.poseOffset,
                            h.animOffset, h.frameOffset, h.boundsOffset})
        EXPECT_EQ(offset % 4, 0u);

    // The second mesh's triangle counts over the whole file's vertices.
    const iqm::Mesh arm = iqm::readMesh(b, h.meshOffset + iqm::kMeshSize);
    EXPECT_EQ(textAt(b, h, arm.name), "arm");
    EXPECT_EQ(textAt(b, h, arm.material), "models/test/arm.tga");
    EXPECT_EQ(arm.firstVertex, 4u);
    // A triangle takes three 32-bit indexes, 12 bytes. The first corner reads 4, not 0, because
    // arm's vertices begin at 4.
    EXPECT_EQ(le::readU32(b, h.triangleOffset + 12 * arm.firstTriangle), 4u);
    const iqm::Joint joint = iqm::readJoint(b, h.jointOffset + iqm::kJointSize);
    EXPECT_EQ(textAt(b, h, joint.name), "arm");
    EXPECT_EQ(joint.parent, 0);
    const iqm::Anim anim = iqm::readAnim(b, h.animOffset);
    EXPECT_EQ(textAt(b, h, anim.name), "Stand");
    EXPECT_EQ(anim.flags, iqm::kLoopFlag);

    const IqmCheckReport report = checkIqm(b);
    EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "" : report.findings[0].message);
    EXPECT_GT(report.hunkBytesOpengl2, report.hunkBytesOpengl1);  // opengl2 keeps the tangents
}

TEST(IqmWriter, RefusesModelsNoFileCanHold) {
    // The index cases miss by one: arm has 7 - 4 = 3 vertices, so its corners run from 0 to 2 and
    // 3 is the first bad one.
    const struct {
        const char* what;
        void (*spoil)(iqm::Model&);
    } cases[] = {
        {"a parent after its joint", [](iqm::Model& m) { m.joints[0].parent = 1; }},
        {"a pose missing", [](iqm::Model& m) { m.poses.pop_back(); }},
        {"bounds not one per frame", [](iqm::Model& m) { m.bounds.pop_back(); }},
        {"a triangle past its mesh", [](iqm::Model& m) { m.meshes[1].triangles[2] = 3; }},
        {"a blend joint the model lacks", [](iqm::Model& m) { m.meshes[0].vertices[0].blendIndexes[0] = 2; }},
    };
    for (const auto& c : cases) {
        iqm::Model m = test::smallIqm();
        c.spoil(m);
        EXPECT_FALSE(iqm::writeImage(m).error.empty()) << c.what;
    }
}

TEST(IqmPoseChannels, KeepConstantsExactAndStepTheRest) {
    // One joint: x moves over [0, 10], y stays at 1/3, and the rotation flips sign between frames.
    const int32_t parents[] = {-1};
    iqm::Transform poses[3];
    for (int f = 0; f < 3; ++f) {
        poses[f].translate[0] = 5.0f * static_cast<float>(f);
        poses[f].translate[1] = 1.0f / 3.0f;
        const float s = std::sin(0.1f * static_cast<float>(f)), c = std::cos(0.1f * static_cast<float>(f));
        const float sign = f == 1 ? -1.0f : 1.0f;  // q and -q are the same turn
        poses[f].rotate[2] = sign * s, poses[f].rotate[3] = sign * c;
    }
    const iqm::EncodedPoses e = iqm::encodePoses(parents, poses, 3);
    const iqm::Pose& p = e.poses[0];
    // Bit n of the mask stands for channel n. A clear bit means the channel has no stored values
    // and its offset is the value, which is why y can be compared exactly.
    EXPECT_FALSE(p.mask & 2u);
    EXPECT_EQ(p.offset[1], 1.0f / 3.0f);
    EXPECT_TRUE(p.mask & 1u);
    EXPECT_EQ(e.channelCount, 3u);  // x, and the rotation's z and w
    for (uint32_t f = 0; f < 3; ++f) {
        // A frame's values lie together in channel order: v[0] is x, v[1] the rotation's z and
        // v[2] its w.
        const uint16_t* v = e.values.data() + 3 * f;
        EXPECT_NEAR(iqm::decodedChannel(p, 0, v[0]), 5.0f * static_cast<float>(f), 10.0f / 65535);
        // Stored in one hemisphere: w stays positive, so the channel spans 1 - cos(0.2), not 2.
        EXPECT_GT(iqm::decodedChannel(p, 6, v[2]), 0.9f);
    }
    // The scale is one step, so 65535 of them give the whole span: here about 0.02.
    EXPECT_LT(p.scale[6] * 65535, 0.03f);
}

}  // namespace
}  // namespace tess
