#pragma once
// Named temporary files and folders that a signal ending the process removes: SIGINT, SIGTERM and
// SIGHUP are caught (only where nothing else handles them already), the paths registered at that
// moment are removed (files, then the folders left empty), and the signal is raised again with its
// default action.
//
// A temporary is made and registered inside a SignalSection, so that a signal never finds it made
// but not yet registered, and only while endingSignalArrived() is false (the handler may be past
// its removals); changes that must happen together (files moved into place one after another) are
// made inside one too, and undone when the section learns that a signal arrived.
#include <string>

namespace tess {

// Registers path for removal; returns the slot to pass to forgetTemporary, or -1 when every slot
// is taken or the path is too long (the caller should then not make the file: a signal would leave
// it). A folder is removed only once empty. A file's open descriptor, when given, is closed before
// the file is removed: a FUSE file system keeps a file removed while open as a hidden one, which
// would keep its folder from going.
int rememberTemporary(const std::string& path, bool folder = false, int descriptor = -1);
void forgetTemporary(int slot);

// While one lives, a signal that ends the process is held off: blocked on this thread, and waited
// for (a few seconds at most) by the handler on any other, which removes the temporaries only once
// every section has ended.
class SignalSection {
public:
    SignalSection();
    ~SignalSection();
    SignalSection(const SignalSection&) = delete;
    SignalSection& operator=(const SignalSection&) = delete;
};

// True once a signal that ends the process has arrived: a section undoes what it changed, and ends.
bool endingSignalArrived();

// Makes a write past the file-size limit fail with EFBIG instead of ending the process with
// SIGXFSZ, unless something else already handles that signal.
void ignoreFileSizeSignal();

}  // namespace tess
