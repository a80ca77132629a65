/*
 * Mounts one directory over another by running bindfs through the shell; the constructor leaves a
 * reason in failure_ when that does not work, and the destructor unmounts only while failure_ is
 * empty.
 */
#include "tests/support/pass_through_mount.h"

#include <cstdlib>
#include <filesystem>

namespace tess::test {
namespace {

// A quote inside the text closes the quoted run, adds an escaped quote and opens a new run: a'b
// becomes 'a'\''b'.
std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

PassThroughMount::PassThroughMount(std::string source, std::string mountPoint) : mountPoint_(std::move(mountPoint)) {
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(mountPoint_);
    if (std::system("command -v bindfs >/dev/null 2>&1") != 0)
        failure_ = "bindfs is not installed (scripts/setup.sh installs it)";
    else if (std::system(("bindfs " + shellQuoted(source) + " " + shellQuoted(mountPoint_) + " 2>/dev/null").c_str()) != 0)
        failure_ = "no FUSE file system can be mounted here";
}

PassThroughMount::~PassThroughMount() {
    if (!failure_.empty()) return;
    const std::string at = shellQuoted(mountPoint_);
    (void)std::system(("fusermount3 -u " + at + " 2>/dev/null || fusermount -u " + at + " 2>/dev/null || umount " + at).c_str());
}

}  // namespace tess::test
