/*
 * Encodes RGBA8 pixels as PNG or TGA in memory: both encoders refuse what encodable rejects, let
 * stb hand its output to collect, and return an empty vector on failure, not half a file.
 */
#include "image/image_write.h"

#include "image/third_party_warnings.h"

// The writer's one implementation in the program.
TESS_THIRD_PARTY_BEGIN
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
TESS_THIRD_PARTY_END

namespace tess {

namespace {

// One image can take many calls, in file order, so each piece is appended to the vector behind
// context.
void collect(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
}

// TGA stores its sides in 16 bits, hence 65535. stb reads width x height x 4 bytes unchecked, so 2
// x 3 pixels must come with exactly 24.
bool encodable(const RgbaImage& image) {
    return image.width > 0 && image.height > 0 && image.width <= 65535 && image.height <= 65535 &&
           image.pixels.size() == size_t{image.width} * image.height * 4;
}

}  // namespace

std::vector<uint8_t> encodePng(const RgbaImage& image) {
    std::vector<uint8_t> bytes;
    if (!encodable(image)) return bytes;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    if (!stbi_write_png_to_func(collect, &bytes, w, h, 4, image.pixels.data(), w * 4)) bytes.clear();
    return bytes;
}

std::vector<uint8_t> encodeTga(const RgbaImage& image) {
    std::vector<uint8_t> bytes;
    if (!encodable(image)) return bytes;
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    stbi_write_tga_with_rle = 0;  // uncompressed: what every reader, the engines' included, takes
    if (!stbi_write_tga_to_func(collect, &bytes, w, h, 4, image.pixels.data())) bytes.clear();
    return bytes;
}

}  // namespace tess
