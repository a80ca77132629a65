#include "io/temporary_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace tess {
namespace {

// Fixed storage, since the handler may neither allocate nor lock: a slot is free (0), being filled
// (1), or holds a file (2) or a folder (3) the handler removes. The pages of slots never used are
// never touched, so the table costs memory only as far as it is filled.
constexpr int kSlots = 4096;
constexpr size_t kPathMax = 4096;
enum : int { kFree = 0, kFilling = 1, kFile = 2, kFolder = 3 };
std::atomic<int> slotState[kSlots];
char slotPath[kSlots][kPathMax];
int slotDescriptor[kSlots];

std::atomic<int> openSections{0};
std::atomic<bool> ending{false};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// How long a handler waits for the sections on other threads: long enough for a few renames, short
// enough that a file system that hangs does not keep the process from ending.
constexpr int kSectionWaitMs = 5000;

void removeRegistered() {
    for (int i = 0; i < kSlots; ++i) {
        if (slotState[i].load() != kFile) continue;
        if (slotDescriptor[i] >= 0) ::close(slotDescriptor[i]);
        ::unlink(slotPath[i]);
    }
    // A folder goes once what is in it has: as many rounds as folders can nest.
    for (int round = 0; round < 16; ++round) {
        bool removed = false;
        for (int i = 0; i < kSlots; ++i)
            if (slotState[i].load() == kFolder && ::rmdir(slotPath[i]) == 0) removed = true;
        if (!removed) break;
    }
}

extern "C" void removeTemporaries(int signal) {
    ending.store(true);
    const struct timespec millisecond {0, 1000000};
    for (int waited = 0; waited < kSectionWaitMs && openSections.load() > 0; ++waited) ::nanosleep(&millisecond, nullptr);
    removeRegistered();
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

sigset_t endingSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int signal : kSignals) ::sigaddset(&set, signal);
    return set;
}

// The signal mask each thread had before its outermost section, and how deep it is in sections.
thread_local sigset_t maskBefore;
thread_local int depth = 0;

}  // namespace

int rememberTemporary(const std::string& path, bool folder, int descriptor) {
    if (path.size() >= kPathMax) return -1;
    installHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slotState[i].compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slotPath[i], path.c_str(), path.size() + 1);
        slotDescriptor[i] = descriptor;
        slotState[i].store(folder ? kFolder : kFile);
        return i;
    }
    return -1;
}

void forgetTemporary(int slot) {
    if (slot >= 0 && slot < kSlots) slotState[slot].store(kFree);
}

SignalSection::SignalSection() {
    installHandlers();
    if (depth++ > 0) return;
    const sigset_t block = endingSignals();
    ::pthread_sigmask(SIG_BLOCK, &block, &maskBefore);
    openSections.fetch_add(1);
}

SignalSection::~SignalSection() {
    if (--depth > 0) return;
    openSections.fetch_sub(1);
    // A signal that arrived meanwhile is delivered here, now that nothing is half done.
    ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
}

bool endingSignalArrived() { return ending.load(); }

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
