// The real backend over a fake HID layer: which interface takes the commands,
// the report-ID byte, presence seen by enumeration and hot-plug, input
// reports turned into posted events, and a mouse that may not be opened.

#include "platform/device_library/real_backend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/device_library/pelmont.h"
#include "platform/system/messages.h"

namespace quillon::pelmont {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The two message numbers handed to the backend in every MonitorTarget; Posted and Await compare
// against them, so decoded input reports must arrive with kEventMessage and arrivals or departures
// with kPresenceMessage.
constexpr std::uint32_t kEventMessage = 1325;
constexpr std::uint32_t kPresenceMessage = 1326;

// The ids default to the ones the backend enumerates with unless SetIds changes them, so a test
// passes other ids only to put a foreign device on the bus, as FindsTheMouseByTheIdsItWasGiven
// does.
HidInterface Interface(std::string path, int number, std::uint16_t usagePage,
                       std::uint16_t vendorId = kDefaultVendorId,
                       std::uint16_t productId = kDefaultProductId) {
    HidInterface i;
    i.path = std::move(path);
    i.vendorId = vendorId;
    i.productId = productId;
    i.usagePage = usagePage;
    i.interfaceNumber = number;
    return i;
}

// The mouse as hidraw shows it: its pointer interface and its vendor one.
std::vector<HidInterface> Mouse(const std::string& vendorPath = "/dev/hidraw3") {
    // Only the second interface has the 0xFF00 vendor page, so PickInterface takes vendorPath;
    // giving another path makes the same mouse reappear on a new node, as in the replug step.
    return {Interface("/dev/hidraw2", 0, 0x0001), Interface(vendorPath, 1, 0xFF00)};
}

// Declared ahead because FakeBus keeps raw pointers to the transports that are open, and Unplug
// and PushInput need the full class, so they are defined after it.
class FakeTransport;
using IdPair = std::pair<std::uint16_t, std::uint16_t>;

// What the fake HID layer sees and answers; shared by every handle.
struct FakeBus {
    // One lock for the whole fake: it guards every field here and also the gone, cancelled and
    // inputs fields of each transport in live; cv wakes Read calls blocked on input, unplug or
    // cancel.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<HidInterface> interfaces;
    // What Open reports for a path that is listed; a path that is not listed reports kNotFound
    // whatever this says.
    OpenError openError = OpenError::kNone;
    // The ids each Enumerate call was given, in order, so a test can see which device the backend
    // asked for.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> enumeratedWith;
    // One entry per successful Open, so a test can count handles: the input reader opens one of
    // its own besides the channel's.
    std::vector<std::string> opened;
    std::vector<Bytes> features;  // as sent, report ID included
    std::vector<Bytes> writes;
    Bytes featureReply;  // what a feature read returns, report ID included
    // Transports that exist now: each adds itself on construction and removes itself on
    // destruction, so Unplug and PushInput reach exactly the open handles.
    std::vector<FakeTransport*> live;

    // Replaces the list only; handles already open stay usable, unlike Unplug, so in the replug
    // step a handle dropped on the old path was dropped by the backend itself.
    void Plug(std::vector<HidInterface> found) {
        std::lock_guard lock(mutex);
        interfaces = std::move(found);
    }
    // Empties the list and marks every open transport gone, so their transfers fail and blocked
    // reads return -1.
    void Unplug();
    void PushInput(const Bytes& report);
};

// A handle on the fake bus: every call takes the bus lock, and once the handle is gone every
// transfer returns -1.
class FakeTransport final : public HidTransport {
  public:
    explicit FakeTransport(FakeBus& bus) : bus_(bus) { bus_.live.push_back(this); }
    ~FakeTransport() override {
        std::lock_guard lock(bus_.mutex);
        std::erase(bus_.live, this);
    }

    // Records exactly the bytes it is given, report-ID byte included, so a test can check the byte
    // the backend puts in front.
    int SendFeatureReport(const std::uint8_t* data, std::size_t length) override {
        std::lock_guard lock(bus_.mutex);
        if (gone) {
            return -1;
        }
        bus_.features.emplace_back(data, data + length);
        return static_cast<int>(length);
    }
    // Copies at most length bytes of featureReply and returns that count; an empty reply fails. A
    // shorter reply returns fewer bytes than asked, which the short-reply case needs the backend
    // to treat as a failure.
    int GetFeatureReport(std::uint8_t* data, std::size_t length) override {
        std::lock_guard lock(bus_.mutex);
        if (gone || bus_.featureReply.empty()) {
            return -1;
        }
        const std::size_t n = std::min(length, bus_.featureReply.size());
        std::copy_n(bus_.featureReply.begin(), n, data);
        return static_cast<int>(n);
    }
    int Write(const std::uint8_t* data, std::size_t length) override {
        std::lock_guard lock(bus_.mutex);
        if (gone) {
            return -1;
        }
        bus_.writes.emplace_back(data, data + length);
        return static_cast<int>(length);
    }
    // A zero timeout only polls; any other timeout waits with no deadline until input, gone or
    // cancel. Queued reports come out before gone is reported, one report per call, cut to length.
    int Read(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        std::unique_lock lock(bus_.mutex);
        if (timeoutMs != 0) {
            bus_.cv.wait(lock, [&] { return gone || cancelled || !inputs.empty(); });
        }
        if (!inputs.empty()) {
            const Bytes report = inputs.front();
            inputs.pop_front();
            const std::size_t n = std::min(length, report.size());
            std::copy_n(report.begin(), n, data);
            return static_cast<int>(n);
        }
        // The cancel is used up here, so the next Read blocks again; with the handle gone it
        // answers -1, otherwise 0.
        cancelled = false;
        return gone ? -1 : 0;
    }
    // The flag is set under the lock that Read's wait predicate is checked under, so a reader
    // about to wait still sees it.
    void CancelRead() override {
        std::lock_guard lock(bus_.mutex);
        cancelled = true;
        bus_.cv.notify_all();
    }

    // Public so FakeBus can set them; touched only under the bus lock.
    bool gone = false;
    bool cancelled = false;
    std::deque<Bytes> inputs;

  private:
    FakeBus& bus_;
};

void FakeBus::Unplug() {
    std::lock_guard lock(mutex);
    interfaces.clear();
    for (FakeTransport* t : live) {
        t->gone = true;
    }
    cv.notify_all();
}

// Every open handle gets its own copy, as with hidraw.
void FakeBus::PushInput(const Bytes& report) {
    std::lock_guard lock(mutex);
    for (FakeTransport* t : live) {
        t->inputs.push_back(report);
    }
    cv.notify_all();
}

// Hands out transports bound to the shared bus; Open succeeds only for a listed path and when
// openError is kNone.
class FakeEnumerator final : public HidEnumerator {
  public:
    explicit FakeEnumerator(FakeBus& bus) : bus_(bus) {}

    std::vector<HidInterface> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
        std::lock_guard lock(bus_.mutex);
        bus_.enumeratedWith.emplace_back(vendorId, productId);
        return bus_.interfaces;  // unfiltered: the backend checks the ids itself
    }
    std::unique_ptr<HidTransport> Open(const std::string& path, OpenError& error,
                                       std::string& message) override {
        std::lock_guard lock(bus_.mutex);
        const bool there = std::any_of(bus_.interfaces.begin(), bus_.interfaces.end(),
                                       [&](const HidInterface& i) { return i.path == path; });
        // Not-found comes before openError: an unlisted path fails with kNotFound even when
        // openError is kNone.
        error = !there ? OpenError::kNotFound : bus_.openError;
        if (error != OpenError::kNone) {
            // Every failed open comes back with a null handle and this message.
            message = "refused";
            return nullptr;
        }
        bus_.opened.push_back(path);
        return std::make_unique<FakeTransport>(bus_);
    }

  private:
    FakeBus& bus_;
};

// An eventfd the watcher can wait on: Signal adds one to its counter and makes it readable, and
// one Drain reads the whole counter back to zero, however many signals came.
class FakeHotplug final : public HotplugSource {
  public:
    // Non-blocking, so Drain on a counter already at zero returns at once instead of stopping the
    // watcher.
    FakeHotplug() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~FakeHotplug() override { close(fd_); }
    int Fd() const override { return fd_; }
    void Drain() override {
        std::uint64_t n = 0;
        [[maybe_unused]] const ssize_t r = read(fd_, &n, sizeof n);
    }
    void Signal() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t r = write(fd_, &one, sizeof one);
    }

  private:
    int fd_;
};

// Each test gets its own bus, backend and message queue; the window handle registered for queue_
// is where the backend posts.
class RealBackendTest : public ::testing::Test {
  protected:
    void SetUp() override { window_ = sys::RegisterWindowHandle(queue_); }
    void TearDown() override {
        // Members are destroyed in reverse order, so queue_ would go before backend_; resetting
        // here stops the backend's threads while the queue, the window handle and the bus all
        // still exist.
        backend_.reset();  // stops its threads before the bus goes
        sys::UnregisterWindowHandle(window_);
    }

    // The backend gets only the enumerator and obtains every transport through its Open. The
    // default options turn the watcher off, so presence changes only when a test calls Rescan; a
    // second Make destroys the first backend.
    RealBackend& Make(RealOptions options = NoWatcher()) {
        backend_ = std::make_unique<RealBackend>(std::make_unique<FakeEnumerator>(bus_),
                                                 std::move(options));
        return *backend_;
    }
    static RealOptions NoWatcher() {
        RealOptions options;
        options.watch = false;
        return options;
    }
    MonitorTarget Target() const { return {window_, kEventMessage, kPresenceMessage}; }

    // Drains the whole queue and requires every message to be for our window with the given
    // number, so a stray event among presence messages fails the test.
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> Posted(std::uint32_t message) {
        std::vector<std::pair<std::uintptr_t, std::intptr_t>> out;
        sys::Message m;
        while (queue_.Peek(m)) {
            EXPECT_EQ(m.window, window_);
            EXPECT_EQ(m.message, message);
            out.emplace_back(m.wParam, m.lParam);
        }
        return out;
    }
    // For a message a backend thread posts; the deadline only keeps a broken
    // backend from hanging the test.
    std::optional<sys::Message> Await() {
        // The deadline is Now() plus 10000 on the sys clock; failing to get a message there means
        // the backend never posted.
        if (!queue_.WaitForMessage(sys::GetClock().Now() + 10000)) {
            return std::nullopt;
        }
        sys::Message m;
        // Takes only the first message, so a second Await gets the next one in posting order.
        queue_.Peek(m);
        return m;
    }

    FakeBus bus_;
    std::unique_ptr<RealBackend> backend_;
    sys::MessageQueue queue_;
    sys::WindowHandle window_ = 0;
};

// The cases set the rule: a 0xFFxx usage page wins; among several such pages the lower interface
// number (b is 1 against a's 2); without one, the highest interface number (b is 2 among 0, 2 and
// 1); an empty list gives nothing.
TEST(PickInterface, TakesTheVendorInterfaceElseTheHighestNumber) {
    struct Case {
        const char* name;
        std::vector<HidInterface> interfaces;
        std::optional<std::string> picked;
    };
    const Case cases[] = {
        {"vendor page among others",
         {Interface("a", 0, 0x0001), Interface("b", 1, 0xFF00), Interface("c", 2, 0x000C)},
         "b"},
        {"two vendor pages: the lower interface",
         {Interface("a", 2, 0xFF01), Interface("b", 1, 0xFFA0), Interface("c", 0, 0x0001)},
         "b"},
        {"no usage pages reported",
         {Interface("a", 0, 0), Interface("b", 2, 0), Interface("c", 1, 0)},
         "b"},
        {"usage pages but none of the vendor",
         {Interface("a", 0, 0x0001), Interface("b", 1, 0x000C)},
         "b"},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<HidInterface> picked = PickInterface(c.interfaces);
        ASSERT_EQ(picked.has_value(), c.picked.has_value());
        if (picked) {
            EXPECT_EQ(picked->path, *c.picked);
        }
    }
}

// The backend sends report ID 0 as an extra leading byte on every feature report and write, and
// strips it from feature replies; both channels share one handle on the vendor interface.
TEST_F(RealBackendTest, ReportIdZeroGoesInFrontAndComesOffTheReply) {
    bus_.Plug(Mouse());
    RealBackend& backend = Make();
    const Bytes command = {0x01, 0x02, 0, 0, 0, 0, 0, 0xFC};
    EXPECT_FALSE(backend.SetFeature(command.data(), 8));  // nothing open yet
    ASSERT_TRUE(backend.OpenChannel(Channel::kFeature));
    ASSERT_TRUE(backend.OpenChannel(Channel::kReport));
    // Two channels, one open: the vendor path appears once.
    EXPECT_EQ(bus_.opened, std::vector<std::string>{"/dev/hidraw3"});

    ASSERT_TRUE(backend.SetFeature(command.data(), 8));
    // The expected wire bytes are 0x00 followed by the eight command bytes, nine in all.
    Bytes sent = {0x00};
    sent.insert(sent.end(), command.begin(), command.end());
    EXPECT_EQ(bus_.features.back(), sent);

    const Bytes reply = {0x8B, 0x02, 0x10, 0x00, 0x48, 0x01, 0x00, 0x00};
    // The bus answers nine bytes: the ID byte, then the eight-byte reply that GetFeature must hand
    // back.
    bus_.featureReply = {0x00};
    bus_.featureReply.insert(bus_.featureReply.end(), reply.begin(), reply.end());
    // Whatever the buffer held is overwritten whole: its last byte 0x74 becomes the reply's 0x00.
    Bytes buffer = {0x8B, 0, 0, 0, 0, 0, 0, 0x74};
    ASSERT_TRUE(backend.GetFeature(buffer.data(), 8));
    EXPECT_EQ(buffer, reply);

    // A short reply fails whole: no mix of reply and prototype.
    bus_.featureReply.resize(6);
    // Six bytes are the ID byte plus five, fewer than the eight asked for, so GetFeature must fail
    // and leave all eight prototype bytes as they were.
    Bytes prototype = {0x80, 0, 0, 0, 0, 0, 0, 0};
    buffer = prototype;
    EXPECT_FALSE(backend.GetFeature(buffer.data(), 8));
    EXPECT_EQ(buffer, prototype);

    Bytes piece(32);
    for (int i = 0; i < 32; ++i) {
        piece[i] = static_cast<std::uint8_t>(i + 1);
    }
    ASSERT_TRUE(backend.Write(piece.data(), 32));
    ASSERT_EQ(bus_.writes.size(), 1u);
    // Thirty-two bytes go out as thirty-three: the 0x00 ID byte, then bytes 1 to 32.
    EXPECT_EQ(bus_.writes[0].size(), 33u);
    EXPECT_EQ(bus_.writes[0][0], 0x00);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bus_.writes[0].begin() + 1));

    // Each channel for its own transfers.
    ASSERT_TRUE(backend.CloseChannel(Channel::kReport));
    // Write needs the report channel even though the handle stays open for the feature channel,
    // which still sends.
    EXPECT_FALSE(backend.Write(piece.data(), 32));
    EXPECT_TRUE(backend.SetFeature(command.data(), 8));
}

// Each step sets the bus and calls Rescan, then checks the presence posts (wParam 1 for an
// arrival, 0 for a departure, lParam always 0) and the status before any open. A mouse seen but
// not opened is PRESENT, an opened one OPEN.
TEST_F(RealBackendTest, PresenceChangesSeenByEnumerationArePosted) {
    RealBackend& backend = Make();
    ASSERT_TRUE(backend.OpenMonitor(Target()));
    const Bytes command = {0x0B, 0x01, 0, 0, 0, 0, 0, 0xF3};
    struct Step {
        const char* name;
        std::optional<std::vector<HidInterface>> bus;  // nullopt: unplugged
        bool openAfter;
        std::vector<std::uintptr_t> posted;
        int status;  // before opening
    };
    const Step steps[] = {
        {"nothing there", std::nullopt, false, {}, PELMONT_ABSENT},
        {"arrives", Mouse(), true, {1}, PELMONT_PRESENT},
        {"stays", Mouse(), false, {}, PELMONT_OPEN},
        {"goes", std::nullopt, false, {0}, PELMONT_ABSENT},
        {"stays away", std::nullopt, false, {}, PELMONT_ABSENT},
        {"comes back", Mouse(), true, {1}, PELMONT_PRESENT},
        {"replugged between two looks", Mouse("/dev/hidraw7"), true, {0, 1}, PELMONT_PRESENT},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.bus) {
            bus_.Plug(*s.bus);
        } else {
            bus_.Unplug();
        }
        backend.Rescan();
        std::vector<std::uintptr_t> posted;
        for (const auto& [wParam, lParam] : Posted(kPresenceMessage)) {
            posted.push_back(wParam);
            EXPECT_EQ(lParam, 0);
        }
        EXPECT_EQ(posted, s.posted);
        // In the replug step Plug leaves the old hidraw3 handle working, so this failure shows the
        // backend dropped that handle when it posted the departure.
        if (!s.posted.empty() && s.posted.front() == 0) {
            // The old handle went with the mouse.
            EXPECT_FALSE(backend.SetFeature(command.data(), 8));
        }
        EXPECT_EQ(backend.Status(), s.status);
        if (s.openAfter) {
            ASSERT_TRUE(backend.OpenChannel(Channel::kFeature));
            // The channel opens on the step's vendor interface, the last one in Mouse():
            // /dev/hidraw7 in the replug step.
            EXPECT_EQ(bus_.opened.back(), s.bus->back().path);
            EXPECT_TRUE(backend.SetFeature(command.data(), 8));
        }
    }
}

// From the cases: the first byte picks the kind (0x07, 0x05, 0x08) and the second is the value,
// with extra bytes ignored; fewer than two bytes, any other first byte (0x06, 0x87) or a leading
// 0x00 ID byte is rejected.
TEST(InputReport, DecodesTheKindByteAndTheValue) {
    struct Case {
        Bytes report;
        std::optional<std::pair<std::uint16_t, std::uint8_t>> event;
    };
    const Case cases[] = {
        {{0x07, 0x03}, std::pair{kEventDpiStage, 3}},
        {{0x05, 0x08}, std::pair{kEventReportRate, 8}},
        {{0x08, 0x02, 0xFF, 0xFF}, std::pair{kEventButtonSet, 2}},
        {{0x07}, std::nullopt},
        {{}, std::nullopt},
        {{0x06, 0x01}, std::nullopt},
        {{0x87, 0x01}, std::nullopt},
        {{0x00, 0x07, 0x03}, std::nullopt},
    };
    for (const Case& c : cases) {
        MouseEvent event;
        const bool decoded =
            DecodeInputReport(c.report.data(), static_cast<int>(c.report.size()), event);
        ASSERT_EQ(decoded, c.event.has_value());
        if (decoded) {
            EXPECT_EQ(event.kind, c.event->first);
            EXPECT_EQ(event.value, c.event->second);
        }
    }
}

// The reader posts each known report as kEventMessage with the kind byte moved up a byte in wParam
// and the value in lParam; the unknown 0x99 report posts nothing, so only two messages come.
TEST_F(RealBackendTest, TheMousesInputReportsArePostedAsEvents) {
    bus_.Plug(Mouse());
    RealBackend& backend = Make();
    ASSERT_TRUE(backend.OpenMonitor(Target()));
    ASSERT_TRUE(backend.OpenChannel(Channel::kFeature));
    // The reader reads through a handle of its own.
    EXPECT_EQ(bus_.opened, (std::vector<std::string>{"/dev/hidraw3", "/dev/hidraw3"}));

    bus_.PushInput({0x07, 0x05});
    bus_.PushInput({0x99, 0x01});
    bus_.PushInput({0x05, 0x01});
    // {0x07, 0x05} becomes wParam 0x0700 and lParam 5.
    const std::vector<std::pair<std::uintptr_t, std::intptr_t>> expected = {{0x0700, 5},
                                                                            {0x0500, 1}};
    for (const auto& [kind, value] : expected) {
        const std::optional<sys::Message> m = Await();
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->window, window_);
        EXPECT_EQ(m->message, kEventMessage);
        EXPECT_EQ(m->wParam, kind);
        EXPECT_EQ(m->lParam, value);
    }
    // ReadUSB sees the same reports on the transfer handle.
    std::uint8_t report[64] = {};
    // PushInput gave the channel's handle its own copy of all three reports; Read returns the
    // first one whole, two bytes.
    ASSERT_EQ(backend.Read(report, sizeof report), 2);
    EXPECT_EQ(report[0], 0x07);
    EXPECT_EQ(report[1], 0x05);

    ASSERT_TRUE(backend.CloseChannel(Channel::kFeature));  // stops the reader
    bus_.PushInput({0x07, 0x02});
    EXPECT_TRUE(Posted(kEventMessage).empty());
}

// The poll interval is set to an hour, so the departure can come only from the reader: Unplug
// marks its handle gone, its blocked Read returns -1, and that must make the watcher rescan at
// once.
TEST_F(RealBackendTest, ALostHandleMakesTheWatcherLookAtOnce) {
    bus_.Plug(Mouse());
    RealOptions options;
    options.pollMillis = 3600 * 1000;  // only the reader's alarm can make it look
    RealBackend& backend = Make(std::move(options));
    ASSERT_TRUE(backend.OpenMonitor(Target()));
    ASSERT_TRUE(backend.OpenChannel(Channel::kFeature));
    bus_.Unplug();
    const std::optional<sys::Message> m = Await();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->message, kPresenceMessage);
    EXPECT_EQ(m->wParam, 0u);
    EXPECT_EQ(backend.Status(), PELMONT_ABSENT);
}

// The watcher waits on the hotplug fd; each Signal after changing the bus must lead to a rescan
// that posts the arrival (1) and then the departure (0).
TEST_F(RealBackendTest, HotplugEventsWakeTheWatcher) {
    auto hotplug = std::make_unique<FakeHotplug>();
    FakeHotplug& source = *hotplug;
    RealOptions options;
    options.hotplug = std::move(hotplug);
    RealBackend& backend = Make(std::move(options));
    ASSERT_TRUE(backend.OpenMonitor(Target()));
    bus_.Plug(Mouse());
    source.Signal();
    std::optional<sys::Message> m = Await();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->message, kPresenceMessage);
    EXPECT_EQ(m->wParam, 1u);

    bus_.Unplug();
    source.Signal();
    m = Await();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->wParam, 0u);
    ASSERT_TRUE(backend.CloseMonitor());  // joins the watcher
}

// Enumeration still sees the mouse, so the arrival is posted; only opening fails. Status then
// follows openError from call to call with no further OpenChannel, so it tries the device again
// each time it is asked.
TEST_F(RealBackendTest, AMouseThatMayNotBeOpenedSaysSo) {
    RealBackend& backend = Make();
    ASSERT_TRUE(backend.OpenMonitor(Target()));
    bus_.Plug(Mouse());
    bus_.openError = OpenError::kPermissionDenied;
    backend.Rescan();
    EXPECT_EQ(Posted(kPresenceMessage),
              (std::vector<std::pair<std::uintptr_t, std::intptr_t>>{{1, 0}}));

    EXPECT_FALSE(backend.OpenChannel(Channel::kReport));
    EXPECT_EQ(backend.Status(), PELMONT_NO_PERMISSION);
    const std::string error = backend.LastError();
    // LastError must name the cause, the path it could not open and the rules file name.
    EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
    EXPECT_NE(error.find("/dev/hidraw3"), std::string::npos) << error;
    EXPECT_NE(error.find("70-quillon.rules"), std::string::npos) << error;

    bus_.openError = OpenError::kOther;
    EXPECT_EQ(backend.Status(), PELMONT_OPEN_FAILED);

    bus_.openError = OpenError::kNone;  // the rules are in place
    EXPECT_EQ(backend.Status(), PELMONT_PRESENT);
    EXPECT_TRUE(backend.OpenChannel(Channel::kReport));
    EXPECT_EQ(backend.Status(), PELMONT_OPEN);
}

// The fake does not filter by ids, so the backend must skip the hidraw9 device, whose ids differ,
// until SetIds asks for exactly those.
TEST_F(RealBackendTest, FindsTheMouseByTheIdsItWasGiven) {
    std::vector<HidInterface> interfaces = Mouse();
    interfaces.push_back(Interface("/dev/hidraw9", 1, 0xFF00, 0x1234, 0x5678));
    bus_.Plug(interfaces);
    RealBackend& backend = Make();
    ASSERT_TRUE(backend.OpenChannel(Channel::kFeature));
    EXPECT_EQ(bus_.opened.back(), "/dev/hidraw3");
    EXPECT_EQ(bus_.enumeratedWith.back(), IdPair(kDefaultVendorId, kDefaultProductId));

    ASSERT_TRUE(backend.CloseChannel(Channel::kFeature));
    backend.SetIds(0x1234, 0x5678);
    ASSERT_TRUE(backend.OpenChannel(Channel::kFeature));
    EXPECT_EQ(bus_.opened.back(), "/dev/hidraw9");
    EXPECT_EQ(bus_.enumeratedWith.back(), IdPair(0x1234, 0x5678));

    backend.SetIds(0x1111, 0x2222);
    // SetIds does not touch a handle already open; only after it closes does the backend look for
    // 0x1111:0x2222, which the bus does not have.
    EXPECT_EQ(backend.Status(), PELMONT_OPEN);  // still open on the old one
    ASSERT_TRUE(backend.CloseChannel(Channel::kFeature));
    EXPECT_EQ(backend.Status(), PELMONT_ABSENT);
}

}  // namespace
}  // namespace quillon::pelmont
