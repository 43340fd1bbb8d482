/*
 * Lets the user browse one folder at a time and pick a file. ListFolder reads a folder into
 * m_entries as "..", then sorted sub-folders, then sorted files that match the filter; EnterFolder
 * adds one list row per entry in that order, so a list index is also an index into m_entries. OK,
 * Enter in the name field and a double-clicked file all end in TakeName. TakeName asks DecideName
 * what the name means, then enters a folder, shows a message box, or stores m_chosen and closes
 * with IDOK. m_bFolderPicked is set by list selection and cleared by typing, and decides whether
 * OK enters the picked folder or takes the typed name.
 */
#include "pages/common/file_dialog_wnd.h"

#include <algorithm>
#include <system_error>

#include "pages/common/msg_wnd.h"
#include "platform/system/debug_output.h"
#include "platform/system/text_encoding.h"

namespace quillon::pages {

namespace fs = std::filesystem;

namespace {

constexpr skin::Color kFolderTextColor = 0xFF9CC2F2;

// Valid UTF-8 for a name with any bytes: what cannot be read becomes U+FFFD.
std::string DisplayName(const fs::path& name) {
    // Decoding and re-encoding turns bytes that are not UTF-8 into U+FFFD, so labels always get
    // valid text while FolderEntry::name keeps the bytes as they are on disk.
    return sys::Utf16ToUtf8(sys::Utf8ToUtf16(name.native()));
}

// Only ASCII letters are lowered; every other byte, including the bytes of multi-byte UTF-8
// characters, stays as it is.
std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

void SortByName(std::vector<FolderEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        // Case-folded display names decide the order, and equal ones fall back to the raw bytes so
        // the order stays strict: "b", "A", "a" sort as "A", "a", "b".
        const std::string fa = Folded(a.display), fb = Folded(b.display);
        return fa != fb ? fa < fb : a.name.native() < b.name.native();
    });
}

// An absolute folder without "." or ".." parts or a trailing separator.
fs::path CleanFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path clean = fs::absolute(folder, ec);
    if (ec)
        clean = folder;
    clean = clean.lexically_normal();
    // lexically_normal keeps a trailing separator ("/a/b/" has no filename), so the parent is
    // taken to give "/a/b"; the root itself stays as it is.
    if (!clean.has_filename() && clean != clean.root_path())
        clean = clean.parent_path();
    return clean;
}

// The start folder, or its nearest ancestor that exists.
fs::path StartFolder(const fs::path& requested) {
    std::error_code ec;
    fs::path folder = CleanFolder(requested.empty() ? fs::current_path(ec) : requested);
    // Climbs until a directory is found or the root is reached: "/home/u/gone/deeper" ends at
    // "/home/u" when only that exists, and a failed check counts as not a directory.
    while (!fs::is_directory(folder, ec) && folder != folder.root_path())
        folder = folder.parent_path();
    return folder.empty() ? fs::path("/") : folder;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const fs::path& folder, const sys::FileFilter& filter) {
    std::vector<FolderEntry> folders, files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened is traced, and with ec set the loop below never runs.
    if (ec)
        sys::DebugTrace("file dialog: cannot list %s: %s\r\n", folder.c_str(),
                        ec.message().c_str());
    // increment(ec) ends the loop on an error, and the entries read until then are still listed.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (name.native().empty() || name.native().front() == '.')
            continue;
        std::error_code statError;
        const fs::file_status status = it->status(statError);  // follows links
        if (statError)
            continue;  // a dangling link: nothing to open or replace
        if (fs::is_directory(status))
            folders.push_back(FolderEntry{name, DisplayName(name), true});
        else if (sys::MatchesFilter(name, filter))
            files.push_back(FolderEntry{name, DisplayName(name), false});
    }
    SortByName(folders);
    SortByName(files);
    std::vector<FolderEntry> entries;
    // ".." is a folder entry; joined to the current folder, it is normalised away by CleanFolder
    // in EnterFolder, which gives the parent.
    if (folder != folder.root_path())
        entries.push_back(FolderEntry{"..", "..", true});
    entries.insert(entries.end(), folders.begin(), folders.end());
    entries.insert(entries.end(), files.begin(), files.end());
    return entries;
}

NameDecision DecideName(const fs::path& folder, const fs::path& name,
                        const sys::FileDialogRequest& request) {
    if (name.empty())
        return {};
    std::error_code ec;
    // Joining with an absolute name replaces the folder, so "/tmp/x" is checked as typed; ".."
    // parts are folded here.
    const fs::path typed = (folder / name).lexically_normal();
    // A name that is a folder is entered in both modes, before any extension is added.
    if (fs::is_directory(typed, ec))
        return {NameVerdict::kEnterFolder, CleanFolder(typed)};
    if (request.mode == sys::FileDialogMode::kOpen) {
        if (fs::exists(typed, ec))
            return {NameVerdict::kAccept, typed};
        return {NameVerdict::kFileNotFound, typed};
    }
    // From here on the mode is Save, and the checks use the name with the default extension: with
    // extension "mac", "list" is checked as "list.mac".
    const fs::path file = sys::WithDefaultExtension(typed, request.defaultExtension);
    if (!fs::is_directory(file.parent_path(), ec))
        return {NameVerdict::kFolderNotFound, file};
    if (fs::is_directory(file, ec))
        return {NameVerdict::kEnterFolder, CleanFolder(file)};
    if (request.confirmOverwrite && fs::exists(file, ec))
        return {NameVerdict::kAskOverwrite, file};
    return {NameVerdict::kAccept, file};
}

// ---- the window ----

CFileDialogWnd::CFileDialogWnd(sys::FileDialogRequest request) : m_request(std::move(request)) {
    OnNotify("itemselect", [this](skin::TNotifyUI& msg) { OnItemSelect(msg); });
    OnNotify("itemactivate", [this](skin::TNotifyUI& msg) { OnItemActivate(msg); });
    // Once the user types in the name field, OK uses the typed name and not a folder picked
    // earlier.
    OnNotify("textchanged", [this](skin::TNotifyUI& msg) {
        if (msg.pSender == m_pName)
            m_bFolderPicked = false;
    });
    // Enter in the name field takes the name, whatever was picked before.
    OnNotify("return", [this](skin::TNotifyUI& msg) {
        if (msg.pSender == m_pName)
            TakeName(TypedName());
    });
}

void CFileDialogWnd::InitWindow() {
    m_pTitle = m_pm.FindControlAs<skin::CLabelUI>("label_title");
    m_pPath = m_pm.FindControlAs<skin::CLabelUI>("label_path");
    m_pList = m_pm.FindControlAs<skin::CListUI>("file_list");
    m_pName = m_pm.FindControlAs<skin::CEditUI>("edit_name");
    // Without these controls the dialog stays empty; Accept checks m_pName and EnterFolder checks
    // m_pList before using them.
    if (!m_pTitle || !m_pPath || !m_pList || !m_pName) {
        sys::DebugTrace("file dialog: filedialog.xml lacks a control\r\n");
        return;
    }
    m_pTitle->SetText(m_request.title);
    SetWindowText(m_request.title);
    if (auto* filter = m_pm.FindControlAs<skin::CLabelUI>("label_filter"))
        filter->SetText(sys::FilterLabel(m_request.filter));
    if (auto* ok = m_pm.FindControl("ok_btn"))
        ok->SetText(m_request.mode == sys::FileDialogMode::kSave ? "file_save_text"
                                                                 : "file_open_text");
    m_pName->SetText(m_request.initialName);
    EnterFolder(StartFolder(m_request.startFolder));
    m_pm.SetFocus(m_pName);
}

void CFileDialogWnd::OnClick(skin::TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (name == "ok_btn")
        Accept();
    else if (name == "cancel_btn" || name == "exit_btn")
        Close(skin::IDCANCEL);
}

void CFileDialogWnd::OnItemSelect(skin::TNotifyUI& msg) {
    if (msg.pSender != m_pList)
        return;
    const FolderEntry* entry = Picked();
    if (entry == nullptr)
        return;
    // Selecting a file clears the flag and copies the file's display name into the field, and
    // TypedName maps that text back to the on-disk name.
    m_bFolderPicked = entry->isFolder;
    if (!entry->isFolder)
        m_pName->SetText(entry->display);
}

void CFileDialogWnd::OnItemActivate(skin::TNotifyUI& msg) {
    skin::IListItemUI* item = skin::AsListItem(msg.pSender);
    // Only rows of file_list are handled, and a row's index is also an index into m_entries
    // because both are built in the same order.
    if (m_pList == nullptr || item == nullptr || item->GetOwner() != m_pList)
        return;
    const int index = item->GetIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return;
    const FolderEntry* entry = &m_entries[static_cast<std::size_t>(index)];
    if (entry->isFolder)
        EnterFolder(m_folder / entry->name);
    else
        TakeName(entry->name);
}

void CFileDialogWnd::EnterFolder(const fs::path& folder) {
    m_folder = CleanFolder(folder);
    m_entries = ListFolder(m_folder, m_request.filter);
    // A fresh listing has no selection, so a folder picked in the old listing must not carry over.
    m_bFolderPicked = false;
    if (m_pList == nullptr)
        return;
    m_pPath->SetText(DisplayName(m_folder));
    m_pList->RemoveAll();
    for (const FolderEntry& entry : m_entries) {
        auto* item = new skin::CListLabelElementUI();
        item->SetText(entry.isFolder && entry.name != ".." ? entry.display + "/" : entry.display);
        if (entry.isFolder)
            item->SetTextColor(kFolderTextColor);
        m_pList->Add(item);
    }
}

void CFileDialogWnd::Accept() {
    if (m_pName == nullptr)
        return;
    const FolderEntry* entry = Picked();
    // Both the flag and the current selection must still point at a folder; otherwise OK takes the
    // typed name.
    if (m_bFolderPicked && entry != nullptr && entry->isFolder) {
        EnterFolder(m_folder / entry->name);
        return;
    }
    TakeName(TypedName());
}

void CFileDialogWnd::TakeName(const fs::path& name) {
    const NameDecision decision = DecideName(m_folder, name, m_request);
    switch (decision.verdict) {
        case NameVerdict::kNothing:
            return;
        case NameVerdict::kEnterFolder:
            m_pName->SetText({});
            EnterFolder(decision.path);
            return;
        case NameVerdict::kFileNotFound:
            ShowMessageBox(GetHWND(), "warning_title_text", "file_not_found_text");
            return;
        case NameVerdict::kFolderNotFound:
            ShowMessageBox(GetHWND(), "warning_title_text", "folder_not_found_text");
            return;
        case NameVerdict::kAskOverwrite:
            if (ShowMessageBox(GetHWND(), "warning_title_text", "file_exists_text") != 1)
                return;
            break;
        case NameVerdict::kAccept:
            break;
    }
    m_chosen = decision.path;
    Close(skin::IDOK);
}

fs::path CFileDialogWnd::TypedName() const {
    const std::string text = m_pName->GetText();
    const FolderEntry* entry = Picked();
    // A picked file whose name is not UTF-8 is shown with U+FFFD; while the field still holds that
    // display text, the on-disk name is returned so the real file is chosen.
    if (entry != nullptr && !entry->isFolder && entry->display == text)
        return entry->name;
    return fs::path(text);
}

const FolderEntry* CFileDialogWnd::Picked() const {
    if (m_pList == nullptr)
        return nullptr;
    const int index = m_pList->GetCurSel();
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return nullptr;
    return &m_entries[static_cast<std::size_t>(index)];
}

bool CFileDialogWnd::Show(sys::WindowHandle owner, const sys::FileDialogRequest& request,
                          fs::path& out) {
    // The dialog lives on this stack frame and OnFinalMessage does nothing, so GetChosen can still
    // be read after the window is gone.
    CFileDialogWnd dialog(request);
    if (dialog.Create(owner, "FileDialogWnd", skin::UI_WNDSTYLE_DIALOG, skin::WS_EX_TOOLWINDOW, 0,
                      0, 800, 800) == 0)
        return false;
    dialog.CenterWindow();
    if (dialog.ShowModal() != skin::IDOK)
        return false;
    out = dialog.GetChosen();
    return true;
}

}  // namespace quillon::pages
