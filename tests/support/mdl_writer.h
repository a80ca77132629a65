#pragma once
// Writes a model document as MDL text, for tests and the sample model: what the conversion uses,
// every number as the shortest text that reads back to the same float, so that the text and the
// binary file it came from read to the same document.
#include <string>

#include "model/mdx_document.h"

namespace tess::test {

struct MdlWriteOptions {
    bool crlf = false;        // line ends
    bool comments = false;    // a comment line before each top-level block
    bool skinCounts = true;   // "SkinWeights N {" rather than "SkinWeights {"
};

std::string writeMdl(const MdxDocument& document, const MdlWriteOptions& options = {});

}  // namespace tess::test
