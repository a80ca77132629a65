/*
 * Cuts model text into tokens, holding one token ahead in next_. The constructor scans the first,
 * and take() hands it out and scans the one after it. Within a scan the position moves by step()
 * alone, which keeps line and column true to it; step() reads the current character, so its
 * callers check for the end first.
 */
#include "model/mdl_lexer.h"

#include <algorithm>
#include <iterator>

namespace tess {

namespace {

// Plain ASCII ranges, so the locale has no say and bytes above 127 never belong to a word.
bool wordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool wordPart(char c) { return wordStart(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view kBlockNames[] = {
    "Version",     "Model",      "Sequences",        "GlobalSequences", "Textures",      "Materials",
    "TextureAnims", "Geoset",    "GeosetAnim",       "Bone",            "Light",         "Helper",
    "Attachment",  "PivotPoints", "ParticleEmitter", "ParticleEmitter2", "RibbonEmitter", "EventObject",
    "Camera",      "CollisionShape", "FaceFX",       "BindPose",        "ParticleEmitterPopcorn"};

}  // namespace

MdlLexer::MdlLexer(std::span<const uint8_t> text) : text_(reinterpret_cast<const char*>(text.data()), text.size()) {
    // The UTF-8 byte order mark is jumped over without step(), so it does not count as columns of
    // the first line.
    if (text_.starts_with("\xEF\xBB\xBF")) position_ = 3;
    scan();
}

MdlToken MdlLexer::take() {
    MdlToken token = std::move(next_);
    // After End or Bad nothing more is scanned, so next_ keeps that kind and every later take()
    // returns it again. A bad token therefore ends the reading for good.
    if (token.kind != MdlToken::Kind::End && token.kind != MdlToken::Kind::Bad) scan();
    return token;
}

void MdlLexer::step() {
    // A carriage return before a line feed is counted as a column and the line feed ends the line,
    // so the pair makes one new line, as does either character alone.
    if (text_[position_] == '\n' || (text_[position_] == '\r' && at(position_ + 1) != '\n')) {
        ++line_;
        column_ = 1;
    } else {
        ++column_;
    }
    ++position_;
}

void MdlLexer::skipSpaceAndComments() {
    while (position_ < text_.size()) {
        const char c = text_[position_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            step();
        } else if (c == '/' && at(position_ + 1) == '/') {
            while (position_ < text_.size() && text_[position_] != '\n' && text_[position_] != '\r') step();
        } else {
            return;
        }
    }
}

void MdlLexer::scan() {
    skipSpaceAndComments();
    next_ = MdlToken{};
    // Taken after the skipping, so the position is that of the token's first character. For an
    // unclosed string that is its opening quote.
    next_.line = line_;
    next_.column = column_;
    if (position_ >= text_.size()) return;
    const size_t start = position_;
    const char c = text_[position_];
    using Kind = MdlToken::Kind;
    const auto mark = [&](Kind kind) {
        next_.kind = kind;
        step();
        next_.text = text_.substr(start, 1);
    };
    if (c == '{') return mark(Kind::Open);
    if (c == '}') return mark(Kind::Close);
    if (c == ',') return mark(Kind::Comma);
    if (c == ':') return mark(Kind::Colon);
    if (c == '"') {
        step();
        while (position_ < text_.size() && text_[position_] != '"') {
            // Paths keep their backslashes as they are; only a quote or a backslash is escaped.
            if (text_[position_] == '\\' && (at(position_ + 1) == '"' || at(position_ + 1) == '\\')) {
                // Steps over the backslash so that the character behind it is added below, and an
                // escaped quote cannot end the string. A\"B gives the value A"B, while A\B keeps
                // its backslash.
                step();
                next_.value += text_[position_];
            } else {
                next_.value += text_[position_];
            }
            step();
        }
        if (position_ >= text_.size()) {
            next_.kind = Kind::Bad;
            next_.text = "a string that is not closed";
            return;
        }
        step();
        next_.kind = Kind::String;
        // Leaves out both quotes: "ab" spans 4 characters, of which 2 are kept. Escapes stay as
        // written here; value has them resolved.
        next_.text = text_.substr(start + 1, position_ - start - 2);
        return;
    }
    if (wordStart(c)) {
        while (position_ < text_.size() && wordPart(text_[position_])) step();
        next_.kind = Kind::Word;
        next_.text = text_.substr(start, position_ - start);
        return;
    }
    // A sign or point alone starts no number and ends up as Bad. Inside, a sign is taken only
    // after an e, so 1e-5 is one token but 1-2 gives 1 and -2. The form is not checked: 1.2.3 is
    // one Number too.
    if (digit(c) || ((c == '-' || c == '+' || c == '.') && (digit(at(position_ + 1)) || at(position_ + 1) == '.'))) {
        // Digits, a point, an exponent; "1.#INF" and the like as some tools write them, kept whole.
        while (position_ < text_.size() &&
               (wordPart(text_[position_]) || text_[position_] == '.' || text_[position_] == '#' ||
                ((text_[position_] == '-' || text_[position_] == '+') &&
                 (position_ == start || text_[position_ - 1] == 'e' || text_[position_ - 1] == 'E'))))
            step();
        next_.kind = Kind::Number;
        next_.text = text_.substr(start, position_ - start);
        return;
    }
    next_.kind = Kind::Bad;
    next_.text = text_.substr(start, 1);
}

std::string MdlLexer::describe(const MdlToken& token) {
    using Kind = MdlToken::Kind;
    switch (token.kind) {
        case Kind::Word: return "the word " + std::string(token.text);
        case Kind::Number: return "the number " + std::string(token.text);
        case Kind::String: return "a string";
        case Kind::Open: return "'{'";
        case Kind::Close: return "'}'";
        case Kind::Comma: return "','";
        case Kind::Colon: return "':'";
        case Kind::End: return "the end of the file";
        case Kind::Bad: break;
    }
    // A single character here is the stray one scan() stopped at; a longer text is already a
    // message. The unsigned cast makes a byte such as 0xE9 read as 233 where char is signed.
    if (token.text.size() == 1) {
        const auto c = static_cast<unsigned char>(token.text[0]);
        if (c >= 32 && c < 127) return "the character '" + std::string(token.text) + "'";
        return "the byte " + std::to_string(c);
    }
    return std::string(token.text);
}

bool looksLikeMdl(std::span<const uint8_t> file) {
    // The first 65536 bytes have to be enough to reach the first word; a longer opening comment
    // makes the answer false. Only that one token is scanned, and its case must match.
    MdlLexer lexer(file.first(std::min<size_t>(file.size(), size_t{1} << 16)));
    const MdlToken& first = lexer.peek();
    return first.kind == MdlToken::Kind::Word &&
           std::find(std::begin(kBlockNames), std::end(kBlockNames), first.text) != std::end(kBlockNames);
}

}  // namespace tess
