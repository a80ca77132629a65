#pragma once
// Failures after which the preview cannot go on (a preview buffer cannot be locked or unlocked).
// The core never ends the process: the code that hits such a failure reports it here and abandons
// its work; the handler installed by the caller (the render loop passes on the program's) decides
// what happens next. Without a handler the text goes to stderr.
#include <functional>

namespace tess {

using FatalErrorHandler = std::function<void(const char* text, const char* caption)>;

void reportFatalError(const char* text, const char* caption);

// Installs a handler on this thread for the scope's lifetime; scopes nest.
class FatalErrorScope {
public:
    explicit FatalErrorScope(FatalErrorHandler handler);
    ~FatalErrorScope();
    FatalErrorScope(const FatalErrorScope&) = delete;
    FatalErrorScope& operator=(const FatalErrorScope&) = delete;

private:
    FatalErrorHandler handler_;
    FatalErrorScope* previous_;
};

}  // namespace tess
