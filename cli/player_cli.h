#pragma once
// tessaline-convert --player NAME: the model as a Quake III player model, in a game package.
#include <iosfwd>
#include <memory>
#include <vector>

#include "cli/cli.h"
#include "model/mdx_document.h"

namespace tess::cli {

// Writes models/players/NAME/ into options.package (a folder, or a zip when it ends in .pk3) and
// prints which sequence plays each game animation, the parts' figures and every warning.
int exportPlayer(const std::shared_ptr<const MdxDocument>& document, const Options& options,
                 const std::vector<uint8_t>& selected, std::ostream& out, std::ostream& err);

}  // namespace tess::cli
