/*
 * Turns numbers into text with std::to_chars, which follows no locale; the double formatters share
 * one helper, and the trimmed form cuts the fixed one back.
 */
#include "io/number_text.h"

#include <charconv>

namespace tess {
namespace {

// Room for any double in either form: up to 309 digits before the point in fixed form.
constexpr int kRoom = 400;

std::string toChars(double value, std::chars_format format, int precision) {
    char text[kRoom];
    const auto [end, ec] = std::to_chars(text, text + kRoom, value, format, precision);
    // The text outgrew the buffer, as 500 decimals in fixed form would; the result is then empty.
    if (ec != std::errc()) return {};
    return std::string(text, end);
}

}  // namespace

std::string fixedText(double value, int decimals) { return toChars(value, std::chars_format::fixed, decimals); }

std::string generalText(double value, int digits) { return toChars(value, std::chars_format::general, digits); }

std::string trimmedText(double value, int decimals) {
    std::string s = fixedText(value, decimals);
    // Without a point every zero counts: "100" must not shrink to "1". An empty string leaves here
    // too, before back() is called on it.
    if (s.find('.') == std::string::npos) return s;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string countText(int64_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace tess
