#pragma once
// A folder passed through FUSE with bindfs, for the tests that need a file system without unnamed
// temporary files (O_TMPFILE); unmounted when the object goes.
#include <string>

namespace tess::test {

class PassThroughMount {
public:
    PassThroughMount(std::string source, std::string mountPoint);
    ~PassThroughMount();
    PassThroughMount(const PassThroughMount&) = delete;
    PassThroughMount& operator=(const PassThroughMount&) = delete;

    // Empty when the folder is mounted, else why not (for the test's skip message).
    const std::string& failure() const { return failure_; }

private:
    std::string mountPoint_;
    std::string failure_;
};

}  // namespace tess::test
