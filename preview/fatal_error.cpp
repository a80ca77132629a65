/*
 * Keeps a per-thread stack of handlers, linked through the scopes, and sends each report to the
 * innermost one on the reporting thread. Scopes must end in reverse order of creation, on the
 * thread that made them.
 */
#include "preview/fatal_error.h"

#include <cstdio>

namespace tess {

namespace {
thread_local FatalErrorScope* currentScope = nullptr;
thread_local const FatalErrorHandler* currentHandler = nullptr;
}  // namespace

FatalErrorScope::FatalErrorScope(FatalErrorHandler handler)
    : handler_(std::move(handler)), previous_(currentScope) {
    currentScope = this;
    currentHandler = &handler_;
}

FatalErrorScope::~FatalErrorScope() {
    currentScope = previous_;
    currentHandler = previous_ ? &previous_->handler_ : nullptr;
}

void reportFatalError(const char* text, const char* caption) {
    // An empty std::function throws when called, so an empty handler falls through to stderr, even
    // if an outer scope has a usable one.
    if (currentHandler && *currentHandler) {
        (*currentHandler)(text, caption);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

}  // namespace tess
