/*
 * The main window owns the profile list and the five pages; it routes skin notifications and
 * custom messages and hands each apply to a background ApplyWorker, whose end arrives as
 * kApplyDoneMessage. InitWindow builds the window in a fixed order: configuration, texts,
 * controls, pages, profiles, then the worker and the auto switch, then the device. Queued applies
 * are counted in m_nPendingApplies, and dialogs are counted by ShowOverlay; Occupied combines
 * IsBusy with the dialog flag, and each time both settle the auto switch may run a waiting switch.
 * Adding, deleting, importing and renaming a profile keep the combo items aligned by index with
 * the profile list and save the list at once.
 */
#include "app/main_wnd.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "app/settings_wnd.h"
#include "data/function_codes.h"
#include "data/library_links.h"
#include "data/names.h"
#include "data/profile_file.h"
#include "data/profile_ranges.h"
#include "data/sensors.h"
#include "device/button_upload.h"
#include "device/firmware_check.h"
#include "pages/common/file_dialogs.h"
#include "pages/common/msg_wnd.h"
#include "platform/device_library/pelmont.h"
#include "platform/skin/backend.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/slider.h"
#include "platform/system/debug_output.h"

namespace quillon::app {

using namespace quillon::skin;

namespace {

constexpr unsigned kBusyFrameMillis = 40;
// Each busy tick moves the ring bar by 4 and wraps past its maximum; with a maximum of 100, the
// value 100 becomes 104 % 101 = 3.
constexpr int kBusyFrameStep = 4;
// The tray menu opens this many pixels above the cursor.
constexpr int kTrayMenuLift = 50;

// Lengths must match first; the bytes are then compared with std::tolower.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Menu names for the macro page and the gun page, compared ignoring case in DispatchMenuCommand.
constexpr std::array<std::string_view, 8> kMacroMenuItems = {
    "rename_macro_dir", "import_macro_dir", "export_macro_dir", "export_pw_macro_dir",
    "rename_macro",     "import_macro",     "export_macro",     "export_pw_macro"};
constexpr std::array<std::string_view, 8> kGunMenuItems = {
    "rename_gun_dir", "import_gun_dir", "export_gun_dir", "export_pw_gun_dir",
    "rename_gun",     "import_gun",     "export_gun",     "export_pw_gun"};

// The hidraw node the device library named in its last error. (No
// std::regex: GCC 12 warns inside its automaton in sanitizer builds.)
std::string HidrawNodeIn(const std::string& text) {
    static constexpr std::string_view kPrefix = "/dev/hidraw";
    // Takes the first "/dev/hidraw" followed by at least one digit; a prefix without digits is
    // skipped and the search goes on one character later. In "no /dev/hidraw, tried /dev/hidraw3:"
    // the result is "/dev/hidraw3".
    for (std::size_t at = text.find(kPrefix); at != std::string::npos;
         at = text.find(kPrefix, at + 1)) {
        const std::size_t digits = at + kPrefix.size();
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > digits)
            return text.substr(at, end - at);
    }
    // Without a numbered node, the text names every hidraw node by pattern.
    return "/dev/hidraw*";
}

template <std::size_t N>
bool IsOneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return EqualsIgnoreCase(n, name); });
}

}  // namespace

// The auto switch gets this window as its host; its constructor only stores what it is given, and
// nothing is asked of the host before InitWindow starts it.
CMainWnd::CMainWnd(MainWndPaths paths, DeviceContext& device, MainWndServices services)
    : m_paths(std::move(paths)),
      m_device(device),
      m_services(std::move(services)),
      m_autoSwitch(
          *this, m_services.focusWatcher, m_services.notifier,
          [this](std::string_view key) { return Text(key); }, m_paths.dataRoot) {
    m_data.programFolder = m_paths.programFolder;
    m_data.dataRoot = m_paths.dataRoot;
    // The pages read their texts through this lookup, which asks the resource manager each time,
    // so the language loaded later in InitWindow is used.
    m_data.text = [this](std::string_view key) { return Text(key); };
    if (m_services.pointerSettings != nullptr)
        m_data.desktopPointer = m_services.pointerSettings->Capabilities();
    // Notifications that carry a virtual-window name go to these pages through NotifyPump.
    AddVirtualWnd(pages::CButtonPage::kVirtualWnd, &m_buttonPage);
    AddVirtualWnd(pages::CPerformancePage::kVirtualWnd, &m_performancePage);
    AddVirtualWnd(pages::CLightPage::kVirtualWnd, &m_lightPage);
    AddVirtualWnd(pages::CMacroPage::kVirtualWnd, &m_macroPage);
    AddVirtualWnd(pages::CGunPage::kVirtualWnd, &m_gunPage);
}

// EndEditing checks that the window and its skin root still exist, so calling it here after a
// normal OnDestroy does no harm.
CMainWnd::~CMainWnd() {
    EndEditing();  // asked to stop by a signal: the loop ended with the window still there
    RemoveVirtualWnd(pages::CButtonPage::kVirtualWnd);
    RemoveVirtualWnd(pages::CPerformancePage::kVirtualWnd);
    RemoveVirtualWnd(pages::CLightPage::kVirtualWnd);
    RemoveVirtualWnd(pages::CMacroPage::kVirtualWnd);
    RemoveVirtualWnd(pages::CGunPage::kVirtualWnd);
    // The tray icon and the open menu are removed before the worker, which is reset last.
    m_TrayIcon.DeleteTrayIcon();
    m_pMenu.reset();
    // The worker finishes the apply it runs (its files are written whole)
    // before the device and the data it reads go away.
    m_pWorker.reset();
}

std::string CMainWnd::Text(std::string_view key) const {
    return CResourceManager::GetInstance()->GetText(key);
}

// ---- start-up ---------------------------------------------------------------

void CMainWnd::InitWindow() {
    // Read first: the pages, the profile loader and the device start all depend on the
    // configuration and the default profile.
    m_data.config = ReadAppConfig(m_paths.programFolder);
    m_data.profiles.defaultProfile = ReadDefaultProfile(m_paths.programFolder);

    const std::string logo = (m_paths.programFolder / "logo.png").string();
    SetIcon(logo);
    CResourceManager& texts = *CResourceManager::GetInstance();
    texts.SetTextQueryInterface(this);
    const auto language = m_paths.programFolder / "Language" / "lan.xml";
    // A missing language file is only traced; the window still opens with whatever texts the
    // resource manager holds.
    if (!texts.LoadLanguage(language.string()))
        sys::DebugTrace("language file %s cannot be read\n", language.c_str());
    SetWindowText(Text("mouse_name_text"));

    FindControls();
    m_TrayIcon.CreateTrayIcon(GetHWND(), logo, Text("mouse_name_text"));

    // Without a keyboard-layout service, the pages fall back to the window's own US layout, and
    // the macro page also falls back to m_realClock when no clock is given.
    m_buttonPage.Init(*this, m_data,
                      pages::ButtonPageServices{.inputHook = m_services.inputHook,
                                                .keyboard = m_services.keyboardLayout != nullptr
                                                                ? *m_services.keyboardLayout
                                                                : m_usKeys});
    m_performancePage.Init(*this, m_data);
    m_lightPage.Init(*this, m_data);
    m_macroPage.Init(
        *this, m_data,
        pages::MacroPageServices{
            .inputHook = m_services.inputHook,
            .clock = m_services.clock != nullptr ? *m_services.clock : m_realClock,
            .keyboard =
                m_services.keyboardLayout != nullptr ? *m_services.keyboardLayout : m_usKeys,
            .fileDialogs = m_services.fileDialogs});
    m_gunPage.Init(*this, m_data, m_services.fileDialogs);

    // Loaded before the worker is made, so the worker learns which profile was applied last.
    LoadProfilesAtStartup();

    m_pWorker = std::make_unique<ApplyWorker>(m_device, GetHWND(), m_services.pointerSettings);
    m_pWorker->SetAppliedProfile(m_data.profiles.appliedProfile);
    m_pWorker->Start();
    // Started after the profiles are loaded, because Start takes the active profile as the user's
    // choice.
    m_autoSwitch.Start(GetHWND(), kFocusChangedMessage);

    // Said before the mouse is opened, so the first thing in the debug output.
    if (m_services.runningAsRoot) {
        sys::DebugTrace(
            "running as root, which is not needed: the udev rule gives the user "
            "the mouse\n");
        m_bRootNoticeDue = true;
        // Both notices share one posted message; the first handling shows every notice that is due
        // and clears the flags, so a second post finds nothing.
        PostMessage(kRootNoticeMessage);
    }
    if (m_paths.dataReadOnly) {
        sys::DebugTrace("%s cannot be written: changes are not kept\n",
                        DataFolder(m_paths.dataRoot).c_str());
        m_bReadOnlyNoticeDue = true;
        PostMessage(kRootNoticeMessage);
    }

    // Last, because starting the device reads the active profile's distance option and may end the
    // program.
    StartDevice();
}

void CMainWnd::FindControls() {
    // Only these are required for the window to work; the rest (min, skin,
    // setting, logo buttons, tabs) are used by name when they notify.
    m_pProfileCombo = m_pm.FindControlAs<CComboUI>("profile_combo");
    m_pProfileName = m_pm.FindControlAs<CEditUI>("edit_profile_name");
    m_pConfigTab = m_pm.FindControlAs<CTabLayoutUI>("config_tab");
    m_pMainTab = m_pm.FindControlAs<CTabLayoutUI>("main_tab");
    m_pRing = m_pm.FindControl("ring_ver");
    m_pRingBar = m_pm.FindControl("ring_progress");
    m_pOverlay = m_pm.FindControl("disable_window_ver");
    m_pMenuButton = m_pm.FindControl("btn_menu_profile");
    m_pNotWritten = m_pm.FindControl("apply_state_label");
    // Missing controls in this list are only traced; the code tests each pointer before using it.
    // The ring bar, the menu button and the not-written label may also be null.
    const std::pair<const char*, const void*> required[] = {{"profile_combo", m_pProfileCombo},
                                                            {"edit_profile_name", m_pProfileName},
                                                            {"config_tab", m_pConfigTab},
                                                            {"main_tab", m_pMainTab},
                                                            {"ring_ver", m_pRing},
                                                            {"disable_window_ver", m_pOverlay}};
    for (const auto& [name, control] : required) {
        if (control == nullptr)
            sys::DebugTrace("main.xml lacks the control %s\n", name);
    }
}

void CMainWnd::LoadProfilesAtStartup() {
    ProfileSet& set = m_data.profiles;
    LoadProfileSet(set, m_data.config.sensor, m_data.text, m_paths.dataRoot);
    // A list written elsewhere may hold what no page can show.
    FitProfileSetToRanges(set, PageRanges(m_data.config));
    LoadMacros(m_data.macros, m_paths.dataRoot);
    LoadGuns(m_data.guns, m_paths.dataRoot);
    // The libraries may have changed or gone since the profiles were saved
    // (a file set aside, copied in, edited by another tool): the buttons find
    // their items again by name, or play their own copies.
    RelinkLibraryItems(set, m_data.macros, m_data.guns);
    // Combo items are added in list order, so an item's index is always its profile's index.
    for (const auto& profile : set.profiles)
        AppendProfileItem(*profile);
    // The index was checked by the loader; a notification from this selection
    // finds it equal to currentProfile and does nothing.
    if (m_pProfileCombo != nullptr)
        m_pProfileCombo->SelectItem(static_cast<int>(set.currentProfile), false);
    if (m_pProfileName != nullptr)
        m_pProfileName->SetText(NameToUtf8(set.activeProfile().name));
    // The library folders are filled after relinking, so the pages show the libraries the buttons
    // now point to.
    m_macroPage.LoadFolders();
    m_gunPage.LoadFolders();
    RefreshPages();
}

void CMainWnd::StartDevice() {
    FirmwareCheckHooks hooks;
    // Asked before the window shows, so the box has no owner.
    hooks.askUpdate = [] {
        return pages::ShowMessageBox(0, "warning_title_text", "update_fw_text");
    };
    hooks.launch = m_services.launchUpdater;
    hooks.programFolder = m_paths.programFolder;
    // Bound only when a binding function was given and it succeeded; otherwise the mouse is
    // treated as absent.
    const bool bound = m_services.bindDevice && m_services.bindDevice(m_device.library);
    if (!bound)
        sys::DebugTrace("the device library cannot be loaded; the mouse counts as absent\n");
    m_startup = StartBoundDevice(m_device, m_data.config,
                                 m_data.profiles.activeProfile().distanceOption, GetHWND(), hooks);
    // The loaded flag reports the library binding, whatever StartBoundDevice set it to.
    m_startup.loaded = bound;
    if (m_startup.endProgram)
        DestroyWindow();
}

// ---- notifications ------------------------------------------------------------

void CMainWnd::Notify(TNotifyUI& msg) {
    if (!msg.sVirtualWnd.empty()) {
        NotifyPump(msg);
        return;
    }
    // A notification without a sender gets an empty name.
    const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
    if (msg.sType == "click") {
        OnClick(msg);
    } else if (msg.sType == "selectchanged") {
        SwitchTab(name);
    } else if (msg.sType == "itemselect") {
        // Only the profile combo's selection changes the profile; selections from other lists are
        // ignored.
        if (msg.pSender == m_pProfileCombo && m_pProfileCombo != nullptr)
            SelectProfile(m_pProfileCombo->GetCurSel());
    } else if (msg.sType == "killfocus") {
        if (msg.pSender == m_pProfileName && m_pProfileName != nullptr)
            RenameProfile();
    }
}

void CMainWnd::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "min_btn") {
        Minimize();
    } else if (name == "exit_btn") {
        // The close button only hides the window to the tray; the tray menu's exit destroys it.
        ShowWindow(false);
    } else if (name == "btn_add_profile") {
        AddProfile();
    } else if (name == "btn_delete_profile") {
        // Always deletes the profile currently shown.
        DeleteProfile(static_cast<int>(m_data.profiles.currentProfile));
    } else if (name == "btn_menu_profile") {
        OpenProfileMenu();
    } else if (name == "btn_reset_profile") {
        ResetProfile();
    } else if (name == "btn_apply") {
        RequestApply();
        // Runs after the apply is queued and warns about the active profile's macros.
        TellShortenedMacros();
    } else if (name == "setting_btn") {
        OpenSettings();
    } else if (name == "logo_btn") {
        const std::string site = Text("website_text");
        if (!site.empty() && m_services.openUrl)
            m_services.openUrl(site);
    }
}

void CMainWnd::SwitchTab(std::string_view option) {
    struct Tab {
        std::string_view option;
        int config;
        int main;  // -1: unchanged
    };
    // Each tab button sets the config tab, and the main tab too unless its value is -1. For
    // "gun_btn", the config tab moves to 2, the main tab stays, and a macro recording ends. An
    // unknown option changes nothing.
    static constexpr Tab kTabs[] = {{"key_btn", 0, 0},
                                    {"performance_btn", 0, 1},
                                    {"light_btn", 0, 2},
                                    {"macro_btn", 1, -1},
                                    {"gun_btn", 2, -1}};
    for (const Tab& tab : kTabs) {
        if (tab.option != option)
            continue;
        if (m_pConfigTab != nullptr)
            m_pConfigTab->SelectItem(tab.config);
        if (tab.main >= 0 && m_pMainTab != nullptr)
            m_pMainTab->SelectItem(tab.main);
        // A recording belongs to the macro page: leaving the page ends it.
        if (tab.option != "macro_btn")
            m_macroPage.EndCapture();
        return;
    }
}

// ---- messages -------------------------------------------------------------------

LRESULT CMainWnd::HandleCustomMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam,
                                      bool& bHandled) {
    // Handled unless a case below sets it back to false; the menu click, tray, timer and unknown
    // messages still reach the default handling.
    bHandled = true;
    switch (uMsg) {
        case UIMSG_MENUCLICK: {
            bHandled = false;
            // The menu command arrives as a pointer in wParam; its name is copied before DeletePtr
            // frees it.
            auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
            if (cmd == nullptr)
                return 0;
            const std::string name = cmd->szName;
            CPaintManagerUI::DeletePtr(cmd);
            DispatchMenuCommand(name);
            return 0;
        }
        case kHookKeyMessage:
        case kHookMouseMessage:
            // The hook posts both key and mouse events here; only the macro page uses them.
            m_macroPage.OnHookEvent(wParam, lParam);
            return 0;
        case pages::kLibraryChangedMessage:
            m_buttonPage.RefreshAll();
            return 0;
        case kDeviceEventMessage:
            OnDeviceEvent(wParam, lParam);
            return 0;
        case kPresenceMessage:
            OnPresenceMessage(wParam);
            return 0;
        case kShowWindowMessage:
            ShowMainWindow();
            return 0;
        case kFocusChangedMessage:
            m_autoSwitch.OnFocusChanged();
            return 0;
        case kSwitchReadyMessage:
            // Checked again because a dialog or an apply may have begun after the message was
            // posted.
            if (!Occupied())
                m_autoSwitch.OnHostReady();
            return 0;
        case kInstanceCommandMessage:
            RunInstanceCommands();
            return 0;
        case kDpiIndicatorMessage:
            ShowDpiIndicator(lParam);
            return 0;
        case kApplyDoneMessage:
            // The apply's number comes in wParam and its result flags in lParam.
            OnApplyDone(static_cast<std::uint64_t>(wParam), lParam);
            return 0;
        case kRootNoticeMessage:
            ShowRootNoticeIfDue();
            return 0;
        case UIMSG_TRAYICON:
            bHandled = false;
            // A left click shows the window and a right click opens the tray menu; other tray
            // events are ignored.
            if (static_cast<std::uint32_t>(lParam) == WM_LBUTTONUP)
                ShowMainWindow();
            else if (static_cast<std::uint32_t>(lParam) == WM_RBUTTONUP)
                OpenTrayMenu();
            return 0;
        case WM_TIMER:
            bHandled = false;
            // The indicator timer closes the DPI window; the busy timer drives the ring animation.
            if (wParam == kDpiIndicatorTimer) {
                EndDpiIndicator();
            } else if (wParam == kBusyTimer) {
                // Hidden, nobody sees it move: it must not keep waking the program.
                if (!IsVisible())
                    KillTimer(kBusyTimer);
                else if (auto* bar = dynamic_cast<CProgressUI*>(m_pRingBar))
                    bar->SetValue((bar->GetValue() + kBusyFrameStep) % (bar->GetMaxValue() + 1));
            }
            return 0;
        default:
            bHandled = false;
            return 0;
    }
}

LRESULT CMainWnd::OnDestroy(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Ends editing while the window and its controls still exist, then posts the quit message that
    // ends main's loop.
    EndEditing();
    sys::PostQuitMessage(0);
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CMainWnd::EndEditing() {
    // Only while the window and its skin root exist; the destructor also calls this after the
    // window may be gone.
    if (IsWindow() && m_pm.GetRoot() != nullptr) {
        m_pm.SetFocus(nullptr);
        // A recording is kept as its button would keep it, and no hook
        // outlives the window.
        m_macroPage.EndCapture();
    }
}

LRESULT CMainWnd::OnActivate(std::uint32_t, WPARAM wParam, LPARAM, bool&) {
    m_macroPage.OnWindowActivation(wParam != skin::WA_INACTIVE);
    return 0;
}

LRESULT CMainWnd::OnShowWindow(std::uint32_t, WPARAM wParam, LPARAM, bool&) {
    // Out of sight (closed to the tray, minimised, the mouse removed): keys
    // typed now are meant for other programs.
    if (wParam == 0)
        m_macroPage.EndCapture();
    return 0;
}

void CMainWnd::DispatchMenuCommand(const std::string& name) {
    // The order matters: fixed names come first, then the macro and gun lists, then button
    // functions, so a library item can never be taken for a function.
    if (EqualsIgnoreCase(name, "configuration")) {
        ShowMainWindow();
    } else if (EqualsIgnoreCase(name, "exit")) {
        EndEditing();
        DestroyWindow();
    } else if (EqualsIgnoreCase(name, "import_profile")) {
        ImportProfile();
    } else if (EqualsIgnoreCase(name, "export_profile")) {
        ExportProfile();
    } else if (IsOneOf(kMacroMenuItems, name)) {
        m_macroPage.RunMenuCommand(name);
    } else if (IsOneOf(kGunMenuItems, name)) {
        m_gunPage.RunMenuCommand(name);
    } else if (IsFunctionMenuName(name)) {
        m_buttonPage.AssignFunction(name);
    } else {
        // A menu file with an item nobody handles must not reassign a button.
        sys::DebugTrace("menu command \"%s\" is handled by nobody\n", name.c_str());
    }
}

// ---- the window and applies -----------------------------------------------------

void CMainWnd::ShowMainWindow() {
    // Without an open and ready mouse, a message shows instead of the window; this is the same
    // condition that keeps the window hidden at start.
    if (m_device.deviceState != kDeviceOpen || m_device.deviceReady != 1) {
        ShowNoDeviceMessage();
        return;
    }
    if (!IsVisible())
        ShowWindow(true);
    if (IsMinimized())
        Restore();
    BringToFront();
    // Notices that waited for a visible window show now.
    ShowRootNoticeIfDue();
}

void CMainWnd::ShowRootNoticeIfDue() {
    // Started hidden (autostart), the notice waits until the user opens the
    // window: nobody is there to read it at login.
    if ((!m_bRootNoticeDue && !m_bReadOnlyNoticeDue) || !IsVisible())
        return;
    // Both flags are taken at once, so each notice shows only once; the read-only notice comes
    // before the root notice.
    const bool root = std::exchange(m_bRootNoticeDue, false);
    const bool readOnly = std::exchange(m_bReadOnlyNoticeDue, false);
    // Right after the start the window may not be on the screen yet; it goes
    // there first, or it would appear over its own message box.
    ShowPending();
    pages::OverlayScope overlay(*this);
    if (readOnly)
        pages::ShowMessageBox(GetHWND(), "warning_title_text", "data_read_only_text");
    if (root)
        pages::ShowMessageBox(GetHWND(), "warning_title_text", "root_not_needed_text");
}

void CMainWnd::ShowNoDeviceMessage() {
    // Set while the box is open, so a second request during that time does not open a second box.
    if (m_bNoDeviceShowing)
        return;
    m_bNoDeviceShowing = true;
    // A mouse that is there but may not be opened gets the way to fix it.
    auto status = m_device.library.module.Bind<Pelmont_Status_t>("Pelmont_Status");
    // When the library reports no permission, its last error text supplies the hidraw node for the
    // message; a null error text gives the pattern.
    if (status != nullptr && status() == PELMONT_NO_PERMISSION) {
        std::string why;
        if (auto lastError = m_device.library.module.Bind<Pelmont_LastError_t>("Pelmont_LastError"))
            why = lastError() != nullptr ? lastError() : "";
        pages::ShowMessageBox(GetHWND(), "warning_title_text", "no_permission_device_text",
                              {{"{node}", HidrawNodeIn(why)}});
    } else {
        pages::ShowMessageBox(GetHWND(), "warning_title_text", "no_connect_device_text");
    }
    m_bNoDeviceShowing = false;
}

std::uint64_t CMainWnd::RequestApply() {
    if (!m_pWorker)
        return 0;
    // Returns the apply's number, or 0 without a worker or when nothing was queued.
    return QueueApply(BeginApply(m_data.profiles));
}

void CMainWnd::TellShortenedMacros() {
    const ProfileData& profile = m_data.ActiveProfile();
    std::vector<std::string> names;
    // Each shortened macro is listed as "folder-item", and a macro on two buttons is named once;
    // the names are joined with ", ".
    for (const std::size_t k : ShortenedMacroButtons(profile)) {
        const ButtonFunction& slot = profile.buttons[k];
        std::string name = NameToUtf8(slot.dirName) + "-" + NameToUtf8(slot.itemName);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    if (names.empty())
        return;
    std::string list = names.front();
    for (std::size_t i = 1; i < names.size(); ++i)
        list += ", " + names[i];
    pages::OverlayScope overlay(*this);
    pages::ShowMessageBox(GetHWND(), "warning_title_text", "macro_shortened_text",
                          {{"{macros}", list}});
}

std::uint64_t CMainWnd::QueueApply(ProfileSnapshot snapshot) {
    ApplyRequest request;
    request.snapshot = std::move(snapshot);
    request.config = m_data.config;
    request.programFolder = m_paths.dataRoot;
    const std::uint64_t number = m_pWorker->RequestApply(std::move(request));
    // A refused request leaves the counters and the busy ring untouched.
    if (number == 0)
        return 0;
    ++m_nPendingApplies;
    // Only this number's completion decides whether the window shows "not written".
    m_nLastApply = number;
    SetBusy(true);
    return number;
}

void CMainWnd::WriteAppliedAgain() {
    if (!m_pWorker)
        return;
    // The record of the last apply, not whatever the window shows now.
    ProfileSnapshot snapshot = TakeSnapshot(m_data.profiles);
    // The index is that of the last apply, so the worker writes that profile again rather than the
    // one shown.
    snapshot.index.currentProfile = m_data.profiles.appliedIndex;
    QueueApply(std::move(snapshot));
}

void CMainWnd::OnApplyDone(std::uint64_t number, std::intptr_t flags) {
    const bool complete = (flags & kApplyDoneComplete) != 0;
    const bool saved = (flags & kApplyDoneSaved) != 0;
    std::optional<ApplyOutcome> outcome;
    // The worker's outcome is taken even for older applies, so none is left behind in the worker.
    if (m_pWorker)
        outcome = m_pWorker->TakeOutcome(number);
    // Only the newest apply tells what the mouse holds.
    if (number == m_nLastApply)
        SetNotWritten(!complete);
    // The indicator stays while applies are still queued behind this one.
    if (m_nPendingApplies > 0)
        --m_nPendingApplies;
    if (m_nPendingApplies == 0) {
        SetBusy(false);
        // Called only when no apply remains; OnHostReady still checks Occupied itself, so an open
        // dialog keeps the switch waiting.
        m_autoSwitch.OnHostReady();
    }
    for (auto it = m_pendingUses.begin(); it != m_pendingUses.end();) {
        if (it->apply != number) {
            ++it;
            continue;
        }
        std::string why;
        // The first failing test names the reason: not sent, not written whole, a save error with
        // its file, or a save error without detail. An empty reason answers the command with
        // success and the profile's text.
        if ((flags & kApplyDoneSent) == 0)
            why = it->label + " was not written: the mouse is not connected";
        else if (!complete)
            why = it->label + " was not written to the mouse whole (unplugged or refused)";
        else if (!saved && outcome)
            why = outcome->save.failedFile.string() +
                  " cannot be written: " + outcome->save.reason.message();
        else if (!saved)
            why = "the data files cannot be written";
        if (m_services.commands != nullptr)
            m_services.commands->Answer(it->command, why.empty(), why.empty() ? it->text : why);
        // Erase gives the next entry, so several commands waiting on the same apply are all
        // answered.
        it = m_pendingUses.erase(it);
    }
    if (outcome)
        ReportSave(outcome->save);
}

void CMainWnd::SetNotWritten(bool notWritten) {
    m_bNotWritten = notWritten;
    if (m_pNotWritten != nullptr)
        m_pNotWritten->SetVisible(notWritten);
}

void CMainWnd::ReportSave(const SaveReport& report) {
    m_saveNotice.Report(*this, report);
}

void CMainWnd::SetBusy(bool busy) {
    if (m_pRing != nullptr)
        m_pRing->SetVisible(busy);
    // The animation runs only while someone can see it.
    if (busy && m_pRingBar != nullptr && IsVisible())
        SetTimer(kBusyTimer, kBusyFrameMillis);
    else
        KillTimer(kBusyTimer);
}

void CMainWnd::ShowOverlay(bool show) {
    // A dialog over the window takes the keyboard: a recording ends first (as
    // its button would end it), so neither what is typed into the dialog is
    // recorded nor a dialog that captures keys takes the hook from under it.
    if (show)
        m_macroPage.EndCapture();
    // Counts nested dialogs: two nested scopes take it 0 to 1 to 2, and closing one leaves 1 with
    // the overlay still shown; it never goes below 0.
    m_nOverlayDepth = show ? m_nOverlayDepth + 1 : std::max(0, m_nOverlayDepth - 1);
    if (m_pOverlay != nullptr)
        m_pOverlay->SetVisible(m_nOverlayDepth > 0);
    m_bDialogOpen = m_nOverlayDepth > 0;
    // A switch that waited for the dialog runs once the code that showed it
    // has finished with the profile it asked about (and no other dialog is
    // still open over the window).
    if (!m_bDialogOpen)
        PostMessage(kSwitchReadyMessage);
}

void CMainWnd::PostLibraryChanged() {
    PostMessage(pages::kLibraryChangedMessage);
}

// ---- device messages -------------------------------------------------------------

void CMainWnd::OnPresenceMessage(std::uintptr_t wParam) {
    ProfileData& active = m_data.ActiveProfile();
    const DeviceEventResult result = quillon::OnPresenceMessage(m_device, wParam, active);
    if (result.removed)
        ShowWindow(false);
    // What the mouse holds after an apply cut short is not known.
    if (result.opened && m_bNotWritten)
        WriteAppliedAgain();
}

void CMainWnd::OnDeviceEvent(std::uintptr_t wParam, std::intptr_t lParam) {
    ProfileData& active = m_data.ActiveProfile();
    const DeviceEventResult result = quillon::OnDeviceEvent(m_device, wParam, lParam, active);
    if (result.removed)
        ShowWindow(false);
    if (result.opened && m_bNotWritten)
        WriteAppliedAgain();
    if (result.stage) {
        // A stage change moves the stage button and posts the indicator with the new stage in
        // lParam.
        m_performancePage.SelectStageButton(*result.stage);
        PostMessage(kDpiIndicatorMessage, 0, result.indicatorValue);
    }
    if (result.reportRate)
        m_performancePage.SelectReportRateOption(*result.reportRate);
    if (result.buttonMode)
        m_buttonPage.ShowSet(*result.buttonMode);
    if (result.saveProfiles)
        SaveProfileList();
}

// ---- DPI indicator ------------------------------------------------------------------

void CMainWnd::ShowDpiIndicator(std::intptr_t value) {
    std::string text = "DPI :";
    text += FormatStageDpi(m_data.config.sensor, static_cast<int>(value));
    KillTimer(kDpiIndicatorTimer);
    // The timer restarts on every change, so the indicator closes that long after the last change.
    SetTimer(kDpiIndicatorTimer, kDpiIndicatorMillis);
    if (m_pDpiWnd != nullptr) {
        // An open indicator is reused and only its text changes.
        m_pDpiWnd->SetDpiText(text);
        return;
    }
    m_pDpiWnd = new CDPIMsg();
    m_pDpiWnd->m_sText = text;
    // The indicator's InitWindow moves it to the top-left corner when its label is found. If
    // Create fails, the object is deleted here and the pointer cleared, so the next change tries
    // again.
    if (m_pDpiWnd->Create(GetHWND(), "", UI_WNDSTYLE_DIALOG, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, 0, 0,
                          800, 800) == 0) {
        delete m_pDpiWnd;
        m_pDpiWnd = nullptr;
    }
}

void CMainWnd::EndDpiIndicator() {
    KillTimer(kDpiIndicatorTimer);
    if (m_pDpiWnd == nullptr)
        return;
    m_pDpiWnd->Close(0);
    // The indicator deletes itself when its window ends, so the pointer is only dropped.
    m_pDpiWnd = nullptr;
}

// ---- menus ----------------------------------------------------------------------------

void CMainWnd::OpenTrayMenu() {
    // Any open menu is destroyed before a new one opens.
    m_pMenu.reset();
    Point pt = GetBackend().CursorPos();
    pt.y -= kTrayMenuLift;
    m_pMenu = std::make_unique<CMenuWnd>();
    m_pMenu->Init(nullptr, "traymenu.xml", pt, &m_pm, nullptr,
                  eMenuAlignment_Left | eMenuAlignment_Top);
    m_pMenu->ResizeMenu();
}

void CMainWnd::OpenProfileMenu() {
    m_pMenu.reset();
    if (m_pMenuButton == nullptr)
        return;
    const Rect& window = GetWindowRect();
    const Rect& button = m_pMenuButton->GetPos();
    m_pMenu = std::make_unique<CMenuWnd>();
    // Placed under the button in screen terms: a window at (100, 200) and a button with left 10
    // and bottom 40 give (110, 240).
    m_pMenu->Init(nullptr, "profilemenu.xml",
                  Point{window.left + button.left, window.top + button.bottom}, &m_pm, nullptr,
                  eMenuAlignment_Left | eMenuAlignment_Top);
}

// ---- profiles -------------------------------------------------------------------------

void CMainWnd::RefreshPages() {
    const ProfileData& active = m_data.ActiveProfile();
    m_buttonPage.ShowSet(active.buttonMode);
    // The labels of every button slot are refreshed, not only those of the shown set.
    for (int slot = 0; slot < static_cast<int>(kButtonSlots); ++slot)
        m_buttonPage.RefreshLabel(slot);
    m_performancePage.RefreshFromProfile();
    m_lightPage.RefreshFromProfile();
}

void CMainWnd::AppendProfileItem(const ProfileData& profile) {
    if (m_pProfileCombo == nullptr)
        return;
    auto* item = new CListLabelElementUI();
    item->SetText(NameToUtf8(profile.name));
    item->SetFixedHeight(25);
    // The item goes at the end, matching the profile appended to the list.
    m_pProfileCombo->Add(item);
}

void CMainWnd::SelectLastProfileItem() {
    const int last = static_cast<int>(m_data.profiles.profiles.size()) - 1;
    if (m_pProfileCombo != nullptr)
        m_pProfileCombo->SelectItem(last, false);
    // Without the combo (or when it already showed that item) select directly.
    if (static_cast<int>(m_data.profiles.currentProfile) != last || m_bForceReload)
        SelectProfile(last);
}

bool CMainWnd::SaveProfileList() {
    SaveReport report;
    const bool saved = SaveProfiles(m_data.profiles, m_paths.dataRoot, &report);
    ReportSave(report);
    return saved;
}

void CMainWnd::SelectProfile(int index) {
    ProfileSet& set = m_data.profiles;
    // An index outside the list is ignored.
    if (index < 0 || index >= static_cast<int>(set.profiles.size()))
        return;
    if (index == static_cast<int>(set.currentProfile) && !m_bForceReload)
        return;
    // A forced reload is used up by this single selection.
    m_bForceReload = false;
    set.currentProfile = static_cast<std::uint32_t>(index);
    if (m_pProfileName != nullptr)
        m_pProfileName->SetText(NameToUtf8(set.activeProfile().name));
    RefreshPages();
    // Every selection through here counts as the user's; OnUserSelected ignores the ones the auto
    // switch makes.
    m_autoSwitch.OnUserSelected();
}

std::u16string CMainWnd::UniqueProfileName(std::u16string_view base) const {
    return UniqueName(base, [this](std::u16string_view candidate) {
        return ProfileNameExists(m_data.profiles, candidate);
    });
}

void CMainWnd::AddProfile() {
    ProfileSet& set = m_data.profiles;
    // A new profile is a copy of the default profile with the next default name.
    auto profile = std::make_unique<ProfileData>(set.defaultProfile);
    SetName(profile->name, NextDefaultProfileName(set, m_data.text));
    // The combo item is added before the record is pushed, so both get the same index.
    AppendProfileItem(*profile);
    set.profiles.push_back(std::move(profile));
    // Saved before the selection, so the new profile is on disk even if nothing else follows.
    SaveProfileList();
    SelectLastProfileItem();
}

void CMainWnd::DeleteProfile(int index) {
    ProfileSet& set = m_data.profiles;
    const int count = static_cast<int>(set.profiles.size());
    // The last remaining profile cannot be deleted; a bad index is ignored.
    if (count < 2 || index < 0 || index >= count)
        return;
    {
        pages::OverlayScope overlay(*this);
        // Only 1 from the box confirms; any other answer leaves the profile.
        if (pages::ShowMessageBox(GetHWND(), "warning_title_text", "delete_profile_text") != 1)
            return;
    }
    // Told while the record is still in the list, so the auto switch can drop pointers to it.
    m_autoSwitch.OnProfileDeleted(*set.profiles[index]);
    // Data.bin keeps naming the record of the last apply, wherever it moved.
    if (RemoveProfileAt(set, static_cast<std::size_t>(index)))
        SetNotWritten(true);  // the mouse holds a profile that is no more
    // The profile now at that place (or the new last one) is shown; it is
    // loaded again even when its index is the same.
    const int next = std::min(index, count - 2);
    set.currentProfile = static_cast<std::uint32_t>(next);
    m_bForceReload = true;
    if (m_pProfileCombo != nullptr) {
        m_pProfileCombo->RemoveAt(index);
        m_pProfileCombo->SelectItem(next, false);
    }
    // If the combo's selection already reloaded the profile, the flag was cleared and the direct
    // call is skipped.
    if (m_bForceReload)
        SelectProfile(next);
    SaveProfileList();
}

void CMainWnd::RenameProfile() {
    if (m_pProfileName == nullptr)
        return;
    ProfileData& active = m_data.ActiveProfile();
    const std::string typed = m_pProfileName->GetText();
    NameField field{};
    // The typed text passes through a name field, so it is compared in the form the profile stores
    // it.
    SetName(field, typed);
    const std::u16string name(NameView(field));
    // An empty name, or one another profile has, is refused: the old name
    // comes back.
    if (NamesEqualIgnoreCase(active.name, name))
        return;
    if (name.empty() || ProfileNameExists(m_data.profiles, name)) {
        m_pProfileName->SetText(NameToUtf8(active.name));
        return;
    }
    const std::u16string oldName(NameView(active.name));
    // The whole fixed-size field is copied into the profile.
    std::memcpy(active.name, field, sizeof field);
    // Rules that named the old name now name the new one.
    m_autoSwitch.OnProfileRenamed(oldName, name);
    const int index = static_cast<int>(m_data.profiles.currentProfile);
    if (m_pProfileCombo != nullptr) {
        if (CControlUI* item = m_pProfileCombo->GetItemAt(index))
            item->SetText(NameToUtf8(active.name));
        m_pProfileCombo->Invalidate();
    }
    SaveProfileList();
}

void CMainWnd::ResetProfile() {
    {
        pages::OverlayScope overlay(*this);
        if (pages::ShowMessageBox(GetHWND(), "warning_title_text", "reset_profile_text") != 1)
            return;
    }
    ProfileData& active = m_data.ActiveProfile();
    const std::u16string name(NameView(active.name));
    // A reset copies the default profile but keeps the profile's own name, then applies it.
    active = m_data.profiles.defaultProfile;
    SetName(active.name, name);
    RefreshPages();
    RequestApply();
}

std::optional<std::filesystem::path> CMainWnd::ChooseProfileFile(bool save) {
    sys::FileDialogRequest request;
    request.mode = save ? sys::FileDialogMode::kSave : sys::FileDialogMode::kOpen;
    request.title = Text(save ? "export_profile_text" : "import_profile_text");
    // Both letter cases of the extension are listed in the filter.
    request.filter = {"Profile Data", {"*.pbin", "*.PBIN"}};
    request.defaultExtension = save ? kProfileFileExtension : "";
    request.startFolder = DataFolder(m_paths.dataRoot);
    request.confirmOverwrite = true;
    return pages::ChooseFile(*this, request, m_services.fileDialogs);
}

void CMainWnd::ImportProfile() {
    const std::optional<std::filesystem::path> path = ChooseProfileFile(false);
    if (!path)
        return;
    ProfileFileError error = ProfileFileError::kNone;
    std::optional<ProfileData> record = ReadProfileFile(*path, &error);
    if (!record) {
        pages::OverlayScope overlay(*this);
        // A file over the size limit gets its own message with the limit; every other failure gets
        // the general one.
        if (error == ProfileFileError::kTooLarge)
            pages::ShowMessageBox(GetHWND(), "warning_title_text", "import_profile_too_large_text",
                                  {{"{limit}", std::to_string(kMaxProfileFileBytes)}});
        else
            pages::ShowMessageBox(GetHWND(), "warning_title_text", "import_profile_failed_text");
        return;
    }
    SaveReport report;
    AppendImportedProfile(*record, report);
    // The import reports its own save, so the report kept here is not read again.
    SelectLastProfileItem();
}

int CMainWnd::AppendImportedProfile(ProfileData record, SaveReport& report) {
    // Fitted to the pages' ranges first, like the profiles loaded at start.
    FitProfileToRanges(record, PageRanges(m_data.config));
    std::u16string base(NameView(record.name));
    // An imported profile without a name gets the next default name; any name is then made unique
    // among the profiles.
    if (base.empty())
        base = NextDefaultProfileName(m_data.profiles, m_data.text);
    SetName(record.name, UniqueProfileName(base));
    // Its library indexes are another library's: its buttons find their
    // items here by name, or play their own copies.
    RelinkLibraryItems(record, m_data.macros, m_data.guns);
    auto profile = std::make_unique<ProfileData>(record);
    AppendProfileItem(*profile);
    m_data.profiles.profiles.push_back(std::move(profile));
    // Written at once: an import that only lived in memory would be lost by
    // a crash before the next apply.
    SaveProfiles(m_data.profiles, m_paths.dataRoot, &report);
    ReportSave(report);
    // The new profile is always the last, and its index is returned.
    return static_cast<int>(m_data.profiles.profiles.size()) - 1;
}

void CMainWnd::ExportProfile() {
    const std::optional<std::filesystem::path> path = ChooseProfileFile(true);
    if (!path)
        return;
    if (!WriteProfileFile(*path, m_data.ActiveProfile())) {
        pages::OverlayScope overlay(*this);
        pages::ShowMessageBox(GetHWND(), "warning_title_text", "export_profile_failed_text");
    }
}

// ---- a profile per application, the command line -------------------------------------

bool CMainWnd::Occupied() const {
    return IsBusy() || m_bDialogOpen;
}

void CMainWnd::SelectAndApply(int index) {
    if (m_pProfileCombo != nullptr)
        m_pProfileCombo->SelectItem(index, false);
    // Applied even when the profile was already shown, so the mouse receives it.
    if (static_cast<int>(m_data.profiles.currentProfile) != index)
        SelectProfile(index);
    RequestApply();
}

void CMainWnd::OpenSettings() {
    // A refused rules file is reported once, at the first opening of the settings after the
    // refusal.
    if (m_autoSwitch.TakeRulesRefusal()) {
        pages::OverlayScope overlay(*this);
        pages::ShowMessageBox(GetHWND(), "warning_title_text", "rules_too_large_text",
                              {{"{limit}", std::to_string(kMaxRules)},
                               {"{size}", std::to_string(kMaxRulesFileBytes)}});
    }
    SettingsInput input;
    input.rules = m_autoSwitch.Rules();
    for (const auto& profile : m_data.profiles.profiles)
        input.profiles.push_back(NameToUtf8(profile->name));
    if (sys::FocusWatcher* watcher = m_autoSwitch.Watcher())
        input.runningApps = watcher->RunningApps();
    input.focusSupported = m_autoSwitch.FocusSupported();
    AppRules edited;
    bool accepted = false;
    {
        pages::OverlayScope overlay(*this);
        accepted = CSettingsWnd::Show(GetHWND(), std::move(input), edited);
    }
    // Rules are stored only when the dialog was accepted and they changed; a failed write shows a
    // box, though the new rules are in force anyway.
    if (accepted && edited != m_autoSwitch.Rules() && !m_autoSwitch.SetRules(edited)) {
        pages::OverlayScope overlay(*this);
        pages::ShowMessageBox(GetHWND(), "warning_title_text", "rules_save_failed_text");
    }
}

std::string CMainWnd::ProfileLabel(int index) const {
    // For index 2 named "Work" the label is "profile 2 (Work)".
    return "profile " + std::to_string(index) + " (" +
           NameToUtf8(m_data.profiles.profiles[static_cast<std::size_t>(index)]->name) + ")";
}

void CMainWnd::RunInstanceCommands() {
    if (m_services.commands == nullptr)
        return;
    for (const sys::InstanceCommand& command : m_services.commands->TakeCommands()) {
        if (const auto answer = RunInstanceCommand(command))
            m_services.commands->Answer(command.id, answer->first, answer->second);
    }
}

std::optional<std::pair<bool, std::string>> CMainWnd::RunInstanceCommand(
    const sys::InstanceCommand& command) {
    if (command.verb == "rules") {
        // Rules and data-root queries run even while a dialog is open.
        m_autoSwitch.ReloadRules();
        return std::make_pair(true, std::string());
    }
    // The command line works through this program only on the data it uses.
    if (command.verb == "where")
        return std::make_pair(true, m_paths.dataRoot.string());
    // A dialog decides about the profile in force (reset, delete): nothing
    // changes it under the dialog.
    if (m_bDialogOpen)
        return std::make_pair(false,
                              std::string("the program shows a dialog; close it and try again"));
    ProfileSet& set = m_data.profiles;
    if (command.verb == "import") {
        ProfileFileError error = ProfileFileError::kNone;
        std::optional<ProfileData> record = ReadProfileFile(command.argument, &error);
        // Checked before the missing record, so an oversized file gets the size message.
        if (error == ProfileFileError::kTooLarge)
            return std::make_pair(false, command.argument +
                                             " is larger than a profile file can be (at most " +
                                             std::to_string(kMaxProfileFileBytes) + " bytes)");
        if (!record)
            return std::make_pair(false, "cannot read a profile from " + command.argument);
        SaveReport report;
        const int index = AppendImportedProfile(*record, report);
        // Kept in the window, so a save after freeing space stores it.
        if (report.Failed())
            return std::make_pair(false, ProfileLabel(index) + " was added but " +
                                             report.failedFile.string() +
                                             " cannot be written: " + report.reason.message());
        return std::make_pair(true,
                              std::to_string(index) + " " + NameToUtf8(set.profiles[index]->name));
    }
    if (command.verb != "use")
        return std::make_pair(false, std::string("unknown request"));
    const std::string& which = command.argument;
    int index = -1;
    // Up to nine digits are read as an index, so std::stoul cannot overflow; "2" with five
    // profiles selects index 2. A number past the list, such as "12", is matched as a name
    // instead.
    if (which.size() <= 9 && which.find_first_not_of("0123456789") == std::string::npos &&
        std::stoul(which) < set.profiles.size())
        index = static_cast<int>(std::stoul(which));
    const std::u16string name = Utf8ToUtf16(which);
    // The first profile whose name matches, ignoring case, is taken.
    for (std::size_t i = 0; index < 0 && i < set.profiles.size(); ++i) {
        if (NamesEqualIgnoreCase(set.profiles[i]->name, name))
            index = static_cast<int>(i);
    }
    if (index < 0)
        return std::make_pair(false, "no profile '" + which + "'");
    // As if the user had chosen it: their choice from now on, and applied.
    if (m_pProfileCombo != nullptr)
        m_pProfileCombo->SelectItem(index, false);
    if (static_cast<int>(set.currentProfile) != index)
        SelectProfile(index);
    // Called even when the index was already selected and SelectProfile was skipped, so the choice
    // is still recorded.
    m_autoSwitch.OnUserSelected();
    const std::string text = std::to_string(index) + " " + NameToUtf8(set.profiles[index]->name);
    const std::uint64_t apply = RequestApply();
    // An apply that could not be queued is answered at once as a failure.
    if (apply == 0)
        return std::make_pair(false, ProfileLabel(index) + " cannot be applied now");
    // Answered when the apply has ended: whether it reached the mouse whole.
    m_pendingUses.push_back(PendingUse{command.id, apply, text, ProfileLabel(index)});
    return std::nullopt;
}

}  // namespace quillon::app
