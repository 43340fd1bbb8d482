#pragma once
// The window manager's part in focus tests and benchmarks, on a private X
// server: it announces EWMH (_NET_SUPPORTED, _NET_SUPPORTING_WM_CHECK), lists
// client windows and sets _NET_ACTIVE_WINDOW as a real one would.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::sys {

// A window manager's part, played by the test on a private X server: it
// announces EWMH and sets _NET_ACTIVE_WINDOW as a real one would.
class FakeWindowManager {
  public:
    explicit FakeWindowManager(const std::string& display) {
        c = xcb_connect(display.c_str(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        active = Atom("_NET_ACTIVE_WINDOW");
        supported = Atom("_NET_SUPPORTED");
        check = Atom("_NET_SUPPORTING_WM_CHECK");
        pid = Atom("_NET_WM_PID");
        clients = Atom("_NET_CLIENT_LIST");
    }
    ~FakeWindowManager() { xcb_disconnect(c); }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r->atom;
        std::free(r);
        return atom;
    }
    xcb_window_t Window() {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    void Set32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
               const std::vector<std::uint32_t>& items) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32,
                            static_cast<std::uint32_t>(items.size()), items.data());
        xcb_flush(c);
    }
    void Announce() {
        const xcb_window_t w = Window();
        Set32(w, check, XCB_ATOM_WINDOW, {w});
        Set32(root, check, XCB_ATOM_WINDOW, {w});
        Set32(root, supported, XCB_ATOM_ATOM, {clients, active});
    }
    xcb_window_t App(std::string_view wmClass, std::uint32_t processId) {
        const xcb_window_t w = Window();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
        if (processId != 0)
            Set32(w, pid, XCB_ATOM_CARDINAL, {processId});
        listed.push_back(w);
        Set32(root, clients, XCB_ATOM_WINDOW, listed);
        return w;
    }
    void Activate(xcb_window_t w) { Set32(root, active, XCB_ATOM_WINDOW, {w}); }

    xcb_connection_t* c;
    xcb_window_t root;
    xcb_atom_t active, supported, check, pid, clients;
    std::vector<std::uint32_t> listed;
};

}  // namespace quillon::sys
