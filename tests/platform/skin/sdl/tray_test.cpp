/*
 * Tests the tray icon that registers as a StatusNotifierItem, against a dbus-daemon session bus
 * started privately for each test. The fixture's own private connection claims the watcher name
 * and plays the panel host: it receives the item's registration, then calls the item's methods and
 * reads its properties. DBUS_SESSION_BUS_ADDRESS points at the private bus during the test and is
 * restored afterwards. Mouse events from the bus reach the program only when the UiTasks queue is
 * run. Without a watcher, CreateStatusNotifierItem returns null while CreateDesktopTrayIcon still
 * returns an icon.
 */
#include <SDL2/SDL_image.h>
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/skin/sdl/sdl_tray.h"
#include "platform/skin/ui_base.h"

namespace quillon::skin::sdl {
namespace {

// A private session bus for the test, and a stand-in for the panel that hosts
// notification-area items.
class TrayTest : public ::testing::Test {
  protected:
    // Without the daemon the test is skipped rather than failed.
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/dbus-daemon")) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        // --fork lets popen's command return once the daemon is running. The address and then the
        // pid are printed to stdout (fd 1), one per line.
        FILE* out =
            popen("dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1", "r");
        ASSERT_NE(out, nullptr);
        char line[512];
        if (fgets(line, sizeof line, out))
            address_ = line;
        if (fgets(line, sizeof line, out))
            pid_ = std::atoi(line);
        pclose(out);
        // The newline that fgets keeps is removed from the address.
        while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) {
            address_.pop_back();
        }
        ASSERT_FALSE(address_.empty());
        ASSERT_GT(pid_, 0);
        // The previous address is saved so TearDown can restore it; an empty saved value means the
        // variable is unset there.
        const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (old)
            oldAddress_ = old;
        // libdbus takes the session bus from this variable, so session connections made during the
        // test reach the private daemon.
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

        DBusError error;
        dbus_error_init(&error);
        // A private connection must be registered with dbus_bus_register to get a unique name
        // before it can own one. DO_NOT_QUEUE makes the name request fail at once if the name is
        // taken, instead of waiting.
        host_ = dbus_connection_open_private(address_.c_str(), &error);
        ASSERT_NE(host_, nullptr) << error.message;
        ASSERT_TRUE(dbus_bus_register(host_, &error));
        ASSERT_EQ(dbus_bus_request_name(host_, "org.kde.StatusNotifierWatcher",
                                        DBUS_NAME_FLAG_DO_NOT_QUEUE, &error),
                  DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);

        // The icon PNG is written here, named by process id.
        dir_ =
            std::filesystem::temp_directory_path() / ("quillon_tray_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }

    // A private connection must be closed before its last unref. The daemon is stopped through the
    // pid it printed.
    void TearDown() override {
        if (host_) {
            dbus_connection_close(host_);
            dbus_connection_unref(host_);
        }
        if (pid_ > 0)
            kill(pid_, SIGTERM);
        if (oldAddress_.empty()) {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
        }
        if (!dir_.empty())
            std::filesystem::remove_all(dir_);
    }

    // The bus name the item registered with the host (waits for the call).
    std::string ReceiveRegistration() {
        // Up to 100 rounds of 100 ms, about ten seconds. Messages other than the registration call
        // are dropped, and an empty string means none came.
        for (int i = 0; i < 100; ++i) {
            dbus_connection_read_write(host_, 100);
            while (DBusMessage* msg = dbus_connection_pop_message(host_)) {
                std::string name;
                const char* service = nullptr;
                if (dbus_message_is_method_call(msg, "org.kde.StatusNotifierWatcher",
                                                "RegisterStatusNotifierItem") &&
                    dbus_message_get_args(msg, nullptr, DBUS_TYPE_STRING, &service,
                                          DBUS_TYPE_INVALID)) {
                    name = service;
                }
                dbus_message_unref(msg);
                if (!name.empty())
                    return name;
            }
        }
        return {};
    }

    // The call goes to the fixed object path "/StatusNotifierItem" on the item's bus name. It
    // waits up to 5 seconds, records a test failure on error, and returns the reply, which the
    // caller must unref, or null.
    DBusMessage* Call(const std::string& item, const char* iface, const char* method,
                      const std::vector<std::string>& args = {}, bool point = false) {
        DBusMessage* call =
            dbus_message_new_method_call(item.c_str(), "/StatusNotifierItem", iface, method);
        DBusMessageIter it;
        dbus_message_iter_init_append(call, &it);
        for (const auto& a : args) {
            const char* s = a.c_str();
            dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &s);
        }
        if (point) {
            // When point is set, the x and y arguments that Activate and ContextMenu take are
            // appended as int32s.
            dbus_int32_t x = 10, y = 20;
            dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &x);
            dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &y);
        }
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(host_, call, 5000, &error);
        dbus_message_unref(call);
        if (dbus_error_is_set(&error)) {
            ADD_FAILURE() << method << ": " << error.message;
            dbus_error_free(&error);
        }
        return reply;
    }

    // Reads a property; string properties come back as text, the tooltip as
    // its title, the pixmap as "WxH:first pixel".
    std::string Property(const std::string& item, const std::string& name) {
        // Properties.Get takes the interface and property names and replies with one variant.
        DBusMessage* reply = Call(item, "org.freedesktop.DBus.Properties", "Get",
                                  {"org.kde.StatusNotifierItem", name});
        if (!reply)
            return "<no reply>";
        std::string out;
        DBusMessageIter it, variant;
        dbus_message_iter_init(reply, &it);
        dbus_message_iter_recurse(&it, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRING) {
            const char* s = nullptr;
            dbus_message_iter_get_basic(&variant, &s);
            out = s;
        } else if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRUCT) {
            // The tooltip struct is icon name, icon pixmaps, title and so on, so two steps reach
            // the title.
            DBusMessageIter tip;
            dbus_message_iter_recurse(&variant, &tip);
            dbus_message_iter_next(&tip);  // icon name
            dbus_message_iter_next(&tip);  // icon pixmaps
            const char* s = nullptr;
            dbus_message_iter_get_basic(&tip, &s);
            out = s;
        } else if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_ARRAY) {
            // IconPixmap is an array of (width, height, bytes) structs; only the first entry is
            // read. The first four bytes are printed, and the length is checked against w * h * 4,
            // which is 32 for a 4 x 2 icon.
            DBusMessageIter array, entry, bytes;
            dbus_message_iter_recurse(&variant, &array);
            if (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
                dbus_message_iter_recurse(&array, &entry);
                dbus_int32_t w = 0, h = 0;
                dbus_message_iter_get_basic(&entry, &w);
                dbus_message_iter_next(&entry);
                dbus_message_iter_get_basic(&entry, &h);
                dbus_message_iter_next(&entry);
                dbus_message_iter_recurse(&entry, &bytes);
                const unsigned char* data = nullptr;
                int n = 0;
                dbus_message_iter_get_fixed_array(&bytes, &data, &n);
                char buf[64];
                snprintf(buf, sizeof buf, "%dx%d:%02X%02X%02X%02X", w, h, data[0], data[1], data[2],
                         data[3]);
                out = n == w * h * 4 ? buf : "bad size";
            }
        }
        dbus_message_unref(reply);
        return out;
    }

    std::string WriteIcon() {
        // This 4 x 2 icon filled with 0xFF112233 reads back as "4x2:FF112233", so the pixmap bytes
        // come out in A, R, G, B order.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF112233);
        std::string path = (dir_ / "logo.png").string();
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return path;
    }

    std::string address_, oldAddress_;
    int pid_ = 0;
    DBusConnection* host_ = nullptr;
    std::filesystem::path dir_;
};

TEST_F(TrayTest, ItemShowsIconAndTipAndReportsClicksOnTheUiThread) {
    // The clicks are pushed by onMouse, but only when the tasks queue runs.
    auto tasks = std::make_shared<UiTasks>(nullptr);
    std::vector<std::uint32_t> clicks;
    TrayParams params;
    params.iconPng = WriteIcon();
    params.tip = "Quillon mouse";
    params.onMouse = [&](std::uint32_t m) { clicks.push_back(m); };
    auto icon = CreateStatusNotifierItem(params, tasks);
    ASSERT_NE(icon, nullptr);
    // The registration must arrive before the item's properties can be read.
    std::string item = ReceiveRegistration();
    ASSERT_FALSE(item.empty());

    EXPECT_EQ(Property(item, "ToolTip"), "Quillon mouse");
    EXPECT_EQ(Property(item, "Status"), "Active");
    EXPECT_EQ(Property(item, "IconPixmap"), "4x2:FF112233");

    // A left click, then the menu click; nothing reaches the program until
    // the UI thread runs its tasks.
    dbus_message_unref(Call(item, "org.kde.StatusNotifierItem", "Activate", {}, true));
    dbus_message_unref(Call(item, "org.kde.StatusNotifierItem", "ContextMenu", {}, true));
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(tasks->RunPending());
    EXPECT_EQ(clicks, (std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                                  WM_RBUTTONUP}));

    // After SetVisible(false), Status reads back as Passive.
    icon->SetTip("Other");
    icon->SetVisible(false);
    EXPECT_EQ(Property(item, "ToolTip"), "Other");
    EXPECT_EQ(Property(item, "Status"), "Passive");

    // A click still on its way when the icon goes is dropped.
    clicks.clear();
    // A click queued before the icon is destroyed is dropped, even though the queue runs after.
    dbus_message_unref(Call(item, "org.kde.StatusNotifierItem", "Activate", {}, true));
    icon.reset();
    tasks->RunPending();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(TrayTest, WithoutAHostTheProgramKeepsAnIconThatOnlyRemembers) {
    // Releasing the watcher name leaves no host to register with.
    dbus_bus_release_name(host_, "org.kde.StatusNotifierWatcher", nullptr);
    auto tasks = std::make_shared<UiTasks>(nullptr);
    TrayParams params;
    params.tip = "Quillon";
    EXPECT_EQ(CreateStatusNotifierItem(params, tasks), nullptr);
    // The fallback icon still accepts a new tip and visibility without a host.
    auto kept = CreateDesktopTrayIcon(params, tasks);
    ASSERT_NE(kept, nullptr);
    kept->SetTip("still fine");
    kept->SetVisible(false);
}

}  // namespace
}  // namespace quillon::skin::sdl
