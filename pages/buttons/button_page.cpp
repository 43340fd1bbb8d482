/*
 * Drives the button page. Init looks up the page's controls by name once, and the handlers
 * registered in the constructor route clicks, option changes and hovers to them. A click on a
 * button records its slot and opens the button menu. AssignFunction later applies the chosen item
 * to that recorded slot: it runs the shortcut, macro or recoil dialog first, then writes the
 * result into the active profile. RefreshLabel and RefreshAll rebuild button texts from the
 * profile. Control pointers stay null when the layout lacks them, and the page skips those.
 */
#include "pages/buttons/button_page.h"

#include <string>

#include "data/default_functions.h"
#include "data/function_codes.h"
#include "pages/buttons/button_rules.h"
#include "pages/buttons/select_gun_wnd.h"
#include "pages/buttons/select_macro_wnd.h"
#include "pages/buttons/shortcut_wnd.h"
#include "pages/common/msg_wnd.h"
#include "platform/skin/backend.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {
namespace {

// The badges' look, as button.xml gives it, and lit.
constexpr skin::Color kBadgeColour = 0xFF1B1C20;
constexpr skin::Color kBadgeBorder = 0xFF5A5E68;
constexpr skin::Color kBadgeLit = 0xFF3C7EDB;

// Order matters: ShowSet treats indices 0 and 1 as the office set and 2 and 3 as the game set,
// matching m_aSetContainers.
constexpr std::array<std::string_view, 4> kSetContainers = {"office_mode_left", "office_mode_right",
                                                            "game_mode_left", "game_mode_right"};

// The record at `index` when it is an item (not a folder header) of `list`.
template <typename Item>
const Item* ItemAt(const std::vector<std::unique_ptr<Item>>& list, int index) {
    // A negative index (such as -1 for "nothing chosen"), one past the end, or a folder header all
    // give null, which callers treat as no library item.
    if (index < 0 || index >= static_cast<int>(list.size()) || list[index]->isDir != 0)
        return nullptr;
    return list[index].get();
}

// Copies of library names keep their terminator whatever the record held.
void TerminateNames(ButtonFunction& slot) {
    // Forcing the last unit to zero ends each name array with a terminator even when the copied
    // record filled every unit.
    slot.dirName[kNameUnits - 1] = 0;
    slot.itemName[kNameUnits - 1] = 0;
}

}  // namespace

// Handlers are keyed by notification name and each captures this, so the page must outlive any
// dispatch through its pump.
CButtonPage::CButtonPage() {
    OnNotify("click", [this](skin::TNotifyUI& msg) { OnClick(msg); });
    OnNotify("selectchanged", [this](skin::TNotifyUI& msg) { OnSelectChanged(msg); });
    OnNotify("mouseenter", [this](skin::TNotifyUI& msg) { OnHover(msg, true); });
    OnNotify("mouseleave", [this](skin::TNotifyUI& msg) { OnHover(msg, false); });
}

CButtonPage::~CButtonPage() = default;

void CButtonPage::Init(IPageHost& host, ProgramData& data, ButtonPageServices services) {
    m_pHost = &host;
    m_pData = &data;
    // A null hook leaves m_pInputHook on m_noHook, so ChooseShortcut can dereference it without a
    // check.
    if (services.inputHook != nullptr)
        m_pInputHook = services.inputHook;
    // Stores the address of the referenced layout, so that layout must outlive the page.
    m_pKeyboard = &services.keyboard;
    skin::CPaintManagerUI& pm = host.PaintManager();
    bool complete = true;
    // Control names are 1-based: slot 0 looks up "button1_btn" and "button1_num_lbl". Badges are
    // optional and do not affect `complete`.
    for (std::size_t i = 0; i < m_aButtons.size(); ++i) {
        m_aButtons[i] =
            pm.FindControlAs<skin::CButtonUI>("button" + std::to_string(i + 1) + "_btn");
        complete = complete && m_aButtons[i] != nullptr;
        m_aBadges[i] = pm.FindControl("button" + std::to_string(i + 1) + "_num_lbl");
    }
    for (std::size_t k = 0; k < m_aModeOptions.size(); ++k) {
        m_aModeOptions[k] =
            pm.FindControlAs<skin::COptionUI>("button_mode_option_" + std::to_string(k + 1));
        complete = complete && m_aModeOptions[k] != nullptr;
    }
    for (std::size_t k = 0; k < m_aSetContainers.size(); ++k) {
        m_aSetContainers[k] = pm.FindControl(kSetContainers[k]);
        complete = complete && m_aSetContainers[k] != nullptr;
    }
    // Pictures are 0-based: "control_button_pic_0" is the neutral one.
    for (std::size_t p = 0; p < m_aPictures.size(); ++p) {
        m_aPictures[p] = pm.FindControl("control_button_pic_" + std::to_string(p));
        complete = complete && m_aPictures[p] != nullptr;
    }
    // A missing control is only traced; the page keeps running and skips the null entries.
    if (!complete)
        sys::DebugTrace("button.xml lacks some of the button page's controls\n");
}

// ---- what the page shows ------------------------------------------------------

void CButtonPage::ShowSet(int mode) {
    // Any mode other than 1 shows the office set.
    const bool game = mode == 1;
    for (std::size_t k = 0; k < m_aSetContainers.size(); ++k) {
        if (m_aSetContainers[k] != nullptr)
            m_aSetContainers[k]->SetVisible((k >= 2) == game);
    }
    // Selected silently: showing a set never changes the profile.
    if (skin::COptionUI* option = m_aModeOptions[game ? 1 : 0])
        option->Selected(true, false);
}

void CButtonPage::RefreshLabel(int slot) {
    // Does nothing before Init or for a slot outside 0..kButtonSlots-1.
    if (m_pData == nullptr || slot < 0 || slot >= static_cast<int>(kButtonSlots))
        return;
    skin::CButtonUI* button = m_aButtons[slot];
    if (button == nullptr)
        return;
    // The label carries a flag alongside its text, and both are passed to the button.
    const FunctionLabelText label =
        FunctionLabel(m_pData->ActiveProfile().buttons[slot], m_pData->text);
    button->SetTextKey(label.isTextKey);
    button->SetText(label.text);
}

void CButtonPage::RefreshAll() {
    if (m_pData == nullptr)
        return;
    // The set is shown first, then every slot is relabelled, including those in the hidden set.
    ShowSet(m_pData->ActiveProfile().buttonMode);
    for (int slot = 0; slot < static_cast<int>(kButtonSlots); ++slot)
        RefreshLabel(slot);
}

// A picture index outside 0-16 hides every picture; slot -1 leaves every badge unlit.
void CButtonPage::ShowHighlight(int picture, int slot) {
    for (std::size_t p = 0; p < m_aPictures.size(); ++p) {
        if (m_aPictures[p] != nullptr)
            m_aPictures[p]->SetVisible(static_cast<int>(p) == picture);
    }
    for (std::size_t i = 0; i < m_aBadges.size(); ++i) {
        if (m_aBadges[i] == nullptr)
            continue;
        const bool lit = static_cast<int>(i) == slot;
        m_aBadges[i]->SetBkColor(lit ? kBadgeLit : kBadgeColour);
        m_aBadges[i]->SetBorderColor(lit ? kBadgeLit : kBadgeBorder);
    }
}

// ---- notifications ------------------------------------------------------------

int CButtonPage::SlotOf(const skin::CControlUI* control) const {
    // A null control never matches, even though some m_aButtons entries may be null.
    for (std::size_t i = 0; i < m_aButtons.size(); ++i) {
        if (control != nullptr && m_aButtons[i] == control)
            return static_cast<int>(i);
    }
    return -1;
}

// Clicks from controls that are not page buttons are ignored.
void CButtonPage::OnClick(skin::TNotifyUI& msg) {
    const int slot = SlotOf(msg.pSender);
    if (slot >= 0)
        OpenMenu(slot);
}

void CButtonPage::OnSelectChanged(skin::TNotifyUI& msg) {
    for (std::size_t k = 0; k < m_aModeOptions.size(); ++k) {
        skin::COptionUI* option = m_aModeOptions[k];
        // The option that lost its selection is skipped, so only the newly selected one writes the
        // profile.
        if (option == nullptr || msg.pSender != option || !option->IsSelected())
            continue;
        // The option index becomes the mode: option 1 gives 0 (office), option 2 gives 1 (game).
        m_pData->ActiveProfile().buttonMode = static_cast<std::int32_t>(k);
        ShowSet(static_cast<int>(k));
        return;
    }
}

void CButtonPage::OnHover(skin::TNotifyUI& msg, bool enter) {
    const int slot = SlotOf(msg.pSender);
    if (slot < 0)
        return;
    // Entering slot 20 shows picture 5 and lights badge 20. Leaving shows neutral picture 0 and
    // unlights every badge.
    ShowHighlight(enter ? HighlightPicture(slot) : 0, enter ? slot : -1);
}

void CButtonPage::OpenMenu(int slot) {
    // The slot is recorded before anything can fail, so AssignFunction targets it even when no
    // menu appears. The reset destroys the previous menu first.
    m_iCurrentButton = slot;
    m_pMenu.reset();
    skin::CWindowWnd* window = m_pHost->PaintManager().GetPaintWindow();
    if (window == nullptr)
        return;
    const skin::Rect& windowRect = window->GetWindowRect();
    const skin::Rect& control = m_aButtons[slot]->GetPos();
    // Adding the button's window-relative rectangle to the window's screen rectangle gives the
    // screen point under the button's bottom-left corner.
    const skin::Point below{windowRect.left + control.left, windowRect.top + control.bottom};
    m_pMenu = std::make_unique<skin::CMenuWnd>();
    m_pMenu->Init(nullptr, kMenuFile, below, &m_pHost->PaintManager(), nullptr,
                  skin::eMenuAlignment_Left | skin::eMenuAlignment_Top);
    // If no menu window was created, m_pMenu stays set and Menu() still returns it.
    if (!m_pMenu->IsWindow())
        return;
    // A fourth macro or recoil button is refused: its item cannot be chosen.
    const ProfileData& profile = m_pData->ActiveProfile();
    // An item is disabled only when other slots already hold the limit; a slot that already holds
    // the code keeps its item enabled.
    for (const std::uint8_t code : {kFunctionSelectMacro, kFunctionSelectGun}) {
        if (skin::CMenuElementUI* item = m_pMenu->FindItem(FunctionMenuName(code)))
            item->SetEnabled(RoomForAnother(profile, slot, code));
    }
    // Near the screen's bottom the menu opens above the button.
    const skin::Point at =
        ButtonMenuPosition(windowRect, control, m_pMenu->GetWindowRect().Height(),
                           skin::GetBackend().WorkArea().bottom);
    // ButtonMenuPosition keeps x unchanged, so a differing y means it chose to open the menu above
    // the button.
    if (at.y != below.y)
        m_pMenu->MoveMenu(at, skin::eMenuAlignment_Left | skin::eMenuAlignment_Top);
}

// ---- assigning a function -------------------------------------------------------

void CButtonPage::AssignFunction(std::string_view name) {
    // m_iCurrentButton is -1 until a menu opens, so calls before any click return here.
    const int s = m_iCurrentButton;
    if (m_pData == nullptr || s < 0 || s >= static_cast<int>(kButtonSlots))
        return;
    ProfileData& profile = m_pData->ActiveProfile();
    ButtonFunction& slot = profile.buttons[s];
    std::uint8_t code = FunctionCodeFromMenuName(name);
    // The left-click rule is checked before any dialog opens, so a refused choice asks nothing
    // further.
    if (!KeepsLeftClick(profile, s, code)) {
        OverlayScope overlay(*m_pHost);
        ShowMessageBox(m_pHost->OwnerWindow(), "warning_title_text", "one_left_click_text");
        return;
    }
    // Each Choose step returns false on cancel or refusal, and the code is then left as it was.
    // Fields the step reset before returning stay reset.
    if (code == kFunctionShortcut && !ChooseShortcut(slot))
        return;
    if (code == kFunctionSelectMacro && !ChooseMacro(s, code))
        return;
    if (code == kFunctionSelectGun && !ChooseGun(s, code))
        return;
    // `code` may have been changed by ChooseMacro or ChooseGun to the slot's default function when
    // no library item was chosen.
    slot.code = code;
    // The switch is mirrored: giving it to slot 3 also gives it to slot 19, so both sets carry it
    // at the same position.
    if (code == kFunctionModeSwitch) {
        const int mirror = MirrorSlot(s);
        profile.buttons[mirror].code = kFunctionModeSwitch;
        RefreshLabel(mirror);
    }
    RefreshLabel(s);
}

bool CButtonPage::ChooseShortcut(ButtonFunction& slot) {
    // A slot coming from another function starts from an empty combination rather than stale keys;
    // a slot that already had a shortcut edits its current one.
    if (slot.code != kFunctionShortcut) {
        slot.modifiers = 0;
        slot.keyCode = 0;
    }
    ShortcutKeys keys{FlagsFromModifiers(slot.modifiers), slot.keyCode};
    // The dialog edits `keys` in place; on false, the slot keeps its previous key and modifiers.
    if (!CShortcutWnd::Show(*m_pHost, *m_pInputHook, *m_pKeyboard, m_pData->text, keys))
        return false;
    slot.keyCode = keys.keyCode;
    slot.modifiers = ModifiersFromFlags(keys.flags);
    return true;
}

bool CButtonPage::ChooseMacro(int s, std::uint8_t& code) {
    ProfileData& profile = m_pData->ActiveProfile();
    ButtonFunction& slot = profile.buttons[s];
    // A slot switching to a macro starts with index -1 and repeat mode 0 and must pass the limit.
    // A slot already holding a macro skips both steps.
    if (slot.code != kFunctionSelectMacro) {
        slot.macroIndex = -1;
        slot.repeatMode = 0;
        if (!RoomForAnother(profile, s, kFunctionSelectMacro))
            return false;
    }
    LibraryChoice choice{slot.macroIndex, slot.repeatMode};
    if (!CSelectMacroWnd::Show(*m_pHost, m_pData->macros, choice))
        return false;
    const MacroItem* macro = ItemAt(m_pData->macros, choice.index);
    // Only a real macro item is checked for playable actions; a folder or out-of-range index
    // yields null and passes.
    if (macro != nullptr && ValidActionCount(*macro) == 0) {
        // Nothing to play: the button keeps what it had, its macro's index
        // with it (the index tells which button plays which macro).
        OverlayScope overlay(*m_pHost);
        ShowMessageBox(m_pHost->OwnerWindow(), "warning_title_text", "macro_no_actions_text");
        return false;
    }
    slot.macroIndex = choice.index;
    slot.repeatMode = choice.repeatMode;
    // With no macro item, the slot keeps the chosen index and repeat mode, but its code becomes
    // the default for its position.
    if (macro == nullptr) {
        code = kDefaultFunctionTable[s];
        return true;
    }
    CopyMacroToSlot(slot, *macro);
    TerminateNames(slot);
    code = kFunctionSelectMacro;
    return true;
}

bool CButtonPage::ChooseGun(int s, std::uint8_t& code) {
    ProfileData& profile = m_pData->ActiveProfile();
    ButtonFunction& slot = profile.buttons[s];
    // A slot switching to recoil gets index -1, repeat mode 0, a default colour, and the limit
    // check; a slot already on recoil skips all of these.
    if (slot.code != kFunctionSelectGun) {
        slot.gunIndex = -1;
        slot.repeatMode = 0;
        slot.gunColor = 0x000000FF;
        if (!RoomForAnother(profile, s, kFunctionSelectGun))
            return false;
    }
    GunChoice choice{{slot.gunIndex, slot.repeatMode}, slot.gunColor};
    if (!CSelectGunWnd::Show(*m_pHost, m_pData->guns, choice))
        return false;
    // The choice is written before the pattern is looked up, and no content check follows, unlike
    // for macros.
    slot.gunIndex = choice.pattern.index;
    slot.repeatMode = choice.pattern.repeatMode;
    slot.gunColor = choice.colour;
    const GunItem* pattern = ItemAt(m_pData->guns, choice.pattern.index);
    if (pattern == nullptr) {
        code = kDefaultFunctionTable[s];
        return true;
    }
    CopyPatternToSlot(slot, *pattern);
    TerminateNames(slot);
    code = kFunctionSelectGun;
    return true;
}

}  // namespace quillon::pages
