/*
 * These helpers parse and word what the command-line code shares: lists, indices, ranges and error
 * lines. splitList cuts a list into trimmed items, parseIndexRange reads one item through
 * parseIndex, and reportNoSuchIndex words the complaint when a caller finds the index past the
 * end. They keep no state, and the parsers leave it to the caller to say what was wrong.
 */
#include "cli/cli_support.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace tess::cli {

std::ostream& error(std::ostream& err) { return err << kProgram << ": error: "; }
std::ostream& warning(std::ostream& err) { return err << kProgram << ": warning: "; }

std::string trim(std::string_view s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

bool parseIndex(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    // from_chars reports overflow in ec, and end shows what trails: "12x" stops at the x and is
    // refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

std::optional<IndexRange> parseIndexRange(std::string_view item) {
    IndexRange r;
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
        if (!parseIndex(item, r.first)) return std::nullopt;
        r.last = r.first;
        return r;
    }
    if (!parseIndex(trim(item.substr(0, dash)), r.first) || !parseIndex(trim(item.substr(dash + 1)), r.last) ||
        r.last < r.first)
        return std::nullopt;
    return r;
}

std::vector<std::string> splitList(std::string_view list) {
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos <= list.size()) {
        // Without a further comma, min turns npos into the list's end, so the loop stops after
        // this item. "a," gives "a" and an empty item.
        const size_t comma = std::min(list.find(',', pos), list.size());
        items.push_back(trim(list.substr(pos, comma - pos)));
        pos = comma + 1;
    }
    return items;
}

Error streamFailure(const std::string& name, int errnum) {
    return errnum ? Error::fromErrno(ErrorCode::CannotWrite, name, errnum) : Error(ErrorCode::CannotWrite, name, "the stream failed");
}

void reportNoSuchIndex(std::ostream& err, const char* what, int64_t index, int64_t count) {
    error(err) << "there is no " << what << " " << index << " (the model has " << count;
    if (count > 0) err << ", 0 to " << count - 1;
    err << ")\n";
}

}  // namespace tess::cli
