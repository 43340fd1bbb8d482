// The evdev source: which devices it keeps (described through libevdev), and
// its reading, hot-plug and unplug handling on event nodes that are FIFOs
// carrying the records an evdev node delivers. A real device through uinput,
// where the machine offers it.

#include "platform/input_hook/evdev_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "tests/platform/input_hook/tovrin_fixture.h"

namespace quillon::tovrin {
namespace {

namespace fs = std::filesystem;

// A libevdev device description with these event codes.
struct Description {
    std::vector<unsigned> keys;
    std::vector<unsigned> rel;
};

bool Reports(const Description& d) {
    libevdev* device = libevdev_new();
    for (unsigned code : d.keys) {
        libevdev_enable_event_code(device, EV_KEY, code, nullptr);
    }
    for (unsigned code : d.rel) {
        libevdev_enable_event_code(device, EV_REL, code, nullptr);
    }
    const bool reports = ReportsHookInput(device);
    libevdev_free(device);
    return reports;
}

TEST(EvdevDevices, KeptOnlyWithAKeyOrButtonTheHookReports) {
    EXPECT_TRUE(Reports({{KEY_A, KEY_B, KEY_ENTER}, {}}));          // keyboard
    EXPECT_TRUE(Reports({{BTN_LEFT, BTN_RIGHT}, {REL_X, REL_Y}}));  // mouse
    EXPECT_TRUE(Reports({{KEY_VOLUMEUP, KEY_MUTE}, {}}));           // media keys
    EXPECT_TRUE(Reports({{BTN_SIDE}, {}}));                         // side buttons
    EXPECT_FALSE(Reports({{KEY_POWER}, {}}));                       // power button
    EXPECT_FALSE(Reports({{BTN_SOUTH, BTN_EAST, BTN_START}, {}}));  // gamepad
    EXPECT_FALSE(Reports({{}, {REL_X, REL_Y, REL_WHEEL}}));         // no keys at all
    EXPECT_FALSE(Reports({{BTN_TOOL_FINGER, BTN_TOUCH}, {}}));      // touch screen
}

// An event node as the source sees it: whole input_event records, nothing
// (EAGAIN) when none is pending, end of file once the device is gone.
class RecordDevice final : public EvdevDevice {
  public:
    explicit RecordDevice(int fd) : fd_(fd) {}
    ~RecordDevice() override { close(fd_); }
    int Fd() const override { return fd_; }
    bool Read(const std::function<void(const input_event&)>& each) override {
        for (;;) {
            input_event event{};
            const ssize_t n = read(fd_, &event, sizeof event);
            if (n == static_cast<ssize_t>(sizeof event)) {
                each(event);
            } else if (n < 0 && errno == EAGAIN) {
                return true;
            } else {
                return false;
            }
        }
    }

  private:
    int fd_;
};

struct Seen {
    unsigned type;
    unsigned code;
    int value;
    bool operator==(const Seen&) const = default;
};

class RecordingSink final : public InputSink {
  public:
    void OnInput(const void*, unsigned type, unsigned code, int value) override {
        std::lock_guard lock(mutex_);
        if (type != EV_SYN) {
            seen_.push_back({type, code, value});
        }
        changed_.notify_all();
    }
    // Waits for `count` events; the bound only keeps a broken source from
    // hanging the test.
    std::vector<Seen> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return seen_.size() >= count; });
        return seen_;
    }
    std::vector<Seen> Now() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
};

class EvdevFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tovrin-evdev-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        source_ = MakeEvdevSource(folder_, [this](int fd) -> std::unique_ptr<EvdevDevice> {
            ++opened_;
            return std::make_unique<RecordDevice>(fd);
        });
    }
    void TearDown() override {
        source_.reset();
        for (int fd : writers_) {
            close(fd);
        }
        fs::remove_all(folder_);
    }

    // A new event node; returns its writing end (held open by the test, so
    // the reader sees no end of file).
    int AddNode(const std::string& name) {
        const fs::path path = folder_ / name;
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        writers_.push_back(fd);
        return fd;
    }

    // Open descriptors of this process on the node.
    int ReaderCount(const std::string& name) const {
        int count = 0;
        for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            count += fs::read_symlink(fd.path(), error) == folder_ / name;
        }
        return count;
    }

    static void Send(int fd, unsigned type, unsigned code, int value) {
        input_event events[2] = {};
        events[0].type = static_cast<std::uint16_t>(type);
        events[0].code = static_cast<std::uint16_t>(code);
        events[0].value = value;
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        ASSERT_EQ(write(fd, events, sizeof events), static_cast<ssize_t>(sizeof events));
    }

    fs::path folder_;
    std::unique_ptr<Source> source_;
    RecordingSink sink_;
    std::vector<int> writers_;
    std::atomic<int> opened_{0};
};

TEST_F(EvdevFolder, NothingReadableIsNoSource) {
    std::string why;
    EXPECT_FALSE(source_->Available(why));
    EXPECT_NE(why.find("no readable keyboard or mouse"), std::string::npos) << why;
    why.clear();
    EXPECT_FALSE(source_->Start(sink_, why));
    EXPECT_NE(why.find("no readable keyboard or mouse"), std::string::npos) << why;
    // Not an event node: not looked at.
    AddNode("mouse0");
    EXPECT_FALSE(source_->Available(why));
    EXPECT_FALSE(source_->Start(sink_, why));
    EXPECT_EQ(opened_.load(), 0);
}

TEST_F(EvdevFolder, DevicesOfNoInterestAreNoSource) {
    AddNode("event0");
    int looked = 0;
    std::unique_ptr<Source> source = MakeEvdevSource(folder_, [&looked](int fd) {
        ++looked;
        close(fd);
        return std::unique_ptr<EvdevDevice>();
    });
    std::string why;
    EXPECT_FALSE(source->Available(why));
    EXPECT_FALSE(source->Start(sink_, why));
    EXPECT_NE(why.find("no readable keyboard or mouse"), std::string::npos) << why;
    EXPECT_EQ(looked, 2);
    EXPECT_EQ(ReaderCount("event0"), 1);  // the test's own end alone
}

TEST_F(EvdevFolder, ReadsEveryDeviceAndPicksUpNewOnes) {
    const int keyboard = AddNode("event0");
    const int mouse = AddNode("event1");
    std::string why;
    ASSERT_TRUE(source_->Available(why)) << why;
    EXPECT_EQ(opened_.load(), 1);  // the first device that will do
    opened_ = 0;
    ASSERT_TRUE(source_->Start(sink_, why)) << why;
    EXPECT_EQ(opened_.load(), 2);

    Send(keyboard, EV_KEY, KEY_A, 1);
    EXPECT_EQ(sink_.WaitFor(1), (std::vector<Seen>{{EV_KEY, KEY_A, 1}}));
    Send(mouse, EV_KEY, BTN_LEFT, 1);
    Send(mouse, EV_REL, REL_WHEEL, -1);
    Send(keyboard, EV_KEY, KEY_A, 0);
    const std::vector<Seen> seen = sink_.WaitFor(4);
    ASSERT_EQ(seen.size(), 4u);
    // Each device's events in its order; the two devices' may interleave.
    std::vector<Seen> fromKeyboard;
    std::vector<Seen> fromMouse;
    for (const Seen& e : seen) {
        (e.code == KEY_A ? fromKeyboard : fromMouse).push_back(e);
    }
    EXPECT_EQ(fromKeyboard, (std::vector<Seen>{{EV_KEY, KEY_A, 1}, {EV_KEY, KEY_A, 0}}));
    EXPECT_EQ(fromMouse, (std::vector<Seen>{{EV_KEY, BTN_LEFT, 1}, {EV_REL, REL_WHEEL, -1}}));

    // Plugged in while capturing.
    const int later = AddNode("event7");
    Send(later, EV_KEY, KEY_F1, 1);
    EXPECT_EQ(sink_.WaitFor(5).back(), (Seen{EV_KEY, KEY_F1, 1}));
    EXPECT_EQ(opened_.load(), 3);
}

TEST_F(EvdevFolder, AnUnpluggedDeviceIsDroppedAndTheOthersGoOn) {
    const int keyboard = AddNode("event0");
    const int mouse = AddNode("event1");
    std::string why;
    ASSERT_TRUE(source_->Start(sink_, why)) << why;
    // Unplugged: its node ends.
    close(mouse);
    writers_.erase(writers_.begin() + 1);
    Send(keyboard, EV_KEY, KEY_Q, 1);
    EXPECT_EQ(sink_.WaitFor(1), (std::vector<Seen>{{EV_KEY, KEY_Q, 1}}));
    Send(keyboard, EV_KEY, KEY_Q, 0);
    EXPECT_EQ(sink_.WaitFor(2).back(), (Seen{EV_KEY, KEY_Q, 0}));
    // Plugged in again under the same name: opened anew, so the old one was
    // let go.
    fs::remove(folder_ / "event1");
    const int again = AddNode("event1");
    Send(again, EV_KEY, BTN_RIGHT, 1);
    EXPECT_EQ(sink_.WaitFor(3).back(), (Seen{EV_KEY, BTN_RIGHT, 1}));
    EXPECT_EQ(opened_.load(), 3);
}

TEST_F(EvdevFolder, StopEndsTheThreadAndClosesTheNodes) {
    const int keyboard = AddNode("event0");
    const int before = testing::ThreadCount();
    std::string why;
    ASSERT_TRUE(source_->Start(sink_, why)) << why;
    EXPECT_EQ(testing::ThreadCount(), before + 1);
    EXPECT_EQ(ReaderCount("event0"), 2);
    Send(keyboard, EV_KEY, KEY_1, 1);
    ASSERT_EQ(sink_.WaitFor(1).size(), 1u);
    source_->Stop();
    EXPECT_EQ(testing::ThreadCount(), before);
    EXPECT_EQ(ReaderCount("event0"), 1);  // the test's own end alone
    // And it starts again.
    ASSERT_TRUE(source_->Start(sink_, why)) << why;
    Send(keyboard, EV_KEY, KEY_3, 1);
    EXPECT_EQ(sink_.WaitFor(2).back(), (Seen{EV_KEY, KEY_3, 1}));
}

// A real device through uinput, read by Tovrin.so's evdev source as a user
// in the input group would have it read.
TEST(EvdevUinput, ARealKeyboardThroughTheLibrary) {
    if (access("/dev/uinput", W_OK) != 0) {
        GTEST_SKIP() << "no writable /dev/uinput on this machine: the real evdev path is "
                        "covered by the FIFO tests above only";
    }
    libevdev* description = libevdev_new();
    libevdev_set_name(description, "quillon test keyboard");
    for (unsigned code : {KEY_A, KEY_F1, KEY_LEFTCTRL, BTN_LEFT, BTN_SIDE}) {
        libevdev_enable_event_code(description, EV_KEY, code, nullptr);
    }
    libevdev_uinput* device = nullptr;
    const int rc =
        libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device);
    libevdev_free(description);
    if (rc != 0) {
        GTEST_SKIP() << "uinput refused a device: " << rc;
    }
    const char* node = libevdev_uinput_get_devnode(device);
    if (node == nullptr || access(node, R_OK) != 0) {
        libevdev_uinput_destroy(device);
        GTEST_SKIP() << "the uinput device has no readable node";
    }
    testing::ScopedEnvironment environment;
    environment.Set("TOVRIN_SOURCE", "evdev");
    testing::TovrinLibrary lib;
    testing::TestWindow window;
    ASSERT_EQ(lib.installhook(window.Handle()), 1) << lib.Tovrin_LastError();
    ASSERT_EQ(lib.installmousehook(window.Handle()), 1);
    const auto send = [&](unsigned code, int value) {
        libevdev_uinput_write_event(device, EV_KEY, code, value);
        libevdev_uinput_write_event(device, EV_SYN, SYN_REPORT, 0);
    };
    send(KEY_A, 1);
    send(KEY_A, 2);
    send(KEY_A, 0);
    send(KEY_F1, 1);
    send(KEY_LEFTCTRL, 1);
    send(BTN_LEFT, 1);
    send(BTN_SIDE, 1);
    EXPECT_EQ(window.TakeAtLeast(6), (testing::TestWindow::Posted{{1280, 'A', 0},
                                                                  {1280, 'A', 1},
                                                                  {1280, 0x70, 0},
                                                                  {1280, 0xA2, 0},
                                                                  {1281, 0x201, 0},
                                                                  {1281, 0x20B, 1}}));
    lib.removehook();
    lib.removemousehook();
    libevdev_uinput_destroy(device);
}

}  // namespace
}  // namespace quillon::tovrin
