#pragma once
// What failed and where, as one value that a caller can test, pass on, or print as one line: a
// value or its Error is a Result; an operation that gives nothing back returns std::optional<Error>,
// empty when it succeeded. HRESULT-style results (io/hresult.h) are left to the few routines whose
// callers test a negative value: the preview device and the window's routines over it, the plain
// MD3 writer, the texture recolouring.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tess {

enum class ErrorCode {
    CannotOpen,
    CannotRead,
    CannotWrite,
    NotMdx,
    UnsupportedVersion,
    Truncated,           // the file ends before what it promises
    TooLarge,            // more than memory or the format can hold
    NoSuchSequence,
    NoSuchGeoset,
    InvalidArgument,
    WouldOverwriteInPlace,  // the destination could only be overwritten where it is, which was not allowed
};

struct Error {
    explicit Error(ErrorCode what, std::string file = {}, std::string why = {})
        : code(what), path(std::move(file)), reason(std::move(why)) {}
    // Takes errnum's text now: errno changes with the next call that fails.
    static Error fromErrno(ErrorCode code, std::string path, int errnum);

    ErrorCode code;
    std::string path;               // the file concerned; empty when there is none
    std::optional<uint64_t> offset; // where in the file, when it matters
    int systemError = 0;            // errno at the failure; 0 when the system did not fail
    std::string reason;             // why: strerror(systemError), or our own words

    // One line without a newline, e.g. "cannot write out/w.md3: Permission denied".
    std::string message() const;
};

// A value, or the Error that prevented it.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Asking for the value of a failure, or the error of a success, throws std::bad_variant_access.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

}  // namespace tess
