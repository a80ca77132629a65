/*
 * Keeps a fixed table of file paths that a handler for SIGINT, SIGTERM and SIGHUP unlinks before
 * the process dies of that signal. rememberTemporary claims a slot and installs the handlers on
 * first use, and forgetTemporary frees the slot; the atomic slot states are what both share with
 * the handler. Turning off SIGXFSZ is independent of the table.
 */
#include "io/temporary_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace tess {
namespace {

// Fixed storage, since the handler may neither allocate nor lock: a slot is free (0), being
// filled (1) or holds a path the handler removes (2).
constexpr int kSlots = 128;
constexpr size_t kPathMax = 4096;
std::atomic<int> slotState[kSlots];
char slotPath[kSlots][kPathMax];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporaries(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (slotState[i].load() == 2) ::unlink(slotPath[i]);
    // Die of the signal as the process would have, so that the parent sees it.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kSignals) {
            struct sigaction current {};
            // A disposition other than the default, SIG_IGN included, is left alone, so a process
            // started to ignore SIGHUP goes on ignoring it.
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction handler {};
            handler.sa_handler = removeTemporaries;
            ::sigemptyset(&handler.sa_mask);
            // Holds back the other two signals while one sweep runs.
            for (int other : kSignals) ::sigaddset(&handler.sa_mask, other);
            ::sigaction(signal, &handler, nullptr);
        }
    });
}

}  // namespace

int rememberTemporary(const std::string& path) {
    // The longest path accepted is 4095 bytes, since the terminating null must fit too.
    if (path.size() >= kPathMax) return -1;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        // The exchange from 0 to 1 lets one thread win the slot, and state 1 keeps the handler off
        // a half-copied path.
        if (!slotState[i].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slotPath[i], path.c_str(), path.size() + 1);
        slotState[i].store(2);
        return i;
    }
    return -1;
}

void forgetTemporary(int slot) {
    if (slot >= 0 && slot < kSlots) slotState[slot].store(0);
}

void ignoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, nullptr);
    });
}

}  // namespace tess
