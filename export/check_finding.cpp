/*
 * Searches findings for a severity and gives each severity its word. The match is exact: asking
 * for Wrong ignores Fatal.
 */
#include "export/check_finding.h"

#include <algorithm>

namespace tess {

bool hasSeverity(std::span<const CheckFinding> findings, CheckSeverity severity) {
    return std::any_of(findings.begin(), findings.end(), [&](const CheckFinding& f) { return f.severity == severity; });
}

const char* checkSeverityName(CheckSeverity severity) {
    switch (severity) {
        case CheckSeverity::Fatal: return "refused";
        case CheckSeverity::Wrong: return "wrong";
        case CheckSeverity::Warning: return "warning";
    }
    // Reached only by a value outside the enum.
    return "warning";
}

}  // namespace tess
