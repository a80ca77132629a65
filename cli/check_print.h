#pragma once
// Printing one file's check, MD3 or IQM, as text or as JSON: what every --check path calls per file.
#include <iosfwd>
#include <string>

#include "iqm/iqm_check.h"
#include "md3/md3_check.h"

namespace tess::cli {

// Prints the findings about the file named label and returns the exit code the check earns:
// kExitOk when nothing is refused or wrong (warnings allowed), kExitCheckFailed otherwise. JSON is
// one object: {"file", "loads", "clean", "verdict", "frames", "surfaces", "tags", "vertices",
// "triangles", "hunkBytesOpengl1", "hunkBytesOpengl2", "largestVertexFrames",
// "findings": [{"severity", "code", "message", "figures": {name: value}}]}.
int printCheck(const std::string& label, const Md3CheckReport& report, bool json, std::ostream& out);
// The same for an IQM file; its JSON has "format": "iqm" and, in place of surfaces, tags and
// vertex-frames, "meshes", "joints" and "anims".
int printCheck(const std::string& label, const IqmCheckReport& report, bool json, std::ostream& out);

}  // namespace tess::cli
