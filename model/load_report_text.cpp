/*
 * Words the outcome of a load: loadRefusal() gives the one reason a header was not accepted, or
 * nothing for a valid one, and loadWarnings() lists what was unusual or incomplete in the input.
 */
#include "model/load_report_text.h"

namespace tess {

std::optional<std::string> loadRefusal(const LoadReport& r, const std::string& path) {
    switch (r.header) {
        case HeaderCheck::Valid: return std::nullopt;
        case HeaderCheck::NotMdx:
            if (r.magicFound) return path + " starts like an MDX file, but has no VERS chunk to say its version";
            return path + " is not an MDX file (it does not start with MDLX)";
        case HeaderCheck::UnsupportedVersion: {
            std::string why = path + " is MDX version " + std::to_string(r.version) + "; only version 800 is supported";
            // Version 1000 gets both parts of the message, version 1200 only the first.
            if (r.version >= 900 && r.version <= 1100) why += " (versions 900 to 1100 are the newer format)";
            return why;
        }
    }
    // Reached only if the header holds a value that none of the cases names.
    return std::nullopt;
}

// The three checks are independent, so one report can give several warnings, in this fixed order,
// or an empty list.
std::vector<LoadWarning> loadWarnings(const LoadReport& r, const std::string& path) {
    std::vector<LoadWarning> lines;
    if (r.chunksFoundBySize)
        lines.push_back({"chunkOrder", false, path + " keeps its chunks in an unusual order; they were found by their sizes"});
    if (r.truncated)
        lines.push_back({"truncatedInput", true,
                         path + " ends early (what starts at byte " + std::to_string(r.truncatedAt) +
                             " runs past its end); what could be read is kept"});
    if (r.countsCut)
        lines.push_back({"countsCut", true,
                         path + " has counts larger than its records hold (the first at byte " +
                             std::to_string(r.countCutAt) + "); they were cut"});
    return lines;
}

}  // namespace tess
