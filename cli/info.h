#pragma once
#include <iosfwd>
#include <string>

#include "model/mdx_document.h"

namespace tess::cli {

// What the model holds: its name, sequences, geosets, bones, helpers and geoset animations.
void printInfo(const MdxDocument& model, const LoadReport& report, const std::string& path, std::ostream& out);
void printInfoJson(const MdxDocument& model, const LoadReport& report, const std::string& path, std::ostream& out);

}  // namespace tess::cli
