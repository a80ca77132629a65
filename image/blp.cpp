#include "image/blp.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace tess {

namespace {

constexpr size_t kHeaderSize = 156;
constexpr size_t kJpegHeaderAt = 156;  // uint32 size, then the shared bytes
constexpr size_t kPaletteAt = 156;
constexpr size_t kMipOffsetsAt = 28, kMipSizesAt = 92;
// Progressive JPEGs re-read every block once per scan; a few kilobytes of scan headers could keep
// the decoder busy for minutes. Real textures are baseline, with one scan.
constexpr int kMaxJpegScans = 256;

uint32_t u32(std::span<const uint8_t> b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

BlpDecoded refuse(BlpFault fault, std::string detail = {}) {
    BlpDecoded d;
    d.fault = fault;
    d.reason = blpFaultText(fault);
    if (!detail.empty()) d.reason += " (" + detail + ")";
    return d;
}

// libjpeg reports a fatal error by calling error_exit, which must not return. It jumps back to
// decodeJpeg, whose frame holds nothing with a destructor, so no C++ object is skipped.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr c) {
    auto* errors = reinterpret_cast<JpegErrors*>(c->err);
    (*c->err->format_message)(c, errors->message);
    std::longjmp(errors->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}  // warnings (corrupt data that it works around) stay silent

void jpegProgress(j_common_ptr c) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(c->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(errors->jump, 1);
    }
}

// Decodes the JPEG into `pixels` (sized here, once its header matches) as its raw four channels.
// The frame holds no C++ object because of the longjmp; `message` gets libjpeg's words on failure.
BlpFault decodeJpeg(const uint8_t* data, size_t size, uint32_t width, uint32_t height, std::vector<uint8_t>& pixels,
                    char (&message)[JMSG_LENGTH_MAX]) {
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.emit_message = jpegQuiet;
    errors.message[0] = '\0';
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegProgress;
    if (setjmp(errors.jump)) {
        std::memcpy(message, errors.message, sizeof message);
        jpeg_destroy_decompress(&info);
        return BlpFault::JpegBroken;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    BlpFault fault = BlpFault::None;
    if (info.num_components != 4) {
        fault = BlpFault::JpegNotFourChannels;
    } else if (info.image_width != width || info.image_height != height) {
        fault = BlpFault::JpegSizeMismatch;
    } else {
        // Past the end of its data the decoder carries on with zeros, so a short file could claim a
        // large image; every 8 x 8 block of every component takes at least one bit.
        uint64_t blocks = 0;
        for (int c = 0; c < info.num_components; ++c)
            blocks += uint64_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks;
        if (uint64_t{size} * 8 < blocks) fault = BlpFault::JpegTooShort;
    }
    if (fault != BlpFault::None) {
        jpeg_destroy_decompress(&info);
        return fault;
    }
    try {
        pixels.resize(size_t{width} * height * 4);
    } catch (const std::bad_alloc&) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, sizeof message, "out of memory");
        return BlpFault::JpegBroken;
    }
    // The channels are B, G, R, A as stored: no colour transform, whatever an Adobe marker says.
    info.jpeg_color_space = JCS_CMYK;
    info.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&info);
    const size_t stride = size_t{width} * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t{info.output_scanline} * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Not jpeg_finish_decompress: what follows the image does not matter here.
    jpeg_destroy_decompress(&info);
    return BlpFault::None;
}

uint8_t scaledAlpha(std::span<const uint8_t> alpha, size_t pixel, uint32_t bits) {
    switch (bits) {
        case 1: return (alpha[pixel / 8] >> (pixel % 8)) & 1 ? 255 : 0;
        case 4: return static_cast<uint8_t>(((alpha[pixel / 2] >> (pixel % 2 * 4)) & 15) * 17);
        case 8: return alpha[pixel];
        default: return 255;
    }
}

}  // namespace

const char* blpFaultText(BlpFault fault) {
    switch (fault) {
        case BlpFault::None: return "decoded";
        case BlpFault::NotBlp: return "not a BLP file (it does not start with BLP1)";
        case BlpFault::Blp0: return "BLP0 is not supported (its mipmaps are kept in separate files)";
        case BlpFault::Blp2: return "BLP2 is not supported";
        case BlpFault::HeaderTruncated: return "the file ends within the BLP header";
        case BlpFault::UnknownContent: return "the content is neither JPEG nor palette";
        case BlpFault::BadAlphaBits: return "the alpha depth is not 0, 1, 4 or 8 bits";
        case BlpFault::BadSides: return "zero or huge sides";
        case BlpFault::MipmapOutsideFile: return "mipmap 0 lies outside the file";
        case BlpFault::JpegHeaderPastFile: return "the JPEG header size runs past the file";
        case BlpFault::PaletteTruncated: return "the palette runs past the file";
        case BlpFault::MipmapTooShort: return "mipmap 0 is smaller than its pixels need";
        case BlpFault::JpegBroken: return "the JPEG data cannot be decoded";
        case BlpFault::JpegNotFourChannels: return "the JPEG data does not have four channels";
        case BlpFault::JpegSizeMismatch: return "the JPEG image is not the size the header gives";
        case BlpFault::JpegTooShort: return "the JPEG data is too short for its image";
    }
    return "unknown fault";
}

bool looksLikeBlp(std::span<const uint8_t> file) {
    return file.size() >= 4 && file[0] == 'B' && file[1] == 'L' && file[2] == 'P' && file[3] >= '0' && file[3] <= '9';
}

BlpDecoded decodeBlp(std::span<const uint8_t> file) {
    if (!looksLikeBlp(file)) return refuse(BlpFault::NotBlp);
    if (file[3] == '0') return refuse(BlpFault::Blp0);
    if (file[3] != '1') return refuse(file[3] == '2' ? BlpFault::Blp2 : BlpFault::NotBlp);
    if (file.size() < kHeaderSize) return refuse(BlpFault::HeaderTruncated);

    const uint32_t content = u32(file, 4), alphaBits = u32(file, 8);
    const uint32_t width = u32(file, 12), height = u32(file, 16);
    if (content > 1) return refuse(BlpFault::UnknownContent, "content " + std::to_string(content));
    if (alphaBits != 0 && alphaBits != 1 && alphaBits != 4 && alphaBits != 8)
        return refuse(BlpFault::BadAlphaBits, std::to_string(alphaBits) + " bits");
    const uint64_t pixels = uint64_t{width} * height;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide || pixels > kMaxTexturePixels)
        return refuse(BlpFault::BadSides, std::to_string(width) + " x " + std::to_string(height));

    // What follows the header, in the order the file holds it: the shared JPEG header or the
    // palette, then the mipmap.
    if (content == 0) {
        if (file.size() < kJpegHeaderAt + 4) return refuse(BlpFault::JpegHeaderPastFile);
        if (u32(file, kJpegHeaderAt) > file.size() - kJpegHeaderAt - 4)
            return refuse(BlpFault::JpegHeaderPastFile, std::to_string(u32(file, kJpegHeaderAt)) + " bytes");
    } else if (file.size() < kPaletteAt + 256 * 4) {
        return refuse(BlpFault::PaletteTruncated);
    }
    const uint64_t mipOffset = u32(file, kMipOffsetsAt), mipSize = u32(file, kMipSizesAt);
    if (mipOffset > file.size() || mipSize > file.size() - mipOffset)
        return refuse(BlpFault::MipmapOutsideFile, std::to_string(mipSize) + " bytes at " + std::to_string(mipOffset) +
                                                       " in a file of " + std::to_string(file.size()));
    const std::span<const uint8_t> mip = file.subspan(size_t(mipOffset), size_t(mipSize));

    RgbaImage image;
    image.width = width;
    image.height = height;
    if (content == 0) {
        const uint64_t sharedSize = u32(file, kJpegHeaderAt);
        // The shared header and the mipmap's own bytes make one JPEG; both lie within the file, so
        // this is no larger than the file.
        std::vector<uint8_t> jpeg(file.begin() + kJpegHeaderAt + 4, file.begin() + kJpegHeaderAt + 4 + ptrdiff_t(sharedSize));
        jpeg.insert(jpeg.end(), mip.begin(), mip.end());
        char message[JMSG_LENGTH_MAX] = {};
        const BlpFault fault = decodeJpeg(jpeg.data(), jpeg.size(), width, height, image.pixels, message);
        if (fault != BlpFault::None) return refuse(fault, message);
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            std::swap(image.pixels[i], image.pixels[i + 2]);  // B, G, R, A to R, G, B, A
            if (alphaBits == 0) image.pixels[i + 3] = 255;
        }
    } else {
        const uint64_t need = pixels + (pixels * alphaBits + 7) / 8;
        if (mip.size() < need)
            return refuse(BlpFault::MipmapTooShort,
                          std::to_string(mip.size()) + " bytes for " + std::to_string(need));
        const std::span<const uint8_t> indices = mip.first(size_t(pixels)), alpha = mip.subspan(size_t(pixels));
        image.pixels.resize(size_t(pixels) * 4);
        for (size_t p = 0; p < pixels; ++p) {
            const size_t colour = kPaletteAt + size_t{indices[p]} * 4;
            uint8_t* out = &image.pixels[p * 4];
            out[0] = file[colour + 2];
            out[1] = file[colour + 1];
            out[2] = file[colour];
            out[3] = scaledAlpha(alpha, p, alphaBits);
        }
    }
    BlpDecoded decoded;
    decoded.image = std::move(image);
    return decoded;
}

}  // namespace tess
