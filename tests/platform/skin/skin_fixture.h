/*
 * Sets up each skin test with a virtual clock made current for its lifetime, the fixture layouts
 * and a small test language, and a headless backend whose stall handler fails the test and closes
 * modal windows instead of sleeping. TearDown runs what is pending, then requires that every
 * scripted modal answer was used. It then terminates the paint manager and drains the thread's
 * queue, so nothing reaches the next test. TestWnd records notifications, clicks, custom messages
 * and lifecycle counts, then passes each to an optional callback so a test can act from inside the
 * window's own handlers.
 */
#pragma once
// What the skin tests share: a virtual clock, the fixture layouts as the
// resource path, the headless backend with a stall guard, and a window that
// records what reaches it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/skin/controls.h"
#include "platform/skin/headless_backend.h"
#include "platform/skin/user_actions.h"
#include "platform/system/clock.h"
#include "platform/system/messages.h"

namespace quillon::skin::test {

// A window that logs its notifications ("type:sender") and custom messages.
class TestWnd : public WindowImplBase {
  public:
    TestWnd(std::string className, std::string skin)
        : m_class(std::move(className)), m_skin(std::move(skin)) {}

    std::string_view GetWindowClassName() const override { return m_class; }
    std::string GetSkinFile() override { return m_skin; }
    void InitWindow() override {
        ++inits;
        if (onInit)
            onInit(*this);
    }
    // Logged before the callback and the base handler run; a null sender gives an entry such as
    // "first:" with nothing after the colon.
    void Notify(TNotifyUI& msg) override {
        const std::string sender = msg.pSender != nullptr ? msg.pSender->GetName() : "";
        log.push_back(msg.sType + ":" + sender);
        if (onNotify)
            onNotify(msg);
        WindowImplBase::Notify(msg);
    }
    void OnClick(TNotifyUI& msg) override {
        clicks.push_back(msg.pSender->GetName());
        if (onClick)
            onClick(msg);
    }
    // Each custom message is recorded with this window's handle first; with no callback it is
    // reported unhandled and 0 is returned.
    LRESULT HandleCustomMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam,
                                bool& bHandled) override {
        messages.push_back(sys::Message{GetHWND(), uMsg, wParam, lParam});
        if (onMessage)
            return onMessage(uMsg, wParam, lParam, bHandled);
        bHandled = false;
        return 0;
    }
    LRESULT OnDestroy(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        ++destroys;
        if (quitOnDestroy)
            sys::PostQuitMessage(0);
        return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
    }
    // The base runs first and the delete comes last, since no member may be touched after it;
    // deleteOnFinal suits only windows made with new.
    void OnFinalMessage(sys::WindowHandle hWnd) override {
        ++finals;
        WindowImplBase::OnFinalMessage(hWnd);
        if (deleteOnFinal)
            delete this;
    }
    // Exposes the notification table to tests.
    void Handle(std::string_view type, NotifyHandler handler) {
        OnNotify(type, std::move(handler));
    }

    CPaintManagerUI& Pm() { return m_pm; }
    template <class T>
    T* Get(std::string_view name) {
        return m_pm.FindControlAs<T>(name);
    }
    // Notifications of the given type, in order ("type:sender").
    std::vector<std::string> Logged(std::string_view type) const {
        std::vector<std::string> out;
        for (const auto& l : log) {
            if (l.compare(0, type.size() + 1, std::string(type) + ":") == 0)
                out.push_back(l);
        }
        return out;
    }

    std::vector<std::string> log;
    std::vector<std::string> clicks;
    std::vector<sys::Message> messages;
    int inits = 0;
    int destroys = 0;
    int finals = 0;
    bool quitOnDestroy = false;
    bool deleteOnFinal = false;
    std::function<void(TestWnd&)> onInit;
    std::function<void(TNotifyUI&)> onNotify;
    std::function<void(TNotifyUI&)> onClick;
    std::function<LRESULT(std::uint32_t, WPARAM, LPARAM, bool&)> onMessage;

  private:
    std::string m_class;
    std::string m_skin;
};

class SkinTest : public ::testing::Test {
  protected:
    // m_scope is built from m_clock, which works only because m_clock is declared first and so is
    // initialised first.
    SkinTest() : m_scope(m_clock) {}

    void SetUp() override {
        CPaintManagerUI::SetResourcePath(SKIN_TEST_RES_DIR);
        CResourceManager::GetInstance()->LoadLanguageFromString(
            "<Language name='Test'>"
            "<Text key='title_text'>Title</Text><Text key='apply_text'>Apply</Text>"
            "<Text key='ok_text'>OK</Text><Text key='cancel_text'>Cancel</Text>"
            "<Text key='configuration_text'>Configuration</Text><Text key='exit_text'>Exit</Text>"
            "</Language>");
        Headless().SetWorkArea(Rect{0, 0, 1920, 1040});
        // A modal loop with nothing left to happen would sleep forever.
        Headless().SetStallHandler([this] {
            ++stalls;
            ADD_FAILURE() << "the UI loop would wait forever";
            for (CWindowWnd* w : CWindowWnd::AllWindows()) {
                if (w->IsModal())
                    w->Close(0xDEAD);
            }
            return true;
        });
        ui::ClearModalScripts();
    }

    void TearDown() override {
        // Pending work runs first so that a scripted dialog still queued can open before the
        // unused scripts are counted.
        ui::PumpPending();
        EXPECT_EQ(ui::PendingModalScripts(), 0u) << "a scripted dialog never opened";
        ui::ClearModalScripts();
        CPaintManagerUI::Term();
        // Cleared after Term so windows taken down there still have the handler; the loop below
        // discards leftover messages.
        Headless().SetStallHandler(nullptr);
        sys::Message m;
        while (sys::ThisThreadQueue().Peek(m)) {
        }
    }

    static HeadlessBackend& Headless() { return DefaultHeadlessBackend(); }

    // Creates a visible window of the layout at (x, y) with its own size.
    static void Open(TestWnd& w, sys::WindowHandle owner = 0, int x = 100, int y = 100) {
        ASSERT_NE(w.Create(owner, "test", WS_POPUP | WS_VISIBLE, 0, x, y, 10, 10), 0u);
        ui::PumpPending();
    }

    // Time starts at 1000 ms, so a 5000 ms timer set at once fires at 6000.
    sys::VirtualClock m_clock{1000};
    sys::ScopedClock m_scope;
    int stalls = 0;
};

}  // namespace quillon::skin::test
