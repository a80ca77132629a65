#pragma once
// The chunk readers that fill an MdxDocument from a file image. They run in this order, each from
// where the previous one left the cursor: top-level chunks (VERS, MODL, SEQS, then GLBS, MTLS,
// TEXS, TXAN, each ending where its size says), GEOS, GEOA, then the node chunks (BONE, LITE,
// HELP, ATCH, PIVT). Nothing after PIVT is read. A chunk that is not where the order expects it
// counts as absent in that pass; when the file's chunks, walked by their sizes, hold known chunks
// the pass did not find (a chunk before VERS, an unknown chunk between two known ones), the file is
// read again with each chunk from where it stands (readMdxDocument).
#include <cstdint>
#include <vector>

#include "model/byte_cursor.h"
#include "model/mdx_document.h"

namespace tess {

// Runs every reader over the image; fills the header part of the report.
void readTopLevelChunks(ByteCursor& cursor, MdxDocument& model, LoadReport& report);
void readGeosetChunk(ByteCursor& cursor, MdxDocument& model);
void readGeosetAnimationChunk(ByteCursor& cursor, MdxDocument& model);
void readNodeChunks(ByteCursor& cursor, MdxDocument& model);
// One of BONE, LITE, HELP, ATCH and PIVT, by the optional chunk rule.
void readNodeChunk(ByteCursor& cursor, MdxDocument& model, std::string_view tag);

// Readers of one chunk's content, from the cursor (after the chunk's size field) through chunkSize
// bytes. Nothing beyond a record's end is read, and the cursor is left at the chunk's end, as
// passing over the chunk by its size does.
std::vector<Texture> readTextures(ByteCursor& cursor, uint32_t chunkSize);    // TEXS
std::vector<Material> readMaterials(ByteCursor& cursor, uint32_t chunkSize, uint32_t version);  // MTLS
// ATCH; the pivots are placed later, from PIVT, by readNodeChunks.
std::vector<Attachment> readAttachments(ByteCursor& cursor, uint32_t chunkSize);

// Reads a node part (uint32 inclusive size, name[80], object id, parent id, flags, then whichever
// of KGTR, KGRT, KGSC follow in that order) into node and returns its inclusive size; keys are cut
// to the part's bytes. Without a limit (bones, helpers) each tag is tested where the previous
// track ended, as it always was; with one (attachments), a track is read only where its header
// fits before the limit and the part's end, and its keys are cut to both.
// Adds a damage site for each geoset whose skin weights name bones that no node carries.
void reportUnknownSkinBones(const MdxDocument& model, LoadReport& report);

uint32_t readNodePart(ByteCursor& cursor, ModelNode& node, uint64_t limitEnd = ByteCursor::kNoLimit);

// Walks a list of records that each begin with a uint32 size, from the cursor through chunkSize
// bytes. recordExtra is what a record holds beyond its size field's value (8 for bones, whose
// size field counts only the node part). The walk stops at the end of the chunk, at a size below
// 4, or at a record that does not fit in what is left of the chunk. It leaves the cursor at the
// chunk start for the reading pass, which reads exactly `count` records, each ending where its
// size says; the readers then move to chunkEnd, so that one damaged record hides neither the
// records before it nor the chunks after it.
struct RecordWalk {
    uint64_t chunkStart = 0;
    uint64_t chunkEnd = 0;
    int32_t count = 0;
};
// Bytes left over, within the file, are damage of the list named `list` ("GEOS").
RecordWalk countRecords(ByteCursor& cursor, uint32_t chunkSize, uint32_t recordExtra, const char* list);

}  // namespace tess
