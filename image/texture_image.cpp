#include "image/texture_image.h"

#include "image/blp.h"
#include "image/dds.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "image/third_party_warnings.h"

// The decoder's one implementation in the program.
TESS_THIRD_PARTY_BEGIN
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>
TESS_THIRD_PARTY_END

static_assert(STBI_MAX_DIMENSIONS == tess::kMaxTextureSide);

namespace tess {

namespace {

// Walks a JPEG's markers the way the decoder reads them and refuses, before decoding, what it would
// mishandle:
// - It trusts the code counts of a Huffman table: more than 256 codes run past the end of its table.
// - Past the end of the data it goes on with zeros, so a few hundred bytes of headers that claim a
//   large frame decode to millions of made-up pixels. Every 8 x 8 block of every component takes
//   at least one bit of coded data, so a file smaller than an eighth of a byte per block of the
//   (first) frame cannot hold its image.
bool jpegSegmentsFit(std::span<const uint8_t> b) {
    auto at = [&](size_t i) -> unsigned { return i < b.size() ? b[i] : 0u; };  // zero past the end, as it reads
    // The start marker, after any number of fill bytes, as the decoder recognises it.
    if (at(0) != 0xFF) return true;
    size_t i = 1;
    while (at(i) == 0xFF) ++i;
    if (at(i) != 0xD8) return true;  // not a JPEG
    ++i;
    bool frameSeen = false;
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) {  // entropy-coded data
            ++i;
            continue;
        }
        const unsigned marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // Stuffed zero, restart markers and the markers without a length.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9) return true;  // end of image
        const size_t length = (at(i + 2) << 8) | at(i + 3);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !frameSeen) {
            frameSeen = true;
            const uint64_t height = (at(i + 5) << 8) | at(i + 6), width = (at(i + 7) << 8) | at(i + 8);
            const unsigned components = at(i + 9);
            const auto sampling = [&](unsigned c) { return at(i + 11 + 3 * c); };
            unsigned hMax = 1, vMax = 1;
            for (unsigned c = 0; c < components; ++c) {
                hMax = std::max(hMax, sampling(c) >> 4);
                vMax = std::max(vMax, sampling(c) & 15u);
            }
            uint64_t blocks = 0;
            for (unsigned c = 0; c < components; ++c) {
                const uint64_t hs = std::max(1u, sampling(c) >> 4), vs = std::max(1u, sampling(c) & 15u);
                blocks += ((width * hs + hMax - 1) / hMax + 7) / 8 * (((height * vs + vMax - 1) / vMax + 7) / 8);
            }
            if (uint64_t(b.size()) * 8 < blocks) return false;
        }
        if (marker != 0xC4) {
            i += 2 + std::max<size_t>(length, 2);
            continue;
        }
        // A table: class and id, 16 counts, then as many symbols; as many tables as the length holds.
        int64_t left = int64_t(length) - 2;
        size_t p = i + 4;
        while (left > 0) {
            unsigned codes = 0;
            for (size_t k = 1; k <= 16; ++k) codes += at(p + k);
            if (codes > 256) return false;
            p += 17 + codes;
            left -= 17 + int64_t(codes);
            if (p > b.size()) return true;
        }
        i = p;
    }
    return true;
}

uint32_t le(std::span<const uint8_t> b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | b[at + size_t(k)];
    return v;
}

// The decoder reads zeros past the end of a file (and leaves an uncompressed TGA's missing rows
// as they were allocated), so a cut-off bitmap or TGA would come out with black or stale rows
// instead of failing, and a few bytes of run-length TGA could claim millions of pixels. True when
// the pixels the headers announce are all there.
bool pixelsPresent(std::span<const uint8_t> b) {
    if (b.size() >= 54 && b[0] == 'B' && b[1] == 'M') {
        if (le(b, 14, 4) < 40) return true;  // the old 12-byte header keeps its sizes elsewhere
        const uint32_t compression = le(b, 30, 4);
        if (compression != 0 && compression != 3) return true;  // run-length data: not decoded
        const uint64_t offset = le(b, 10, 4);
        const uint64_t width = le(b, 18, 4);
        const auto height = static_cast<int32_t>(le(b, 22, 4));
        const uint64_t bits = le(b, 28, 2);
        const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
        const uint64_t stride = (width * bits + 31) / 32 * 4;
        return offset + stride * rows <= b.size();
    }
    // TGA: colour-mapped (1), true colour (2) or grey (3), each also run-length coded (+8).
    const unsigned tgaType = b.size() >= 3 ? b[2] & ~8u : 0;
    if (b.size() >= 3 && b[1] <= 1 && tgaType >= 1 && tgaType <= 3) {
        if (b.size() < 18) return false;  // not even the whole header
        const bool mapped = b[1] == 1;
        const unsigned bits = b[16];
        const uint64_t start = 18 + uint64_t(b[0]) + (mapped ? le(b, 3, 2) + uint64_t(le(b, 5, 2)) * ((b[7] + 7u) / 8) : 0);
        const uint64_t pixelBytes = mapped ? (bits == 8 ? 1 : 2) : (bits + 7) / 8;
        const uint64_t pixels = uint64_t(le(b, 12, 2)) * le(b, 14, 2);
        if (!(b[2] & 8)) return start + pixels * pixelBytes <= b.size();
        // Packets of up to 128 pixels: one value repeated, or that many values.
        uint64_t p = start;
        for (uint64_t got = 0; got < pixels;) {
            if (p >= b.size()) return false;
            const unsigned packet = b[p++];
            const uint64_t count = std::min<uint64_t>((packet & 127u) + 1, pixels - got);
            p += packet & 128u ? pixelBytes : count * pixelBytes;
            if (p > b.size()) return false;
            got += count;
        }
    }
    return true;
}

uint32_t be32(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

}  // namespace

namespace {

// What a deflate stream inflates to, fed piece by piece, counted without being kept.
class InflatedSize {
public:
    // `zlibHeader`: the stream starts with the two bytes of a zlib header, which are passed over
    // (the decoder checks them itself). The trailing checksum is not read either way.
    explicit InflatedSize(bool zlibHeader) : headerLeft_(zlibHeader ? 2 : 0), scratch_(64 * 1024) {
        broken_ = inflateInit2(&zs_, -MAX_WBITS) != Z_OK;
    }
    ~InflatedSize() { inflateEnd(&zs_); }  // harmless when the start failed
    InflatedSize(const InflatedSize&) = delete;
    InflatedSize& operator=(const InflatedSize&) = delete;

    // Inflates the next piece, stopping once more than `limit` bytes came out.
    void feed(std::span<const uint8_t> data, uint64_t limit) {
        const size_t skip = std::min(headerLeft_, data.size());
        headerLeft_ -= skip;
        data = data.subspan(skip);
        zs_.next_in = const_cast<Bytef*>(data.data());
        zs_.avail_in = static_cast<uInt>(data.size());
        while (zs_.avail_in > 0 && !ended_ && !broken_ && zs_.total_out <= limit) {
            zs_.next_out = scratch_.data();
            zs_.avail_out = static_cast<uInt>(scratch_.size());
            const int status = inflate(&zs_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) ended_ = true;
            else if (status != Z_OK) broken_ = true;
        }
    }
    uint64_t size() const { return zs_.total_out; }
    bool ended() const { return ended_; }
    // Not deflate data (or the inflater could not start).
    bool broken() const { return broken_; }

private:
    z_stream zs_{};
    size_t headerLeft_;
    std::vector<uint8_t> scratch_;
    bool ended_ = false;
    bool broken_ = false;
};

}  // namespace

// The decoder sizes its buffers by what a PNG's headers claim: a data chunk's declared length is
// allocated (rounded up to a power of two) before the decoder looks for its bytes, and the
// compressed data is inflated for as long as it yields output. A file of a few hundred bytes could
// make it reserve gigabytes. Data that is not valid deflate data is refused as well: where the
// decoder is more lenient than zlib it could not be measured.
bool pngDataFitsItsFile(std::span<const uint8_t> b) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) return true;  // not a PNG

    constexpr uint32_t kIhdr = 0x49484452u, kIdat = 0x49444154u, kIend = 0x49454E44u, kCgbi = 0x43674249u;
    uint64_t rawLimit = 0;  // the most inflated bytes any layout of the image needs; 0 before the header
    bool appleData = false;  // Apple's variant stores raw deflate data without the zlib header
    std::optional<InflatedSize> inflated;
    for (size_t p = 8; b.size() - p >= 8;) {
        const uint32_t length = be32(b, p), type = be32(b, p + 4);
        if (b.size() - p < 12) {
            // A last chunk cut within its CRC. The decoder reserves room for a data chunk's length
            // as soon as it has the length and the type, so its data must be there.
            if (length > b.size() - p - 8) return false;
            break;
        }
        if (length > b.size() - p - 12) return false;  // runs past the end of the file
        const std::span<const uint8_t> data = b.subspan(p + 8, length);
        if (type == kCgbi) {
            appleData = true;
        } else if (type == kIhdr && rawLimit == 0 && length >= 13) {
            static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            const uint64_t width = be32(data, 0), height = be32(data, 4), depth = data[8];
            if (width > kMaxTextureSide || height > kMaxTextureSide) return false;
            const uint64_t channels = data[9] < 7 ? uint64_t(kChannels[data[9]]) : 4;
            const uint64_t row = (width * channels * std::max<uint64_t>(depth, 8) + 7) / 8;
            // Each row carries a filter byte; interlacing splits the image into at most 15/8 as
            // many rows plus 7, each rounded up to whole bytes.
            rawLimit = height * (row + 1) + 4 * height + 64;
        } else if (type == kIdat && rawLimit != 0) {
            if (!inflated) inflated.emplace(!appleData);
            if (!inflated->ended()) inflated->feed(data, rawLimit);
            if (inflated->broken() || inflated->size() > rawLimit) return false;
        } else if (type == kIend) {
            break;
        }
        p += 12 + size_t{length};
    }
    return true;
}

std::optional<RgbaImage> decodeTextureImage(std::span<const uint8_t> fileImage) {
    if (looksLikeBlp(fileImage)) return decodeBlp(fileImage).image;  // no other format starts with BLP
    if (looksLikeDds(fileImage)) return decodeDds(fileImage).image;  // nor with "DDS "
    if (fileImage.empty() || fileImage.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    const auto* bytes = reinterpret_cast<const stbi_uc*>(fileImage.data());
    const int length = static_cast<int>(fileImage.size());

    if (!jpegSegmentsFit(fileImage) || !pixelsPresent(fileImage)) return std::nullopt;

    // Look at the header first so that nothing is allocated for an image beyond the limits.
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) return std::nullopt;
    // A bitmap stored top-down reports a negative height here.
    const int64_t width = w, height = h < 0 ? -int64_t(h) : h;
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        uint64_t(width * height) > kMaxTexturePixels)
        return std::nullopt;
    if (!pngDataFitsItsFile(fileImage)) return std::nullopt;

    stbi_uc* decoded = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (!decoded) return std::nullopt;
    RgbaImage image;
    image.width = static_cast<uint32_t>(w);
    image.height = static_cast<uint32_t>(h);
    const size_t size = size_t{image.width} * image.height * 4;
    image.pixels.assign(decoded, decoded + size);
    stbi_image_free(decoded);
    return image;
}

uint32_t mipLevelCount(uint32_t width, uint32_t height) {
    uint32_t side = width > height ? width : height;
    uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace tess
