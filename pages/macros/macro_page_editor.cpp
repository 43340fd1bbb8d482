// CMacroPage: the action editor (the working copy, its list and the details
// of the selected action).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "data/key_table.h"
#include "pages/macros/macro_page.h"
#include "platform/skin/container.h"
#include "platform/skin/label.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

// The fixed height that RebuildList gives every action item.
constexpr int kActionItemHeight = 30;
// The memory line: grey while the macro fits, amber while it is cut.
constexpr skin::Color kRoomTextColour = 0xFFB0B3BA;
constexpr skin::Color kRoomWarningColour = 0xFFE8A23A;
// Background-image attributes for the item's labels: res names the picture and dest its rectangle
// in the label. A mouse picture or a keyboard picture is chosen for the key column, and a press or
// release picture for the action column.
constexpr std::string_view kMouseImage = "res='skins/mouse.png' dest='2,2,28,28'";
constexpr std::string_view kKeyImage = "res='skins/keyboard_key_action.png' dest='5,6,35,24'";
constexpr std::string_view kMoveImage = "res='skins/move.png' dest='2,2,28,28'";
constexpr std::string_view kPressImage = "res='skins/macro_key_down.png' dest='5,6,21,24'";
constexpr std::string_view kReleaseImage = "res='skins/macro_key_up.png' dest='5,6,21,24'";

// Builds the movement text with snprintf into a 40-byte buffer, which truncates longer output. For
// example, x 120 and y -5 give "X: 120 Y: -5".
std::string MoveText(const MacroAction& action) {
    char text[40];
    std::snprintf(text, sizeof text, "X: %d Y: %d", action.x, action.y);
    return text;
}

// Left text padding of a label, past its picture.
constexpr int kActionImageRoom = 25;
// Changes only the left padding and keeps the other sides. Controls that are not labels are left
// as they are.
void SetTextPadding(skin::CControlUI* control, int left) {
    if (auto* label = dynamic_cast<skin::CLabelUI*>(control)) {
        skin::Rect padding = label->GetTextPadding();
        padding.left = left;
        label->SetTextPadding(padding);
    }
}

// Tolerates null because any layout control may be missing.
void SetVisible(skin::CControlUI* control, bool visible) {
    if (control != nullptr)
        control->SetVisible(visible);
}

}  // namespace

// ---- the list -------------------------------------------------------------------------

void CMacroPage::RebuildList() {
    // Refreshes the memory line even when the action list is absent.
    ShowRoom();
    if (m_pActionList == nullptr)
        return;
    m_pActionList->RemoveAll();
    for (int i = 0; i < m_iActionCount; ++i) {
        // The first build reads macrolistitem.xml. Once one build has succeeded, the flag makes
        // later builds reuse the layout the builder has already read.
        skin::CControlUI* item =
            m_bItemLayoutRead ? m_itemBuilder.Create() : m_itemBuilder.Create("macrolistitem.xml");
        // When an item cannot be built, the error is logged and the remaining actions get no
        // items.
        if (item == nullptr) {
            sys::DebugTrace("macrolistitem.xml cannot be built: %s\n",
                            m_itemBuilder.GetLastError().c_str());
            break;
        }
        m_bItemLayoutRead = true;
        item->SetFixedHeight(kActionItemHeight);
        FillItem(item, m_Actions[i]);
        m_pActionList->Add(item);
    }
    if (m_iActionCount == 0) {
        m_iCurAction = -1;
        ShowDetails(-1);
        return;
    }
    // Selects the item at m_iInsertPosTmp2 - 1, the position treated as the action inserted last.
    // The scroll is deferred by kScrollTimerMillis so that it happens after the list is laid out.
    if (m_bInsertMode) {
        // The action inserted last, scrolled into view once the list is laid out.
        m_pActionList->SelectItem(m_iInsertPosTmp2 - 1);
        m_pActionList->SetTimer(kScrollTimer, kScrollTimerMillis);
        return;
    }
    // Otherwise the last action is selected and the list is scrolled to its end.
    m_pActionList->SelectItem(m_iActionCount - 1);
    m_pActionList->EndDown();
}

// Shows how much of the macro fits. The text comes from MacroRoomText, and the colour turns amber
// when FitMacro reports that not everything fits.
void CMacroPage::ShowRoom() {
    if (m_pRoom == nullptr)
        return;
    const MacroItem* macro = m_library.Current();
    if (macro == nullptr) {
        m_pRoom->SetText("");
        return;
    }
    // A protected macro's actions are not in the working copy: its record's count.
    const MacroFit fit =
        IsLocked(*macro) ? FitMacro(std::span(macro->actions, ValidActionCount(*macro)))
                         : FitMacro(std::span(m_Actions, static_cast<std::size_t>(m_iActionCount)));
    m_pRoom->SetText(MacroRoomText(fit, m_pData->text));
    m_pRoom->SetTextColor(fit.whole ? kRoomTextColour : kRoomWarningColour);
}

// Killing the timer on its first tick makes the scroll happen once. A position below 1 scrolls
// nothing.
void CMacroPage::ScrollInsertedIntoView() {
    if (m_pActionList == nullptr)
        return;
    m_pActionList->KillTimer(kScrollTimer);
    if (m_iInsertPosTmp2 >= 1)
        m_pActionList->EnsureVisible(m_iInsertPosTmp2 - 1);
}

// The labels of a list item: the key (or "mouse_move_text"), press or release
// (or the movement) and the delay. A rebuild and a swap fill items alike.
void CMacroPage::FillItem(skin::CControlUI* item, const MacroAction& action) {
    // The item must be a container with "key", "action" and "delay" sub-controls. Otherwise it is
    // left unchanged.
    auto* row = dynamic_cast<skin::CContainerUI*>(item);
    if (row == nullptr)
        return;
    skin::CControlUI* key = row->FindSubControl("key");
    skin::CControlUI* what = row->FindSubControl("action");
    skin::CControlUI* delay = row->FindSubControl("delay");
    if (key == nullptr || what == nullptr || delay == nullptr)
        return;
    if (action.kind == kActionPress || action.kind == kActionRelease) {
        key->SetText(KeyName(action.keyCode));
        key->SetBkImage(IsMouseButtonCode(action.keyCode) ? kMouseImage : kKeyImage);
        // With the text key flag set, the text given is a key such as "key_down_action". The
        // movement's text is literal coordinates, so the flag is cleared for it.
        what->SetTextKey(true);
        what->SetText(action.kind == kActionPress ? "key_down_action" : "key_up_action");
        what->SetBkImage(action.kind == kActionPress ? kPressImage : kReleaseImage);
        SetTextPadding(what, kActionImageRoom);
        delay->SetText(std::to_string(action.delay));
    } else if (action.kind == kActionMove) {
        key->SetText("mouse_move_text");
        key->SetBkImage(kMoveImage);
        // No picture beside a movement: its text takes the whole column.
        what->SetTextKey(false);
        what->SetText(MoveText(action));
        what->SetBkImage("");
        SetTextPadding(what, 0);
        delay->SetText(std::to_string(action.delay));
    } else {
        // Not an action the editor knows: the item as the layout made it.
        key->SetText("");
        key->SetBkImage("");
        what->SetTextKey(true);
        what->SetText("");
        what->SetBkImage("");
        delay->SetText("");
    }
}

// Reuses the list item at the same index, so it relies on the list matching the working copy.
// Indexes outside the copy are ignored.
void CMacroPage::RefreshItem(int i) {
    if (m_pActionList != nullptr && i >= 0 && i < m_iActionCount)
        FillItem(m_pActionList->GetItemAt(i), m_Actions[i]);
}

// ---- the selected action --------------------------------------------------------------

void CMacroPage::SelectAction(int i) {
    // Out-of-range indexes become -1. For example, index 5 with 3 actions gives -1 and hides the
    // details.
    m_iCurAction = i >= 0 && i < m_iActionCount ? i : -1;
    ShowDetails(m_iCurAction);
}

// There are three layouts: the mouse combo for a mouse button, the X and Y fields for a movement,
// and the key field for any other key. With no action, every row is hidden and the combo goes back
// to item 0.
void CMacroPage::ShowDetails(int i) {
    if (i < 0 || i >= m_iActionCount) {
        if (m_pActionKey != nullptr)
            m_pActionKey->SetText("");
        if (m_pActionDelay != nullptr)
            m_pActionDelay->SetText("");
        SetVisible(m_pKeyRow, false);
        SetVisible(m_pDelayRow, false);
        SetVisible(m_pMoveRow, false);
        if (m_pMouseCombo != nullptr)
            m_pMouseCombo->SelectItem(0, false, false);
        return;
    }
    const MacroAction& action = m_Actions[i];
    SetVisible(m_pDelayRow, true);
    if (m_pActionDelay != nullptr)
        m_pActionDelay->SetText(std::to_string(action.delay));
    // The combo's item index is the button's offset from kMouseButtonFirst.
    if (IsMouseButtonCode(action.keyCode)) {
        SetVisible(m_pKeyRow, true);
        SetVisible(m_pMoveRow, false);
        SetVisible(m_pActionKey, false);
        SetVisible(m_pMouseCombo, true);
        // Shown, not chosen: the action keeps its button.
        if (m_pMouseCombo != nullptr)
            m_pMouseCombo->SelectItem(action.keyCode - kMouseButtonFirst, false, false);
    } else if (action.keyCode == kMouseMoveCode) {
        SetVisible(m_pKeyRow, false);
        SetVisible(m_pMoveRow, true);
        if (m_pActionX != nullptr)
            m_pActionX->SetText(std::to_string(action.x));
        if (m_pActionY != nullptr)
            m_pActionY->SetText(std::to_string(action.y));
    } else {
        SetVisible(m_pKeyRow, true);
        SetVisible(m_pMoveRow, false);
        SetVisible(m_pActionKey, true);
        SetVisible(m_pMouseCombo, false);
        // The key's name is looked up through the data's text function. Without that function, the
        // field stays empty.
        if (m_pActionKey != nullptr)
            m_pActionKey->SetText(m_pData->text ? m_pData->text(KeyName(action.keyCode))
                                                : std::string());
    }
}

// Reached from OnHookEvent while an action is selected and no recording runs. The order is
// details, list item, then save, so the field, the list and the record agree.
void CMacroPage::SetActionKey(std::uint8_t keyCode) {
    if (EditableMacro() == nullptr || m_iCurAction < 0 || m_iCurAction >= m_iActionCount)
        return;
    MacroAction& action = m_Actions[m_iCurAction];
    // A movement has no key to set.
    if (action.kind != kActionPress && action.kind != kActionRelease)
        return;
    action.keyCode = keyCode;
    ShowDetails(m_iCurAction);
    RefreshItem(m_iCurAction);
    SaveCurrentMacro();
}

// Accepts indexes 0 to kMouseButtonLast - kMouseButtonFirst. A keyboard action cannot become a
// mouse button through the combo.
void CMacroPage::SetMouseButton(int index) {
    if (EditableMacro() == nullptr || m_iCurAction < 0 || m_iCurAction >= m_iActionCount ||
        index < 0 || index > kMouseButtonLast - kMouseButtonFirst)
        return;
    MacroAction& action = m_Actions[m_iCurAction];
    if (!IsMouseButtonCode(action.keyCode))
        return;
    // The button changes; whether it is a press or a release stays.
    action.keyCode = static_cast<std::uint8_t>(kMouseButtonFirst + index);
    RefreshItem(m_iCurAction);
    SaveCurrentMacro();
}

void CMacroPage::SetDelay() {
    if (EditableMacro() == nullptr || m_iCurAction < 0 || m_iCurAction >= m_iActionCount ||
        m_pActionDelay == nullptr)
        return;
    // The clamped value is written back, so typing "abc" or an out-of-range delay shows the value
    // actually stored.
    const int delay = ClampTypedDelay(ParseDecimal(m_pActionDelay->GetText()));
    m_pActionDelay->SetText(std::to_string(delay));
    m_Actions[m_iCurAction].delay = static_cast<std::uint16_t>(delay);
    RefreshItem(m_iCurAction);
    SaveCurrentMacro();
}

void CMacroPage::SetLoopCount() {
    if (m_pLoopTime == nullptr)
        return;
    // The field is normalised even for a protected macro, but m_iLoopCount changes only when the
    // macro is editable.
    const int loops = ClampLoopCount(ParseDecimal(m_pLoopTime->GetText()));
    m_pLoopTime->SetText(std::to_string(loops));
    if (EditableMacro() == nullptr)
        return;
    m_iLoopCount = loops;
    SaveCurrentMacro();
}

void CMacroPage::SetCoordinate(skin::CEditUI* edit, bool x) {
    if (EditableMacro() == nullptr || m_iCurAction < 0 || m_iCurAction >= m_iActionCount)
        return;
    MacroAction& action = m_Actions[m_iCurAction];
    // Only movement actions carry coordinates. For other actions the typed text stays as typed.
    if (action.keyCode != kMouseMoveCode)
        return;
    const int value = ClampCoordinate(ParseDecimal(edit->GetText()));
    edit->SetText(std::to_string(value));
    (x ? action.x : action.y) = value;
    RefreshItem(m_iCurAction);
    SaveCurrentMacro();
}

void CMacroPage::FilterCoordinate(skin::CEditUI* edit) {
    const std::string text = edit->GetText();
    const std::string filtered = FilterCoordinateText(text);
    if (filtered != text)
        edit->SetText(filtered);
    // Moves the caret to the end of the filtered text.
    edit->SetSel(filtered.size(), filtered.size());
}

// ---- commands ---------------------------------------------------------------------------

void CMacroPage::InsertMove() {
    // Refused once the copy holds kMaxActionsForInsertedMove actions. An empty X or Y field is
    // parsed and clamped like any other text.
    if (EditableMacro() == nullptr || m_iActionCount >= kMaxActionsForInsertedMove)
        return;
    MacroAction move{};
    move.keyCode = kMouseMoveCode;
    move.kind = kActionMove;
    move.delay = kRecordedDelay;
    move.x = ClampCoordinate(ParseDecimal(m_pInsertX != nullptr ? m_pInsertX->GetText() : ""));
    move.y = ClampCoordinate(ParseDecimal(m_pInsertY != nullptr ? m_pInsertY->GetText() : ""));
    // With no selection, -1 is passed as the position and insert mode stays off, so RebuildList
    // selects the last action.
    if (m_iCurAction >= 0) {
        // Right after the selected action.
        m_bInsertMode = true;
        m_iInsertPosTmp1 = m_iInsertPosTmp2 = m_iCurAction + 1;
    } else {
        m_iInsertPosTmp1 = m_iInsertPosTmp2 = -1;
    }
    // The macro is saved before the list is rebuilt. Insert mode is then cleared, so later
    // rebuilds select the last action again.
    InsertAction(m_Actions, m_iActionCount, m_iInsertPosTmp2, move);
    SaveCurrentMacro();
    RebuildList();
    m_bInsertMode = false;
}

void CMacroPage::MoveSelected(int step) {
    if (EditableMacro() == nullptr || m_pActionList == nullptr)
        return;
    // Uses the list's own selection as the source. For example, the first item with a step of -1
    // gives a target of -1, SwapActions refuses, and nothing changes.
    const int from = m_pActionList->GetCurSel();
    const int to = from + step;
    if (!SwapActions(m_Actions, m_iActionCount, from, to))
        return;
    RefreshItem(from);
    RefreshItem(to);
    m_pActionList->SelectItem(to);
    SaveCurrentMacro();
}

void CMacroPage::DeleteSelected() {
    if (EditableMacro() == nullptr || m_pActionList == nullptr)
        return;
    const int at = m_iCurAction;
    if (!RemoveAction(m_Actions, m_iActionCount, at))
        return;
    // The list item is removed in place instead of rebuilding the whole list.
    m_pActionList->RemoveAt(at);
    if (m_iActionCount == 0) {
        m_iCurAction = -1;
        ShowDetails(-1);
    } else {
        // Keeps the selection at the same place, or on the new last action. For example, deleting
        // index 4 of 5 leaves 4 actions and selects index 3.
        m_pActionList->SelectItem(std::min(at, m_iActionCount - 1));
    }
    SaveCurrentMacro();
}

void CMacroPage::ClearAll() {
    if (EditableMacro() == nullptr)
        return;
    // Unlike ClearEditor, this keeps the loop count and saves the emptied macro before rebuilding.
    std::memset(m_Actions, 0, sizeof m_Actions);
    m_iActionCount = 0;
    m_bInsertMode = false;
    m_iInsertPosTmp2 = -1;
    m_iCurAction = -1;
    SaveCurrentMacro();
    RebuildList();
    ShowDetails(-1);
}

}  // namespace quillon::pages
