#pragma once
// A connection to the X display named by DISPLAY, for test programs that need one.
//
// A virtual display shared by many test processes can refuse a connection for a moment, and a
// server that resets when its last client leaves refuses connections while it resets. So the
// connection is retried for a while, and it is held open until the program's own toolkit has
// connected: dropping it first could be what makes the server reset under the toolkit.
#include <string>

namespace tess::test {

class XDisplayHold {
public:
    XDisplayHold();
    ~XDisplayHold();
    XDisplayHold(const XDisplayHold&) = delete;
    XDisplayHold& operator=(const XDisplayHold&) = delete;

    bool connected() const { return connection_ != nullptr; }
    // Why there is no connection, for the message of the tests that skip.
    const std::string& reason() const { return reason_; }

private:
    void* connection_ = nullptr;
    std::string reason_;
};

// True when the test run promises a display (TESS_REQUIRE_DISPLAY=1, as the test script sets):
// the tests that need one then fail without it instead of skipping.
bool displayRequired();

}  // namespace tess::test
