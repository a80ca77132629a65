/*
 * Puts a load report into sentences that begin with the file's path. The refusal depends on the
 * header check alone, while the warnings never look at that check, so a caller has to ask for
 * both.
 */
#include "model/load_report_text.h"

#include <algorithm>

namespace tess {

std::optional<std::string> loadRefusal(const LoadReport& r, const std::string& path) {
    switch (r.header) {
        case HeaderCheck::Valid: return std::nullopt;
        case HeaderCheck::NotMdx:
            if (r.magicFound) return path + " starts like an MDX file, but has no VERS chunk to say its version";
            return path + " is not an MDX file (it does not start with MDLX)";
        case HeaderCheck::MdlSyntaxError:
            return path + ":" + std::to_string(r.syntaxLine) + ":" + std::to_string(r.syntaxColumn) + ": " + r.syntaxError;
        case HeaderCheck::UnsupportedVersion: {
            return path + " is " + (r.format == ModelFormat::Mdl ? "MDL" : "MDX") + " version " + std::to_string(r.version) +
                   "; versions 800, 900, 1000, 1100 and 1200 are read";
        }
    }
    // The switch has no default, so a compiler can point out an enumerator without a case. A value
    // that matches none ends here and counts as no refusal.
    return std::nullopt;
}

std::vector<Warning> loadWarnings(const LoadReport& r, const std::string& path) {
    std::vector<Warning> lines;
    // emplace_back returns the new warning, which lets the path be set as its file in the same
    // statement.
    const auto add = [&](WarningCode code, std::string text) { lines.emplace_back(code, path + std::move(text)).file = path; };
    if (r.chunksFoundBySize) add(WarningCode::ChunkOrder, " keeps its chunks in an unusual order; they were found by their sizes");
    if (r.truncated)
        add(WarningCode::TruncatedInput, " ends early (what starts at byte " + std::to_string(r.truncatedAt) +
                                             " runs past its end); what could be read is kept");
    if (r.countsCut)
        add(WarningCode::CountsCut, " has counts larger than its records hold (the first at byte " +
                                        std::to_string(r.countCutAt) + "); they were cut");
    // Each place on its own line, a few of them; the rest are counted.
    const size_t shown = std::min<size_t>(r.damage.size(), kDamageLinesShown);
    for (size_t i = 0; i < shown; ++i) {
        const DamageSite& site = r.damage[i];
        // A site at offset 0 is worded without a byte position.
        add(WarningCode::Damaged, " is damaged" + (site.offset > 0 ? " at byte " + std::to_string(site.offset) : "") + ": " + site.what);
    }
    // damageCount can exceed the sites kept: with 100 found, 64 kept and 4 shown, this line says
    // 96 more. The test also keeps the subtraction from wrapping.
    if (r.damageCount > shown)
        add(WarningCode::Damaged, " is damaged in " + std::to_string(r.damageCount - shown) +
                                      " more places where its sizes and contents disagree");
    return lines;
}

}  // namespace tess
