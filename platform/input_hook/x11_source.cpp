#include "platform/input_hook/x11_source.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "platform/input_hook/key_codes.h"

namespace quillon::tovrin {
namespace {

constexpr int kConnectAttempts = 3;

struct Connection {
    xcb_connection_t* connection = nullptr;
    std::uint8_t opcode = 0;
    xcb_window_t root = 0;
};

// Connects and checks for XInput 2; false (and `why`) when it cannot be had.
bool Connect(const std::string& display, Connection& out, std::string& why) {
    // A connection made right after another closed is now and then dropped
    // by the server (Xorg 21) before its setup; another try gets through.
    int screenNumber = 0;
    xcb_connection_t* c = nullptr;
    for (int attempt = 0; attempt < kConnectAttempts && c == nullptr; ++attempt) {
        c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
        if (xcb_connection_has_error(c) != 0) {
            xcb_disconnect(c);
            c = nullptr;
        }
    }
    if (c == nullptr) {
        why = "no X server";
        return false;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    xcb_input_xi_query_version_reply_t* version = nullptr;
    if (extension != nullptr && extension->present) {
        version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
    }
    const bool xi2 = version != nullptr && version->major_version >= 2;
    std::free(version);
    if (!xi2) {
        xcb_disconnect(c);
        why = "the X server has no XInput 2";
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(c);
        why = "the X server has no such screen";
        return false;
    }
    out = Connection{c, extension->major_opcode, screens.data->root};
    return true;
}

class X11Source final : public Source {
  public:
    explicit X11Source(std::string display) : display_(std::move(display)) {}
    ~X11Source() override { Stop(); }

    SourceKind Kind() const override { return SourceKind::kX11; }

    bool Available(std::string& why) const override {
        Connection probe;
        if (!Connect(display_, probe, why)) {
            return false;
        }
        xcb_disconnect(probe.connection);
        return true;
    }

    bool Start(InputSink& sink, std::string& why) override {
        if (!Connect(display_, x_, why)) {
            return false;
        }
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{};
        selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        selection.head.mask_len = 1;
        selection.mask =
            XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
        // Checked, so the server has the selection before Start returns.
        xcb_generic_error_t* error = xcb_request_check(
            x_.connection,
            xcb_input_xi_select_events_checked(x_.connection, x_.root, 1, &selection.head));
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (error != nullptr || wake_ < 0) {
            std::free(error);
            why = "the X server refused raw input events";
            Close();
            return false;
        }
        sink_ = &sink;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop() override {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
            thread_.join();
        }
        Close();
    }

  private:
    void Close() {
        if (x_.connection != nullptr) {
            xcb_disconnect(x_.connection);
            x_ = Connection{};
        }
        if (wake_ >= 0) {
            close(wake_);
            wake_ = -1;
        }
        sink_ = nullptr;
    }

    void Run() {
        pollfd fds[2] = {{xcb_get_file_descriptor(x_.connection), POLLIN, 0}, {wake_, POLLIN, 0}};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(x_.connection)) {
                Handle(event);
                std::free(event);
            }
            if (xcb_connection_has_error(x_.connection) != 0) {
                return;  // the server went away
            }
            if (poll(fds, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
        }
    }

    void Handle(const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != XCB_GE_GENERIC) {
            return;
        }
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != x_.opcode) {
            return;
        }
        switch (generic->event_type) {
            case XCB_INPUT_RAW_KEY_PRESS:
            case XCB_INPUT_RAW_KEY_RELEASE: {
                const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
                if (raw->detail >= kXKeycodeOffset) {
                    sink_->OnInput(this, EV_KEY, raw->detail - kXKeycodeOffset,
                                   generic->event_type == XCB_INPUT_RAW_KEY_PRESS ? 1 : 0);
                }
                break;
            }
            case XCB_INPUT_RAW_BUTTON_PRESS:
            case XCB_INPUT_RAW_BUTTON_RELEASE: {
                const auto* raw =
                    reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
                RawInput input;
                if (InputOfXButton(raw->detail, generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS,
                                   input)) {
                    sink_->OnInput(this, input.type, input.code, input.value);
                }
                break;
            }
            default:
                break;
        }
    }

    std::string display_;
    Connection x_;
    int wake_ = -1;
    InputSink* sink_ = nullptr;
    std::thread thread_;
};

}  // namespace

bool InputOfXButton(unsigned button, bool press, RawInput& out) {
    // X numbers the wheel as buttons 4 (away from the user) and 5, each turn a
    // press and a release.
    if (button == 4 || button == 5) {
        if (!press) {
            return false;
        }
        out = RawInput{EV_REL, REL_WHEEL, button == 4 ? 1 : -1};
        return true;
    }
    unsigned code = 0;
    switch (button) {
        case 1:
            code = BTN_LEFT;
            break;
        case 2:
            code = BTN_MIDDLE;
            break;
        case 3:
            code = BTN_RIGHT;
            break;
        case 8:
            code = BTN_SIDE;
            break;
        case 9:
            code = BTN_EXTRA;
            break;
        default:
            return false;
    }
    out = RawInput{EV_KEY, code, press ? 1 : 0};
    return true;
}

std::unique_ptr<Source> MakeX11Source(std::string display) {
    return std::make_unique<X11Source>(std::move(display));
}

}  // namespace quillon::tovrin
