#include "cli/texture_cli.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <vector>

#include "cli/cli_support.h"
#include "image/blp.h"
#include "image/texture_image.h"
#include "io/file_io.h"

// The writer's one implementation in the program; its own code is not held to our warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wpedantic"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace tess::cli {

namespace {

void collect(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
}

// The encoded file; empty when the encoder failed.
std::vector<uint8_t> encode(const RgbaImage& image, ImageFileType type) {
    std::vector<uint8_t> bytes;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    if (type == ImageFileType::Png) {
        if (!stbi_write_png_to_func(collect, &bytes, w, h, 4, image.pixels.data(), w * 4)) bytes.clear();
    } else {
        // Uncompressed 32 bits, rows stored bottom-up with the origin flags saying so, as every
        // reader (and the engines) takes it.
        stbi_write_tga_with_rle = 0;
        if (!stbi_write_tga_to_func(collect, &bytes, w, h, 4, image.pixels.data())) bytes.clear();
    }
    return bytes;
}

}  // namespace

std::optional<ImageFileType> imageFileType(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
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
    if (looksLikeBlp(*file)) {
        BlpDecoded blp = decodeBlp(*file);
        if (!blp.image) {
            error(err) << "cannot decode " << path << ": " << blp.reason << "\n";
            return kExitBadInput;
        }
        image = std::move(blp.image);
    } else {
        image = decodeTextureImage(*file);
        if (!image) {
            error(err) << "cannot decode " << path << ": not a BLP, BMP, PNG, TGA or JPEG image, damaged, or larger than "
                       << kMaxTextureSide << " pixels a side\n";
            return kExitBadInput;
        }
    }

    const std::vector<uint8_t> bytes = encode(*image, imageFileType(options.output).value_or(ImageFileType::Png));
    if (bytes.empty()) {
        error(err) << "cannot write " << options.output << ": the image could not be encoded\n";
        return kExitCannotWrite;
    }
    AtomicFileWriter writer(options.output);
    writer.write(bytes);
    if (failed(writer.commit())) {
        error(err) << (writer.error() ? writer.error()->message() : "cannot write " + options.output) << "\n";
        return kExitCannotWrite;
    }
    out << "Wrote " << options.output << ": " << image->width << " x " << image->height << " pixels, " << bytes.size()
        << " bytes\n";
    return kExitOk;
}

}  // namespace tess::cli
