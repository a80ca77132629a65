/*
 * Encodes an RGBA image as a BLP1 file in memory, with either palette or JPEG content. Both
 * writers start from the same fixed-size header, add the block that all levels share (the palette,
 * or the JPEG bytes before the frame header), encode one byte block per level and leave the
 * placing to appendLevels. That step has to come last, because it records the current end of the
 * file as the offset of the level it is about to add. Input that the format or this writer cannot
 * express ends in an exception, while a libjpeg error ends the process.
 */
#include "tests/support/blp_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include <jpeglib.h>

namespace tess::test {

namespace {

// 28 bytes of fields, then 16 offsets from byte 28 and 16 sizes from byte 92: 28 + 64 + 64 = 156.
constexpr size_t kHeaderSize = 156;

// Level n: every (2^n)th pixel of every (2^n)th row, at least 1 x 1.
RgbaImage level(const RgbaImage& image, uint32_t n) {
    // Pixels are picked, not averaged, so a smaller level has no colour that the full image lacks;
    // writeBlpPalette relies on this when it looks colours up. Level 1 of a 5 x 3 image is 2 x 1
    // and takes columns 0 and 2 of row 0.
    RgbaImage out;
    out.width = std::max(1u, image.width >> n);
    out.height = std::max(1u, image.height >> n);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            const size_t row = std::min(y << n, image.height - 1), column = std::min(x << n, image.width - 1);
            const auto from = image.pixels.begin() + ptrdiff_t((row * image.width + column) * 4);
            out.pixels.insert(out.pixels.end(), from, from + 4);
        }
    return out;
}

uint32_t levelCount(const RgbaImage& image, bool mipmaps) { return mipmaps ? mipLevelCount(image.width, image.height) : 1; }

std::vector<uint8_t> header(const RgbaImage& image, uint32_t content, const BlpOptions& o) {
    // The vector starts zeroed, so the offsets and sizes of levels that are not written stay 0.
    std::vector<uint8_t> file(kHeaderSize);
    file[0] = 'B', file[1] = 'L', file[2] = 'P', file[3] = '1';
    putU32(file, 4, content);
    putU32(file, 8, o.alphaBits);
    putU32(file, 12, image.width);
    putU32(file, 16, image.height);
    putU32(file, 20, 5);  // the type most textures carry; the decoder does not use it
    putU32(file, 24, o.mipmaps ? 1 : 0);
    return file;
}

// Appends the levels smallest first, so that mipmap 0 does not simply follow the header.
void appendLevels(std::vector<uint8_t>& file, const std::vector<std::vector<uint8_t>>& levels) {
    // The test comes before the decrement, so the unsigned counter runs down to 0 and stops. There
    // may be at most 16 levels: offset entry 16 would land on byte 92, the first size.
    for (size_t n = levels.size(); n-- > 0;) {
        putU32(file, 28 + 4 * n, uint32_t(file.size()));
        putU32(file, 92 + 4 * n, uint32_t(levels[n].size()));
        file.insert(file.end(), levels[n].begin(), levels[n].end());
    }
}

std::vector<uint8_t> encodeJpeg(const RgbaImage& image, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // a test fixture: libjpeg's own exit on error will do
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and enlarges it as needed; it is
    // released with free below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 4;
    // CMYK serves as a plain four-channel space. It must be set before jpeg_set_defaults, which
    // reads it, and the quality after, since the defaults install tables of their own.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);  // stored as given: no transform
    // TRUE limits the quantisation values to 255, as baseline JPEG requires; frameStart looks for
    // the baseline marker.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t{image.width} * 4);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (info.next_scanline < info.image_height) {
        const uint8_t* rgba = &image.pixels[size_t{info.next_scanline} * image.width * 4];
        for (size_t x = 0; x < image.width; ++x) {
            row[x * 4] = rgba[x * 4 + 2];
            row[x * 4 + 1] = rgba[x * 4 + 1];
            row[x * 4 + 2] = rgba[x * 4];
            row[x * 4 + 3] = rgba[x * 4 + 3];
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied after jpeg_finish_compress, which flushes the last bytes and sets the final size.
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

// Where the frame header (SOF0) starts: what comes before it is the same in every level.
size_t frameStart(const std::vector<uint8_t>& jpeg) {
    // Starts behind the two-byte start marker and hops from segment to segment. A length counts
    // its own two bytes but not the marker: a segment at 2 with length 16 puts the next one at 2 +
    // 2 + 16 = 20.
    for (size_t i = 2; i + 3 < jpeg.size();) {
        if (jpeg[i] != 0xFF) throw std::runtime_error("blp_writer: unexpected JPEG layout");
        if (jpeg[i + 1] == 0xC0) return i;
        i += 2 + (size_t{jpeg[i + 2]} << 8 | jpeg[i + 3]);
    }
    throw std::runtime_error("blp_writer: no frame header");
}

}  // namespace

// Overwrites four existing bytes without a bounds check; the file must already reach at + 4.
void putU32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    for (size_t k = 0; k < 4; ++k) file[at + k] = uint8_t(value >> (8 * k));
}

uint32_t getU32(const std::vector<uint8_t>& file, size_t at) {
    // Widened before shifting, as a byte promoted to int could overflow when moved up by 24.
    return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 | uint32_t{file[at + 3]} << 24;
}

std::vector<uint8_t> writeBlpPalette(const RgbaImage& image, const BlpOptions& o) {
    std::vector<uint8_t> file = header(image, 1, o);
    std::map<uint32_t, uint8_t> index;  // R, G, B packed -> palette entry
    std::vector<uint8_t> palette(256 * 4);
    for (size_t p = 0; p < image.pixels.size(); p += 4) {
        const uint32_t rgb = uint32_t{image.pixels[p]} << 16 | uint32_t{image.pixels[p + 1]} << 8 | image.pixels[p + 2];
        if (index.count(rgb)) continue;
        // Thrown for the 257th colour, so the entry number below fits in a byte.
        if (index.size() == 256) throw std::invalid_argument("blp_writer: more than 256 colours");
        const auto entry = uint8_t(index.size());
        index[rgb] = entry;
        // Entries are stored B, G, R; the fourth byte stays 0.
        palette[entry * 4u] = image.pixels[p + 2];
        palette[entry * 4u + 1] = image.pixels[p + 1];
        palette[entry * 4u + 2] = image.pixels[p];
    }
    file.insert(file.end(), palette.begin(), palette.end());

    // The largest alpha value: 255 for 8 bits, 15 for 4, 1 for 1 and 0 for none.
    const uint32_t maxLevel = (1u << o.alphaBits) - 1;
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t n = 0; n < levelCount(image, o.mipmaps); ++n) {
        const RgbaImage l = level(image, n);
        const size_t pixels = size_t{l.width} * l.height;
        // One index byte per pixel, then the alpha bits rounded up to whole bytes: 5 pixels at 4
        // bits take (20 + 7) / 8 = 3.
        std::vector<uint8_t> bytes(pixels + (pixels * o.alphaBits + 7) / 8);
        for (size_t p = 0; p < pixels; ++p) {
            const uint8_t* px = &l.pixels[p * 4];
            bytes[p] = index.at(uint32_t{px[0]} << 16 | uint32_t{px[1]} << 8 | px[2]);
            if (o.alphaBits == 0) continue;
            // Adding 127 rounds to nearest: alpha 100 at 4 bits gives 1627 / 255 = 6.
            const auto a = uint32_t((px[3] * maxLevel + 127) / 255);
            const size_t bit = p * o.alphaBits;
            // Earlier pixels take the lower bits. The permitted widths divide 8, so no value
            // straddles two bytes.
            bytes[pixels + bit / 8] = uint8_t(bytes[pixels + bit / 8] | a << (bit % 8));
        }
        levels.push_back(std::move(bytes));
    }
    appendLevels(file, levels);
    return file;
}

std::vector<uint8_t> writeBlpJpeg(const RgbaImage& image, const BlpOptions& o) {
    std::vector<uint8_t> file = header(image, 0, o);
    std::vector<std::vector<uint8_t>> levels;
    std::vector<uint8_t> shared;
    for (uint32_t n = 0; n < levelCount(image, o.mipmaps); ++n) {
        const std::vector<uint8_t> jpeg = encodeJpeg(level(image, n), o.jpegQuality);
        const size_t split = frameStart(jpeg);
        if (n == 0) shared.assign(jpeg.begin(), jpeg.begin() + ptrdiff_t(split));
        // Also compares the lengths. The file stores these bytes once, so a level that differed
        // could not be put together again.
        if (!std::equal(shared.begin(), shared.end(), jpeg.begin(), jpeg.begin() + ptrdiff_t(split)))
            throw std::runtime_error("blp_writer: the levels do not share their tables");
        // The shared bytes followed by these give back the complete JPEG of the level.
        levels.emplace_back(jpeg.begin() + ptrdiff_t(split), jpeg.end());
    }
    // Room for the length of the shared block, which sits directly behind the header at byte 156.
    file.resize(file.size() + 4);
    putU32(file, kHeaderSize, uint32_t(shared.size()));
    file.insert(file.end(), shared.begin(), shared.end());
    appendLevels(file, levels);
    return file;
}

}  // namespace tess::test
