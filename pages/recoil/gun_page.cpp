/*
 * Runs the recoil page. List, folder and menu work goes to m_library, while the bullet editor
 * keeps a working copy of the current pattern's bullets in m_Bullets and its shown count in
 * m_iBulletCount. LoadItem fills that copy from a pattern, and ClearEditor resets it. The arrow
 * buttons, a typed value on focus loss and the bullet-count combo each change the copy and redraw
 * the plot. They then call SaveCurrentPattern, which copies the bullets into the pattern and
 * commits through the library. EditablePattern gates every write, so with no current pattern, or a
 * locked one, nothing is saved.
 */
#include "pages/recoil/gun_page.h"

#include <cstring>

#include "pages/common/edit_name_wnd.h"
#include "pages/common/find_control.h"
#include "pages/common/typed_numbers.h"

namespace quillon::pages {
namespace {

// Missing controls are reported by FindPageControl under the gun.xml layout name; the result may
// be null and is checked at each use.
template <typename T>
T* Find(skin::CPaintManagerUI& pm, std::string_view name) {
    return FindPageControl<T>(pm, "gun.xml", name);
}

// Callers pass values already bounded by ClampBulletValue, so a delay of at most 1270 fits the
// 16-bit field.
void Store(BulletStep& bullet, BulletField field, int value) {
    switch (field) {
        case BulletField::kDelay:
            bullet.delay = static_cast<std::uint16_t>(value);
            return;
        case BulletField::kY:
            bullet.y = value;
            return;
        case BulletField::kX:
            bullet.x = value;
            return;
    }
}

// The trailing 0 only covers a field value outside the enumeration.
int Value(const BulletStep& bullet, BulletField field) {
    switch (field) {
        case BulletField::kDelay:
            return bullet.delay;
        case BulletField::kY:
            return bullet.y;
        case BulletField::kX:
            return bullet.x;
    }
    return 0;
}

}  // namespace

CGunPage::CGunPage() {
    // Clicks and item selections go to the library first and reach the editor only when the
    // library does not take them.
    OnNotify("click", [this](skin::TNotifyUI& msg) { OnClick(msg); });
    OnNotify("itemselect", [this](skin::TNotifyUI& msg) { OnItemSelect(msg); });
    OnNotify("killfocus", [this](skin::TNotifyUI& msg) { OnKillFocus(msg); });
    OnNotify("textchanged", [this](skin::TNotifyUI& msg) { OnTextChanged(msg); });
    // Routed here and ignored, as the page has no options or check boxes.
    OnNotify("selectchanged", [](skin::TNotifyUI&) {});
    OnNotify("checkclick", [](skin::TNotifyUI&) {});
}

// m_library is set up first over data.guns with this page passed in; the editor's controls are
// then found, numbered from 1 into rows indexed from 0, and ClearEditor leaves the editor showing
// no pattern.
void CGunPage::Init(IPageHost& host, ProgramData& data, sys::FileDialogBackend* fileDialogs) {
    m_pHost = &host;
    m_pData = &data;
    m_library.Init(host, data, data.guns, fileDialogs, *this);

    skin::CPaintManagerUI& pm = host.PaintManager();
    m_pBulletCombo = Find<skin::CComboUI>(pm, "zidan_combo");
    m_pPlot = Find<skin::CRecoilPlotUI>(pm, "zidan_plot");
    m_pHint = Find<skin::CLabelUI>(pm, "zidan_hint_lbl");
    for (int r = 1; r <= static_cast<int>(kMaxBullets); ++r) {
        Row& row = m_aRows[r - 1];
        row.row = Find<skin::CControlUI>(pm, NumberedName("ver_zidan_num_%d", r));
        row.delay = Find<skin::CEditUI>(pm, NumberedName("edit_zidan_delay_%d", r));
        row.y = Find<skin::CEditUI>(pm, NumberedName("edit_zidan_y_%d", r));
        row.x = Find<skin::CEditUI>(pm, NumberedName("edit_zidan_x_%d", r));
    }
    ClearEditor();
}

void CGunPage::LoadFolders() {
    m_library.LoadFolders();
}

bool CGunPage::RunMenuCommand(std::string_view name) {
    return m_library.RunMenuCommand(name);
}

// ---- notifications ------------------------------------------------------------

void CGunPage::OnClick(skin::TNotifyUI& msg) {
    // Any click the library does not take is tried as an arrow button by control name; names that
    // parse to nothing are ignored.
    if (m_library.OnClick(msg.pSender))
        return;
    if (const auto button = ParseBulletButton(msg.pSender->GetName()))
        StepBullet(*button);
}

void CGunPage::OnItemSelect(skin::TNotifyUI& msg) {
    // wParam carries the selected item; combo item i means i + 1 bullets, so item 0 asks for one
    // bullet.
    const int index = static_cast<int>(msg.wParam);
    if (m_library.OnItemSelect(msg.pSender, index))
        return;
    if (msg.pSender == m_pBulletCombo)
        SetBulletCount(index + 1);
}

void CGunPage::OnKillFocus(skin::TNotifyUI& msg) {
    // A bullet field commits its typed value when it loses focus; any other control's focus loss
    // goes to the library.
    if (const auto field = FieldOf(msg.pSender))
        TakeTypedValue(field->first, field->second);
    else
        m_library.OnKillFocus(msg.pSender);
}

void CGunPage::OnTextChanged(skin::TNotifyUI& msg) {
    const auto field = FieldOf(msg.pSender);
    // Only x and y are filtered as they are typed; delays are bounded when focus leaves.
    if (!field || field->second == BulletField::kDelay)
        return;
    // The static_cast relies on FieldOf matching only the row edits, which were found as CEditUI.
    auto* edit = static_cast<skin::CEditUI*>(msg.pSender);
    const std::string text = edit->GetText();
    const std::string filtered = FilterCoordinateText(text);
    if (filtered != text)
        edit->SetText(filtered);
    // The caret is placed after the last character whether or not the text was rewritten.
    edit->SetSel(filtered.size(), filtered.size());
}

// ---- the library's view of the editor ----------------------------------------

void CGunPage::LoadItem(int index) {
    const GunItem* pattern = GunAt(m_pData->guns, index);
    // A protected pattern stays current (rename, export, assignment) but its
    // bullets are never shown.
    if (pattern == nullptr || IsLocked(*pattern)) {
        ClearEditor();
        return;
    }
    // All kMaxBullets bullets are copied, not just the valid ones, so raising the count later
    // shows the pattern's stored rows.
    std::memcpy(m_Bullets, pattern->bullets, sizeof m_Bullets);
    m_iBulletCount = static_cast<int>(ValidBulletCount(*pattern));
    for (int b = 0; b < static_cast<int>(kMaxBullets); ++b)
        ShowBullet(b);
    // The combo is enabled again, undoing ClearEditor, and set to count - 1 to match the shown
    // rows.
    if (m_pBulletCombo != nullptr) {
        m_pBulletCombo->SetEnabled(true);
        m_pBulletCombo->SelectItem(m_iBulletCount - 1, false, false);
    }
    ShowRows(m_iBulletCount);
}

// ---- the current pattern ----------------------------------------------------------

GunItem* CGunPage::EditablePattern() const {
    GunItem* pattern = m_library.Current();
    return pattern != nullptr && !IsLocked(*pattern) ? pattern : nullptr;
}

void CGunPage::SaveCurrentPattern() {
    GunItem* pattern = EditablePattern();
    if (pattern == nullptr)
        return;
    pattern->bulletCount = static_cast<std::uint8_t>(m_iBulletCount);
    std::memcpy(pattern->bullets, m_Bullets, sizeof m_Bullets);
    m_library.CommitItem(m_library.CurrentIndex());
}

void CGunPage::ClearEditor() {
    for (BulletStep& bullet : m_Bullets)
        bullet = BulletStep{0, 0, 0, static_cast<std::uint16_t>(kNewBulletDelay)};
    m_iBulletCount = 0;
    for (int b = 0; b < static_cast<int>(kMaxBullets); ++b)
        ShowBullet(b);
    // Without a pattern whose bullets may change there is no count to choose.
    if (m_pBulletCombo != nullptr) {
        m_pBulletCombo->SelectItem(-1, false, false);
        m_pBulletCombo->SetEnabled(false);
    }
    ShowRows(0);
}

// Rows 0 .. count - 1 are shown; the hint shows only when no row does, and its text key tells
// which case applies: no pattern, a locked pattern, or an empty editor.
void CGunPage::ShowRows(int count) {
    for (int b = 0; b < static_cast<int>(kMaxBullets); ++b) {
        if (m_aRows[b].row != nullptr)
            m_aRows[b].row->SetVisible(b < count);
    }
    if (m_pHint != nullptr) {
        const GunItem* pattern = m_library.Current();
        m_pHint->SetVisible(count == 0);
        m_pHint->SetText(pattern == nullptr   ? "zidan_hint_choose_text"
                         : IsLocked(*pattern) ? "zidan_hint_locked_text"
                                              : "zidan_hint_empty_text");
    }
    RefreshPlot();
}

void CGunPage::ShowBullet(int b) {
    for (BulletField field : {BulletField::kDelay, BulletField::kY, BulletField::kX}) {
        if (skin::CEditUI* edit = FieldEdit(b, field))
            edit->SetText(std::to_string(Value(m_Bullets[b], field)));
    }
}

void CGunPage::RefreshPlot() {
    if (m_pPlot == nullptr)
        return;
    m_pPlot->SetSteps(PlotStepsOf(m_Bullets, m_iBulletCount));
    std::string caption;
    // The caption stays empty with no bullets or an unset m_pData->text; otherwise delays 10, 20
    // and 30 give "60 " followed by the "ms_text" text.
    if (m_iBulletCount > 0 && m_pData->text) {
        caption.append(std::to_string(TotalDelay(m_Bullets, m_iBulletCount)))
            .append(" ")
            .append(m_pData->text("ms_text"));
    }
    m_pPlot->SetText(caption);
}

// ---- the bullet editor ----------------------------------------------------------

void CGunPage::SetBulletCount(int count) {
    // Counts outside 1 .. kMaxBullets and changes to a locked or missing pattern are refused;
    // bullets beyond the old count keep whatever m_Bullets already holds.
    if (EditablePattern() == nullptr || count < 1 || count > static_cast<int>(kMaxBullets))
        return;
    m_iBulletCount = count;
    ShowRows(count);
    SaveCurrentPattern();
}

void CGunPage::StepBullet(const BulletButton& button) {
    const int b = button.row - 1;
    skin::CEditUI* edit = FieldEdit(b, button.field);
    // Buttons of hidden rows (b at or past the count) do nothing; the base is the edit's current
    // text, so a typed value not yet committed is what gets stepped.
    if (EditablePattern() == nullptr || b >= m_iBulletCount || edit == nullptr)
        return;
    const int value = StepBulletValue(button.field, edit->GetText(), button.step);
    Store(m_Bullets[b], button.field, value);
    edit->SetText(std::to_string(value));
    RefreshPlot();
    SaveCurrentPattern();
}

void CGunPage::TakeTypedValue(int b, BulletField field) {
    skin::CEditUI* edit = FieldEdit(b, field);
    if (edit == nullptr)
        return;
    const int value = ClampBulletValue(field, ParseDecimal(edit->GetText()));
    // Without an editable pattern the typed text is discarded and the stored value shown again.
    if (EditablePattern() == nullptr) {
        edit->SetText(std::to_string(Value(m_Bullets[b], field)));
        return;
    }
    // The bounded value is written back even when unchanged, so a typed delay of 2000 shows as
    // 1270.
    edit->SetText(std::to_string(value));
    if (Value(m_Bullets[b], field) == value)
        return;  // left unchanged: nothing to save
    Store(m_Bullets[b], field, value);
    RefreshPlot();
    SaveCurrentPattern();
}

// Maps an edit control to its row and field by pointer; null never matches, even though missing
// edits leave nulls in m_aRows.
std::optional<std::pair<int, BulletField>> CGunPage::FieldOf(const skin::CControlUI* edit) const {
    if (edit == nullptr)
        return std::nullopt;
    for (int b = 0; b < static_cast<int>(kMaxBullets); ++b) {
        const Row& row = m_aRows[b];
        if (edit == row.delay)
            return std::pair{b, BulletField::kDelay};
        if (edit == row.y)
            return std::pair{b, BulletField::kY};
        if (edit == row.x)
            return std::pair{b, BulletField::kX};
    }
    return std::nullopt;
}

// An out-of-range row gives null, as does a field whose edit is missing from the layout.
skin::CEditUI* CGunPage::FieldEdit(int b, BulletField field) const {
    if (b < 0 || b >= static_cast<int>(kMaxBullets))
        return nullptr;
    const Row& row = m_aRows[b];
    return field == BulletField::kDelay ? row.delay : field == BulletField::kY ? row.y : row.x;
}

}  // namespace quillon::pages
