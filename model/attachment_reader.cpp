// The ATCH chunk: attachment points. Each record, within its inclusive size: a node part as a
// helper's, path[260] and the attachment id behind it, then an optional visibility track (KATV).
#include <string>
#include <vector>

#include "model/mdx_reader.h"
#include "model/reader_parts.h"

namespace tess {

namespace {

constexpr uint64_t kNodeFixedSize = 96;          // inclusive size, name[80], object id, parent id, flags
constexpr size_t kPathField = 260;
constexpr uint64_t kBehindNodeSize = kPathField + 4;  // path, attachment id
constexpr uint64_t kMinimumRecordSize = 4 + kNodeFixedSize + kBehindNodeSize;

}  // namespace

std::vector<Attachment> readAttachments(ByteCursor& cursor, uint32_t chunkSize) {
    uint64_t chunkEnd = ByteCursor::saturatingAdd(cursor.position(), chunkSize);
    std::vector<Attachment> attachments;
    walkRecords(cursor, chunkEnd, kMinimumRecordSize, UINT64_MAX, [&](uint64_t recordStart, uint64_t recordEnd) {
        uint64_t nodeStart = cursor.position();
        uint64_t nodeSize = cursor.readU32();
        // A node part shorter than its fields, or leaving no room for the path and id, is damage
        // that hides the records behind it, as a damaged record size does.
        if (nodeSize < kNodeFixedSize || nodeSize > recordEnd - nodeStart - kBehindNodeSize) {
            cursor.noteDamage(nodeStart, "attachment " + std::to_string(attachments.size()) + "'s node part of " +
                                             std::to_string(nodeSize) + " bytes does not fit its record");
            return false;
        }
        cursor.putBack(4);
        Attachment& attachment = attachments.emplace_back();
        readNodePart(cursor, attachment.node, nodeStart + nodeSize);
        checkRecordEnd(cursor, "attachment node part", attachments.size() - 1, nodeStart, nodeStart + nodeSize);
        cursor.seek(nodeStart + nodeSize);
        attachment.path = readText(cursor, kPathField);
        attachment.attachmentId = cursor.readI32();
        readTrackWithin(cursor, "KATV", recordEnd, attachment.visibility);
        checkRecordEnd(cursor, "attachment", attachments.size() - 1, recordStart, recordEnd);
        return true;
    }, "ATCH");
    cursor.seek(chunkEnd);
    return attachments;
}

}  // namespace tess
