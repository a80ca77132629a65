/*
 * Turns one texture file into a PNG or TGA. The input is read whole, its bytes pick the decoder,
 * and the output's extension picks the encoder. A step that fails prints to err and returns at
 * once, so nothing is written until the image is decoded and encoded. Failures up to decoding give
 * kExitBadInput, later ones kExitCannotWrite.
 */
#include "cli/texture_cli.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <vector>

#include "cli/cli_support.h"
#include "image/blp.h"
#include "image/dds.h"
#include "image/image_write.h"
#include "image/texture_image.h"
#include "io/file_io.h"
#include "io/letter_case.h"


namespace tess::cli {

namespace {

// The encoded file; empty when the encoder failed.
std::vector<uint8_t> encode(const RgbaImage& image, ImageFileType type) {
    return type == ImageFileType::Png ? encodePng(image) : encodeTga(image);
}

}  // namespace

std::optional<ImageFileType> imageFileType(const std::string& path) {
    // Only the last extension counts, in lower case: "a.tga.PNG" gives ".png". A path without one
    // gives an empty string and so no type.
    const std::string ext = lowerAscii(std::filesystem::path(path).extension().string());
    if (ext == ".png") return ImageFileType::Png;
    if (ext == ".tga") return ImageFileType::Tga;
    return std::nullopt;
}

int convertTexture(const Options& options, std::ostream& out, std::ostream& err) {
    const std::string& path = options.texture;
    Result<std::vector<uint8_t>> file = readFile(path);
    if (!file) {
        error(err) << file.error().message() << "\n";
        return kExitBadInput;
    }
    std::optional<RgbaImage> image;
    // The first two decoders report a reason of their own. decodeTextureImage gives only an image
    // or nothing, so its message has to list what may be wrong.
    if (looksLikeBlp(*file)) {
        BlpDecoded blp = decodeBlp(*file);
        if (!blp.image) {
            error(err) << "cannot decode " << path << ": " << blp.reason << "\n";
            return kExitBadInput;
        }
        image = std::move(blp.image);
    } else if (looksLikeDds(*file)) {
        DdsDecoded dds = decodeDds(*file);
        if (!dds.image) {
            error(err) << "cannot decode " << path << ": " << dds.reason << "\n";
            return kExitBadInput;
        }
        image = std::move(dds.image);
    } else {
        image = decodeTextureImage(*file);
        if (!image) {
            error(err) << "cannot decode " << path << ": not a BLP, DDS, BMP, PNG, TGA or JPEG image, damaged, or larger than "
                       << kMaxTextureSide << " pixels a side\n";
            return kExitBadInput;
        }
    }

    // Every branch that found no image has returned, so image is set here. An output such as
    // "out.dat" is written as PNG.
    const std::vector<uint8_t> bytes = encode(*image, imageFileType(options.output).value_or(ImageFileType::Png));
    if (bytes.empty()) {
        error(err) << "cannot write " << options.output << ": the image could not be encoded\n";
        return kExitCannotWrite;
    }
    // The optional holds a value only when writing failed, so entering this block is the failure
    // case.
    if (const std::optional<Error> why = writeWholeFile(options.output, bytes)) {
        error(err) << why->message() << "\n";
        return kExitCannotWrite;
    }
    out << "Wrote " << options.output << ": " << image->width << " x " << image->height << " pixels, " << bytes.size()
        << " bytes\n";
    return kExitOk;
}

}  // namespace tess::cli
