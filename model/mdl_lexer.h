#pragma once
// The tokens of MDL text, the model's text form: words, numbers, quoted strings and the marks
// { } , : — with `//` comments, any line ends (LF, CRLF, CR) and a UTF-8 byte-order mark passed
// over. Tokens point into the text; only a string with escapes is copied.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tess {

struct MdlToken {
    enum class Kind { Word, Number, String, Open, Close, Comma, Colon, End, Bad };
    Kind kind = Kind::End;
    std::string_view text;  // as written (a string without its quotes, escapes undone in `value`)
    std::string value;      // a string's characters (\" and \\ undone; other backslashes kept)
    uint32_t line = 1, column = 1;
};

class MdlLexer {
public:
    explicit MdlLexer(std::span<const uint8_t> text);

    const MdlToken& peek() const { return next_; }
    MdlToken take();

    // How a token reads in a message: "the word Vertices", "'{'", "the end of the file".
    static std::string describe(const MdlToken& token);

private:
    void scan();
    void skipSpaceAndComments();
    char at(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
    void step();

    std::string_view text_;
    size_t position_ = 0;
    uint32_t line_ = 1, column_ = 1;
    MdlToken next_;
};

// Whether the bytes read as MDL text: after any byte-order mark, spaces and comments, the first
// word is one that starts a block of the format (Version, Model, Geoset, ...).
bool looksLikeMdl(std::span<const uint8_t> file);

}  // namespace tess
