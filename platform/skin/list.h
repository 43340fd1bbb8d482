#pragma once
// Lists and combo boxes. CListUI is a scrolling column of items:
// CListLabelElementUI (one text) or CListContainerElementUI (a row of
// controls, usually built from its own layout file). CComboUI shows its
// selected item and opens a drop-down list. Selecting an item from code
// notifies "itemselect" (wParam new index, lParam old) like a user's choice;
// selecting the item already selected does nothing.

#include <memory>
#include <string>
#include <string_view>

#include "platform/skin/container.h"
#include "platform/skin/label.h"
#include "platform/skin/paint_manager.h"
#include "platform/skin/window.h"

namespace quillon::skin {

class CListUI;
class CComboUI;

// Looks shared by the items of a list or combo box (attributes "item...").
struct TListInfoUI {
    int nFont = -1;
    unsigned uTextStyle = kTextLeft | kTextVCenter | kTextSingleLine;
    Rect rcTextPadding{4, 0, 4, 0};
    Color dwTextColor = 0;
    Color dwBkColor = 0;
    Color dwSelectedTextColor = 0;
    Color dwSelectedBkColor = 0xFFCCE8FF;
    Color dwHotTextColor = 0;
    Color dwHotBkColor = 0xFFE5F3FF;
    Color dwDisabledTextColor = 0;
    Color dwLineColor = 0;
    std::string sBkImage;
    std::string sSelectedImage;
    std::string sHotImage;
    int nItemHeight = 0;  // 0: the font's height plus padding
};

class IListOwnerUI {
  public:
    virtual ~IListOwnerUI() = default;
    virtual TListInfoUI* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int index, bool takeFocus = false) = 0;
    // An item's event that the owner handles (keys, wheel).
    virtual void OwnerEvent(TEventUI& event) = 0;
    virtual CControlUI* OwnerControl() = 0;
};

// What makes a control a list item.
class IListItemUI {
  public:
    virtual ~IListItemUI() = default;
    int GetIndex() const { return m_iIndex; }
    void SetIndex(int index) { m_iIndex = index; }
    IListOwnerUI* GetOwner() const { return m_pOwner; }
    void SetOwner(IListOwnerUI* owner) { m_pOwner = owner; }
    bool IsSelected() const { return m_bSelected; }
    // Marks the item; the owner notifies.
    virtual void SetSelectedState(bool selected) = 0;

  protected:
    // The mouse and keyboard behaviour of every item kind.
    bool ItemEvent(CControlUI& self, TEventUI& event);
    int m_iIndex = -1;
    IListOwnerUI* m_pOwner = nullptr;
    bool m_bSelected = false;
};

// Interface lookup name for list items ("ListItem").
IListItemUI* AsListItem(CControlUI* control);

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
  public:
    CListUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool IsFocusable() const override { return true; }

    // Items only (other controls are refused).
    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;

    TListInfoUI* GetListInfo() override { return &m_ListInfo; }
    int GetCurSel() const override { return m_iCurSel; }
    // -1 clears the selection (without notifying).
    bool SelectItem(int index, bool takeFocus = false) override;
    bool SelectItem(int index, bool takeFocus, bool triggerEvent);
    void OwnerEvent(TEventUI& event) override;
    CControlUI* OwnerControl() override { return this; }
    // Scrolls item `index` into view.
    void EnsureVisible(int index);

    void DoEvent(TEventUI& event) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    TListInfoUI m_ListInfo;
    int m_iCurSel = -1;
};

bool SetListInfoAttribute(TListInfoUI& info, std::string_view name, std::string_view value);

class CListLabelElementUI : public CLabelUI, public IListItemUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    void SetSelectedState(bool selected) override;
    Size EstimateSize(Size available) override;
    void DoEvent(TEventUI& event) override;
    void PaintBkColor(IPainter& painter) override;
    void PaintText(IPainter& painter) override;
};

class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    void SetSelectedState(bool selected) override;
    void DoEvent(TEventUI& event) override;
    void PaintBkColor(IPainter& painter) override;
};

class CComboWnd;

class CComboUI : public CContainerUI, public IListOwnerUI {
  public:
    CComboUI();
    ~CComboUI() override;
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool IsFocusable() const override { return true; }

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;

    // The selected item's text.
    std::string GetText() const override;
    TListInfoUI* GetListInfo() override { return &m_ListInfo; }
    int GetCurSel() const override { return m_iCurSel; }
    bool SelectItem(int index, bool takeFocus = false) override;
    bool SelectItem(int index, bool takeFocus, bool triggerEvent);
    void OwnerEvent(TEventUI& event) override;
    CControlUI* OwnerControl() override { return this; }

    // Opens the drop-down list (a pop-up window under the combo box).
    bool Activate() override;
    CComboWnd* GetDropDown() const { return m_pWindow; }
    void CloseDropDown();
    Size GetDropBoxSize() const { return m_szDropBox; }
    void SetDropBoxSize(Size size) { m_szDropBox = size; }

    void SetPos(const Rect& rc) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(IPainter& painter, const Rect& dirty) override;
    void PaintStatusImage(IPainter& painter) override;
    void PaintText(IPainter& painter) override;
    CControlUI* FindControlAt(Point pt) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    friend class CComboWnd;

    TListInfoUI m_ListInfo;
    int m_iCurSel = -1;
    int m_iPendingSel = -1;
    CComboWnd* m_pWindow = nullptr;
    Size m_szDropBox{0, 150};
    Rect m_rcTextPadding{4, 0, 20, 0};
    Color m_dwTextColor = 0;
    Color m_dwArrowColor = 0xFF606060;
    int m_iFont = -1;
    std::string m_sNormalImage;
    std::string m_sHotImage;
    std::string m_sPushedImage;
    std::string m_sDisabledImage;
    std::string m_sDropBoxAttributes;
};

// The drop-down window of a combo box: a list mirroring the combo's items.
// Choosing an item selects it in the combo box and closes the window, which
// deletes itself.
class CComboWnd : public CWindowWnd, public INotifyUI {
  public:
    explicit CComboWnd(CComboUI* owner);
    ~CComboWnd() override;

    // Creates the window under the combo box and shows it.
    bool Open();
    CListUI* GetList() const { return m_pList; }
    CComboUI* GetOwner() const { return m_pOwner; }
    // The combo box is going away.
    void Detach() { m_pOwner = nullptr; }

    std::string_view GetWindowClassName() const override { return "ComboWnd"; }
    WindowKind GetKind() const override { return WindowKind::kDropDown; }
    CPaintManagerUI* GetPaintManager() override { return &m_pm; }
    LRESULT HandleMessage(std::uint32_t uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(sys::WindowHandle hWnd) override;
    void Notify(TNotifyUI& msg) override;

  private:
    CComboUI* m_pOwner;
    CPaintManagerUI m_pm;
    CListUI* m_pList = nullptr;
};

}  // namespace quillon::skin
