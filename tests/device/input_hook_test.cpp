// The input hook binding: what reaches the library, what is refused when it
// is missing or incomplete, and what the user is told; with fakes and with the
// built Tovrin.so.

#include "device/input_hook.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/input_hook/tovrin.h"

namespace quillon {
namespace {

// Every call the fakes took, as "name(argument)".
struct CallLog {
    // Filled by the fakes in call order; each fake holds the log by reference, so it must outlive
    // the library built on it.
    std::vector<std::string> calls;
};

// Every function of the binding is set, so the result counts as complete; capture is what
// Tovrin_Capture will report.
InputHookLibrary FakeLibrary(CallLog& log, int capture = TOVRIN_CAPTURE_EVERYWHERE) {
    InputHookLibrary l;
    const auto record = [&log](std::string name) {
        // Each argument is appended with std::to_string and no separator, which reads right for
        // the calls made here, which pass at most one argument; every fake returns 1.
        return [&log, name](auto... args) {
            std::string call = name + "(";
            ((call += std::to_string(args)), ...);
            log.calls.push_back(call + ")");
            return 1;
        };
    };
    l.installhook = record("installhook");
    l.removehook = record("removehook");
    l.enablehook = record("enablehook");
    l.installmousehook = record("installmousehook");
    l.removemousehook = record("removemousehook");
    l.enablemousehook = record("enablemousehook");
    l.MouseMoveHook = record("MouseMoveHook");
    l.Tovrin_Capture = [capture] { return capture; };
    return l;
}

using Calls = std::vector<std::string>;

TEST(InputHook, CallsReachTheLibraryAndAnInstalledHookIsRemovedAtTheEnd) {
    CallLog log;
    {
        InputHook hook(FakeLibrary(log));
        ASSERT_TRUE(hook.Bound());
        // The recording's start and stop.
        EXPECT_TRUE(hook.InstallKeyHook(7));
        EXPECT_TRUE(hook.InstallMouseHook(7));
        hook.EnableKeyHook(true);
        hook.EnableMouseHook(false);
        hook.RemoveKeyHook();
        hook.RemoveMouseHook();
        // Each wrapper passes its argument straight through, so enable(true) arrives as 1.
        EXPECT_EQ(log.calls, (Calls{"installhook(7)", "installmousehook(7)", "enablehook(1)",
                                    "enablemousehook(0)", "removehook()", "removemousehook()"}));
        log.calls.clear();
        // Left installed: the holder's end removes it, once.
        EXPECT_TRUE(hook.InstallKeyHook(9));
        // The move hands the installed hook to moved, and the moved-from hook must not remove it
        // again, so only one removehook appears when both go out of scope.
        InputHook moved = std::move(hook);
        EXPECT_EQ(log.calls, Calls{"installhook(9)"});
    }
    // Only the key hook was left installed, so only removehook follows; the mouse hook was removed
    // earlier and is not removed twice.
    EXPECT_EQ(log.calls, (Calls{"installhook(9)", "removehook()"}));
}

TEST(InputHook, MissingOrIncompleteLibraryIsNeverCalled) {
    CallLog log;
    InputHookLibrary incomplete = FakeLibrary(log);
    // One missing function is enough for the whole binding to count as unbound.
    incomplete.MouseMoveHook = nullptr;
    InputHook partial(std::move(incomplete));
    InputHook none;
    // A partial binding and a default-constructed hook must behave alike: installs are refused,
    // while enables and removes do nothing.
    for (InputHook* hook : {&partial, &none}) {
        EXPECT_FALSE(hook->Bound());
        EXPECT_EQ(hook->Reach(), CaptureReach::kUnavailable);
        EXPECT_STREQ(hook->NoticeTextKey(), "capture_unavailable_text");
        EXPECT_FALSE(hook->InstallKeyHook(7));
        EXPECT_FALSE(hook->InstallMouseHook(7));
        hook->EnableKeyHook(true);
        hook->EnableMouseHook(true);
        hook->RemoveKeyHook();
        hook->RemoveMouseHook();
    }
    // Not even the functions the partial library does have were called.
    EXPECT_EQ(log.calls, Calls{});

    InputHookLibrary bound;
    // A folder without the library makes the bind return false and leaves the binding incomplete.
    EXPECT_FALSE(BindInputHookLibrary(bound, ::testing::TempDir() + "/no-such-folder"));
    EXPECT_FALSE(bound.Complete());
    EXPECT_FALSE(InputHook::Load(::testing::TempDir() + "/no-such-folder").Bound());
}

TEST(InputHook, WhatTheUserIsToldFollowsTheCapture) {
    struct Case {
        int capture;
        CaptureReach reach;
        const char* text;
    };
    const Case cases[] = {
        {TOVRIN_CAPTURE_EVERYWHERE, CaptureReach::kEverywhere, ""},
        {TOVRIN_CAPTURE_FOCUS, CaptureReach::kFocusOnly, "capture_focus_only_text"},
        {TOVRIN_CAPTURE_NONE, CaptureReach::kUnavailable, "capture_unavailable_text"},
    };
    // Capture everywhere needs no notice, so its key is empty; the other two cases name a text in
    // the language file.
    for (const Case& c : cases) {
        CallLog log;
        InputHook hook(FakeLibrary(log, c.capture));
        EXPECT_EQ(hook.Reach(), c.reach) << c.capture;
        EXPECT_STREQ(hook.NoticeTextKey(), c.text) << c.capture;
    }
    // The language file has both texts.
    std::ifstream in(QUILLON_LANGUAGE_FILE);
    // The whole file is read into one string and searched for the two key attributes.
    const std::string language{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(language.find("key=\"capture_unavailable_text\""), std::string::npos);
    EXPECT_NE(language.find("key=\"capture_focus_only_text\""), std::string::npos);
}

class RealInputHook : public ::testing::Test {
  protected:
    // Both variables are saved, with had telling unset apart from empty, so that TearDown can
    // restore whatever the test changed.
    void SetUp() override {
        for (const char* name : {"TOVRIN_SOURCE", "DISPLAY"}) {
            const char* value = getenv(name);
            saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
        }
        // Messages the hook sends to this handle land in queue_, which the tests peek.
        window_ = sys::RegisterWindowHandle(queue_);
    }
    void TearDown() override {
        // The window is unregistered before the environment is restored.
        sys::UnregisterWindowHandle(window_);
        for (const Saved& s : saved_) {
            s.had ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
        }
    }

    struct Saved {
        const char* name;
        bool had;
        std::string value;
    };
    std::vector<Saved> saved_;
    sys::MessageQueue queue_;
    sys::WindowHandle window_ = 0;
};

TEST_F(RealInputHook, TheBuiltLibraryHooksThroughTheBinding) {
    // The script source reports capture everywhere and lets the test inject events through the
    // library.
    setenv("TOVRIN_SOURCE", "script", 1);
    InputHook hook = InputHook::Load(QUILLON_TOVRIN_DIR);
    ASSERT_TRUE(hook.Bound());
    EXPECT_EQ(hook.Reach(), CaptureReach::kEverywhere);
    EXPECT_STREQ(hook.NoticeTextKey(), "");

    // The injection entry point is bound straight from the library file, outside the InputHook
    // binding under test.
    const auto script = sys::DynamicLibrary::FromPath(std::string(QUILLON_TOVRIN_DIR) + "/" +
                                                      kInputHookLibraryFileName)
                            .Bind<Tovrin_ScriptEvent_t>("Tovrin_ScriptEvent");
    ASSERT_NE(script, nullptr);
    {
        // A second InputHook on the same library owns its own installed hook, standing in for a
        // dialog.
        InputHook dialog = InputHook::Load(QUILLON_TOVRIN_DIR);
        ASSERT_TRUE(dialog.InstallKeyHook(window_));
        dialog.EnableKeyHook(true);
        // A key press with the hook enabled returns 1 and posts one key message.
        EXPECT_EQ(script(EV_KEY, KEY_DELETE, 1), 1);
        sys::Message m;
        ASSERT_TRUE(queue_.Peek(m));
        EXPECT_EQ(m.message, kKeyHookMessage);
        EXPECT_EQ(m.wParam, 0x2Eu);
        EXPECT_EQ(m.lParam, 0);
        // The dialog goes without removing its hook itself.
    }
    // Once the dialog's binding is destroyed its hook is gone: the release returns 0 and nothing
    // is posted.
    EXPECT_EQ(script(EV_KEY, KEY_DELETE, 0), 0);
    EXPECT_EQ(queue_.Size(), 0u);
}

TEST_F(RealInputHook, OurWindowsOnlyOrNothingIsSaid) {
    InputHook hook = InputHook::Load(QUILLON_TOVRIN_DIR);
    ASSERT_TRUE(hook.Bound());
    // The variable is set after Load, so Reach is read from the library at the time of the call,
    // not at binding.
    setenv("TOVRIN_SOURCE", "window", 1);
    EXPECT_EQ(hook.Reach(), CaptureReach::kFocusOnly);
    EXPECT_STREQ(hook.NoticeTextKey(), "capture_focus_only_text");
    // What our windows feed is what the hook reports.
    const InputHookFeed feed = BindInputHookFeed(QUILLON_TOVRIN_DIR);
    ASSERT_TRUE(feed.Tovrin_FeedKey && feed.Tovrin_FeedButton && feed.Tovrin_FeedWheel);
    ASSERT_TRUE(hook.InstallKeyHook(window_));
    ASSERT_TRUE(hook.InstallMouseHook(window_));
    EXPECT_EQ(feed.Tovrin_FeedKey(5, 0), 1);  // B
    EXPECT_EQ(feed.Tovrin_FeedButton(TOVRIN_BUTTON_BACK, 0), 1);
    sys::Message key;
    sys::Message button;
    ASSERT_TRUE(queue_.Peek(key));
    ASSERT_TRUE(queue_.Peek(button));
    EXPECT_EQ((std::vector<long long>{key.message, static_cast<long long>(key.wParam)}),
              (std::vector<long long>{kKeyHookMessage, 'B'}));
    EXPECT_EQ((std::vector<long long>{button.message, static_cast<long long>(button.wParam),
                                      button.lParam}),
              (std::vector<long long>{kMouseHookMessage, 0x20B, 1}));
    hook.RemoveKeyHook();
    hook.RemoveMouseHook();
    // With both hooks removed, fed input is no longer taken.
    EXPECT_EQ(feed.Tovrin_FeedKey(5, 1), 0);
    EXPECT_TRUE(BindInputHookFeed(::testing::TempDir() + "/no-such-folder").Tovrin_FeedKey ==
                nullptr);
    // Reach follows the environment on each call: with this source and display it reports
    // unavailable, and installs are then refused.
    setenv("TOVRIN_SOURCE", "x11", 1);
    setenv("DISPLAY", ":4999", 1);
    EXPECT_EQ(hook.Reach(), CaptureReach::kUnavailable);
    EXPECT_FALSE(hook.InstallKeyHook(window_));
    EXPECT_FALSE(hook.InstallMouseHook(window_));
}

}  // namespace
}  // namespace quillon
