#pragma once
#include <iosfwd>
#include <string>

#include "model/mdx_model.h"

namespace tess::cli {

// What the model holds: its name, sequences, geosets, bones, helpers and geoset animations.
void printInfo(const MdxModel& model, const std::string& path, std::ostream& out);
void printInfoJson(const MdxModel& model, const std::string& path, std::ostream& out);

}  // namespace tess::cli
