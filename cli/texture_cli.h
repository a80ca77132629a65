#pragma once
// tessaline-convert --texture: one image (BLP or any other texture format the preview reads)
// written as PNG or TGA with its alpha.
#include <iosfwd>
#include <optional>
#include <string>

#include "cli/cli.h"

namespace tess::cli {

enum class ImageFileType { Png, Tga };

// By the extension, in any case; nothing for another one.
std::optional<ImageFileType> imageFileType(const std::string& path);

// Converts options.texture into options.output; returns the exit code.
int convertTexture(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace tess::cli
