// The simulated mouse through the built Pelmont.so, loaded with dlopen as the
// program loads it.

#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/device_library/pelmont.h"
#include "platform/device_library/sim_control.h"
#include "platform/system/messages.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The two message ids handed to Open_DevMonitor. The tests expect every button event to arrive
// with the first. They expect every plug change to arrive with the second, with wParam 1 for
// plugged in and 0 for unplugged.
constexpr std::uint32_t kEventMessage = 1325;
constexpr std::uint32_t kPresenceMessage = 1326;

// Builds an 8-byte feature command. The head bytes go first, the rest are zero, and byte 7 makes
// the low byte of all eight bytes add up to 0xFF. For {0x01, 0x04} the sum is 5, so byte 7 is
// 0xFA. The head must fit in seven bytes; an eighth would be overwritten by the checksum.
Bytes Command(std::initializer_list<std::uint8_t> head) {
    Bytes c(8, 0);
    std::copy(head.begin(), head.end(), c.begin());
    unsigned sum = 0;
    for (int i = 0; i < 7; ++i) {
        sum += c[i];
    }
    c[7] = static_cast<std::uint8_t>(0xFF - (sum & 0xFF));
    return c;
}

// `length` bytes counting up from `seed`.
Bytes Payload(int length, std::uint8_t seed) {
    Bytes p(length);
    for (int i = 0; i < length; ++i) {
        // Steps by 3 and wraps modulo 256, so seed 0x13 gives 0x13, 0x16, 0x19, and so on. Seeding
        // each case differently makes a payload that landed in the wrong table, or not at all,
        // show up as a mismatch.
        p[i] = static_cast<std::uint8_t>(seed + 3 * i);
    }
    return p;
}

// Raw bytes of any object, so scalars, arrays and single array elements such as pages[0] can all
// be compared as byte vectors. FIELD takes the address and size from the member expression itself.
Bytes Field(const std::uint8_t* data, std::size_t size) {
    return Bytes(data, data + size);
}
#define FIELD(s, name) Field(reinterpret_cast<const std::uint8_t*>(&(s).name), sizeof((s).name))

// Everything the commands set, without the run-time fields.
Bytes Settings(const PelmontSimState& s) {
    // Relies on PelmontSimState putting every command-set field before plugged, and the run-time
    // fields (plugged and the transfer counters) from plugged on. A setting placed after plugged
    // would escape every Settings comparison.
    return Field(reinterpret_cast<const std::uint8_t*>(&s), offsetof(PelmontSimState, plugged));
}

// Each test loads the library afresh, in its own directory and with its own environment, so no
// setting or counter carries over from an earlier test.
class SimMouse : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and separate tests off each other's
        // state file. remove_all first clears anything left by an earlier run that did not reach
        // TearDown.
        dir_ = fs::temp_directory_path() /
               ("pelmont-sim-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Tests that change these variables unload and load the library again, so the values seen
        // at load are the ones that count. Both PELMONT_SIM variables are unset because setenv is
        // process-wide, and one test's value would otherwise reach the next test.
        setenv("PELMONT_DEVICE", "sim", 1);
        setenv("PELMONT_SIM_STATE", StatePath().c_str(), 1);
        unsetenv("PELMONT_SIM_PRESENT");
        unsetenv("PELMONT_SIM_VERSION");
        // Messages the library posts to window_ land in queue_, where Posted() collects them.
        window_ = quillon::sys::RegisterWindowHandle(queue_);
        Load();
    }

    void TearDown() override {
        // The library is unloaded first, so the window and the state directory still exist for
        // anything the library does while it shuts down.
        Unload();
        quillon::sys::UnregisterWindowHandle(window_);
        fs::remove_all(dir_);
    }

    // SetUp does not create the flash subdirectory. The tests that find the file here therefore
    // also show that the library makes the directory itself.
    fs::path StatePath() const { return dir_ / "flash" / "sim-mouse.bin"; }

    // Uses EXPECT and not ASSERT because gtest's fatal assertions only work in functions returning
    // void. A missing symbol is reported, and the null pointer is still returned.
    template <typename F>
    F Bind(const char* name) {
        void* f = dlsym(lib_, name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<F>(f);
    }

    void Load() {
        // RTLD_NOW resolves every symbol at once, so an unresolved dependency fails here and not
        // in the middle of a test. RTLD_LOCAL keeps the library's symbols out of the global
        // namespace between loads.
        lib_ = dlopen(PELMONT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib_, nullptr) << dlerror();
// Each pointer's type comes from the declaration in pelmont.h or sim_control.h, so every call in
// the tests is type-checked against those headers.
#define BIND(name) name##_ = Bind<decltype(&::name)>(#name)
        BIND(Set_VIDPID);
        BIND(Open_DevMonitor);
        BIND(Open_FeatureDevice);
        BIND(Close_FeatureDevice);
        BIND(Open_ReportDevice);
        BIND(Close_ReportDevice);
        BIND(SetFeature);
        BIND(GetFeature);
        BIND(WriteUSB);
        BIND(ReadUSB);
        BIND(Pelmont_Status);
        BIND(Pelmont_LastError);
        BIND(Pelmont_Backend);
        BIND(Pelmont_CallLog);
        BIND(Sim_GetState);
        BIND(Sim_PressDpiButton);
        BIND(Sim_PressRateButton);
        BIND(Sim_PressModeButton);
        BIND(Sim_Unplug);
        BIND(Sim_Plug);
        BIND(Sim_FailTransfer);
        BIND(Sim_SetVersion);
        BIND(Sim_Reset);
        BIND(Sim_Reload);
        BIND(Sim_Flush);
#undef BIND
    }

    // The program's start-up sequence.
    void Open() {
        // Each step returns 1 on success. The channels are opened last, after the ids and the
        // monitor's window and message ids are set.
        ASSERT_EQ(Set_VIDPID_(0x04D9, 0xA09F), 1);
        ASSERT_EQ(Open_DevMonitor_(window_, kEventMessage, kPresenceMessage), 1);
        ASSERT_EQ(Open_FeatureDevice_(), 1);
        ASSERT_EQ(Open_ReportDevice_(), 1);
    }

    void Unload() {
        if (lib_ != nullptr) {
            // The RTLD_NOLOAD probe only hands back a handle if the library is still mapped. It
            // does not load anything, and a handle it returns holds a reference of its own, so
            // that handle is closed again.
            ASSERT_EQ(dlclose(lib_), 0);
            lib_ = nullptr;
            // Really gone: the next load starts from the state file alone.
            void* still = dlopen(PELMONT_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
            EXPECT_EQ(still, nullptr);
            if (still != nullptr) {
                dlclose(still);
            }
        }
    }

    // Both take their bytes by value and return the library's 1 or 0 unchanged.
    int Set(Bytes bytes) {
        return SetFeature_(bytes.data(), static_cast<int>(bytes.size()));
    }
    int Write(Bytes bytes) {
        return WriteUSB_(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Header and pieces as the program sends a block.
    int Block(std::uint8_t code, std::uint8_t which, const Bytes& payload) {
        // The header carries code, index and payload length; the pieces follow as 32-byte writes,
        // with the last one zero-padded. A 64-byte key map page goes as two pieces. A 24-byte
        // colour table goes as one piece with 8 zero bytes. With &=, any refusal makes the result
        // 0, but the remaining pieces are still sent.
        int ok = Set(Command({code, which, static_cast<std::uint8_t>(payload.size())}));
        for (std::size_t at = 0; at < payload.size(); at += 32) {
            Bytes piece(32, 0);
            std::copy(payload.begin() + at, payload.begin() + std::min(payload.size(), at + 32),
                      piece.begin());
            ok &= Write(piece);
        }
        return ok;
    }
    // A read is a request command followed by GetFeature on a buffer whose first byte names the
    // expected reply. For example, request 0x83 is answered into a buffer starting 0x8B. The
    // library fills the buffer in place, and `result` gets GetFeature's return value when asked
    // for.
    Bytes ReadBack(std::uint8_t request, std::uint8_t prototype, int* result = nullptr) {
        Set(Command({request}));
        Bytes reply(8, 0);
        reply[0] = prototype;
        const int r = GetFeature_(reply.data(), 8);
        if (result != nullptr) {
            *result = r;
        }
        return reply;
    }

    // Value-initialised, so fields the library leaves untouched compare as zero.
    PelmontSimState State() {
        PelmontSimState s{};
        EXPECT_EQ(Sim_GetState_(&s), 1);
        return s;
    }

    // Drains the queue. Each call returns only what was posted since the previous call, which is
    // why tests call it once just to discard messages.
    std::vector<quillon::sys::Message> Posted() {
        std::vector<quillon::sys::Message> out;
        quillon::sys::Message m;
        while (queue_.Peek(m)) {
            out.push_back(m);
        }
        return out;
    }

    fs::path dir_;
    void* lib_ = nullptr;
    quillon::sys::MessageQueue queue_;
    quillon::sys::WindowHandle window_ = 0;

    // One pointer per exported entry point, set by Load. Unload does not clear them, so none may
    // be called between an Unload and the next Load.
    decltype(&::Set_VIDPID) Set_VIDPID_ = nullptr;
    decltype(&::Open_DevMonitor) Open_DevMonitor_ = nullptr;
    decltype(&::Open_FeatureDevice) Open_FeatureDevice_ = nullptr;
    decltype(&::Close_FeatureDevice) Close_FeatureDevice_ = nullptr;
    decltype(&::Open_ReportDevice) Open_ReportDevice_ = nullptr;
    decltype(&::Close_ReportDevice) Close_ReportDevice_ = nullptr;
    decltype(&::SetFeature) SetFeature_ = nullptr;
    decltype(&::GetFeature) GetFeature_ = nullptr;
    decltype(&::WriteUSB) WriteUSB_ = nullptr;
    decltype(&::ReadUSB) ReadUSB_ = nullptr;
    decltype(&::Pelmont_Status) Pelmont_Status_ = nullptr;
    decltype(&::Pelmont_LastError) Pelmont_LastError_ = nullptr;
    decltype(&::Pelmont_Backend) Pelmont_Backend_ = nullptr;
    decltype(&::Pelmont_CallLog) Pelmont_CallLog_ = nullptr;
    decltype(&::Sim_GetState) Sim_GetState_ = nullptr;
    decltype(&::Sim_PressDpiButton) Sim_PressDpiButton_ = nullptr;
    decltype(&::Sim_PressRateButton) Sim_PressRateButton_ = nullptr;
    decltype(&::Sim_PressModeButton) Sim_PressModeButton_ = nullptr;
    decltype(&::Sim_Unplug) Sim_Unplug_ = nullptr;
    decltype(&::Sim_Plug) Sim_Plug_ = nullptr;
    decltype(&::Sim_FailTransfer) Sim_FailTransfer_ = nullptr;
    decltype(&::Sim_SetVersion) Sim_SetVersion_ = nullptr;
    decltype(&::Sim_Reset) Sim_Reset_ = nullptr;
    decltype(&::Sim_Reload) Sim_Reload_ = nullptr;
    decltype(&::Sim_Flush) Sim_Flush_ = nullptr;
};

// Every case first checks that the expected bytes differ from the current ones, so a command that
// does nothing cannot pass. Each accepted command must raise transfers by exactly one and leave
// rejected as it was.
TEST_F(SimMouse, EachCommandSetsItsSetting) {
    Open();
    struct Case {
        Bytes command;
        std::function<Bytes(const PelmontSimState&)> field;
        Bytes expected;
    };
    const Case cases[] = {
        {Command({0x01, 0x04}), [](auto& s) { return FIELD(s, reportRate); }, {0x04}},
        {Command({0x02, 0x02}), [](auto& s) { return FIELD(s, buttonSet); }, {0x02}},
        {Command({0x03, 0x11, 0x22, 0x08, 0x40, 0x55, 0x66}),
         [](auto& s) { return FIELD(s, register3); },
         {0x11, 0x22, 0x08, 0x40, 0x55, 0x66}},
        {Command({0x04, 0x03, 0x05}),
         [](auto& s) {
             // liftOff and keyResponse are two separate fields, so their bytes are gathered by
             // hand instead of with FIELD.
             return Bytes{s.liftOff, s.keyResponse};
         },
         {0x03, 0x05}},
        {Command({0x07, 0x00, 0x81}), [](auto& s) { return FIELD(s, rangeFlags); }, {0x81}},
        {Command({0x0B, 0x06}), [](auto& s) { return FIELD(s, currentStage); }, {0x06}},
        {Command({0x0C, 0x10, 0x20, 0x30}),
         [](auto& s) { return FIELD(s, color); },
         {0x10, 0x20, 0x30}},
        {Command({0x0D, 0x09, 0xFF, 0x32}),
         [](auto& s) { return FIELD(s, lighting); },
         {0x09, 0xFF, 0x32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command[0]));
        const PelmontSimState before = State();
        EXPECT_NE(c.field(before), c.expected);
        EXPECT_EQ(Set(c.command), 1);
        const PelmontSimState after = State();
        EXPECT_EQ(c.field(after), c.expected);
        EXPECT_EQ(after.transfers, before.transfers + 1);
        EXPECT_EQ(after.rejected, before.rejected);
    }
}

// Indices are 1-based for key map and macro pages. Macro page 5 lands at pages + 4 * 128, and key
// map page 2 lands 64 bytes into keyMap. Colour tables 0, 1 and 3 go to three separate arrays.
TEST_F(SimMouse, ABlockHeaderAndItsPiecesFillTheirTable) {
    Open();
    struct Case {
        std::uint8_t code;
        std::uint8_t which;
        int length;
        std::size_t offset;  // where the payload lands
    };
    const Case cases[] = {
        {0x10, 0, 24, offsetof(PelmontSimState, cycleColors)},
        {0x10, 1, 24, offsetof(PelmontSimState, stageColors)},
        {0x10, 3, 12, offsetof(PelmontSimState, recoilColors)},
        {0x11, 6, 8, offsetof(PelmontSimState, dpiCodes)},
        {0x12, 1, 64, offsetof(PelmontSimState, keyMap)},
        {0x12, 2, 64, offsetof(PelmontSimState, keyMap) + 64},
        {0x13, 1, 128, offsetof(PelmontSimState, pages)},
        {0x13, 5, 128, offsetof(PelmontSimState, pages) + 4 * 128},
        {0x13, 16, 128, offsetof(PelmontSimState, pages) + 15 * 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.code) << " " << int(c.which));
        // Seeded with code + which, so two cases never write the same bytes.
        const Bytes payload = Payload(c.length, static_cast<std::uint8_t>(c.code + c.which));
        const PelmontSimState before = State();
        ASSERT_EQ(Block(c.code, c.which, payload), 1);
        const PelmontSimState after = State();
        // The payload landed, and nothing else moved (but the DPI header's stage count).
        Bytes expected = Settings(before);
        // The expected image is the old settings with only the payload spliced in at its offset.
        // Any stray write elsewhere in the settings makes the comparison fail.
        std::copy(payload.begin(), payload.end(), expected.begin() + c.offset);
        if (c.code == 0x11) {
            // The DPI header's index byte is the stage count itself. For 0x11 with 6, stageCount
            // becomes 6 while 8 bytes fill dpiCodes.
            expected[offsetof(PelmontSimState, stageCount)] = c.which;
        }
        EXPECT_EQ(Settings(after), expected);
        EXPECT_EQ(after.rejected, before.rejected);
    }
}

TEST_F(SimMouse, AHalfSentBlockChangesNothing) {
    Open();
    const PelmontSimState before = State();
    const Bytes page = FIELD(before, pages[0]);
    // A length of 0x80 announces four 32-byte pieces. Only two of them arrive, and the page still
    // has to read as before, so pieces must not reach the table before the whole block is in.
    ASSERT_EQ(Set(Command({0x13, 0x01, 0x80})), 1);
    ASSERT_EQ(Write(Bytes(32, 0xAA)), 1);
    ASSERT_EQ(Write(Bytes(32, 0xBB)), 1);
    ASSERT_EQ(Set(Command({0x01, 0x08})), 1);  // a command drops the block
    // With the block dropped, a further piece has no header to belong to and is refused.
    EXPECT_EQ(Write(Bytes(32, 0xCC)), 0);
    const PelmontSimState after = State();
    EXPECT_EQ(FIELD(after, pages[0]), page);
}

// Each case may first run steps that must succeed, then one bad step. The bad step must return 0,
// leave all settings as they were and raise rejected by exactly one. All cases share one loaded
// library, one after another.
TEST_F(SimMouse, MalformedTransfersFailAndChangeNothing) {
    Open();
    enum Kind { kSet, kGet, kWrite };
    struct Step {
        Kind kind;
        Bytes bytes;
    };
    struct Case {
        const char* name;
        std::vector<Step> before;  // accepted
        Step bad;
    };
    Bytes badSum = Command({0x01, 0x04});
    // Flipping the lowest bit puts the byte sum one away from 0xFF.
    badSum[7] ^= 1;
    Bytes reply8B(8, 0);
    reply8B[0] = 0x8B;
    Bytes reply80(8, 0);
    reply80[0] = 0x80;
    Bytes nineBytes = Command({0x01, 0x04});
    nineBytes.push_back(0);
    const Case cases[] = {
        {"bad checksum", {}, {kSet, badSum}},
        {"command of 7 bytes", {}, {kSet, Bytes(7, 0)}},
        {"command of 9 bytes", {}, {kSet, nineBytes}},
        {"unknown code", {}, {kSet, Command({0x05, 0x01})}},
        {"colour table 2", {}, {kSet, Command({0x10, 0x02, 0x18})}},
        {"colour table of 23 bytes", {}, {kSet, Command({0x10, 0x00, 0x17})}},
        {"DPI piece of 16 bytes", {}, {kSet, Command({0x11, 0x04, 0x10})}},
        {"key map page 3", {}, {kSet, Command({0x12, 0x03, 0x40})}},
        {"macro page 17", {}, {kSet, Command({0x13, 0x11, 0x80})}},
        {"macro page 0", {}, {kSet, Command({0x13, 0x00, 0x80})}},
        {"piece without header", {}, {kWrite, Bytes(32, 0x55)}},
        {"piece of 31 bytes", {{kSet, Command({0x12, 0x01, 0x40})}}, {kWrite, Bytes(31, 0x55)}},
        {"piece of 33 bytes", {{kSet, Command({0x12, 0x01, 0x40})}}, {kWrite, Bytes(33, 0x55)}},
        {"reply without request", {}, {kGet, reply8B}},
        {"reply with another prototype", {{kSet, Command({0x83})}}, {kGet, reply80}},
        {"reply of 7 bytes", {{kSet, Command({0x80})}}, {kGet, Bytes(7, 0x80)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies the bytes because GetFeature writes into its buffer, and the case table is const.
        const auto run = [&](const Step& s) {
            Bytes b = s.bytes;
            const int n = static_cast<int>(b.size());
            return s.kind == kSet   ? SetFeature_(b.data(), n)
                   : s.kind == kGet ? GetFeature_(b.data(), n)
                                    : WriteUSB_(b.data(), n);
        };
        for (const Step& s : c.before) {
            ASSERT_EQ(run(s), 1);
        }
        const PelmontSimState before = State();
        EXPECT_EQ(run(c.bad), 0);
        const PelmontSimState after = State();
        EXPECT_EQ(Settings(after), Settings(before));
        EXPECT_EQ(after.rejected, before.rejected + 1);
    }
}

TEST_F(SimMouse, ReadRequestsAreAnsweredThroughGetFeature) {
    Open();
    ASSERT_EQ(Set(Command({0x03, 0x12, 0x34, 0x08, 0x40, 0x56, 0x78})), 1);
    int result = 0;
    // The reply's id byte is 0x8B, not the request's 0x83. The six register bytes come back as
    // written, and the reply carries its own checksum in byte 7.
    EXPECT_EQ(ReadBack(0x83, 0x8B, &result), Command({0x8B, 0x12, 0x34, 0x08, 0x40, 0x56, 0x78}));
    EXPECT_EQ(result, 1);

    // The version request is answered with 0x80 followed by the high and low version bytes from
    // the simulated state.
    const Bytes factory = ReadBack(0x80, 0x80, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(factory[1], State().versionHigh);
    EXPECT_EQ(factory[2], State().versionLow);

    ASSERT_EQ(Sim_SetVersion_(2, 7), 1);
    EXPECT_EQ(ReadBack(0x80, 0x80), Command({0x80, 0x02, 0x07}));
    // Each version part must fit in a byte, so 256 is refused.
    EXPECT_EQ(Sim_SetVersion_(256, 0), 0);
}

TEST_F(SimMouse, AnEnvironmentVersionIsAnswered) {
    Unload();
    setenv("PELMONT_SIM_VERSION", "3.14", 1);
    Load();
    Open();
    // The environment version is read as decimal major and minor: "3.14" gives 0x03 and 14, which
    // is 0x0E.
    EXPECT_EQ(ReadBack(0x80, 0x80), Command({0x80, 0x03, 0x0E}));
}

TEST_F(SimMouse, SettingsSurviveAReloadOfTheLibrary) {
    Open();
    ASSERT_EQ(Set(Command({0x01, 0x08})), 1);
    ASSERT_EQ(Block(0x13, 0x07, Payload(128, 9)), 1);
    ASSERT_EQ(Block(0x12, 0x02, Payload(64, 1)), 1);
    ASSERT_EQ(Sim_SetVersion_(4, 2), 1);
    const Bytes settings = Settings(State());

    Unload();
    // The file exists after Unload even though nothing asked for a flush, so unloading writes out
    // pending changes.
    ASSERT_TRUE(fs::exists(StatePath()));
    // Written whole: no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(StatePath().parent_path()), {}), 1);
    Load();
    EXPECT_EQ(Settings(State()), settings);
}

TEST_F(SimMouse, ADamagedStateFileGivesFactorySettings) {
    // Taken before any change while no state file exists yet, so these are the factory settings.
    const Bytes factory = Settings(State());
    Open();
    ASSERT_EQ(Set(Command({0x02, 0x02})), 1);
    ASSERT_EQ(Sim_Flush_(), 1);
    // Sim_Reload reads the settings back from the file, so buttonSet being 2 shows the flush wrote
    // it.
    ASSERT_EQ(Sim_Reload_(), 1);
    EXPECT_EQ(State().buttonSet, 2);  // read back from the file

    std::ifstream in(StatePath(), std::ios::binary);
    const Bytes image((std::istreambuf_iterator<char>(in)), {});
    // The image must be large enough that a missing or extra byte, or a changed first byte, is a
    // real corruption of a real file.
    ASSERT_GT(image.size(), 100u);
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"cut short", Bytes(image.begin(), image.end() - 1)},
        {"one byte too many",
         [&] {
             Bytes b = image;
             b.push_back(0);
             return b;
         }()},
        {"another magic",
         [&] {
             Bytes b = image;
             b[0] ^= 0xFF;
             return b;
         }()},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(StatePath(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()),
                   static_cast<std::streamsize>(c.file.size()));
        // Reload itself still reports success. The damage shows only as factory settings plus an
        // error text naming the state file.
        ASSERT_EQ(Sim_Reload_(), 1);
        EXPECT_EQ(Settings(State()), factory);
        EXPECT_NE(std::string(Pelmont_LastError_()).find("state file"), std::string::npos);
    }
}

// The setup makes three DPI stages with stage 2 current, rate 2 and button set 1. Presses then
// cycle DPI 2→3→1→2, rate 2→1→8→4→2 and mode 1→2→1. Each press must post exactly one event, change
// the field and queue a 2-byte input report.
TEST_F(SimMouse, ButtonsChangeTheMouseAndPostEvents) {
    Open();
    ASSERT_EQ(Block(0x11, 3, Payload(8, 1)), 1);  // three stages
    ASSERT_EQ(Set(Command({0x0B, 2})), 1);
    ASSERT_EQ(Set(Command({0x01, 2})), 1);
    ASSERT_EQ(Set(Command({0x02, 1})), 1);
    struct Case {
        const char* name;
        decltype(&::Sim_PressDpiButton) press;
        std::uintptr_t kind;
        std::vector<std::intptr_t> values;
        // A pointer to member lets one loop check whichever of the three fields its button
        // changes.
        std::uint8_t PelmontSimState::*field;
    };
    const Case cases[] = {
        {"dpi", Sim_PressDpiButton_, 0x0700, {3, 1, 2}, &PelmontSimState::currentStage},
        {"rate", Sim_PressRateButton_, 0x0500, {1, 8, 4, 2}, &PelmontSimState::reportRate},
        {"mode", Sim_PressModeButton_, 0x0800, {2, 1}, &PelmontSimState::buttonSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::intptr_t value : c.values) {
            ASSERT_EQ(c.press(), 1);
            const auto posted = Posted();
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].window, window_);
            EXPECT_EQ(posted[0].message, kEventMessage);
            EXPECT_EQ(posted[0].wParam, c.kind);
            EXPECT_EQ(posted[0].lParam, value);
            EXPECT_EQ(State().*c.field, value);
            // The same event as the mouse's input report.
            std::uint8_t report[8] = {};
            ASSERT_EQ(ReadUSB_(report, sizeof report), 2);
            // The report's first byte is the high byte of the event kind, so the DPI kind 0x0700
            // reads as 0x07.
            EXPECT_EQ(report[0], c.kind >> 8);
            EXPECT_EQ(report[1], value);
        }
    }
    std::uint8_t report[8] = {};
    // Every report was read exactly once above, so none are left.
    EXPECT_EQ(ReadUSB_(report, sizeof report), 0);
}

TEST_F(SimMouse, UnplugAndPlug) {
    Open();
    EXPECT_EQ(Pelmont_Status_(), PELMONT_OPEN);
    ASSERT_EQ(Sim_Unplug_(), 1);
    // A second unplug is refused, and it posts no second presence message.
    EXPECT_EQ(Sim_Unplug_(), 0);
    auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kPresenceMessage);
    EXPECT_EQ(posted[0].wParam, 0u);

    EXPECT_EQ(Pelmont_Status_(), PELMONT_ABSENT);
    EXPECT_EQ(Set(Command({0x01, 0x08})), 0);
    EXPECT_EQ(Open_ReportDevice_(), 0);
    EXPECT_EQ(Open_FeatureDevice_(), 0);
    EXPECT_EQ(Sim_PressDpiButton_(), 0);
    // While absent, a button press neither changes anything nor posts an event.
    EXPECT_TRUE(Posted().empty());

    ASSERT_EQ(Sim_Plug_(), 1);
    EXPECT_EQ(Sim_Plug_(), 0);
    posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kPresenceMessage);
    EXPECT_EQ(posted[0].wParam, 1u);
    // The channels closed with the unplug; the program opens them again.
    EXPECT_EQ(Pelmont_Status_(), PELMONT_PRESENT);
    // Plugging back gives PRESENT and not OPEN: commands fail until both channels are opened
    // again.
    EXPECT_EQ(Set(Command({0x01, 0x08})), 0);
    ASSERT_EQ(Open_FeatureDevice_(), 1);
    ASSERT_EQ(Open_ReportDevice_(), 1);
    EXPECT_EQ(Set(Command({0x01, 0x08})), 1);
}

TEST_F(SimMouse, StartsUnpluggedWhenTold) {
    Unload();
    setenv("PELMONT_SIM_PRESENT", "0", 1);
    Load();
    // PELMONT_SIM_PRESENT=0 at load starts the mouse unplugged, so even opening a channel fails.
    EXPECT_EQ(Pelmont_Status_(), PELMONT_ABSENT);
    EXPECT_EQ(Open_ReportDevice_(), 0);
}

TEST_F(SimMouse, TheNthTransferFailsWithoutEffect) {
    Open();
    // Arms a one-shot failure on the third transfer from now. The 0x01 and 0x02 commands pass,
    // 0x0B fails, and 0x0C passes again. The failed one counts as the single rejection.
    ASSERT_EQ(Sim_FailTransfer_(3), 1);
    EXPECT_EQ(Set(Command({0x01, 0x08})), 1);
    EXPECT_EQ(Set(Command({0x02, 0x02})), 1);
    EXPECT_EQ(Set(Command({0x0B, 0x05})), 0);
    EXPECT_EQ(Set(Command({0x0C, 1, 2, 3})), 1);
    const PelmontSimState s = State();
    EXPECT_EQ(s.reportRate, 8);
    EXPECT_EQ(s.buttonSet, 2);
    EXPECT_NE(s.currentStage, 5);
    EXPECT_EQ(FIELD(s, color), (Bytes{1, 2, 3}));
    EXPECT_EQ(s.rejected, 1u);

    // A failed header takes its block with it.
    ASSERT_EQ(Sim_FailTransfer_(1), 1);
    // The header is the armed transfer. Its refusal leaves no block open, so the pieces are
    // refused too and the key map page stays unchanged.
    EXPECT_EQ(Block(0x12, 1, Payload(64, 5)), 0);
    const PelmontSimState after = State();
    EXPECT_NE(FIELD(after, keyMap[0]), Payload(64, 5));
}

TEST_F(SimMouse, TransfersNeedTheirChannelAndAreLogged) {
    EXPECT_STREQ(Pelmont_Backend_(), "sim");
    EXPECT_EQ(Pelmont_Status_(), PELMONT_PRESENT);
    // The mouse is present but the feature channel is not open yet, so the command is refused.
    EXPECT_EQ(Set(Command({0x01, 0x08})), 0);
    ASSERT_EQ(Open_FeatureDevice_(), 1);
    EXPECT_EQ(Pelmont_Status_(), PELMONT_OPEN);
    EXPECT_EQ(Set(Command({0x01, 0x08})), 1);
    EXPECT_EQ(Write(Bytes(32, 0)), 0);  // the report channel is not open
    // A null buffer is refused. It is not in the call log either: three entries remain, the failed
    // set, the good set and the failed write.
    EXPECT_EQ(SetFeature_(nullptr, 8), 0);

    PelmontCall calls[8] = {};
    ASSERT_EQ(Pelmont_CallLog_(calls, 8), 3);
    EXPECT_EQ(calls[0].kind, PELMONT_CALL_SET);
    EXPECT_EQ(calls[0].result, 0);
    EXPECT_EQ(calls[1].kind, PELMONT_CALL_SET);
    EXPECT_EQ(calls[1].result, 1);
    EXPECT_EQ(Bytes(calls[1].bytes, calls[1].bytes + calls[1].length), Command({0x01, 0x08}));
    EXPECT_EQ(calls[2].kind, PELMONT_CALL_WRITE);
    EXPECT_EQ(calls[2].length, 32);
    EXPECT_EQ(calls[2].result, 0);
}

TEST_F(SimMouse, ResetGivesTheFactoryMouseBack) {
    // No state file exists yet, so these are the factory settings that Reset must restore.
    const Bytes factory = Settings(State());  // no state file yet
    Open();
    ASSERT_EQ(Block(0x12, 1, Payload(64, 7)), 1);
    ASSERT_EQ(Set(Command({0x01, 0x01})), 1);
    ASSERT_EQ(Sim_Unplug_(), 1);
    // Discards the unplug message, so only Reset's own presence message remains to be checked.
    Posted();

    // Reset restores factory settings, plugs the mouse back in, zeroes both counters and empties
    // the call log.
    ASSERT_EQ(Sim_Reset_(), 1);
    const PelmontSimState s = State();
    EXPECT_EQ(Settings(s), factory);
    EXPECT_EQ(s.plugged, 1);
    EXPECT_EQ(s.transfers, 0u);
    EXPECT_EQ(s.rejected, 0u);
    PelmontCall calls[4];
    EXPECT_EQ(Pelmont_CallLog_(calls, 4), 0);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, kPresenceMessage);
    EXPECT_EQ(posted[0].wParam, 1u);
    // Written at once: a power cycle keeps the factory settings.
    ASSERT_EQ(Sim_Reload_(), 1);
    EXPECT_EQ(Settings(State()), factory);
}

TEST_F(SimMouse, TheStateFileRemembersWhetherTheMouseIsPluggedIn) {
    ASSERT_EQ(Sim_Unplug_(), 1);
    Unload();
    Load();
    // Sim_Unplug saved the plug state, and the fresh load reads it.
    EXPECT_EQ(State().plugged, 0);
    EXPECT_EQ(Pelmont_Status_(), PELMONT_ABSENT);

    // The environment has the last word.
    Unload();
    setenv("PELMONT_SIM_PRESENT", "1", 1);
    Load();
    EXPECT_EQ(State().plugged, 1);
    // The flush runs while the environment forces the mouse present. The following reload still
    // finds it unplugged, so the forced value is never written to the file.
    ASSERT_EQ(Sim_Flush_(), 1);
    unsetenv("PELMONT_SIM_PRESENT");
    Unload();
    Load();
    EXPECT_EQ(State().plugged, 0);  // only told, not stored

    ASSERT_EQ(Sim_Plug_(), 1);
    Unload();
    Load();
    EXPECT_EQ(State().plugged, 1);
}

TEST_F(SimMouse, AStateFileWithoutThePlugIsStillRead) {
    Open();
    ASSERT_EQ(Set(Command({0x02, 0x02})), 1);
    // Nothing writes between here and the Unload, so the file already holds these settings when
    // the image is edited below.
    ASSERT_EQ(Sim_Unplug_(), 1);  // written at once
    const Bytes settings = Settings(State());
    Unload();
    // The first image kind: the same settings, version 1, no plug byte.
    std::ifstream in(StatePath(), std::ios::binary);
    Bytes image((std::istreambuf_iterator<char>(in)), {});
    in.close();
    ASSERT_GT(image.size(), 5u);
    // Removing the last byte drops the plug byte, and byte 4 is the image version, set back to 1.
    image.pop_back();
    image[4] = 1;
    std::ofstream(StatePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    Load();
    EXPECT_EQ(Settings(State()), settings);
    // An image without the plug byte loads as plugged in and sets no error.
    EXPECT_EQ(State().plugged, 1);
    EXPECT_STREQ(Pelmont_LastError_(), "");
}

TEST_F(SimMouse, OtherProcessesReachTheMouseWhileTheMonitorIsOpen) {
    quillon::pelmont::SimOptions outside;
    outside.statePath = StatePath();
    Open();
    ASSERT_EQ(Set(Command({0x01, 0x08})), 1);
    PelmontCall calls[4];
    // Confirms the one Set is logged, so the empty log after the outside reset shows the reset
    // cleared it.
    ASSERT_EQ(Pelmont_CallLog_(calls, 4), 1);

    // A client with only the state path reaches the mouse this library holds. kServed and the
    // posted event show the press went through the loaded library, and the rate dropped from 8 to
    // 4.
    auto outcome = quillon::pelmont::WorkSimulatedMouse(outside, "press rate");
    EXPECT_EQ(outcome.where, quillon::pelmont::SimOutcome::kServed);
    EXPECT_EQ(outcome.reply, "ok 4");
    auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, window_);
    EXPECT_EQ(posted[0].message, kEventMessage);
    EXPECT_EQ(posted[0].wParam, 0x0500u);
    EXPECT_EQ(posted[0].lParam, 4);
    EXPECT_EQ(State().reportRate, 4);

    // A reset from outside is the library's reset: the call log goes too.
    outcome = quillon::pelmont::WorkSimulatedMouse(outside, "reset");
    EXPECT_EQ(outcome.where, quillon::pelmont::SimOutcome::kServed);
    EXPECT_EQ(Pelmont_CallLog_(calls, 4), 0);
    EXPECT_EQ(State().transfers, 0u);
}

// The same library without PELMONT_DEVICE: hidapi over hidraw, here without
// any such mouse.
class RealLibrary : public SimMouse {};

// Without PELMONT_DEVICE the same library uses the real backend. It rejects a product id above
// 0xFFFF, opens the monitor without a device, names the missing ids in lowercase hex, and refuses
// every Sim_ call.
TEST_F(RealLibrary, LooksForTheMouseOverHidrawAndSaysWhenItIsNotThere) {
    Unload();
    unsetenv("PELMONT_DEVICE");
    Load();
    EXPECT_STREQ(Pelmont_Backend_(), "real");
    ASSERT_EQ(Set_VIDPID_(0xFFFF, 0xFFFE), 1);  // ids no device has
    EXPECT_EQ(Set_VIDPID_(0x10000, 1), 0);
    ASSERT_EQ(Open_DevMonitor_(window_, kEventMessage, kPresenceMessage), 1);
    EXPECT_EQ(Pelmont_Status_(), PELMONT_ABSENT);
    EXPECT_EQ(Open_FeatureDevice_(), 0);
    EXPECT_EQ(Open_ReportDevice_(), 0);
    EXPECT_NE(std::string(Pelmont_LastError_()).find("no mouse ffff:fffe"), std::string::npos)
        << Pelmont_LastError_();
    EXPECT_EQ(Set(Command({0x01, 0x08})), 0);
    PelmontSimState state{};
    EXPECT_EQ(Sim_GetState_(&state), 0);
    EXPECT_EQ(Sim_PressDpiButton_(), 0);
    EXPECT_TRUE(Posted().empty());
    // Unloading stops the watcher thread (checked by the unload in TearDown).
}

}  // namespace
