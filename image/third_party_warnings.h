#pragma once
// Around the one translation unit that compiles a third-party header's implementation (stb): its
// own code is not held to our warnings.
#define TESS_THIRD_PARTY_BEGIN                                          \
    _Pragma("GCC diagnostic push")                                      \
    _Pragma("GCC diagnostic ignored \"-Wconversion\"")                  \
    _Pragma("GCC diagnostic ignored \"-Wsign-conversion\"")             \
    _Pragma("GCC diagnostic ignored \"-Wshadow\"")                      \
    _Pragma("GCC diagnostic ignored \"-Wunused-function\"")             \
    _Pragma("GCC diagnostic ignored \"-Wimplicit-fallthrough\"")        \
    _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")  \
    _Pragma("GCC diagnostic ignored \"-Wdouble-promotion\"")            \
    _Pragma("GCC diagnostic ignored \"-Wpedantic\"")
#define TESS_THIRD_PARTY_END _Pragma("GCC diagnostic pop")
