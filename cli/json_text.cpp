/*
 * Writes text as a quoted JSON string that is valid UTF-8 whatever bytes come in. jsonString walks
 * the bytes and asks utf8SequenceLength whether those above ASCII start a proper sequence, which
 * it copies whole; other bytes are escaped one at a time.
 */
#include "cli/json_text.h"

#include <cstdio>

namespace tess::cli {
namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and values above U+10FFFF are not).
size_t utf8SequenceLength(const std::string& text, size_t i) {
    // Plain char may be signed, which would make bytes from 0x80 up compare as negative.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Below 0xA0 the value would fit in two bytes.
        if (lead == 0xE0) low = 0xA0;
        // From 0xA0 up these would be surrogates.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The text ends inside the sequence.
    if (text.size() - i < length) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string s = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    s += static_cast<char>(c);
                } else if (const size_t length = c >= 0x80 ? utf8SequenceLength(text, i) : 0) {
                    s.append(text, i, length);
                    // The loop's own ++i steps over the last byte.
                    i += length - 1;
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    s += buf;
                }
        }
    }
    return s + "\"";
}

}  // namespace tess::cli
