/*
 * Checks XcbPointerServer against a live Xvfb server and against displays where no server runs.
 * The first test lists the pointers and toggles core acceleration. It reads the pointer control
 * back over a separate xcb connection, so the checks see what the server holds rather than what
 * the wrapper reports. It then asks for libinput properties that the Xvfb devices lack and expects
 * a refusal with an error text. The second test expects each call on an empty or unused display to
 * fail with a message.
 */
#include "platform/system/x11_pointer_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/launch.h"
#include "tests/platform/system/xvfb_server.h"

extern char** environ;

namespace quillon::sys {
namespace {

// The core acceleration as the server now has it: numerator, denominator, threshold.
std::vector<int> CoreAcceleration(const std::string& display) {
    // A fresh connection for each reading, closed at the end, keeps it independent of the server
    // object under test. If the connection or the query fails, the returned vector stays empty.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::vector<int> values;
    if (xcb_connection_has_error(c) == 0) {
        xcb_get_pointer_control_reply_t* reply =
            xcb_get_pointer_control_reply(c, xcb_get_pointer_control(c), nullptr);
        if (reply != nullptr) {
            values = {reply->acceleration_numerator, reply->acceleration_denominator,
                      reply->threshold};
            // xcb allocates replies with malloc, so the reply is released with free.
            std::free(reply);
        }
    }
    xcb_disconnect(c);
    return values;
}

TEST(X11PointerSettings, TheRealServerTakesCoreAccelerationAndRefusesMissingProperties) {
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb (package xvfb) is needed; see install-deps";
    XcbPointerServer server(xvfb.Display());
    std::string error;

    std::vector<X11Pointer> pointers;
    ASSERT_TRUE(server.ListPointers(pointers, error)) << error;
    ASSERT_FALSE(pointers.empty());
    bool sawTestPointer = false;
    for (const X11Pointer& p : pointers) {
        sawTestPointer |= p.name == "Virtual core XTEST pointer";
        EXPECT_FALSE(p.libinputSpeed) << p.name;  // no libinput driver in Xvfb
        EXPECT_FALSE(p.touchpad) << p.name;
    }
    EXPECT_TRUE(sawTestPointer);

    const std::vector<int> defaults = CoreAcceleration(xvfb.Display());
    // Three values show the query worked, and the later comparisons index defaults[2].
    ASSERT_EQ(defaults.size(), 3u);
    ASSERT_TRUE(server.SetCoreAcceleration(false, error)) << error;
    // Turning acceleration off must set the ratio to 1/1 and keep the server's threshold. Turning
    // it back on must restore all three starting values.
    EXPECT_EQ(CoreAcceleration(xvfb.Display()), (std::vector<int>{1, 1, defaults[2]}));
    ASSERT_TRUE(server.SetCoreAcceleration(true, error)) << error;
    EXPECT_EQ(CoreAcceleration(xvfb.Display()), defaults);

    // A device without the libinput driver's properties refuses them, reported.
    error.clear();
    // pointers[0] exists because of the earlier ASSERT. Xvfb devices carry no libinput properties,
    // so both setters must return false and fill error.
    EXPECT_FALSE(server.SetLibinputSpeed(pointers[0].id, 0.5f, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(server.SetLibinputFlatProfile(pointers[0].id, true, error));
    EXPECT_FALSE(error.empty());
    // The connection survives a refused request.
    EXPECT_TRUE(server.SetCoreAcceleration(false, error)) << error;
}

TEST(X11PointerSettings, NoServerIsReportedNotPretended) {
    // An empty display name and a display number that no server is expected to hold. ListPointers
    // and SetCoreAcceleration must both fail with a message rather than appear to succeed.
    for (const char* display : {"", ":4999"}) {
        XcbPointerServer server(display);
        std::string error;
        std::vector<X11Pointer> pointers;
        EXPECT_FALSE(server.ListPointers(pointers, error)) << display;
        EXPECT_FALSE(error.empty()) << display;
        error.clear();
        EXPECT_FALSE(server.SetCoreAcceleration(true, error)) << display;
        EXPECT_FALSE(error.empty()) << display;
    }
}

}  // namespace
}  // namespace quillon::sys
