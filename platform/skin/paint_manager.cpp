/*
 * Implements the per-window paint manager and the library-wide state that all managers share.
 * Library settings (resource path and type, shared fonts and default attribute lists, and pointers
 * registered with deleters) live in one heap object that is never freed. Each manager owns its
 * root control tree, indexes controls by name and option group, and tracks the focused, hovered
 * and pressed controls. It turns raw mouse and keyboard input into events delivered by SendEvent.
 * Notifications reach notifiers at once or through a queue that ProcessDeferred drains; timers
 * live in the thread's shared queue, keyed by manager and control.
 */
#include "platform/skin/paint_manager.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/skin/backend.h"
#include "platform/skin/container.h"
#include "platform/skin/message_loop.h"
#include "platform/skin/resource_manager.h"
#include "platform/skin/window.h"
#include "platform/system/paths.h"

namespace quillon::skin {

namespace {
// A control timer id no layout or page uses.
constexpr int kToolTipTimer = 0x7001;
// Tooltip colours that PaintToolTip uses for the fill, the one-unit border and the text.
constexpr Color kToolTipBack = 0xF0202228;
constexpr Color kToolTipBorder = 0xFF5A5E68;
constexpr Color kToolTipText = 0xFFE6E8EC;

// State shared by every manager. Fonts and attribute lists added as shared land here and are
// consulted only after a manager's own. records maps a registered pointer to the function that
// frees it, and it is the only member read and written under recordsMutex.
struct Library {
    void* instance = nullptr;
    std::string resourcePath;
    int resourceType = UILIB_FILE;
    std::map<int, FontSpec> sharedFonts;
    int sharedDefaultFont = -1;
    std::map<std::string, std::string, std::less<>> sharedDefaults;
    std::mutex recordsMutex;
    std::unordered_map<void*, void (*)(void*)> records;
};

Library& Lib() {
    // The object is never deleted, so its destructor never runs and late calls during shutdown
    // still find it.
    static Library* library = new Library();  // outlives every window
    return *library;
}

const FontSpec& FallbackFont() {
    // A default-constructed font returned by reference when neither the manager nor the library
    // has a default, so callers always get a valid reference.
    static const FontSpec font{};
    return font;
}

std::string WithSlash(std::string path) {
    // Appends '/' unless the path already ends in either separator; an empty path stays empty.
    // Example: "res" becomes "res/", while "res\" is left as it is.
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path;
}

// Visits `control` and everything below it.
void ForEach(CControlUI* control, const std::function<void(CControlUI*)>& fn) {
    // The callback returns null for every control, so the search never finds anything and fn runs
    // on each control it visits.
    control->FindControl(
        [&fn](CControlUI* c) -> CControlUI* {
            fn(c);
            return nullptr;
        },
        UIFIND_ALL);
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
    // Timers keyed to this manager go first, and the async, notifier and filter lists are emptied,
    // so no callback reaches the manager while the tree is detached and freed below.
    detail::Timers().KillManager(this);
    m_aAsyncNotify.clear();
    m_aNotifiers.clear();
    m_aMessageFilters.clear();
    // The controls leave without calling back into a half-destroyed manager.
    if (m_pRoot)
        m_pRoot->SetManager(nullptr, nullptr, false);
    m_mNameHash.clear();
    m_aOptionGroups.clear();
    m_pFocus = m_pEventHover = m_pEventClick = nullptr;
    // m_pRoot owns the root, and resetting it deletes the root; the focus, hover and pressed
    // pointers were cleared just before, so none of them dangles.
    m_pRoot.reset();
    // Parked controls are detached as well, then freed when their owning vector is cleared.
    for (auto& c : m_aDelayedCleanup)
        c->SetManager(nullptr, nullptr, false);
    m_aDelayedCleanup.clear();
}

// ---- the library ----

void CPaintManagerUI::SetInstance(void* instance) {
    Lib().instance = instance;
}
void* CPaintManagerUI::GetInstance() {
    return Lib().instance;
}

std::string CPaintManagerUI::GetInstancePath() {
    // The program folder with a trailing slash; it is the base for relative resource paths.
    return WithSlash(sys::ProgramFolder().string());
}

void CPaintManagerUI::SetResourcePath(std::string_view path) {
    // Backslashes become '/', a path not starting with '/' is taken relative to the program
    // folder, and a trailing slash is ensured. Example: with program folder /opt/app/, "skin\dark"
    // becomes /opt/app/skin/dark/. An empty path stays empty, so GetResourcePath later falls back
    // to its default.
    std::string p(path);
    for (char& c : p) {
        if (c == '\\')
            c = '/';
    }
    if (!p.empty() && p.front() != '/')
        p = GetInstancePath() + p;
    Lib().resourcePath = WithSlash(p);
}

const std::string& CPaintManagerUI::GetResourcePath() {
    // When no path was ever set, the first call fixes it to the program folder plus "res/".
    if (Lib().resourcePath.empty())
        Lib().resourcePath = GetInstancePath() + "res/";
    return Lib().resourcePath;
}

void CPaintManagerUI::SetResourceType(int type) {
    Lib().resourceType = type;
}
int CPaintManagerUI::GetResourceType() {
    return Lib().resourceType;
}

void CPaintManagerUI::MessageLoop() {
    detail::RunLoop(nullptr);
}

bool CPaintManagerUI::MessageLoopUntil(const std::function<bool()>& done) {
    // Returns false when the quit message ended the loop rather than done().
    return detail::RunLoop(done);
}

void CPaintManagerUI::Term() {
    // Windows still alive are torn down. Destroying one takes the windows it
    // owns along, and those may delete themselves: look each up again.
    const std::vector<CWindowWnd*> windows = detail::Windows();
    for (CWindowWnd* w : windows) {
        const auto& live = detail::Windows();
        if (std::find(live.begin(), live.end(), w) == live.end())
            continue;
        w->DestroyWindow();
        // Completes the destruction here instead of leaving it to a later pump turn.
        w->FinishPendingDestroy();
    }
    // Resources, shared fonts and shared defaults are dropped only after every window is gone.
    CResourceManager::GetInstance()->Release();
    Library& lib = Lib();
    lib.sharedFonts.clear();
    lib.sharedDefaultFont = -1;
    lib.sharedDefaults.clear();
    // Records are swapped out under the lock and their deleters run after it is released, so a
    // deleter that calls KeepRecord or DeletePtr does not block on the non-recursive std::mutex.
    std::unordered_map<void*, void (*)(void*)> records;
    {
        std::lock_guard lock(lib.recordsMutex);
        records.swap(lib.records);
    }
    for (auto& [ptr, deleter] : records)
        deleter(ptr);
}

void CPaintManagerUI::KeepRecord(void* ptr, void (*deleter)(void*)) {
    // Registers ptr to be freed by deleter in Term or by DeletePtr. Null is ignored, and
    // registering the same pointer again replaces its deleter.
    if (ptr == nullptr)
        return;
    std::lock_guard lock(Lib().recordsMutex);
    Lib().records[ptr] = deleter;
}

void CPaintManagerUI::DeletePtr(void* ptr) {
    // Frees only pointers registered through KeepRecord and ignores unknown ones. The entry is
    // erased before the deleter runs, so a second call for the same pointer does nothing, and the
    // deleter runs outside the lock as it does in Term.
    void (*deleter)(void*) = nullptr;
    {
        std::lock_guard lock(Lib().recordsMutex);
        auto it = Lib().records.find(ptr);
        if (it == Lib().records.end())
            return;
        deleter = it->second;
        Lib().records.erase(it);
    }
    deleter(ptr);
}

std::size_t CPaintManagerUI::OutstandingRecords() {
    // How many registered pointers are still waiting for their deleter.
    std::lock_guard lock(Lib().recordsMutex);
    return Lib().records.size();
}

// ---- one window ----

void CPaintManagerUI::Init(CWindowWnd* window, std::string_view name) {
    m_pWindow = window;
    m_sName = name;
}

sys::WindowHandle CPaintManagerUI::GetPaintWindowHandle() const {
    // Returns 0 when the manager is bound to no window.
    return m_pWindow != nullptr ? m_pWindow->GetHWND() : 0;
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    // Returns false only for a null root.
    if (root == nullptr)
        return false;
    // The old tree is reaped, so focus, hover, timers, names, groups and queued notifications that
    // point into it are dropped. It is then parked for deletion, which ProcessDeferred performs
    // only when the window is not dispatching.
    if (m_pRoot) {
        ReapObjects(m_pRoot.get());
        m_pRoot->SetManager(nullptr, nullptr, false);
        AddDelayedCleanup(m_pRoot.release());
    }
    // The manager takes ownership of root, initialises it, and requests layout and a full repaint.
    m_pRoot.reset(root);
    InitControls(root, nullptr);
    NeedUpdate();
    Invalidate();
    return true;
}

bool CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    // Attaches control under parent, or under its current parent when none is given. It then
    // registers the name of each control in the subtree and runs its DoInit, in ForEach's visit
    // order. Returns false only for a null control.
    if (control == nullptr)
        return false;
    control->SetManager(this, parent != nullptr ? parent : control->GetParent(), false);
    ForEach(control, [this](CControlUI* c) {
        AddName(c);
        c->DoInit();
    });
    NeedUpdate();
    return true;
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
    // Makes the manager forget control and its whole subtree. Each control is cleared from focus,
    // hover (hiding its tooltip) and pressed, and it loses its timers, name entries, option-group
    // memberships and queued async notifications. No pointer into the subtree stays in these
    // places afterwards.
    if (control == nullptr)
        return;
    auto forget = [this](CControlUI* c) {
        if (m_pFocus == c)
            m_pFocus = nullptr;
        if (m_pEventHover == c) {
            HideToolTip();
            m_pEventHover = nullptr;
        }
        if (m_pEventClick == c)
            m_pEventClick = nullptr;
        detail::Timers().KillControl(this, c);
        RemoveName(c);
        for (Group& g : m_aOptionGroups)
            std::erase(g.options, c);
        std::erase_if(m_aAsyncNotify, [c](const TNotifyUI& n) { return n.pSender == c; });
    };
    // The control itself is forgotten first, then everything ForEach reaches from it; visiting a
    // control twice is harmless because each step only removes.
    forget(control);
    ForEach(control, forget);
}

void CPaintManagerUI::AddDelayedCleanup(CControlUI* control) {
    // Takes ownership of control: it is forgotten and detached now and deleted later, by
    // ProcessDeferred or by the destructor.
    if (control == nullptr)
        return;
    ReapObjects(control);
    control->SetManager(nullptr, nullptr, false);
    m_aDelayedCleanup.emplace_back(control);
}

CControlUI* CPaintManagerUI::FindControl(std::string_view name) const {
    // When several controls share the name, this returns one of them, and which one is
    // unspecified.
    auto it = m_mNameHash.find(name);
    return it == m_mNameHash.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindControl(Point pt) const {
    // Hit test through the root's FindControlAt; null when there is no root.
    return m_pRoot ? m_pRoot->FindControlAt(pt) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, std::string_view name) const {
    // Walks the subtree of parent instead of using the name index, so it returns the first match
    // below parent in visit order.
    if (parent == nullptr)
        return nullptr;
    return parent->FindControl([name](CControlUI* c) { return c->GetName() == name ? c : nullptr; },
                               UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* parent, Point pt) const {
    return parent != nullptr ? parent->FindControlAt(pt) : nullptr;
}

bool CPaintManagerUI::AddName(CControlUI* control) {
    // Several controls may share a name, but each control is indexed at most once per name, and
    // unnamed controls are never indexed. Returns whether an entry was added.
    if (control == nullptr || control->GetName().empty())
        return false;
    auto range = m_mNameHash.equal_range(control->GetName());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == control)
            return false;
    }
    m_mNameHash.emplace(control->GetName(), control);
    return true;
}

void CPaintManagerUI::RemoveName(CControlUI* control) {
    // Looks only under the control's current name and erases only its own entries, so other
    // controls with the same name stay indexed.
    auto range = m_mNameHash.equal_range(control->GetName());
    for (auto it = range.first; it != range.second;) {
        it = it->second == control ? m_mNameHash.erase(it) : std::next(it);
    }
}

void CPaintManagerUI::AddOptionGroup(std::string_view group, CControlUI* control) {
    // Groups keep their creation order. A control joins a group at most once, and an unknown group
    // is created with this control as its first member.
    for (Group& g : m_aOptionGroups) {
        if (g.name == group) {
            if (std::find(g.options.begin(), g.options.end(), control) == g.options.end()) {
                g.options.push_back(control);
            }
            return;
        }
    }
    m_aOptionGroups.push_back(Group{std::string(group), {control}});
}

const std::vector<CControlUI*>* CPaintManagerUI::GetOptionGroup(std::string_view group) const {
    // Null when no group has that name. The pointer refers into the group vector, so adding a new
    // group may move it.
    for (const Group& g : m_aOptionGroups) {
        if (g.name == group)
            return &g.options;
    }
    return nullptr;
}

void CPaintManagerUI::RemoveOptionGroup(std::string_view group, CControlUI* control) {
    // A group emptied this way stays in the list with no members.
    for (Group& g : m_aOptionGroups) {
        if (g.name == group)
            std::erase(g.options, control);
    }
}

// ---- notifications and messages ----

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    // Null and duplicates are refused, so each notifier hears a notification once, in registration
    // order.
    if (notifier == nullptr ||
        std::find(m_aNotifiers.begin(), m_aNotifiers.end(), notifier) != m_aNotifiers.end()) {
        return false;
    }
    m_aNotifiers.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    auto it = std::find(m_aNotifiers.begin(), m_aNotifiers.end(), notifier);
    if (it == m_aNotifiers.end())
        return false;
    m_aNotifiers.erase(it);
    return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
    // Fills in the sender's virtual window name and a timestamp when they are missing; a zero
    // timestamp counts as unset. It then queues a copy for ProcessDeferred or delivers it now.
    if (msg.pSender != nullptr && msg.sVirtualWnd.empty())
        msg.sVirtualWnd = msg.pSender->GetVirtualWnd();
    if (msg.dwTimestamp == 0)
        msg.dwTimestamp = sys::GetClock().Now();
    if (async) {
        m_aAsyncNotify.push_back(msg);
        return;
    }
    DeliverNotify(msg);
}

void CPaintManagerUI::SendNotify(CControlUI* control, std::string_view type, WPARAM wParam,
                                 LPARAM lParam, bool async) {
    // Builds a TNotifyUI from its parts; the same filling and queueing rules apply to it.
    TNotifyUI msg;
    msg.sType = std::string(type);
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

void CPaintManagerUI::DeliverNotify(TNotifyUI& msg) {
    DispatchScope scope(m_pWindow);
    // A handler may add or remove notifiers: deliver to those registered
    // before, and still registered when their turn comes.
    const std::vector<INotifyUI*> notifiers = m_aNotifiers;
    for (INotifyUI* n : notifiers) {
        if (std::find(m_aNotifiers.begin(), m_aNotifiers.end(), n) == m_aNotifiers.end())
            continue;
        n->Notify(msg);
    }
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    // Null and duplicate filters are refused.
    if (filter == nullptr || std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(),
                                       filter) != m_aMessageFilters.end()) {
        return false;
    }
    m_aMessageFilters.push_back(filter);
    return true;
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    auto it = std::find(m_aMessageFilters.begin(), m_aMessageFilters.end(), filter);
    if (it == m_aMessageFilters.end())
        return false;
    m_aMessageFilters.erase(it);
    return true;
}

bool CPaintManagerUI::MessageHandler(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam,
                                     LRESULT& lRes) {
    // Runs over a snapshot, so a filter may add or remove filters. The first filter that sets
    // handled wins and its result goes into lRes; when none handles the message, the result is
    // false and lRes stays untouched.
    const std::vector<IMessageFilterUI*> filters = m_aMessageFilters;
    for (IMessageFilterUI* f : filters) {
        bool handled = false;
        const LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    return false;
}

// ---- focus and input ----

void CPaintManagerUI::SetFocus(CControlUI* control) {
    // Setting the current focus again does nothing. A control of another manager, or one hidden or
    // disabled in the tree, is refused; null clears the focus. m_pFocus changes before the old
    // control hears kKillFocus, so its handlers already see the new focus.
    if (control == m_pFocus)
        return;
    if (control != nullptr && (control->GetManager() != this || !control->IsVisibleInTree() ||
                               !control->IsEnabledInTree())) {
        return;
    }
    CControlUI* old = m_pFocus;
    m_pFocus = control;
    if (old != nullptr) {
        TEventUI event;
        event.Type = UIEvent::kKillFocus;
        SendEvent(old, event);
        // The killfocus notification is skipped if the kill-focus event detached the old control
        // from this manager.
        if (old->GetManager() == this)
            SendNotify(old, "killfocus");
    }
    // A "killfocus" handler may have moved the focus elsewhere.
    if (control != nullptr && m_pFocus == control && control->GetManager() == this) {
        TEventUI event;
        event.Type = UIEvent::kSetFocus;
        SendEvent(control, event);
        if (control->GetManager() == this)
            SendNotify(control, "setfocus");
    }
    // Text input is one switch for the program: a window without the
    // keyboard leaves it to the one that has it.
    if (m_pWindow != nullptr && m_pWindow == CWindowWnd::GetForeground())
        UpdateTextInput();
}

void CPaintManagerUI::UpdateTextInput() {
    // Text input is on only while the focused control answers to the "Edit" interface. Its
    // rectangle goes along with it; otherwise an empty one does.
    if (m_pWindow == nullptr || m_pWindow->GetNative() == nullptr)
        return;
    const bool text = m_pFocus != nullptr && m_pFocus->GetInterface("Edit") != nullptr;
    m_pWindow->GetNative()->SetTextInput(text, text ? m_pFocus->GetPos() : Rect{});
}

bool CPaintManagerUI::SetNextTabControl(bool forward) {
    // Lays out first, then collects the focusable, keyboard-enabled, visible and enabled controls
    // in tree order and moves the focus cyclically. Example: with 3 candidates and focus at index
    // 2, forward gives (2+1)%3 = 0 and backward gives (2+3-1)%3 = 1. With the focus outside the
    // list, forward starts at 0 and backward at 2. Returns false when nothing is focusable.
    if (!m_pRoot)
        return false;
    UpdateLayout();
    std::vector<CControlUI*> order;
    ForEach(m_pRoot.get(), [&order](CControlUI* c) {
        if (c->IsFocusable() && c->IsKeyboardEnabled() && c->IsVisibleInTree() &&
            c->IsEnabledInTree()) {
            order.push_back(c);
        }
    });
    if (order.empty())
        return false;
    auto it = std::find(order.begin(), order.end(), m_pFocus);
    std::size_t index = 0;
    if (it == order.end()) {
        index = forward ? 0 : order.size() - 1;
    } else {
        const std::size_t at = static_cast<std::size_t>(it - order.begin());
        index = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
    }
    SetFocus(order[index]);
    return true;
}

void CPaintManagerUI::SetHot(CControlUI* control, Point pt) {
    // Any change of hover hides the tooltip first, and the old control gets kMouseLeave before the
    // new one gets kMouseEnter. The checks against m_pEventHover skip the later steps if a handler
    // moved the hover in the meantime. A hovered control with a tooltip starts the tooltip timer,
    // with pt as the anchor.
    if (control == m_pEventHover)
        return;
    HideToolTip();
    CControlUI* old = m_pEventHover;
    m_pEventHover = control;
    if (old != nullptr) {
        TEventUI event;
        event.Type = UIEvent::kMouseLeave;
        event.ptMouse = pt;
        SendEvent(old, event);
    }
    if (control != nullptr && m_pEventHover == control) {
        TEventUI event;
        event.Type = UIEvent::kMouseEnter;
        event.ptMouse = pt;
        SendEvent(control, event);
    }
    if (control != nullptr && m_pEventHover == control && !control->GetToolTip().empty()) {
        m_ptToolTip = pt;
        SetTimer(control, kToolTipTimer, kToolTipDelayMs);
    }
}

void CPaintManagerUI::HideToolTip() {
    // Cancels a pending tip timer on the hovered control. If a tip is shown, it repaints the tip's
    // last painted box, or the whole client area when the tip was never painted.
    if (m_pEventHover != nullptr)
        KillTimer(m_pEventHover, kToolTipTimer);
    if (m_sToolTip.empty())
        return;
    m_sToolTip.clear();
    if (m_rcToolTip.Empty())
        Invalidate();
    else
        Invalidate(m_rcToolTip);
    m_rcToolTip = Rect{};
}

void CPaintManagerUI::ShowToolTipOf(CControlUI* control) {
    // A tooltip is a language key like other texts; one the language lacks
    // shows as written.
    const std::string& tip = control->GetToolTip();
    std::string text = CResourceManager::GetInstance()->GetText(tip, "tooltip");
    m_sToolTip = text.empty() ? tip : std::move(text);
    // Clearing the box makes HideToolTip repaint everything until PaintToolTip records the real
    // box.
    m_rcToolTip = Rect{};
    Invalidate();  // its size is known only to the painter
}

void CPaintManagerUI::PaintToolTip(IPainter& painter) {
    // The text is measured unwrapped and wrapped at kMaxTextWidth only when it is wider. The box
    // sits kPadding right of and kBelowPointer below the anchor. It shifts left to fit the client
    // width and moves above the anchor when it would overflow the bottom. Example: client 800x600,
    // anchor (790,100), text 100x16 gives a 112x28 box; x = 796 overflows, so x = 800-112 = 688,
    // and y = 120.
    constexpr int kPadding = 6;
    constexpr int kMaxTextWidth = 300;
    constexpr int kBelowPointer = 20;
    const FontSpec& font = GetDefaultFont();
    Size text = painter.MeasureText(m_sToolTip, font, 0);
    const bool wraps = text.cx > kMaxTextWidth;
    if (wraps)
        text = painter.MeasureText(m_sToolTip, font, kMaxTextWidth);
    const int w = text.cx + 2 * kPadding;
    const int h = text.cy + 2 * kPadding;
    int x = m_ptToolTip.x + kPadding;
    int y = m_ptToolTip.y + kBelowPointer;
    if (x + w > m_szClient.cx)
        x = std::max(0, m_szClient.cx - w);
    if (y + h > m_szClient.cy)
        y = std::max(0, m_ptToolTip.y - h - kPadding);
    const Rect box{x, y, x + w, y + h};
    painter.FillRoundRect(box, 4, kToolTipBack);
    painter.DrawRoundRect(box, 4, 1, kToolTipBorder);
    const Rect inner{x + kPadding, y + kPadding, x + w - kPadding, y + h - kPadding};
    painter.DrawText(inner, m_sToolTip, font, kToolTipText,
                     wraps ? kTextWordBreak : kTextSingleLine);
    // Recorded so that HideToolTip can repaint just this box.
    m_rcToolTip = box;
}

bool CPaintManagerUI::SendEvent(CControlUI* control, TEventUI& event) {
    // Only controls attached to this manager receive events. The tooltip timer is handled here and
    // never reaches the control: it fires once and shows the tip only while that control is still
    // hovered and no button is held. Other events get their sender, and a timestamp when unset,
    // before DoEvent.
    if (control == nullptr || control->GetManager() != this)
        return false;
    if (event.Type == UIEvent::kTimer && event.wParam == static_cast<WPARAM>(kToolTipTimer)) {
        KillTimer(control, kToolTipTimer);
        if (control == m_pEventHover && m_pEventClick == nullptr)
            ShowToolTipOf(control);
        return true;
    }
    event.pSender = control;
    if (event.dwTimestamp == 0)
        event.dwTimestamp = sys::GetClock().Now();
    DispatchScope scope(m_pWindow);
    control->DoEvent(event);
    return true;
}

void CPaintManagerUI::OnMouseMove(Point pt, std::uint16_t keyState) {
    // While a button is held, every move goes to the pressed control and the hover does not
    // change. Otherwise the control under the pointer becomes hot (a disabled one counts as none)
    // and receives the move.
    UpdateLayout();
    TEventUI event;
    event.Type = UIEvent::kMouseMove;
    event.ptMouse = pt;
    event.wKeyState = keyState;
    if (m_pEventClick != nullptr) {
        SendEvent(m_pEventClick, event);
        return;
    }
    CControlUI* c = FindControl(pt);
    if (c != nullptr && !c->IsEnabledInTree())
        c = nullptr;
    // The tip waits until the pointer rests: each move within the control
    // starts the wait again, and the tip shows where the pointer stopped.
    if (c != nullptr && c == m_pEventHover && m_sToolTip.empty() && !c->GetToolTip().empty()) {
        m_ptToolTip = pt;
        SetTimer(c, kToolTipTimer, kToolTipDelayMs);
    }
    SetHot(c, pt);
    if (c != nullptr)
        SendEvent(c, event);
}

void CPaintManagerUI::OnButtonDown(Point pt, std::uint16_t keyState) {
    UpdateLayout();
    ButtonDownOn(FindControl(pt), pt, keyState);
}

void CPaintManagerUI::ButtonDownOn(CControlUI* c, Point pt, std::uint16_t keyState) {
    // The press makes c hot, pressed and focused before kButtonDown is sent. If a focus handler
    // detached c or cleared the pressed control, the press event is dropped.
    HideToolTip();
    if (c == nullptr || c->GetManager() != this || !c->IsEnabledInTree())
        return;
    SetHot(c, pt);
    m_pEventClick = c;
    SetFocus(c);
    if (c->GetManager() != this || m_pEventClick != c)
        return;
    TEventUI event;
    event.Type = UIEvent::kButtonDown;
    event.ptMouse = pt;
    event.wKeyState = keyState;
    SendEvent(c, event);
}

void CPaintManagerUI::OnButtonUp(Point pt, std::uint16_t keyState) {
    // The release always goes to the pressed control, wherever the pointer now is. The pressed
    // state is cleared before sending, so handlers already see no pressed control.
    CControlUI* c = m_pEventClick;
    m_pEventClick = nullptr;
    if (c != nullptr) {
        TEventUI event;
        event.Type = UIEvent::kButtonUp;
        event.ptMouse = pt;
        event.wKeyState = keyState;
        SendEvent(c, event);
    }
}

void CPaintManagerUI::OnDoubleClick(Point pt, std::uint16_t keyState) {
    UpdateLayout();
    CControlUI* c = FindControl(pt);
    if (c == nullptr || !c->IsEnabledInTree())
        return;
    // Marking the control as pressed makes the button-up that follows reach it too.
    m_pEventClick = c;
    TEventUI event;
    event.Type = UIEvent::kDblClick;
    event.ptMouse = pt;
    event.wKeyState = keyState;
    SendEvent(c, event);
}

void CPaintManagerUI::OnRightButtonUp(Point pt, std::uint16_t keyState) {
    HideToolTip();
    UpdateLayout();
    CControlUI* c = FindControl(pt);
    // kRButtonUp is followed by kContextMenu for the same control; SendEvent drops the second one
    // if the first detached the control.
    if (c == nullptr || !c->IsEnabledInTree())
        return;
    TEventUI event;
    event.Type = UIEvent::kRButtonUp;
    event.ptMouse = pt;
    event.wKeyState = keyState;
    SendEvent(c, event);
    TEventUI menu;
    menu.Type = UIEvent::kContextMenu;
    menu.ptMouse = pt;
    SendEvent(c, menu);
}

void CPaintManagerUI::OnMouseWheel(Point pt, int notches, std::uint16_t keyState) {
    HideToolTip();
    UpdateLayout();
    CControlUI* c = FindControl(pt);
    // Unlike clicks, the wheel makes no enabled check.
    if (c == nullptr)
        return;
    TEventUI event;
    event.Type = UIEvent::kScrollWheel;
    event.ptMouse = pt;
    // Notches travel in wParam as a signed count cast through intptr_t, so a negative count can be
    // recovered by casting back.
    event.wParam = static_cast<WPARAM>(static_cast<std::intptr_t>(notches));
    event.wKeyState = keyState;
    SendEvent(c, event);
}

void CPaintManagerUI::OnMouseLeaveWindow() {
    HideToolTip();
    // The hover stays while a button is held, so the pressed control keeps its hot state.
    if (m_pEventClick == nullptr)
        SetHot(nullptr, Point{});
}

void CPaintManagerUI::OnKeyDown(std::uint32_t key, std::uint16_t keyState) {
    HideToolTip();
    // Escape closes any window whose kind is not kNormal with code 0. Tab without Ctrl or Alt
    // moves the focus, backward with Shift, unless the focused control wants tabs. Any other key
    // goes to the focused control, or nowhere when nothing is focused.
    if (key == VK_ESCAPE && m_pWindow != nullptr && m_pWindow->GetKind() != WindowKind::kNormal) {
        m_pWindow->Close(0);  // a pop-up closes without a choice
        return;
    }
    if (key == VK_TAB && (keyState & (MK_CONTROL | MK_ALT)) == 0 &&
        (m_pFocus == nullptr || !m_pFocus->IsWantTab())) {
        SetNextTabControl((keyState & MK_SHIFT) == 0);
        return;
    }
    if (m_pFocus == nullptr)
        return;
    TEventUI event;
    event.Type = UIEvent::kKeyDown;
    event.chKey = key;
    event.wKeyState = keyState;
    SendEvent(m_pFocus, event);
}

void CPaintManagerUI::OnChar(std::string_view utf8) {
    // Empty text is dropped; non-empty UTF-8 goes only to the focused control.
    if (m_pFocus == nullptr || utf8.empty())
        return;
    TEventUI event;
    event.Type = UIEvent::kChar;
    event.text = std::string(utf8);
    SendEvent(m_pFocus, event);
}

// ---- timers ----

bool CPaintManagerUI::SetTimer(CControlUI* control, int id, unsigned ms) {
    // Refused for a null control or one of another manager. The key carries this manager and the
    // control with no window, which lets KillManager and KillControl find it.
    if (control == nullptr || control->GetManager() != this)
        return false;
    detail::Timers().Set(detail::TimerKey{nullptr, this, control, static_cast<std::uintptr_t>(id)},
                         ms);
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, int id) {
    return detail::Timers().Kill(
        detail::TimerKey{nullptr, this, control, static_cast<std::uintptr_t>(id)});
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
    detail::Timers().KillControl(this, control);
}

void CPaintManagerUI::RemoveAllTimers() {
    detail::Timers().KillManager(this);
}

bool CPaintManagerUI::HasTimer(const CControlUI* control, int id) const {
    // The const_casts only build the lookup key, because TimerKey holds non-const pointers.
    return detail::Timers().Has(detail::TimerKey{nullptr, const_cast<CPaintManagerUI*>(this),
                                                 const_cast<CControlUI*>(control),
                                                 static_cast<std::uintptr_t>(id)});
}

// ---- fonts and defaults ----

void CPaintManagerUI::AddFont(int id, const FontSpec& font, bool isDefault, bool shared) {
    // Shared fonts go to the library and serve every manager. Own fonts belong to this manager and
    // take precedence over a shared font with the same id in GetFont.
    if (shared) {
        Lib().sharedFonts[id] = font;
        if (isDefault)
            Lib().sharedDefaultFont = id;
    } else {
        m_mFonts[id] = font;
        if (isDefault)
            m_iDefaultFont = id;
    }
}

void CPaintManagerUI::CopyLooksFrom(const CPaintManagerUI& other) {
    // Copies only this manager's own fonts, default font id and the two default colours; shared
    // fonts are already visible to every manager.
    m_mFonts = other.m_mFonts;
    m_iDefaultFont = other.m_iDefaultFont;
    m_dwDefaultFontColor = other.m_dwDefaultFontColor;
    m_dwDefaultDisabledColor = other.m_dwDefaultDisabledColor;
}

const FontSpec& CPaintManagerUI::GetDefaultFont() const {
    // Lookup order: this manager's default, then the library's shared default, then a
    // default-constructed font. A default id that has no font falls through to the next step.
    if (m_iDefaultFont >= 0) {
        auto it = m_mFonts.find(m_iDefaultFont);
        if (it != m_mFonts.end())
            return it->second;
    }
    const Library& lib = Lib();
    if (lib.sharedDefaultFont >= 0) {
        auto it = lib.sharedFonts.find(lib.sharedDefaultFont);
        if (it != lib.sharedFonts.end())
            return it->second;
    }
    return FallbackFont();
}

const FontSpec& CPaintManagerUI::GetFont(int id) const {
    // A negative id, or one found in neither table, yields the default font; for example,
    // GetFont(-1) returns GetDefaultFont().
    if (id >= 0) {
        auto it = m_mFonts.find(id);
        if (it != m_mFonts.end())
            return it->second;
        auto shared = Lib().sharedFonts.find(id);
        if (shared != Lib().sharedFonts.end())
            return shared->second;
    }
    return GetDefaultFont();
}

void CPaintManagerUI::AddDefaultAttributeList(std::string_view tag, std::string_view list,
                                              bool shared) {
    // Adding again for the same tag replaces the earlier list.
    if (shared) {
        Lib().sharedDefaults[std::string(tag)] = std::string(list);
    } else {
        m_mDefaultAttrs[std::string(tag)] = std::string(list);
    }
}

std::string CPaintManagerUI::GetDefaultAttributeList(std::string_view tag) const {
    // The manager's own list hides the shared one for the same tag; an unknown tag gives an empty
    // string.
    auto it = m_mDefaultAttrs.find(tag);
    if (it != m_mDefaultAttrs.end())
        return it->second;
    auto shared = Lib().sharedDefaults.find(tag);
    if (shared != Lib().sharedDefaults.end())
        return shared->second;
    return {};
}

// ---- the window's attributes ----

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    m_szInitWindowSize = Size{cx, cy};
}

bool CPaintManagerUI::SetWindowAttribute(std::string_view name, std::string_view value) {
    Size s;
    Rect r;
    Color c = 0;
    bool b = false;
    int i = 0;
    // Returns true only for a known name whose value parses, and "size" also refuses negative
    // sizes. bktrans, showdirty, layered and alpha are only checked (alpha within 0..255) and
    // change nothing here.
    if (name == "size") {
        if (!ParseSize(value, s) || s.cx < 0 || s.cy < 0)
            return false;
        SetInitSize(s.cx, s.cy);
    } else if (name == "caption") {
        if (!ParseRect(value, r))
            return false;
        SetCaptionRect(r);
    } else if (name == "roundcorner") {
        if (!ParseSize(value, s))
            return false;
        SetRoundCorner(s.cx, s.cy);
    } else if (name == "sizebox") {
        if (!ParseRect(value, r))
            return false;
        SetSizeBox(r);
    } else if (name == "mininfo") {
        if (!ParseSize(value, s))
            return false;
        SetMinInfo(s.cx, s.cy);
    } else if (name == "maxinfo") {
        if (!ParseSize(value, s))
            return false;
        SetMaxInfo(s.cx, s.cy);
    } else if (name == "defaultfontcolor") {
        if (!ParseColor(value, c))
            return false;
        SetDefaultFontColor(c);
    } else if (name == "disabledfontcolor") {
        if (!ParseColor(value, c))
            return false;
        SetDefaultDisabledColor(c);
    } else if (name == "bktrans" || name == "showdirty" || name == "layered") {
        return ParseBool(value, b);
    } else if (name == "alpha") {
        return ParseInt(value, i) && i >= 0 && i <= 255;
    } else {
        return false;
    }
    return true;
}

// ---- layout and painting ----

void CPaintManagerUI::SetClientSize(Size size) {
    // An unchanged size does nothing; any other size requests layout and a full repaint.
    if (size == m_szClient)
        return;
    m_szClient = size;
    NeedUpdate();
    Invalidate();
}

void CPaintManagerUI::UpdateLayout() {
    // The layout runs only when flagged and when a root exists, and it covers the whole client
    // area. The flag is cleared before SetPos so that a request made during layout is seen.
    if (!m_bUpdateNeeded || !m_pRoot)
        return;
    m_bUpdateNeeded = false;
    m_pRoot->SetPos(Rect{0, 0, m_szClient.cx, m_szClient.cy});
    // Setting positions may ask for another pass (auto-sized text); one more
    // settles it, and a tree that keeps asking is not looped on.
    if (m_bUpdateNeeded) {
        m_bUpdateNeeded = false;
        m_pRoot->SetPos(Rect{0, 0, m_szClient.cx, m_szClient.cy});
        m_bUpdateNeeded = false;
    }
}

void CPaintManagerUI::Invalidate(const Rect& rc) {
    // Clipped to the client area; an empty result, or a window with no native side, is ignored.
    const Rect clipped = IntersectRect(rc, Rect{0, 0, m_szClient.cx, m_szClient.cy});
    if (clipped.Empty())
        return;
    if (m_pWindow != nullptr && m_pWindow->GetNative() != nullptr) {
        m_pWindow->GetNative()->Invalidate(clipped);
    }
}

void CPaintManagerUI::Invalidate() {
    Invalidate(Rect{0, 0, m_szClient.cx, m_szClient.cy});
}

void CPaintManagerUI::Paint(IPainter& painter, const Rect& dirty) {
    // Lays out first and paints only within dirty clipped to the client area. The tooltip is drawn
    // last, inside the same pushed clip, so it sits above every control.
    UpdateLayout();
    if (!m_pRoot)
        return;
    const Rect clip = IntersectRect(dirty, Rect{0, 0, m_szClient.cx, m_szClient.cy});
    if (clip.Empty())
        return;
    painter.PushClip(clip);
    m_pRoot->DoPaint(painter, clip);
    if (!m_sToolTip.empty())
        PaintToolTip(painter);
    painter.PopClip();
}

bool CPaintManagerUI::ProcessDeferred() {
    bool did = false;
    // Taken from the queue one at a time: a control that leaves the tree
    // (and may be deleted) while one is delivered takes its own queued
    // notifications with it (ReapObjects). No more are delivered than were
    // queued when this began; the rest wait for the next pump.
    for (std::size_t n = m_aAsyncNotify.size(); n > 0 && !m_aAsyncNotify.empty(); --n) {
        TNotifyUI msg = std::move(m_aAsyncNotify.front());
        m_aAsyncNotify.erase(m_aAsyncNotify.begin());
        did = true;
        // A notification whose sender now belongs to another manager, or to none, is dropped but
        // still counts as work done.
        if (msg.pSender != nullptr && msg.pSender->GetManager() != this)
            continue;
        DeliverNotify(msg);
    }
    // Parked controls are freed only while the window is not inside a dispatch. They are swapped
    // out first, so any control parked during their destruction lands in the emptied member list
    // rather than the one being cleared.
    if (!m_aDelayedCleanup.empty() && (m_pWindow == nullptr || !m_pWindow->IsDispatching())) {
        std::vector<std::unique_ptr<CControlUI>> doomed;
        doomed.swap(m_aDelayedCleanup);
        doomed.clear();
        did = true;
    }
    return did;
}

}  // namespace quillon::skin
