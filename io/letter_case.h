#pragma once
// Letter case as the engine, the game's archives and file names on disk take it: the 26 ASCII
// letters only. std::tolower follows the locale the desktop program sets, and would turn bytes of
// a UTF-8 name or a Latin-1 one into other bytes; names here are bytes, and stay so.
#include <string>
#include <string_view>

namespace tess {

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// "Model.PK3" ends with ".pk3".
inline bool endsWithIgnoringCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && equalIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace tess
