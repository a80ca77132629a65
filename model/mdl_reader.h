#pragma once
// Reading MDL, the model's text form (versions 800 to 1200), into the same document as the binary
// reader fills: what the conversion uses is read as the binary file would give it, everything else
// (emitters, cameras, extents, ...) is passed over by its braces.
#include <cstdint>
#include <span>

#include "model/mdx_document.h"

namespace tess {

// In one pass over the text, memory in proportion to the model. A syntax error gives the document
// read so far with HeaderCheck::MdlSyntaxError, and the report says where and what was expected.
MdxLoad readMdlDocument(std::span<const uint8_t> text);

}  // namespace tess
