/*
 * Keeps one connection to the X display open for the life of an object: the constructor retries
 * until it has a working connection to store or a reason in words, and the destructor closes what
 * was stored.
 */
#include "tests/support/x_display.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tess::test {

XDisplayHold::XDisplayHold() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        reason_ = "DISPLAY is not set";
        return;
    }
    constexpr int kAttempts = 50;  // five seconds in all
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) == 0) {
            connection_ = connection;
            return;
        }
        // xcb_connect returns an object even when it fails, so a failed one is released before the
        // next try.
        xcb_disconnect(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    reason_ = std::string("the X display ") + display + " refused every connection for five seconds";
}

XDisplayHold::~XDisplayHold() {
    if (connection_) xcb_disconnect(static_cast<xcb_connection_t*>(connection_));
}

bool displayRequired() {
    const char* required = std::getenv("TESS_REQUIRE_DISPLAY");
    return required && std::string(required) == "1";
}

}  // namespace tess::test
