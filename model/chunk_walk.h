#pragma once
// The file's top-level chunks walked by their sizes from behind the magic, with what their sizes
// say about the chunks the readers pass over. Where the walk meets bytes that cannot be a chunk
// tag before the file ends, that is damage: it is reported, and the walk goes on at the next known
// chunk that follows the last good one, so that one wrong size hides nothing behind it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/damage_site.h"

namespace tess {

struct WalkedChunk {
    std::string tag;
    uint64_t offset = 0;  // of its tag
    uint32_t size = 0;    // as its size field says
};

struct ChunkDirectory {
    std::vector<WalkedChunk> chunks;  // in file order
    bool resumed = false;             // the walk lost its way and went on at a chunk found after it
    std::vector<DamageSite> damage;

    const WalkedChunk* find(std::string_view tag) const;
    bool startsAt(uint64_t offset) const;
};

// Every tag the format defines at the top level, read or passed over.
bool isTopLevelTag(std::string_view tag);

// The walk takes at most one step for every 8 bytes, and each search for a chunk after damage
// looks at every byte once.
ChunkDirectory walkChunks(std::span<const uint8_t> image);

}  // namespace tess
