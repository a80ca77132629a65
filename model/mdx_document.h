#pragma once
// The model document: everything read from one MDX file, as plain data that nothing changes after
// reading. Whoever animates or draws the model keeps its own state beside a shared, const document.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/damage_site.h"
#include "model/mdx_types.h"

namespace tess {

struct MdxDocument {
    uint32_t formatVersion = 0;  // 800, or 900 to 1200 for the newer layouts
    std::string modelName;  // from MODL, at most 335 characters; empty without one
    std::vector<Sequence> sequences;
    std::vector<uint32_t> globalSequences;  // GLBS: each global sequence's length in milliseconds
    std::vector<Geoset> geosets;
    std::vector<GeosetAnimation> geosetAnimations;
    std::vector<ModelNode> nodes;  // the bones in file order, then the helpers
    size_t boneCount = 0;          // the first boneCount nodes came from BONE
    std::vector<Texture> textures;
    std::vector<Material> materials;
    std::vector<Attachment> attachments;

    // Whether the file has these chunks at all: a list of the model's sequences or geosets is
    // replaced only when the file has its chunk (an empty chunk empties it).
    bool hasSequenceChunk = false;
    bool hasGeosetChunk = false;
};

enum class HeaderCheck {
    Valid,               // "MDLXVERS" and a version the reader knows (isSupportedVersion)
    NotMdx,              // the first eight bytes are not "MDLXVERS"
    UnsupportedVersion,  // "MDLXVERS" with another version (or an MDL text's FormatVersion)
    MdlSyntaxError,      // MDL text that does not follow the grammar (syntaxError says where)
};

// 800, and the newer layouts 900, 1000, 1100 and 1200.
bool isSupportedVersion(uint32_t version);


enum class ModelFormat { Mdx, Mdl };

// What reading found besides the data.
struct LoadReport {
    ModelFormat format = ModelFormat::Mdx;  // binary MDX, or the MDL text form
    HeaderCheck header = HeaderCheck::NotMdx;
    uint32_t version = 0;     // as read, when the header was "MDLXVERS"
    bool magicFound = false;  // the file starts with "MDLX" (with NotMdx: VERS is not the first chunk)
    bool truncated = false;   // the file ends before what it describes; what was read is kept
    bool countsCut = false;   // some count claimed more than its record or the file holds; it was cut
    uint64_t truncatedAt = 0;  // with truncated: the offset of the read or move that ran past the end
    uint64_t countCutAt = 0;   // with countsCut: the offset of the first count that was cut
    // Some chunks stood where the usual order has none (a chunk before VERS, an unknown chunk
    // between two known ones): they were found by walking the file's chunks by their sizes.
    bool chunksFoundBySize = false;
    // Chunks of the file that are not read (particle emitters, cameras, unknown tags, ...), in file
    // order, as far as the chunks can be walked by their sizes.
    std::vector<std::string> ignoredChunks;
    uint64_t fileSize = 0;
    // Damage found while reading, beyond an early end and cut counts, in the order found: the first
    // kMaxDamageSites of damageCount.
    std::vector<DamageSite> damage;
    uint64_t damageCount = 0;
    // The levels of detail the file's geosets name (-1: every level), ascending; filled by
    // readModelFile, which keeps one of them.
    std::vector<int32_t> levelsOfDetail;
    // With MdlSyntaxError: what was expected and found, at which line and column (from 1).
    std::string syntaxError;
    uint32_t syntaxLine = 0, syntaxColumn = 0;
};

struct MdxLoad {
    std::shared_ptr<const MdxDocument> document;  // never null
    LoadReport report;
};

// Reads a file image. Damaged or foreign bytes give what could be read (often an empty document)
// and say so in the report; nothing here fails otherwise.
MdxLoad readMdxDocument(std::span<const uint8_t> fileImage);

}  // namespace tess
