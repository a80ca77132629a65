/*
 * Turns a failed system call into an Error, and any Error into one printable line put together
 * from its code, path, offset and reason.
 */
#include "io/error.h"

#include <cstring>

namespace tess {

Error Error::fromErrno(ErrorCode code, std::string path, int errnum) {
    // The Error keeps its own copy of the text, since a later strerror call may overwrite the
    // buffer returned here.
    Error e(code, std::move(path), std::strerror(errnum));
    e.systemError = errnum;
    return e;
}

std::string Error::message() const {
    // An action names the file after it ("cannot read m.mdx"), a fact before it ("m.mdx ends early").
    const auto action = [this](const char* what, const char* joint = " ") {
        // The parentheses matter: joint + path makes a std::string first, while what + joint would
        // add two pointers and not compile.
        return path.empty() ? std::string(what) : what + (joint + path);
    };
    const auto fact = [this](const char* predicate) { return (path.empty() ? "the file" : path) + " " + predicate; };
    std::string s;
    switch (code) {
        case ErrorCode::CannotOpen: s = action("cannot open"); break;
        case ErrorCode::CannotRead: s = action("cannot read"); break;
        case ErrorCode::CannotWrite: s = action("cannot write"); break;
        case ErrorCode::NotMdx: s = fact("is not an MDX file"); break;
        case ErrorCode::UnsupportedVersion: s = fact("has an unsupported version"); break;
        case ErrorCode::Truncated: s = fact("ends early"); break;
        case ErrorCode::TooLarge: s = fact("is too large"); break;
        case ErrorCode::NoSuchSequence: s = action("no such sequence", " in "); break;
        case ErrorCode::NoSuchGeoset: s = action("no such geoset", " in "); break;
        // The path is left out here, even when set.
        case ErrorCode::InvalidArgument: s = "invalid argument"; break;
        case ErrorCode::WouldOverwriteInPlace: s = action("cannot write"); break;
    }
    // Tests presence, not value, so offset 0 still prints " at byte 0". With offset 512 and a
    // reason: "m.mdx ends early at byte 512: it shrank while being read".
    if (offset) s += " at byte " + std::to_string(*offset);
    if (!reason.empty()) s += ": " + reason;
    return s;
}

}  // namespace tess
