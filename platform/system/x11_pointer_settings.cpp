/*
 * Changes pointer acceleration and speed on an X server through XCB and its XInput 2 extension,
 * and maps the generic pointer settings onto those requests. XcbPointerServer keeps one lazily
 * opened Connection behind a mutex. Each of its public calls locks, lets Connect reuse or rebuild
 * the connection, and then sends a checked request whose X error becomes the `error` text. Connect
 * resolves the libinput property atoms once per connection, so ListPointers can tag each enabled
 * slave pointer by the properties it carries. X11PointerSettings lists pointers first, drops
 * touchpads, sends each setting only to devices with the matching property, and reports failures
 * and unsupported settings through `report_`.
 */
#include "platform/system/x11_pointer_settings.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>

namespace quillon::sys {
namespace {

// These names are interned with only-if-exists, so their atoms stay NONE on a server where no
// libinput driver has registered them.
constexpr const char* kSpeedProperty = "libinput Accel Speed";
constexpr const char* kProfileProperty = "libinput Accel Profile Enabled";
constexpr const char* kTappingProperty = "libinput Tapping Enabled";

// XCB replies and errors are malloc'ed and freed by the caller.
template <typename T>
struct Freed {
    // Owns one malloc'ed XCB reply or error and frees it at scope end; std::free(nullptr) does
    // nothing, so a failed request needs no special case.
    T* p = nullptr;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Builds text such as "pointer control refused (X error N)", with N the numeric code of the X
// error.
std::string XError(const char* what, const xcb_generic_error_t* e) {
    return std::string(what) + " refused (X error " + std::to_string(e->error_code) + ")";
}

}  // namespace

// State of one live connection: the XCB handle plus the atoms resolved when it was opened; Connect
// replaces the whole object when the connection breaks.
struct XcbPointerServer::Connection {
    xcb_connection_t* c = nullptr;
    bool hasInput = false;  // XInput 2 is there
    // NONE when the server has no such property; Has then answers false without sending a request.
    xcb_atom_t speed = XCB_ATOM_NONE;
    xcb_atom_t profile = XCB_ATOM_NONE;
    xcb_atom_t tapping = XCB_ATOM_NONE;
    // Interned without only-if-exists, so it is created if absent; it is the type used when
    // writing the speed property.
    xcb_atom_t floatType = XCB_ATOM_NONE;

    ~Connection() {
        if (c != nullptr) {
            xcb_disconnect(c);
        }
    }

    // Atoms of driver properties exist only while such a driver runs.
    xcb_atom_t Atom(const char* name, bool onlyIfExists) {
        // With only-if-exists set the server returns NONE instead of creating the atom; the length
        // is narrowed to the 16-bit name length the request carries.
        xcb_intern_atom_cookie_t cookie = xcb_intern_atom(
            c, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(c, cookie, nullptr)};
        // A failed reply (null) also yields NONE, so callers cannot tell an absent property from a
        // failed lookup.
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // Costs one round trip per call: it fetches the device's full property list and scans it for
    // `property`.
    bool Has(xcb_input_device_id_t device, xcb_atom_t property) {
        if (property == XCB_ATOM_NONE) {
            return false;
        }
        Freed<xcb_input_xi_list_properties_reply_t> reply{xcb_input_xi_list_properties_reply(
            c, xcb_input_xi_list_properties(c, device), nullptr)};
        if (!reply) {
            return false;
        }
        const xcb_atom_t* atoms = xcb_input_xi_list_properties_properties(reply.p);
        const int count = xcb_input_xi_list_properties_properties_length(reply.p);
        for (int i = 0; i < count; ++i) {
            if (atoms[i] == property) {
                return true;
            }
        }
        return false;
    }

    // The checked request plus xcb_request_check blocks until the server has processed the change,
    // so its error comes back here instead of as an event. Replace mode overwrites the property
    // with `count` items of `format` bits.
    bool Change(xcb_input_device_id_t device, xcb_atom_t property, xcb_atom_t type,
                std::uint8_t format, std::uint32_t count, const void* items, const char* what,
                std::string& error) {
        Freed<xcb_generic_error_t> e{xcb_request_check(
            c, xcb_input_xi_change_property_checked(c, device, XCB_PROP_MODE_REPLACE, format,
                                                    property, type, count, items))};
        if (e) {
            error = XError(what, e.p);
            return false;
        }
        return true;
    }
};

XcbPointerServer::XcbPointerServer(std::string display) : display_(std::move(display)) {}

XcbPointerServer::~XcbPointerServer() = default;

// Runs with `mutex_` held by every public caller. A connection is reused only while XCB reports no
// error on it.
bool XcbPointerServer::Connect(std::string& error) {
    if (connection_ != nullptr && xcb_connection_has_error(connection_->c) == 0) {
        return true;
    }
    // Dropped before reconnecting, so after a failed attempt `connection_` is null and the next
    // call tries again.
    connection_.reset();
    if (display_.empty()) {
        error = "no X display";
        return false;
    }
    auto connection = std::make_unique<Connection>();
    connection->c = xcb_connect(display_.c_str(), nullptr);
    // On this return `connection` goes out of scope and its destructor disconnects the errored XCB
    // object.
    if (xcb_connection_has_error(connection->c) != 0) {
        error = "cannot connect to X display " + display_;
        return false;
    }
    // XInput 2 requests need the version announced first.
    Freed<xcb_input_xi_query_version_reply_t> version{xcb_input_xi_query_version_reply(
        connection->c, xcb_input_xi_query_version(connection->c, 2, 0), nullptr)};
    // False when the query fails or the server offers only XInput 1; ListPointers then reports
    // success with an empty list.
    connection->hasInput = version && version->major_version >= 2;
    connection->speed = connection->Atom(kSpeedProperty, true);
    connection->profile = connection->Atom(kProfileProperty, true);
    connection->tapping = connection->Atom(kTappingProperty, true);
    connection->floatType = connection->Atom("FLOAT", false);
    // Published only after every atom is resolved, so callers never see a half-filled Connection.
    connection_ = std::move(connection);
    return true;
}

bool XcbPointerServer::ListPointers(std::vector<X11Pointer>& pointers, std::string& error) {
    std::lock_guard lock(mutex_);
    // Cleared first, so the list is empty on every failure path.
    pointers.clear();
    if (!Connect(error)) {
        return false;
    }
    Connection& x = *connection_;
    if (!x.hasInput) {
        return true;  // an old server: the core pointer only
    }
    Freed<xcb_input_xi_query_device_reply_t> reply{xcb_input_xi_query_device_reply(
        x.c, xcb_input_xi_query_device(x.c, XCB_INPUT_DEVICE_ALL), nullptr)};
    if (!reply) {
        error = "cannot list the X input devices";
        return false;
    }
    // Device infos vary in length, so the iterator's next call is what advances to the following
    // entry.
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.p); it.rem > 0;
         xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* info = it.data;
        // Master devices, keyboards and disabled devices are all skipped.
        if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER || info->enabled == 0) {
            continue;
        }
        X11Pointer pointer;
        pointer.id = info->deviceid;
        // The name is not NUL-terminated; its length comes from `name_len`.
        pointer.name.assign(xcb_input_xi_device_info_name(it.data), info->name_len);
        // Three Has calls, so three extra round trips per pointer.
        pointer.libinputSpeed = x.Has(info->deviceid, x.speed);
        pointer.libinputProfile = x.Has(info->deviceid, x.profile);
        pointer.touchpad = x.Has(info->deviceid, x.tapping);
        pointers.push_back(std::move(pointer));
    }
    return true;
}

bool XcbPointerServer::SetCoreAcceleration(bool on, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!Connect(error)) {
        return false;
    }
    // -1 restores the server's defaults; off keeps the threshold and sets factor 1/1.
    const std::int16_t value = on ? -1 : 1;
    // The arguments are numerator, denominator, threshold, do-acceleration and do-threshold. On
    // sends -1/-1 and threshold -1 with both flags set, so all three return to their defaults. Off
    // sends 1/1 and leaves the threshold alone because do-threshold is 0.
    Freed<xcb_generic_error_t> e{xcb_request_check(
        connection_->c,
        xcb_change_pointer_control_checked(connection_->c, value, value, -1, 1, on ? 1 : 0))};
    if (e) {
        error = XError("pointer control", e.p);
        return false;
    }
    return true;
}

bool XcbPointerServer::SetLibinputSpeed(int device, float speed, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!Connect(error)) {
        return false;
    }
    std::uint32_t item = 0;
    static_assert(sizeof(item) == sizeof(speed));
    // The 32-bit FLOAT item carries the float's bit pattern, copied rather than converted.
    std::memcpy(&item, &speed, sizeof(item));
    return connection_->Change(static_cast<xcb_input_device_id_t>(device), connection_->speed,
                               connection_->floatType, 32, 1, &item, kSpeedProperty, error);
}

bool XcbPointerServer::SetLibinputFlatProfile(int device, bool flat, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!Connect(error)) {
        return false;
    }
    Connection& x = *connection_;
    const auto id = static_cast<xcb_input_device_id_t>(device);
    // The property is one byte per profile the driver knows: adaptive, flat
    // (and custom on newer drivers); write back as many as it has.
    Freed<xcb_input_xi_get_property_reply_t> current{xcb_input_xi_get_property_reply(
        x.c, xcb_input_xi_get_property(x.c, id, 0, x.profile, XCB_ATOM_ANY, 0, 8), nullptr)};
    // Rejects anything other than 2 to 8 one-byte items, so the write below fits `items`.
    if (!current || current->format != 8 || current->num_items < 2 || current->num_items > 8) {
        error = std::string(kProfileProperty) + " cannot be read";
        return false;
    }
    // Items past the first two stay 0. For example, a three-item property written with flat=true
    // becomes {0, 1, 0}, which also disables a third profile.
    std::uint8_t items[8] = {};
    items[0] = flat ? 0 : 1;
    items[1] = flat ? 1 : 0;
    // Written back with the type and item count the server reported, so the property keeps its
    // shape.
    return x.Change(id, x.profile, current->type, 8, current->num_items, items, kProfileProperty,
                    error);
}

// The backend ---------------------------------------------------------------

X11PointerSettings::X11PointerSettings(std::unique_ptr<X11PointerServer> server,
                                       PointerReport report)
    : server_(std::move(server)), report_(std::move(report)) {}

// An old server without XInput 2 counts as reachable with an empty list. Touchpads are recognised
// by the tapping property and removed.
std::vector<X11Pointer> X11PointerSettings::Mice(bool& reachable) {
    std::vector<X11Pointer> pointers;
    std::string error;
    reachable = server_->ListPointers(pointers, error);
    if (!reachable) {
        report_(error);
        return {};
    }
    std::erase_if(pointers, [](const X11Pointer& p) { return p.touchpad; });
    return pointers;
}

void X11PointerSettings::SetDoubleClickTime(std::uint32_t milliseconds) {
    report_("double-click time " + std::to_string(milliseconds) +
            " ms: X11 has no server-wide setting; skipped");
}

void X11PointerSettings::SetMouseAcceleration(const std::array<int, 3>& parameters) {
    const bool on = AccelerationOn(parameters);
    bool reachable = false;
    const std::vector<X11Pointer> mice = Mice(reachable);
    // Mice already reported the error; the core acceleration is not attempted either.
    if (!reachable) {
        return;
    }
    std::string error;
    // Sent even when no libinput mouse is present, since the core setting covers devices the
    // server accelerates itself.
    if (!server_->SetCoreAcceleration(on, error)) {
        report_(error);
    }
    for (const X11Pointer& mouse : mice) {
        // Flat is selected when acceleration is off; each failing mouse is reported with its name,
        // and `error` is reused between them.
        if (mouse.libinputProfile && !server_->SetLibinputFlatProfile(mouse.id, !on, error)) {
            report_(mouse.name + ": " + error);
        }
    }
}

void X11PointerSettings::SetMouseSpeed(int speed) {
    bool reachable = false;
    const std::vector<X11Pointer> mice = Mice(reachable);
    if (!reachable) {
        return;
    }
    // Set only by a successful write, so when every libinput mouse refuses, the skip message
    // follows their individual errors.
    bool taken = false;
    std::string error;
    for (const X11Pointer& mouse : mice) {
        if (!mouse.libinputSpeed) {
            continue;
        }
        if (server_->SetLibinputSpeed(mouse.id, static_cast<float>(LibinputSpeed(speed)), error)) {
            taken = true;
        } else {
            report_(mouse.name + ": " + error);
        }
    }
    if (!taken) {
        report_("mouse speed " + std::to_string(speed) +
                ": no mouse here takes a speed (the core X pointer has only acceleration); "
                "skipped");
    }
}

// kWheelScrollPage is reported as "one page" rather than as a number of lines.
void X11PointerSettings::SetWheelScrollLines(std::uint32_t lines) {
    report_("wheel " +
            (lines == kWheelScrollPage ? std::string("one page") : std::to_string(lines)) +
            " per notch: X11 has no server-wide setting; skipped");
}

}  // namespace quillon::sys
