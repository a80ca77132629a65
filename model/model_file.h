#pragma once
// Reading a model file whatever its form: binary MDX (versions 800 to 1200) or MDL text, then
// keeping the geosets of one level of detail.
#include <cstdint>
#include <optional>
#include <span>

#include "model/mdx_document.h"

namespace tess {

struct ModelReadOptions {
    // The level of detail kept, with the geosets of every level (-1); nothing keeps level 0.
    std::optional<int32_t> levelOfDetail;
};

// The document of the file, with the geosets of other levels of detail left out; the report lists
// every level the file has (LoadReport::levelsOfDetail).
MdxLoad readModelFile(std::span<const uint8_t> fileImage, const ModelReadOptions& options = {});

}  // namespace tess
