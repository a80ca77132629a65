// "Replace Texture Transparent Areas" on arbitrary bytes, as on whatever file the user loads: a
// bitmap header of any version pointing anywhere, or an image of another format. What comes back
// is either the bytes untouched (a refusal) or a file the preview's decoder still reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/transparent_areas.h"
#include "image/texture_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> original(data, data + size);
    std::vector<uint8_t> bytes = original;
    const tess::HRESULT result = tess::replaceTransparentAreas(bytes, {12, 200, 99});
    if (tess::failed(result) && bytes != original) std::abort();
    // A recoloured bitmap keeps its layout: only pixel bytes may change, never its size.
    if (!tess::failed(result) && size >= 2 && original[0] == 'B' && original[1] == 'M' && bytes.size() != size)
        std::abort();
    // Whatever was decodable before still is.
    if (!tess::failed(result) && tess::decodeTextureImage(original) && !tess::decodeTextureImage(bytes)) std::abort();
    return 0;
}
