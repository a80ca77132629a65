// Attachment points (ATCH): node part, path, id and visibility track, pivots from PIVT, and
// damaged records, which hide only what stands behind them within the chunk.
#include <gtest/gtest.h>

#include "model/mdx_document.h"
#include "tests/support/blp_writer.h"
#include "tests/support/mdx_builder.h"

namespace tess::test {
namespace {

// The trailing blank in the name is data and has to survive reading. The nines in the tangent
// differ from the key's value {0, 0, 1, 0}, so a reader that took one for the other would fail the
// check for 1 at index 2.
AttachmentDesc hand() {
    return {.node = {.name = "Hand Right Ref ",
                     .objectId = 2,
                     .parentId = 0,
                     .flags = 0x800,
                     .translation = VectorTrack{.keys = {{.time = 0, .value = {1, 2, 3}}, {.time = 100, .value = {4, 5, 6}}}},
                     .rotation = QuaternionTrack{.interpolation = 3,
                                                 .globalSequenceId = 0,
                                                 .keys = {{.time = 50, .value = {0, 0, 1, 0}, .inTangent = {9, 9, 9, 9}}}}},
            .path = "Abilities\\Weapons\\x.mdl",
            .attachmentId = 3,
            .visibility = ScalarTrack{.interpolation = 0, .keys = {{.time = 0, .value = {1}}, {.time = 500, .value = {0}}}}};
}

// The bare counterpart: no parent, path or tracks. It stands last in the lists, so finding it
// shows that the reader got past the record in front of it.
AttachmentDesc origin() {
    return {.node = {.name = "Origin Ref", .objectId = 3}};
}

// Object ids 0 to 3 run over the bone, the helper and the two attachments, and each pivot repeats
// its own list index on all axes. A pivot of 2 therefore means entry 2 of the list.
TEST(MdxAttachments, RecordsAreReadWithTheirTracksAndPivots) {
    const auto [m, report] = readMdxDocument(MdxBuilder()
                           .bones({{.objectId = 0}})
                           .helpers({{.objectId = 1}})
                           .attachments({hand(), origin()})
                           .pivots({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}})
                           .build());
    ASSERT_EQ(m->attachments.size(), 2u);
    const Attachment& a = m->attachments[0];
    EXPECT_EQ(a.node.name, "Hand Right Ref ");
    EXPECT_EQ(a.node.objectId, 2);
    EXPECT_EQ(a.node.parentId, 0);
    EXPECT_EQ(a.node.flags, 0x800u);
    ASSERT_EQ(a.node.translationKeys.size(), 2);
    EXPECT_EQ(a.node.translationKeys[1].time, 100);
    EXPECT_EQ(a.node.translationKeys[1].value[2], 6.0f);
    ASSERT_EQ(a.node.rotationKeys.size(), 1);
    EXPECT_EQ(a.node.rotationKeys[0].value[2], 1.0f);
    EXPECT_EQ(a.node.scalingKeys.size(), 0);
    EXPECT_EQ(a.node.pivot[0], 2.0f);
    EXPECT_EQ(a.path, "Abilities\\Weapons\\x.mdl");
    EXPECT_EQ(a.attachmentId, 3);
    EXPECT_EQ(a.visibility.interpolation, 0u);
    ASSERT_EQ(a.visibility.keys.size(), 2u);
    EXPECT_EQ(a.visibility.keys[1].time, 500);
    EXPECT_EQ(a.visibility.keys[1].value, 0.0f);

    const Attachment& b = m->attachments[1];
    EXPECT_EQ(b.node.name, "Origin Ref");
    // With no parent set, -1 is expected, because 0 is a real object id: hand() has object 0 as
    // its parent.
    EXPECT_EQ(b.node.parentId, -1);
    EXPECT_EQ(b.node.pivot[1], 3.0f);
    EXPECT_EQ(b.path, "");
    EXPECT_TRUE(b.visibility.keys.empty());

    // The attachments are not among the nodes, and the nodes keep their pivots.
    EXPECT_EQ(m->nodes.size(), 2u);
    EXPECT_EQ(m->nodes[1].pivot[0], 1.0f);
    EXPECT_FALSE(report.countsCut);
    EXPECT_FALSE(report.truncated);
}

TEST(MdxAttachments, DamagedRecordsKeepWhatComesBeforeTheDamage) {
    // Takes the description by value and returns the altered copy, so a table row can damage one
    // field of a fresh hand() or origin().
    auto with = [](AttachmentDesc a, auto change) {
        change(a);
        return a;
    };
    struct Case {
        const char* what;
        AttachmentDesc damaged;
        // One means the walk ended at the damaged record and origin() was lost with it; three
        // means the damage stayed inside its record.
        size_t count;  // attachments kept of hand(), damaged, origin()
        bool countsCut;
    };
    // The first four rows break a size, of the record or of its node part, and end the walk. The
    // last four leave those sizes right and damage a track inside: a visibility count of 3 over
    // two written keys is cut, as is 0x7FFFFFFF in a node track, while a track header without room
    // sets no flag.
    const Case cases[] = {
        {"record size below its fields", with(hand(), [](auto& a) { a.sizeOverride = 363; }), 1, false},
        {"record beyond the chunk", with(hand(), [](auto& a) { a.sizeOverride = 100000; }), 1, false},
        {"node part below its fields", with(hand(), [](auto& a) { a.node.sizeOverride = 95; }), 1, false},
        {"node part leaving no room for the path", with(hand(), [](auto& a) { a.node.sizeOverride = 400; }), 1, false},
        {"visibility key count beyond the record", with(hand(), [](auto& a) { a.visibility->countOverride = 3; }), 3, true},
        {"visibility header cut by the record", with(origin(), [](auto& a) { a.tail = {'K', 'A', 'T', 'V', 1, 0, 0, 0}; }), 3, false},
        {"node key count beyond the node part",
         with(origin(), [](auto& a) { a.node.translation = VectorTrack{.keys = {{}, {}}, .countOverride = 0x7FFFFFFF}; }), 3, true},
        {"node track header cut by the node part",
         with(origin(), [](auto& a) { a.node.extraAfterTracks = {'K', 'G', 'T', 'R', 1, 0, 0, 0}; }), 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [m, report] = readMdxDocument(MdxBuilder()
                               .helpers({{.objectId = 0}})
                               .attachments({hand(), c.damaged, origin()})
                               .pivots({{5, 5, 5}, {}, {}, {3, 3, 3}})
                               .build());
        ASSERT_EQ(m->attachments.size(), c.count);
        EXPECT_EQ(m->attachments[0].attachmentId, 3);
        if (c.count == 3) {
            const Attachment& damaged = m->attachments[1];
            // Nothing was taken from behind the damaged record's own bytes.
            EXPECT_LE(damaged.visibility.keys.size(), 2u);
            EXPECT_LE(damaged.node.translationKeys.size(), 2u);
            EXPECT_EQ(damaged.node.translationKeys.size(), static_cast<size_t>(damaged.node.translationKeys.size()));
            // Path and id stand behind the node part, so a damaged node track must not shift them:
            // the reader has to continue from the node part's size, not from where the track left
            // it.
            EXPECT_EQ(damaged.path, c.damaged.path);
            EXPECT_EQ(damaged.attachmentId, c.damaged.attachmentId);
            EXPECT_EQ(m->attachments[2].node.name, "Origin Ref");
            EXPECT_EQ(m->attachments[2].node.pivot[0], 3.0f);
        }
        EXPECT_EQ(m->nodes[0].pivot[0], 5.0f);  // PIVT is found behind ATCH
        EXPECT_EQ(report.countsCut, c.countsCut);
        // A record size of 100000 runs past its chunk, yet the file is complete, so this must not
        // count as truncation.
        EXPECT_FALSE(report.truncated);
    }
}

// The walk ends where the file does, whatever the chunk size claims.
TEST(MdxAttachments, ChunkSizePastTheFileReadsOnlyWhatTheFileHolds) {
    // A 32-bit sum of position and this size would wrap round to 16 bytes before the position, so
    // the end has to be worked out without overflow.
    const auto [m, report] = readMdxDocument(MdxBuilder().attachments({hand(), origin()}).withSize(0xFFFFFFF0u).build());
    ASSERT_EQ(m->attachments.size(), 2u);
    EXPECT_EQ(m->attachments[1].node.name, "Origin Ref");
    EXPECT_TRUE(report.truncated);
}

// The chunk that ends where the file ends is whole; one byte more runs past the end.
TEST(MdxAttachments, AChunkEndingWithTheFileIsWholeAndOneByteMoreIsCut) {
    std::vector<uint8_t> file = MdxBuilder().attachments({hand(), origin()}).build();
    const size_t tagAt = std::string_view(reinterpret_cast<const char*>(file.data()), file.size()).rfind("ATCH");
    ASSERT_NE(tagAt, std::string_view::npos);
    const size_t sizeAt = tagAt + 4;  // the last chunk's
    // The chunk size leaves out the tag and the size field itself. With the tag at byte 20 of a
    // 128-byte file, sizeAt is 24 and whole is 128 - 24 - 4 = 100.
    const uint32_t whole = static_cast<uint32_t>(file.size() - sizeAt - 4);
    for (const auto& [declared, truncated] : {std::pair{whole, false}, std::pair{whole + 1, true}}) {
        putU32(file, sizeAt, declared);
        const auto [m, report] = readMdxDocument(file);
        // The extra byte claimed changes the report but must not cost a record.
        ASSERT_EQ(m->attachments.size(), 2u) << declared;
        EXPECT_EQ(report.truncated, truncated) << declared << " bytes in a chunk of " << whole;
    }
}

}  // namespace
}  // namespace tess::test
