// The frames a frame table beside an IQM makes the game ask for. A player's animation.cfg is read
// as the game's parser reads it (CG_ParseAnimationFile): optional keywords, then per animation its
// first frame, frame count (negative: played backwards), looping frames and rate, the LEGS_ lines
// moved back by LEGS_WALKCR's first frame less TORSO_GESTURE's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "iqm/iqm_check.h"

namespace tess {
namespace {

// Whitespace-separated tokens, without // and /* */ comments.
std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A comment is recognised only where a token could start; in "12//x" the slashes belong to
        // the token.
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else if (static_cast<unsigned char>(c) <= ' ') {
            // Control characters separate tokens like spaces. The cast keeps bytes above 127 from
            // turning negative and being taken for separators.
            ++i;
        } else {
            const size_t start = i;
            while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ') ++i;
            out.emplace_back(text.substr(start, i - start));
        }
    }
    return out;
}

// As the game's atoi reads it, kept within an int.
int64_t number(const std::string& token) {
    // Text without leading digits gives 0, and "12abc" gives 12. The clamp also keeps the sums
    // made from these numbers far from overflowing 64 bits.
    return std::clamp<long long>(std::strtoll(token.c_str(), nullptr, 10), INT32_MIN, INT32_MAX);
}

// A run of frames that a table asks for, with last included.
struct Reference {
    std::string what;  // the line's animation or name
    int64_t first = 0, last = 0;
};

// The table names no animations, so a line's place in it decides which one it is: this order must
// match the game's.
constexpr const char* kPlayerAnims[] = {
    "BOTH_DEATH1",   "BOTH_DEAD1",    "BOTH_DEATH2",   "BOTH_DEAD2",     "BOTH_DEATH3",     "BOTH_DEAD3",
    "TORSO_GESTURE", "TORSO_ATTACK",  "TORSO_ATTACK2", "TORSO_DROP",     "TORSO_RAISE",     "TORSO_STAND",
    "TORSO_STAND2",  "LEGS_WALKCR",   "LEGS_WALK",     "LEGS_RUN",       "LEGS_BACK",       "LEGS_SWIM",
    "LEGS_JUMP",     "LEGS_LAND",     "LEGS_JUMPB",    "LEGS_LANDB",     "LEGS_IDLE",       "LEGS_IDLECR",
    "LEGS_TURN",     "TORSO_GETFLAG", "TORSO_GUARDBASE", "TORSO_PATROL", "TORSO_FOLLOWME", "TORSO_AFFIRMATIVE",
    "TORSO_NEGATIVE"};
// Indexes into kPlayerAnims, which bound its groups: 0 to 5 both halves, 6 to 12 torso, 13 to 24
// legs, 25 onwards torso again.
constexpr size_t kTorsoGesture = 6, kLegsWalkCrouched = 13, kTeamArenaFirst = 25;

std::vector<Reference> playerReferences(std::string_view table, bool lower) {
    const std::vector<std::string> t = tokens(table);
    size_t i = 0;
    // The animations begin at the first token that starts with a digit and is not a keyword's
    // value.
    while (i < t.size() && !(t[i][0] >= '0' && t[i][0] <= '9')) {
        const std::string& k = t[i];
        // A keyword is skipped together with its values, as headoffset's three numbers could
        // otherwise be taken for the first animation. An unknown word is skipped alone.
        i += k == "footsteps" || k == "sex" ? 2 : k == "headoffset" ? 4 : 1;
    }
    std::vector<Reference> out;
    int64_t firsts[std::size(kPlayerAnims)] = {};
    // Only complete groups of four are read, so a table that is cut short ends the list early.
    for (size_t a = 0; a < std::size(kPlayerAnims) && i + 4 <= t.size(); ++a, i += 4) {
        int64_t first = number(t[i]);
        // Kept before the shift below, which needs the numbers as written in the table.
        firsts[a] = first;
        // With TORSO_GESTURE at 90 and LEGS_WALKCR at 150 the shift is 60: LEGS_WALKCR lands on
        // 90, and a LEGS_WALK written as 160 on 100.
        if (a >= kLegsWalkCrouched && a < kTeamArenaFirst) first -= firsts[kLegsWalkCrouched] - firsts[kTorsoGesture];
        const int64_t count = std::llabs(number(t[i + 1]));
        const bool legs = a >= kLegsWalkCrouched && a < kTeamArenaFirst;
        const bool torso = (a >= kTorsoGesture && a < kLegsWalkCrouched) || a >= kTeamArenaFirst;
        // The BOTH_ animations are neither torso nor legs, so they are checked for both halves.
        if ((lower && torso) || (!lower && legs)) continue;
        // A count of 0 still asks for one frame. First 100 with count -10 gives 100 to 109, the
        // same frames as count 10.
        out.push_back({kPlayerAnims[a], first, first + std::max<int64_t>(count, 1) - 1});
    }
    return out;
}

// One line per sequence: first and count lead; the name follows "//".
std::vector<Reference> sequenceReferences(std::string_view table) {
    std::vector<Reference> out;
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\n', start);
        if (end == std::string_view::npos) end = table.size();
        const std::string_view line = table.substr(start, end - start);
        start = end + 1;
        // The name is found before tokens runs, because that drops comments.
        const size_t comment = line.find("//");
        const std::vector<std::string> t = tokens(line.substr(0, comment));
        // Blank lines, lines holding only a comment and lines with a single number are passed
        // over.
        if (t.size() < 2) continue;
        std::string name = comment == std::string_view::npos ? std::string() : std::string(line.substr(comment + 2));
        while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.erase(name.begin());
        while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
        const int64_t first = number(t[0]), count = number(t[1]);
        // The number in a made-up name counts the sequences kept so far, not the lines of the
        // file.
        out.push_back({name.empty() ? "line " + std::to_string(out.size() + 1) : name, first, first + std::max<int64_t>(count, 1) - 1});
    }
    return out;
}

}  // namespace

void checkFrameTable(IqmCheckReport& report, std::string_view table, FrameTableKind kind, const std::string& label) {
    std::vector<Reference> refs;
    switch (kind) {
        case FrameTableKind::PlayerLower: refs = playerReferences(table, true); break;
        case FrameTableKind::PlayerUpper: refs = playerReferences(table, false); break;
        case FrameTableKind::Sequences:
        case FrameTableKind::FrameGroups: refs = sequenceReferences(table); break;
    }
    const int64_t frames = report.frameCount;
    std::string past;
    int64_t count = 0, furthest = -1;
    for (const Reference& r : refs) {
        // last is included, so it has to be below the frame count: a model of 100 frames satisfies
        // 90 to 99 but not 90 to 100.
        if (r.first >= 0 && r.last < frames) continue;
        // Only the first four are spelled out while count goes on, so six such lines end in "and 2
        // more".
        if (count++ < 4) past += (past.empty() ? "" : ", ") + r.what + " (" + std::to_string(r.first) + " to " + std::to_string(r.last) + ")";
        furthest = std::max(furthest, r.last);
    }
    if (count == 0) return;
    // All the lines share one finding, whose figures carry the full count and the furthest frame.
    report.findings.push_back({CheckSeverity::Fatal,
                               label + " asks for frames the model does not have (it has " + std::to_string(frames) + "): " + past +
                                   (count > 4 ? " and " + std::to_string(count - 4) + " more" : "") +
                                   ". The engine draws a missing frame as frame 0 and reads past its poses for the tags (far past them, it crashes).",
                               "frames-past-end",
                               {{"frames", frames}, {"furthestFrame", furthest}, {"lines", count}}});
}

}  // namespace tess
