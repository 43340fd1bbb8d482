#pragma once
// The real main window with the fake mouse, the fake input hook library and a
// virtual clock, for tests of the button page and its dialogs: open a
// button's menu, choose an item, script the dialog that opens.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_wnd.h"
#include "data/names.h"
#include "pages/buttons/button_page.h"
#include "pages/common/library_input_hook.h"
#include "tests/data/test_folder.h"
#include "tests/device/fake_device.h"
#include "tests/pages/buttons/fake_hook_library.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::test {

class ButtonPageTest : public ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        const AppConfig config = ReadAppConfig(QUILLON_TEST_PROGRAM_DIR);
        mouse.versionHigh = static_cast<std::uint8_t>(config.m_iVer_H);
        mouse.versionLow = static_cast<std::uint8_t>(config.m_iVer_L);
        services.bindDevice = [](DeviceLibrary&) { return true; };
        services.pointerSettings = &pointer;
        services.launchUpdater = [](const std::filesystem::path&) {
            return sys::LaunchResult{true, 0, {}};
        };
        services.inputHook = &pagesHook;
        services.keyboardLayout = &usKeys;
    }

    void TearDown() override {
        wnd.reset();
        ProgramUiTest::TearDown();
    }

    void Start() {
        wnd = std::make_unique<app::CMainWnd>(
            app::MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path()}, mouse.context, services);
        ASSERT_NE(wnd->Create(0, "", app::kMainWindowStyle, 0, 0, 0, app::kMainWindowWidth,
                              app::kMainWindowHeight),
                  0u);
        wnd->CenterWindow();
        skin::ui::PumpPending();
    }

    pages::CButtonPage& Page() { return wnd->m_buttonPage; }
    ProfileData& Active() { return wnd->Data().ActiveProfile(); }
    ButtonFunction& Slot(int s) { return Active().buttons[s]; }
    skin::CControlUI* Control(std::string_view name) { return skin::ui::Find(*wnd, name); }
    static std::string ButtonName(int slot) { return "button" + std::to_string(slot + 1) + "_btn"; }
    // What the button of `slot` shows.
    std::string Label(int slot) { return Control(ButtonName(slot))->GetDisplayText(); }
    bool OverlayShown() { return Control("disable_window_ver")->IsVisible(); }

    // The user shows button set `mode` (0 office, 1 game).
    void ShowSet(int mode) {
        ASSERT_TRUE(skin::ui::Click(*wnd, "button_mode_option_" + std::to_string(mode + 1)));
    }
    // The user clicks the button of `slot` (its set must be shown): its menu opens.
    void OpenMenu(int slot) {
        ASSERT_TRUE(skin::ui::Click(*wnd, ButtonName(slot)));
        ASSERT_NE(Page().Menu(), nullptr);
        ASSERT_TRUE(Page().Menu()->IsWindow());
    }
    // The user chooses `item` in the open menu; what it opens runs to its end.
    void Choose(std::string_view item) {
        ASSERT_TRUE(skin::ui::ChooseMenuItem(*Page().Menu(), item));
        skin::ui::PumpPending();
    }
    void Assign(int slot, std::string_view item) {
        OpenMenu(slot);
        Choose(item);
    }

    // Remembers the next message box's text key and the overlay under it, and
    // answers it with OK.
    void ExpectBox() {
        skin::ui::WhenModal("MsgWnd", [this](skin::CWindowWnd& box) {
            boxes.push_back(skin::ui::Find(box, "label_string")->GetText());
            overlayDuringDialogs.push_back(OverlayShown());
            EXPECT_TRUE(skin::ui::Click(box, "ok_btn"));
        });
    }
    // Runs `script` in the next dialog of class `className`, noting the overlay.
    void WhenOpen(std::string_view className, std::function<void(skin::CWindowWnd&)> script) {
        skin::ui::WhenModal(className, [this, script](skin::CWindowWnd& dialog) {
            overlayDuringDialogs.push_back(OverlayShown());
            script(dialog);
        });
    }

    // Library records, added to the program's lists.
    int AddMacroFolder(std::string_view name) {
        wnd->Data().macros.push_back(std::make_unique<MacroItem>(MakeMacroFolder(name)));
        return static_cast<int>(wnd->Data().macros.size()) - 1;
    }
    int AddMacro(std::string_view folder, std::string_view name, int actions, bool locked = false) {
        auto macro = std::make_unique<MacroItem>(MakeMacro(folder, name));
        macro->actionCount = static_cast<std::uint16_t>(actions);
        macro->loopCount = 3;
        macro->locked = locked ? 1 : 0;
        for (int a = 0; a < actions; ++a)
            macro->actions[a] = MacroAction{0,
                                            static_cast<std::uint8_t>(4 + a),
                                            kActionPress,
                                            0,
                                            static_cast<std::uint16_t>(10 * (a + 1)),
                                            0,
                                            0,
                                            0};
        wnd->Data().macros.push_back(std::move(macro));
        return static_cast<int>(wnd->Data().macros.size()) - 1;
    }
    int AddGunFolder(std::string_view name) {
        wnd->Data().guns.push_back(std::make_unique<GunItem>(MakeGunFolder(name)));
        return static_cast<int>(wnd->Data().guns.size()) - 1;
    }
    int AddPattern(std::string_view folder, std::string_view name, int bullets,
                   bool locked = false) {
        auto pattern = std::make_unique<GunItem>(MakePattern(folder, name));
        pattern->bulletCount = static_cast<std::uint8_t>(bullets);
        pattern->gunParam = 7;
        pattern->locked = locked ? 1 : 0;
        for (int b = 0; b < bullets; ++b)
            pattern->bullets[b] = BulletStep{b, -2 * b, 0, 90};
        wnd->Data().guns.push_back(std::move(pattern));
        return static_cast<int>(wnd->Data().guns.size()) - 1;
    }

    testing::TestFolder data;
    testing::FakeDevice mouse;
    sys::RecordingPointerSettings pointer;
    testing::FakeHookLibrary hookLibrary;
    InputHook hook{hookLibrary.Make()};
    pages::LibraryInputHook pagesHook{hook};
    app::UsKeyPositions usKeys;
    app::MainWndServices services;
    std::unique_ptr<app::CMainWnd> wnd;
    std::vector<std::string> boxes;
    std::vector<bool> overlayDuringDialogs;
};

}  // namespace quillon::test
