#pragma once
// The macro page as the program runs it: the real main window, headless, on
// the build's program folder, with a fake mouse, a scripted input hook, a
// scripted file dialog and the virtual clock. The macro tab is shown.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "data/names.h"
#include "tests/data/test_folder.h"
#include "tests/device/fake_device.h"
#include "tests/pages/common/program_ui_fixture.h"
#include "tests/pages/common/scripted_input_hook.h"

namespace quillon::test {

// The main window, counting the messages 1127 it handles.
class CountingMainWnd : public app::CMainWnd {
  public:
    CountingMainWnd(app::MainWndPaths paths, DeviceContext& device, app::MainWndServices services,
                    int& libraryChanged)
        : CMainWnd(std::move(paths), device, std::move(services)),
          m_libraryChanged(libraryChanged) {}
    skin::LRESULT HandleCustomMessage(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& bHandled) override {
        if (uMsg == pages::kLibraryChangedMessage)
            ++m_libraryChanged;
        return CMainWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }

  private:
    int& m_libraryChanged;
};

class MacroPageTest : public ProgramUiTest {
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
        services.openUrl = [](const std::string&) {};
        services.fileDialogs = &dialogs;
        services.inputHook = &hook;
        services.clock = &m_clock;
        services.keyboardLayout = &usKeys;
    }

    void TearDown() override {
        wnd.reset();
        ProgramUiTest::TearDown();
    }

    // The library the program finds at start-up.
    void Seed(const std::vector<MacroItem>& records) {
        MacroList list;
        for (const MacroItem& r : records)
            list.push_back(std::make_unique<MacroItem>(r));
        ASSERT_TRUE(SaveMacros(list, data.path()));
    }
    // Profiles the program finds at start-up (the first is the one in force).
    void SeedProfiles(const std::vector<ProfileData>& profiles) {
        ASSERT_TRUE(SaveProfiles(std::span<const ProfileData>(profiles), data.path()));
    }

    void Start() {
        wnd = std::make_unique<CountingMainWnd>(
            app::MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path()}, mouse.context, services,
            libraryChanged);
        ASSERT_NE(wnd->Create(0, "", app::kMainWindowStyle, 0, 0, 0, app::kMainWindowWidth,
                              app::kMainWindowHeight),
                  0u);
        wnd->CenterWindow();
        skin::ui::PumpPending();
        ASSERT_TRUE(skin::ui::Click(*wnd, "macro_btn"));
        skin::ui::PumpPending();
    }

    pages::CMacroPage& Page() { return wnd->m_macroPage; }
    MacroList& Macros() { return wnd->Data().macros; }
    ProfileSet& Profiles() { return wnd->Data().profiles; }
    skin::CControlUI* Control(std::string_view name) { return skin::ui::Find(*wnd, name); }
    template <typename T>
    T* ControlAs(std::string_view name) {
        return dynamic_cast<T*>(Control(name));
    }
    bool Click(std::string_view name) {
        const bool done = skin::ui::Click(*wnd, name);
        skin::ui::PumpPending();
        return done;
    }
    bool Select(std::string_view name, int index) {
        const bool done = skin::ui::SelectItem(*wnd, name, index);
        skin::ui::PumpPending();
        return done;
    }
    // Types into a field and leaves it (the focus goes to the action list).
    void Type(std::string_view name, std::string_view text) {
        Control(name)->SetText("");
        ASSERT_TRUE(skin::ui::TypeText(*wnd, name, text));
        ASSERT_TRUE(skin::ui::Focus(*wnd, "macro_list"));
        skin::ui::PumpPending();
    }

    // The next name dialog gets `name` and OK (or, with an empty button,
    // is only looked at).
    void Name(std::string name, std::string button = "ok_btn") {
        skin::ui::WhenModal("EditMacroName", [this, name, button](skin::CWindowWnd& w) {
            dialogTitles.push_back(skin::ui::Find(w, "label_title")->GetText());
            dialogTexts.push_back(skin::ui::Find(w, "edit_name")->GetText());
            if (!name.empty()) {
                skin::ui::Find(w, "edit_name")->SetText("");
                EXPECT_TRUE(skin::ui::TypeText(w, "edit_name", name));
            }
            EXPECT_TRUE(skin::ui::Click(w, button));
        });
    }
    // The next message box is answered with `button`; its text key is kept.
    void Answer(std::string button) {
        skin::ui::WhenModal("MsgWnd", [this, button](skin::CWindowWnd& box) {
            boxes.push_back(skin::ui::Find(box, "label_string")->GetText());
            EXPECT_TRUE(skin::ui::Click(box, button));
        });
    }
    void AddFolder(const std::string& name) {
        Name(name);
        ASSERT_TRUE(Click("btn_add_macro_floder"));
    }
    void AddMacro(const std::string& name) {
        Name(name);
        ASSERT_TRUE(Click("btn_add_macro"));
    }
    // Runs a menu item of the page's menus as the main window does.
    void Menu(std::string_view button, std::string_view item) {
        ASSERT_TRUE(Click(button));
        ASSERT_NE(Page().Menu(), nullptr);
        ASSERT_TRUE(skin::ui::ChooseMenuItem(*Page().Menu(), item));
        skin::ui::PumpPending();
    }

    std::vector<std::string> Texts(std::string_view listName) {
        std::vector<std::string> texts;
        auto* list = dynamic_cast<skin::CContainerUI*>(Control(listName));
        for (int i = 0; list != nullptr && i < list->GetCount(); ++i)
            texts.push_back(list->GetItemAt(i)->GetText());
        return texts;
    }
    int CurSel(std::string_view name) {
        if (auto* list = ControlAs<skin::CListUI>(name))
            return list->GetCurSel();
        return ControlAs<skin::CComboUI>(name)->GetCurSel();
    }
    std::vector<MacroItem> StoredMacros() {
        const auto bytes = ReadWholeFile(DataFolder(data.path()) / kMacroFileName);
        return bytes ? ParseMacros(*bytes) : std::vector<MacroItem>{};
    }
    std::vector<ProfileData> StoredProfiles() {
        return ParseProfiles(*ReadWholeFile(DataFolder(data.path()) / kProfileFileName));
    }
    // The label texts of action item i: key, action, delay.
    std::vector<std::string> ActionRow(int i) {
        auto* item = dynamic_cast<skin::CContainerUI*>(
            ControlAs<skin::CListUI>("macro_action_list")->GetItemAt(i));
        if (item == nullptr)
            return {};
        return {item->FindSubControl("key")->GetText(), item->FindSubControl("action")->GetText(),
                item->FindSubControl("delay")->GetText()};
    }
    // Messages 1127 that reached the main window since the last call.
    int LibraryChangedPosts() {
        const int n = libraryChanged;
        libraryChanged = 0;
        return n;
    }

    testing::TestFolder data;
    testing::FakeDevice mouse;
    sys::RecordingPointerSettings pointer;
    app::UsKeyPositions usKeys;
    testing::ScriptedInputHook hook;
    sys::ScriptedFileDialog dialogs;
    app::MainWndServices services;
    std::unique_ptr<CountingMainWnd> wnd;
    std::vector<std::string> boxes;
    std::vector<std::string> dialogTitles;
    std::vector<std::string> dialogTexts;
    int libraryChanged = 0;
};

}  // namespace quillon::test
