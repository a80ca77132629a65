#pragma once
// Named temporary files that a signal ending the process removes: SIGINT, SIGTERM and SIGHUP are
// caught (only where nothing else handles them already), the files registered at that moment
// are unlinked, and the signal is raised again with its default action.
#include <string>

namespace tess {

// Registers path for removal; returns the slot to pass to forgetTemporary, or -1 when every slot
// is taken or the path is too long (the file is then not removed by a signal).
int rememberTemporary(const std::string& path);
void forgetTemporary(int slot);

// Makes a write past the file-size limit fail with EFBIG instead of ending the process with
// SIGXFSZ, unless something else already handles that signal.
void ignoreFileSizeSignal();

}  // namespace tess
