// Windows: placement and states, routing to virtual windows, modal loops with
// scripted answers, timers on the virtual clock, messages from other threads,
// and handlers that close their own window.

#include <gmock/gmock.h>

#include <thread>
#include <utility>

#include "tests/platform/skin/skin_fixture.h"

namespace quillon::skin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using WindowTest = SkinTest;

TEST_F(WindowTest, PlacementAndStates) {
    TestWnd main("Quillon", "gallery.xml");
    ASSERT_NE(main.Create(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572), 0u);
    EXPECT_EQ(main.inits, 1);
    EXPECT_TRUE(main.IsVisible());
    EXPECT_EQ(CWindowWnd::GetForeground(), &main);
    main.CenterWindow();  // no owner: on the work area, at the layout's size
    EXPECT_EQ(main.GetWindowRect(), (Rect{660, 320, 1260, 720}));
    EXPECT_EQ(Headless().Find(&main)->rect, main.GetWindowRect());

    TestWnd dialog("MsgWnd", "dialog.xml");
    ASSERT_NE(dialog.Create(main.GetHWND(), "MsgWnd", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 800, 800),
              0u);
    EXPECT_FALSE(dialog.IsVisible());
    dialog.CenterWindow();  // on its owner
    EXPECT_EQ(dialog.GetWindowRect(), (Rect{810, 440, 1110, 600}));

    struct Step {
        int command;
        bool visible, minimized;
    } steps[] = {
        {SW_HIDE, false, false},   {SW_SHOW, true, false},  {SW_MINIMIZE, true, true},
        {SW_RESTORE, true, false}, {SW_HIDE, false, false}, {SW_RESTORE, true, false},
    };
    for (const Step& s : steps) {
        main.ShowWindowCmd(s.command);
        EXPECT_EQ(main.IsVisible(), s.visible) << s.command;
        EXPECT_EQ(main.IsMinimized(), s.minimized) << s.command;
        EXPECT_EQ(Headless().Find(&main)->visible, s.visible) << s.command;
    }
    main.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(main.IsMinimized());
    main.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(main.IsMinimized());
    main.BringToFront();
    EXPECT_EQ(CWindowWnd::GetForeground(), &main);
    // A topmost tool window shows without taking the foreground.
    TestWnd indicator("DPIWnd", "dialog.xml");
    ASSERT_NE(indicator.Create(main.GetHWND(), "", WS_POPUP | WS_VISIBLE,
                               WS_EX_TOPMOST | WS_EX_TOOLWINDOW, 0, 0, 800, 800),
              0u);
    EXPECT_TRUE(indicator.IsVisible());
    EXPECT_TRUE(Headless().Find(&indicator)->topMost);
    EXPECT_EQ(CWindowWnd::GetForeground(), &main);
    indicator.MoveWindow(Rect{20, 20, 170, 170});
    EXPECT_EQ(Headless().Find(&indicator)->rect, (Rect{20, 20, 170, 170}));
    indicator.DestroyWindow();

    // Top-level windows are found by class; owned ones are not top-level.
    EXPECT_EQ(CWindowWnd::FindWindow("Quillon"), &main);
    EXPECT_EQ(CWindowWnd::FindWindow("MsgWnd"), nullptr);
    EXPECT_EQ(CWindowWnd::FindWindow("Quillon", "other title"), nullptr);
    dialog.DestroyWindow();
    main.DestroyWindow();
    EXPECT_EQ(CWindowWnd::FindWindow("Quillon"), nullptr);  // closing counts as gone
    ui::PumpPending();
    EXPECT_FALSE(main.IsWindow());
    EXPECT_EQ(main.finals, 1);
}

class Page : public CNotifyPump {
  public:
    Page() {
        OnNotify("click",
                 [this](TNotifyUI& msg) { log.push_back("click:" + msg.pSender->GetName()); });
        OnNotify("textchanged",
                 [this](TNotifyUI& msg) { log.push_back("text:" + msg.pSender->GetName()); });
    }
    std::vector<std::string> log;
};

TEST_F(WindowTest, PageNotificationsGoToTheirVirtualWindow) {
    TestWnd main("Quillon", "gallery.xml");
    Page pageA, pageB;
    ASSERT_TRUE(main.AddVirtualWnd("PageA", &pageA));
    ASSERT_TRUE(main.AddVirtualWnd("PageB", &pageB));
    EXPECT_FALSE(main.AddVirtualWnd("PageA", &pageB));
    Open(main);
    ASSERT_TRUE(ui::Click(main, "page_btn"));
    ASSERT_TRUE(ui::TypeText(main, "edit_name", "x"));
    ASSERT_TRUE(ui::Click(main, "btn_apply"));
    main.Get<CTabLayoutUI>("pages")->SelectItem(2);
    ASSERT_TRUE(
        ui::Click(main, "stray_btn"));  // its page is not registered: the window's own table
    EXPECT_THAT(pageA.log, ElementsAre("click:page_btn", "text:edit_name"));
    EXPECT_THAT(pageB.log, IsEmpty());
    EXPECT_THAT(main.clicks, ElementsAre("btn_apply", "stray_btn"));
    EXPECT_TRUE(main.RemoveVirtualWnd("PageA"));
    main.Get<CTabLayoutUI>("pages")->SelectItem(0);
    ASSERT_TRUE(ui::Click(main, "page_btn"));
    EXPECT_THAT(main.clicks, ElementsAre("btn_apply", "stray_btn", "page_btn"));
    main.DestroyWindow();
}

// A dialog as the program runs them: owned, centred, modal.
unsigned RunDialog(TestWnd& dialog, sys::WindowHandle owner) {
    dialog.Create(owner, "MsgWnd", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, 800, 800);
    dialog.CenterWindow();
    return dialog.ShowModal();
}

TEST_F(WindowTest, WindowsCreatedShownAppearOnlyWhereTheirCreatorPutThem) {
    TestWnd main("Quillon", "gallery.xml");
    ASSERT_NE(main.Create(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572), 0u);
    main.CenterWindow();
    HeadlessWindow* native = Headless().Find(&main);
    EXPECT_TRUE(main.IsVisible());
    EXPECT_EQ(CWindowWnd::GetForeground(), &main);
    EXPECT_FALSE(native->visible);  // on the screen from the next pump
    ui::PumpPending();
    EXPECT_TRUE(native->visible);
    EXPECT_THAT(native->shownAt, ElementsAre(Rect{660, 320, 1260, 720}));
    EXPECT_EQ(native->raised, 1);

    // A message box: created shown, centred on its owner, run modal.
    TestWnd dialog("MsgWnd", "dialog.xml");
    ui::WhenModal("MsgWnd", [](CWindowWnd& w) {
        EXPECT_THAT(Headless().Find(&w)->shownAt, ElementsAre(Rect{810, 440, 1110, 600}));
        w.Close(IDOK);
    });
    EXPECT_EQ(RunDialog(dialog, main.GetHWND()), IDOK);

    // Hidden again before the pump: it never reached the screen.
    TestWnd brief("Brief", "dialog.xml");
    ASSERT_NE(brief.Create(main.GetHWND(), "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 800), 0u);
    brief.ShowWindow(false);
    ui::PumpPending();
    EXPECT_THAT(Headless().Find(&brief)->shownAt, IsEmpty());
    brief.DestroyWindow();
    main.DestroyWindow();
}

TEST_F(WindowTest, ModalDialogsReturnWhatCloseGaveAndNest) {
    TestWnd main("Quillon", "gallery.xml");
    Open(main);
    auto closeWith = [](TestWnd& d) {
        d.onClick = [&d](TNotifyUI& msg) {
            const std::string& name = msg.pSender->GetName();
            if (name == "ok_btn")
                d.Close(1);
            if (name == "cancel_btn" || name == "exit_btn")
                d.Close(0);
        };
    };
    const struct {
        const char* button;
        unsigned result;
    } answers[] = {{"ok_btn", 1}, {"cancel_btn", 0}, {"exit_btn", 0}};
    for (const auto& a : answers) {
        TestWnd dialog("MsgWnd", "dialog.xml");
        closeWith(dialog);
        ui::WhenModal("MsgWnd", [&](CWindowWnd& w) {
            EXPECT_FALSE(main.IsEnabled());              // the owner is off meanwhile
            EXPECT_FALSE(ui::Click(main, "btn_apply"));  // and takes no clicks
            EXPECT_TRUE(ui::Click(w, a.button));
        });
        EXPECT_EQ(RunDialog(dialog, main.GetHWND()), a.result) << a.button;
        EXPECT_FALSE(dialog.IsWindow());
        EXPECT_TRUE(main.IsEnabled());
        EXPECT_EQ(CWindowWnd::GetForeground(), &main);
    }
    // The window system's close button gives 0.
    {
        TestWnd dialog("MsgWnd", "dialog.xml");
        ui::WhenModal("MsgWnd", [](CWindowWnd& w) { EXPECT_TRUE(ui::CloseWindow(w)); });
        EXPECT_EQ(RunDialog(dialog, main.GetHWND()), 0u);
    }
    // A dialog opens another from its own click handler; the inner answer
    // comes first, then the outer one.
    TestWnd outer("MsgWnd", "dialog.xml");
    TestWnd inner("InnerWnd", "dialog.xml");
    closeWith(inner);
    unsigned innerResult = 99;
    outer.onClick = [&](TNotifyUI& msg) {
        if (msg.pSender->GetName() == "open_btn") {
            innerResult = RunDialog(inner, outer.GetHWND());
            outer.Close(innerResult + 10);
        }
    };
    std::vector<std::string> order;
    ui::WhenModal("MsgWnd", [&](CWindowWnd& w) {
        order.push_back("outer");
        EXPECT_TRUE(ui::Click(w, "open_btn"));
    });
    ui::WhenModal("InnerWnd", [&](CWindowWnd& w) {
        order.push_back("inner");
        EXPECT_FALSE(outer.IsEnabled());
        EXPECT_TRUE(ui::Click(w, "ok_btn"));
    });
    EXPECT_EQ(RunDialog(outer, main.GetHWND()), 11u);
    EXPECT_EQ(innerResult, 1u);
    EXPECT_THAT(order, ElementsAre("outer", "inner"));
    EXPECT_EQ(stalls, 0);
    main.DestroyWindow();
}

TEST_F(WindowTest, TextInputFollowsTheWindowThatHasTheKeyboard) {
    // Text input is one switch for the whole program, as the window system's
    // is: on while the window with the keyboard has an edit field focused.
    TestWnd main("Quillon", "gallery.xml");
    Open(main);
    auto typing = [] { return Headless().TextInputActive(); };
    EXPECT_FALSE(typing());
    ASSERT_TRUE(ui::Focus(main, "edit_name"));
    EXPECT_TRUE(typing());
    EXPECT_EQ(Headless().TextInputCaret(), ui::Find(main, "edit_name")->GetPos());

    // A modal dialog takes the keyboard and its button the focus. The main
    // window's field focused from code meanwhile waits for the keyboard to
    // come back, which it does when the dialog ends.
    TestWnd dialog("MsgWnd", "dialog.xml");
    ui::WhenModal("MsgWnd", [&](CWindowWnd& w) {
        EXPECT_FALSE(typing());
        EXPECT_TRUE(ui::Click(w, "open_btn"));
        main.Pm().SetFocus(ui::Find(main, "edit_number"));
        EXPECT_FALSE(typing());
        w.Close(IDOK);
    });
    RunDialog(dialog, main.GetHWND());
    EXPECT_TRUE(typing());
    EXPECT_EQ(Headless().TextInputCaret(), ui::Find(main, "edit_number")->GetPos());

    // A pop-up menu: choosing an item focuses it; the field that still has
    // the main window's focus takes typing again once the menu is gone, and
    // a click on it keeps it so.
    CMenuWnd menu;
    menu.Init(nullptr, "menu.xml", Point{200, 200}, &main.Pm());
    EXPECT_FALSE(typing());
    ASSERT_TRUE(ui::ChooseMenuItem(menu, "configuration"));
    ui::PumpPending();
    ASSERT_FALSE(menu.IsWindow());
    EXPECT_TRUE(typing());
    ASSERT_TRUE(ui::Click(main, "edit_number"));
    EXPECT_TRUE(typing());
    ASSERT_TRUE(ui::TypeText(main, "edit_number", "42"));
    EXPECT_EQ(ui::Find(main, "edit_number")->GetText(), "42");

    // Another control of the window with the keyboard: typing stops.
    ASSERT_TRUE(ui::Click(main, "btn_plain"));
    EXPECT_FALSE(typing());
    main.DestroyWindow();
}

// A window that notes what it is told of its activity and visibility.
class WatchedWnd : public TestWnd {
  public:
    WatchedWnd(std::string className, std::string skin, std::vector<std::string>& events)
        : TestWnd(std::move(className), std::move(skin)), m_events(events) {}
    LRESULT OnActivate(std::uint32_t, WPARAM wParam, LPARAM, bool&) override {
        m_events.push_back(std::string(GetWindowClassName()) +
                           (wParam == WA_INACTIVE ? " inactive" : " active"));
        return 0;
    }
    LRESULT OnShowWindow(std::uint32_t, WPARAM wParam, LPARAM, bool&) override {
        m_events.push_back(std::string(GetWindowClassName()) +
                           (wParam != 0 ? " shown" : " hidden"));
        return 0;
    }

  private:
    std::vector<std::string>& m_events;
};

TEST_F(WindowTest, AWindowIsToldWhenItGainsOrLosesTheKeyboardOrTheScreen) {
    std::vector<std::string> events;
    const auto taken = [&events] { return std::exchange(events, {}); };
    WatchedWnd main("Quillon", "gallery.xml", events);
    ASSERT_NE(main.Create(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572), 0u);
    EXPECT_THAT(taken(), ElementsAre("Quillon active"));
    EXPECT_TRUE(main.IsActive());

    // A dialog takes the keyboard; closing it does not by itself give it back.
    WatchedWnd dialog("MsgWnd", "dialog.xml", events);
    ASSERT_NE(dialog.Create(main.GetHWND(), "MsgWnd", WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 160),
              0u);
    EXPECT_THAT(taken(), ElementsAre("Quillon inactive", "MsgWnd active"));
    dialog.DestroyWindow();
    EXPECT_THAT(taken(), ElementsAre("MsgWnd inactive", "MsgWnd hidden"));
    ui::PumpPending();
    ASSERT_TRUE(ui::ActivateWindow(main));
    EXPECT_THAT(taken(), ElementsAre("Quillon active"));

    // The user goes to another program and comes back.
    ui::SwitchToOtherProgram();
    EXPECT_THAT(taken(), ElementsAre("Quillon inactive"));
    EXPECT_FALSE(main.IsActive());
    EXPECT_EQ(CWindowWnd::GetForeground(), nullptr);
    ASSERT_TRUE(ui::ActivateWindow(main));
    EXPECT_THAT(taken(), ElementsAre("Quillon active"));
    ASSERT_TRUE(ui::ActivateWindow(main));
    EXPECT_THAT(taken(), IsEmpty()) << "told of changes only";

    // Minimised and restored, hidden and shown.
    main.Minimize();
    EXPECT_THAT(taken(), ElementsAre("Quillon inactive", "Quillon hidden"));
    main.Restore();
    EXPECT_THAT(taken(), ElementsAre("Quillon active", "Quillon shown"));
    main.ShowWindow(false);
    EXPECT_THAT(taken(), ElementsAre("Quillon inactive", "Quillon hidden"));
    EXPECT_FALSE(main.IsActive());
    main.ShowWindow(false);
    EXPECT_THAT(taken(), IsEmpty());
    main.ShowWindow(true);
    EXPECT_THAT(taken(), ElementsAre("Quillon active", "Quillon shown"));
    main.DestroyWindow();
    EXPECT_THAT(taken(), ElementsAre("Quillon inactive", "Quillon hidden"));
    ui::PumpPending();
}

TEST_F(WindowTest, ModalLoopsLetTimeAndMessagesRun) {
    TestWnd main("Quillon", "gallery.xml");
    Open(main);
    main.SetTimer(52, 2000);
    TestWnd dialog("MsgWnd", "dialog.xml");
    dialog.onMessage = [&](std::uint32_t msg, WPARAM, LPARAM, bool& handled) {
        handled = false;
        if (msg == WM_TIMER)
            dialog.Close(7);
        return LRESULT{0};
    };
    ui::WhenModal("MsgWnd", [&](CWindowWnd& w) {
        w.SetTimer(1, 5000);                             // the dialog's own timer ends it
        sys::PostMessage(main.GetHWND(), 1129, 0, 400);  // the owner still gets messages
    });
    EXPECT_EQ(RunDialog(dialog, main.GetHWND()), 7u);
    EXPECT_EQ(m_clock.Now(), 1000 + 5000);
    std::vector<std::uint32_t> seen;
    for (const auto& m : main.messages)
        seen.push_back(m.message);
    EXPECT_THAT(seen,
                ElementsAre(WM_SIZE, 1129u, WM_TIMER, WM_TIMER));  // timer 52 at 3000 and 5000
    main.DestroyWindow();
}

TEST_F(WindowTest, TimersFireInTimeOrderOnTheVirtualClock) {
    TestWnd main("Quillon", "gallery.xml");
    Open(main);
    std::vector<std::string> fired;
    main.onMessage = [&](std::uint32_t msg, WPARAM w, LPARAM, bool& handled) {
        handled = false;
        if (msg == WM_TIMER)
            fired.push_back("wnd" + std::to_string(w) + "@" + std::to_string(m_clock.Now()));
        return LRESULT{0};
    };
    main.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == "timer") {
            fired.push_back(msg.pSender->GetName() + std::to_string(msg.wParam) + "@" +
                            std::to_string(m_clock.Now()));
            if (msg.wParam == 1000)
                msg.pSender->KillTimer(1000);  // a one-shot, as the pickers use it
        }
    };
    auto* list = main.Get<CControlUI>("list");
    ASSERT_TRUE(list->SetTimer(1000, 100));
    ASSERT_TRUE(main.SetTimer(52, 250));
    ASSERT_TRUE(main.Get<CControlUI>("slider")->SetTimer(3, 150));
    ui::PumpFor(99);
    EXPECT_THAT(fired, IsEmpty());
    ui::PumpFor(401);  // to 1500
    EXPECT_THAT(fired, ElementsAre("list1000@1100", "slider3@1150", "wnd52@1250", "slider3@1300",
                                   "slider3@1450", "wnd52@1500"));
    // Restarting a timer moves its deadline (the DPI indicator's two seconds).
    fired.clear();
    main.KillTimer(52);
    main.Get<CControlUI>("slider")->KillTimer(3);
    for (int i = 0; i < 3; ++i) {
        main.SetTimer(52, 2000);
        ui::PumpFor(500);
    }
    EXPECT_THAT(fired, IsEmpty());
    ui::PumpFor(1500);
    EXPECT_THAT(fired, ElementsAre("wnd52@4500"));
    main.KillTimer(52);
    // Timers go with their window.
    main.SetTimer(9, 10);
    main.DestroyWindow();
    ui::PumpFor(100);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(WindowTest, HandlersMayCloseTheirWindowAndMessagesComeFromAnyThread) {
    auto* main = new TestWnd("Quillon", "gallery.xml");
    main->quitOnDestroy = true;
    main->deleteOnFinal = true;  // like a window that deletes itself
    Open(*main);
    std::vector<std::pair<std::uint32_t, LPARAM>> got;
    main->onMessage = [&](std::uint32_t msg, WPARAM, LPARAM l, bool& handled) {
        handled = msg >= WM_USER;
        if (handled)
            got.emplace_back(msg, l);
        return LRESULT{0};
    };
    const sys::WindowHandle handle = main->GetHWND();
    std::thread worker([handle] {
        for (int i = 0; i < 50; ++i)
            sys::PostMessage(handle, 1325, 0, i);
    });
    worker.join();
    ui::PumpPending();
    // The click handler destroys the window and then keeps using its control.
    main->onClick = [main](TNotifyUI& msg) {
        main->DestroyWindow();
        msg.pSender->SetText("still here");
        EXPECT_TRUE(main->IsClosing());
    };
    ASSERT_TRUE(ui::Click(*main, "btn_plain"));
    EXPECT_EQ(CWindowWnd::FromHandle(handle), main);  // torn down at the next pump
    CPaintManagerUI::MessageLoop();                   // ends with the quit from OnDestroy
    EXPECT_EQ(CWindowWnd::FromHandle(handle), nullptr);
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(got[i].second, i);
    EXPECT_FALSE(sys::PostMessage(handle, 1325, 0, 0));  // the handle is gone
}

TEST_F(WindowTest, DestroyedWhileStartingUpStillEndsTheProgram) {
    TestWnd main("Quillon", "gallery.xml");
    main.quitOnDestroy = true;
    main.onInit = [](TestWnd& w) { w.DestroyWindow(); };  // as a firmware hand-off would
    const sys::WindowHandle handle = main.Create(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572);
    EXPECT_NE(handle, 0u);
    EXPECT_FALSE(main.IsVisible());
    main.ShowWindowCmd(SW_HIDE);
    CPaintManagerUI::MessageLoop();
    EXPECT_EQ(main.destroys, 1);
    EXPECT_FALSE(main.IsWindow());
}

TEST_F(WindowTest, ObjectsDeletedWithTheirWindowOpenLeaveNothingBehind) {
    sys::WindowHandle handle = 0;
    {
        TestWnd main("Quillon", "gallery.xml");
        Open(main);
        main.SetTimer(1, 10);
        main.Get<CControlUI>("slider")->SetTimer(2, 10);
        CResourceManager::GetInstance()->SetTextQueryInterface(&main);
        handle = main.GetHWND();
    }
    EXPECT_EQ(CWindowWnd::FromHandle(handle), nullptr);
    EXPECT_EQ(CResourceManager::GetInstance()->GetTextQueryInterface(), nullptr);
    ui::PumpFor(100);  // no timer of the gone window fires
    EXPECT_TRUE(CWindowWnd::AllWindows().empty());
}

TEST_F(WindowTest, QueuedNotificationsFromAControlDeletedMeanwhileAreDropped) {
    TestWnd main("Quillon", "gallery.xml");
    Open(main);
    auto* plain = main.Get<CControlUI>("btn_plain");
    auto* apply = main.Get<CControlUI>("btn_apply");
    main.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == "first") {
            // Taken out and deleted by its new owner while "second" waits.
            ASSERT_TRUE(static_cast<CContainerUI*>(apply->GetParent())->Remove(apply, true));
            delete apply;
        }
    };
    main.Pm().SendNotify(plain, "first", 0, 0, true);
    main.Pm().SendNotify(apply, "second", 0, 0, true);
    main.Pm().SendNotify(plain, "third", 0, 0, true);
    EXPECT_THAT(main.log, IsEmpty());
    ui::PumpPending();
    EXPECT_THAT(main.log, ElementsAre("first:btn_plain", "third:btn_plain"));
    main.DestroyWindow();
}

TEST_F(WindowTest, TermTakesDownLiveWindowsAndThePopUpsTheyOwn) {
    TestWnd main("Quillon", "gallery.xml");
    Open(main);
    auto* combo = main.Get<CComboUI>("combo");
    ASSERT_TRUE(ui::Click(combo));  // its drop-down deletes itself when destroyed
    ASSERT_NE(combo->GetDropDown(), nullptr);
    ASSERT_EQ(CWindowWnd::AllWindows().size(), 2u);
    CPaintManagerUI::Term();
    EXPECT_FALSE(main.IsWindow());
    EXPECT_EQ(main.finals, 1);
    EXPECT_EQ(combo->GetDropDown(), nullptr);
    EXPECT_TRUE(CWindowWnd::AllWindows().empty());
}

class CountingBackend : public HeadlessBackend {
  public:
    void WaitForEvents(sys::Millis deadline) override {
        ++waits;
        if (deadline != sys::kNoDeadline)
            ++timedWaits;
        HeadlessBackend::WaitForEvents(deadline);
    }
    int waits = 0;
    int timedWaits = 0;
};

TEST_F(WindowTest, AnIdleLoopSleepsUntilSomethingArrives) {
    CountingBackend backend;
    SetBackend(&backend);
    {
        TestWnd main("Quillon", "gallery.xml");
        Open(main);
        main.ShowWindow(false);
        int handled = 0;
        main.onMessage = [&](std::uint32_t msg, WPARAM, LPARAM, bool& h) {
            h = msg == 1326;
            if (h && ++handled == 20)
                sys::PostQuitMessage(0);
            return LRESULT{0};
        };
        const sys::WindowHandle handle = main.GetHWND();
        std::thread device([handle] {
            for (int i = 0; i < 20; ++i)
                sys::PostMessage(handle, 1326, 1, 0);
        });
        CPaintManagerUI::MessageLoop();
        device.join();
        EXPECT_EQ(handled, 20);
        // Each wait ended with work to do, never for want of a deadline.
        EXPECT_LE(backend.waits, 21);
        EXPECT_EQ(backend.timedWaits, 0);
        EXPECT_EQ(m_clock.Now(), 1000);  // no time passed while it slept
        main.DestroyWindow();
        ui::PumpPending();
    }
    SetBackend(nullptr);
}

}  // namespace
}  // namespace quillon::skin::test
