#pragma once
// CMainWnd ("main.xml", class "Quillon"): the program's window. Its start-up
// hook reads the configuration, loads the data files, starts the apply worker
// and opens the mouse; afterwards it routes notifications to its five pages,
// switches tabs, runs applies, manages profiles, and answers the messages of
// the tray icon, the menus, the device library, the input hook and a second
// start of the program.
//
// Messages it handles: 1025 tray, 1027 menu command, 1037 show, 1041 a
// request of the command line, 1042 the focus moved, 1043 a
// dialog closed (a waiting switch may run), 1127 library changed, 1129 DPI indicator,
// 1280/1281 input hook, 1325 device event, 1326 presence, the apply worker's done message, its
// own root notice, WM_ACTIVATE and WM_SHOWWINDOW (the macro page's capture
// follows the window's keyboard and screen), and timers 52 (DPI indicator)
// and 53 (busy animation).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/auto_switch.h"
#include "app/dpi_msg.h"
#include "device/apply_worker.h"
#include "device/device_library.h"
#include "device/presence.h"
#include "pages/buttons/button_page.h"
#include "pages/common/input_hook.h"
#include "pages/common/page_host.h"
#include "pages/common/program_data.h"
#include "pages/common/save_notice.h"
#include "pages/lighting/light_page.h"
#include "pages/macros/macro_page.h"
#include "pages/performance/performance_page.h"
#include "pages/recoil/gun_page.h"
#include "platform/skin/container.h"
#include "platform/skin/edit.h"
#include "platform/skin/list.h"
#include "platform/skin/menu.h"
#include "platform/skin/tray_icon.h"
#include "platform/skin/window_impl_base.h"
#include "platform/system/clock.h"
#include "platform/system/file_dialog.h"
#include "platform/system/keyboard_layout.h"
#include "platform/system/launch.h"
#include "platform/system/pointer_settings.h"
#include "platform/system/single_instance.h"

namespace quillon::app {

inline constexpr std::uint32_t kShowWindowMessage = 1037;
inline constexpr std::uint32_t kInstanceCommandMessage = 1041;
inline constexpr std::uint32_t kFocusChangedMessage = 1042;
inline constexpr std::uint32_t kSwitchReadyMessage = 1043;
inline constexpr std::uint32_t kHookKeyMessage = pages::kHookKeyMessage;
inline constexpr std::uint32_t kHookMouseMessage = pages::kHookMouseMessage;
inline constexpr std::uintptr_t kDpiIndicatorTimer = 52;
inline constexpr unsigned kDpiIndicatorMillis = 2000;
inline constexpr std::uintptr_t kBusyTimer = 53;
// Posted to itself at start: the root notice, once the window may be seen.
inline constexpr std::uint32_t kRootNoticeMessage = sys::kUserMessage + 0x260;
// Window style of the main window (popup, visible, caption, system menu).
inline constexpr std::uint32_t kMainWindowStyle = 0x96C80000;
inline constexpr int kMainWindowWidth = 800;
inline constexpr int kMainWindowHeight = 572;

// What the start-up hook reads and where the user's data lives.
struct MainWndPaths {
    std::filesystem::path programFolder;  // Data.ini, logo.png, Language/, Pelmont.so
    std::filesystem::path dataRoot;       // holds Data/
    // Data/ holds the user's data but cannot be written: the user is told at
    // start, and saves fail.
    bool dataReadOnly = false;
};

// The platform pieces the window uses, passed in so tests can stand in.
struct MainWndServices {
    // Binds the device library's entry points; false when it cannot be loaded.
    std::function<bool(DeviceLibrary&)> bindDevice;
    // Where an apply hands the pointer, wheel and double-click settings.
    sys::PointerSettings* pointerSettings = nullptr;
    // Starts the firmware updater.
    std::function<sys::LaunchResult(const std::filesystem::path&)> launchUpdater;
    // Opens a web address in the desktop's browser.
    std::function<void(const std::string&)> openUrl;
    // The desktop's file chooser; null or unavailable: our own dialog.
    sys::FileDialogBackend* fileDialogs = nullptr;
    // Which application has the focus (null: the desktop does not tell).
    sys::FocusWatcher* focusWatcher = nullptr;
    // Desktop notifications of automatic switches (null: none).
    sys::Notifier* notifier = nullptr;
    // The command line's requests to the running program (null: none).
    sys::InstanceCommandInbox* commands = nullptr;
    // The input hook library (key capture and macro recording); null: none.
    pages::IInputHook* inputHook = nullptr;
    // Measures the pauses of macro recordings; null: the real clock.
    sys::Clock* clock = nullptr;
    // Where the configured keyboard layout places keys; null: the key
    // table's own (US) positions.
    const sys::KeyboardLayout* keyboardLayout = nullptr;
    // The program runs as root. It needs no root (the udev rule gives the
    // user the mouse, and the user's own folders hold the data), so it says
    // so once: in the debug output at start, and in a message box the first
    // time the window is seen (at once, or after a hidden start from the
    // autostart entry when the user first opens it), never to a desktop that
    // shows nothing yet.
    bool runningAsRoot = false;
};

// A layout that places no key: the key table's own (US) codes stand.
class UsKeyPositions final : public sys::KeyboardLayout {
  public:
    unsigned ScanCodeOfVirtualKey(unsigned) const override { return 0; }
};

class CMainWnd : public skin::WindowImplBase, public pages::IPageHost, private IProfileSwitchHost {
  public:
    CMainWnd(MainWndPaths paths, DeviceContext& device, MainWndServices services);
    ~CMainWnd() override;

    std::string_view GetWindowClassName() const override { return "Quillon"; }
    unsigned GetClassStyle() const override { return 0x0008; }  // double clicks
    std::string GetSkinFile() override { return "main.xml"; }
    void InitWindow() override;
    void Notify(skin::TNotifyUI& msg) override;
    void OnClick(skin::TNotifyUI& msg) override;
    skin::LRESULT HandleCustomMessage(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& bHandled) override;
    skin::LRESULT OnDestroy(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                            bool& bHandled) override;
    skin::LRESULT OnActivate(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                             bool& bHandled) override;
    skin::LRESULT OnShowWindow(std::uint32_t uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                               bool& bHandled) override;
    // The object outlives its window; the entry point deletes it.
    void OnFinalMessage(sys::WindowHandle) override {}
    skin::CControlUI* CreateControl(std::string_view) override { return nullptr; }

    // pages::IPageHost
    skin::CPaintManagerUI& PaintManager() override { return m_pm; }
    sys::WindowHandle OwnerWindow() const override { return GetHWND(); }
    void ShowOverlay(bool show) override;
    void PostLibraryChanged() override;
    void ReportSave(const SaveReport& report) override;

    // Shows the window (or restores it, and brings it to the front) when the
    // mouse is ready; else the no-device box.
    void ShowMainWindow();
    // Queues an apply of the active profile and shows the busy indicator;
    // the request's number, 0 when none was queued.
    std::uint64_t RequestApply();
    // The last apply did not put its whole profile in the mouse (cut short,
    // a transfer failed, no mouse): "apply_state_label" says so until one
    // does, and the mouse gets the profile again when it arrives.
    bool NotWritten() const { return m_bNotWritten; }
    // Says which macros of the active profile are too long for the mouse
    // and go to it shortened (at the Apply button).
    void TellShortenedMacros();
    void ShowNoDeviceMessage();
    // The root notice, when it is due and the window is visible.
    void ShowRootNoticeIfDue();

    // Profiles.
    void SelectProfile(int index);
    void AddProfile();
    void DeleteProfile(int index);
    void RenameProfile();
    void ResetProfile();
    void ImportProfile();
    void ExportProfile();
    void RefreshPages();

    // A profile per application: the settings dialog, and the command line's
    // requests ("use", "import", "rules", "where").
    void OpenSettings();
    void RunInstanceCommands();
    CAutoSwitch& AutoSwitch() { return m_autoSwitch; }

    // Menus and the DPI indicator.
    void OpenTrayMenu();
    void OpenProfileMenu();
    void DispatchMenuCommand(const std::string& name);
    // The focused field gives up the focus, so what is being typed in it is
    // taken as leaving it would (before the program ends).
    void EndEditing();
    void ShowDpiIndicator(std::intptr_t value);
    void EndDpiIndicator();

    // Device messages.
    void OnPresenceMessage(std::uintptr_t wParam);
    void OnDeviceEvent(std::uintptr_t wParam, std::intptr_t lParam);

    // For the entry point and tests.
    pages::ProgramData& Data() { return m_data; }
    DeviceContext& Device() { return m_device; }
    const StartupResult& Startup() const { return m_startup; }
    skin::CTrayIcon& TrayIcon() { return m_TrayIcon; }
    skin::CMenuWnd* Menu() const { return m_pMenu.get(); }
    CDPIMsg* DpiWindow() const { return m_pDpiWnd; }
    bool IsBusy() const { return m_nPendingApplies > 0; }

    pages::CButtonPage m_buttonPage;
    pages::CPerformancePage m_performancePage;
    pages::CLightPage m_lightPage;
    pages::CMacroPage m_macroPage;
    pages::CGunPage m_gunPage;

  private:
    // IProfileSwitchHost
    ProfileSet& Profiles() override { return m_data.profiles; }
    bool Occupied() const override;
    void SelectAndApply(int index) override;

    // One request of the command line; its answer, or none when it comes
    // with the end of an apply.
    std::optional<std::pair<bool, std::string>> RunInstanceCommand(
        const sys::InstanceCommand& command);
    // Adds a profile read from a file, named as the import names it; its index.
    int AppendImportedProfile(ProfileData record, SaveReport& report);
    // "profile INDEX (NAME)", as the command line's answers name a profile.
    std::string ProfileLabel(int index) const;
    void FindControls();
    void LoadProfilesAtStartup();
    void StartDevice();
    void SwitchTab(std::string_view option);
    void SetBusy(bool busy);
    void OnApplyDone(std::uint64_t number, std::intptr_t flags);
    void SetNotWritten(bool notWritten);
    // The applied record to the mouse again (it arrived after an apply that
    // did not reach it whole).
    void WriteAppliedAgain();
    std::uint64_t QueueApply(ProfileSnapshot snapshot);
    void AppendProfileItem(const ProfileData& profile);
    void SelectLastProfileItem();
    bool SaveProfileList();
    std::string Text(std::string_view key) const;
    std::optional<std::filesystem::path> ChooseProfileFile(bool save);
    // A name not used by another profile: `base`, else base_1, base_2, ...
    std::u16string UniqueProfileName(std::u16string_view base) const;

    MainWndPaths m_paths;
    DeviceContext& m_device;
    MainWndServices m_services;
    // Stand in for services not given.
    sys::RealClock m_realClock;
    UsKeyPositions m_usKeys;
    pages::ProgramData m_data;
    std::unique_ptr<ApplyWorker> m_pWorker;
    StartupResult m_startup;

    skin::CTrayIcon m_TrayIcon;
    std::unique_ptr<skin::CMenuWnd> m_pMenu;
    CDPIMsg* m_pDpiWnd = nullptr;
    bool m_bForceReload = false;
    bool m_bNoDeviceShowing = false;
    bool m_bRootNoticeDue = false;
    bool m_bReadOnlyNoticeDue = false;
    bool m_bDialogOpen = false;
    int m_nPendingApplies = 0;
    int m_nOverlayDepth = 0;  // dialogs open over the window
    bool m_bNotWritten = false;
    std::uint64_t m_nLastApply = 0;  // number of the newest apply asked for
    pages::CSaveNotice m_saveNotice;
    // "use" requests of the command line, answered when their apply ends.
    struct PendingUse {
        std::uint64_t command = 0;
        std::uint64_t apply = 0;
        std::string text;   // "INDEX NAME"
        std::string label;  // "profile INDEX (NAME)"
    };
    std::vector<PendingUse> m_pendingUses;
    CAutoSwitch m_autoSwitch;

    // Controls of main.xml, found once at start-up.
    skin::CComboUI* m_pProfileCombo = nullptr;
    skin::CEditUI* m_pProfileName = nullptr;
    skin::CTabLayoutUI* m_pConfigTab = nullptr;
    skin::CTabLayoutUI* m_pMainTab = nullptr;
    skin::CControlUI* m_pRing = nullptr;
    skin::CControlUI* m_pRingBar = nullptr;
    skin::CControlUI* m_pOverlay = nullptr;
    skin::CControlUI* m_pMenuButton = nullptr;
    skin::CControlUI* m_pNotWritten = nullptr;
};

}  // namespace quillon::app
