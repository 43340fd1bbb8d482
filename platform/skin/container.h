#pragma once
// Containers: CContainerUI (children stacked in its inner rectangle, floating
// children placed by their "pos"), CVerticalLayoutUI and CHorizontalLayoutUI
// (children in a column or a row: fixed sizes first, the rest shared), and
// CTabLayoutUI (one child shown at a time). A container owns its children;
// removing a child deletes it at the next pump, never under a running handler.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/skin/control.h"

namespace quillon::skin {

class CContainerUI : public CControlUI {
  public:
    CContainerUI();
    ~CContainerUI() override;
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    CControlUI* GetItemAt(int index) const;
    int GetItemIndex(const CControlUI* control) const;
    bool SetItemIndex(CControlUI* control, int index);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Takes ownership (also when it fails: the control is then deleted).
    virtual bool Add(CControlUI* control);
    virtual bool AddAt(CControlUI* control, int index);
    // Removes the child; it is deleted at the next pump unless
    // `doNotDestroy`, when the caller owns it again.
    virtual bool Remove(CControlUI* control, bool doNotDestroy = false);
    virtual bool RemoveAt(int index, bool doNotDestroy = false);
    virtual void RemoveAll();
    // A child (at any depth) by name.
    CControlUI* FindSubControl(std::string_view name) const;

    const Rect& GetInset() const { return m_rcInset; }
    void SetInset(const Rect& rc);
    int GetChildPadding() const { return m_iChildPadding; }
    void SetChildPadding(int padding);
    bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
    void SetMouseChildEnabled(bool enabled) { m_bMouseChildEnabled = enabled; }

    // Vertical scrolling (attribute vscrollbar="true").
    bool IsVScrollEnabled() const { return m_bVScroll; }
    void EnableVScroll(bool enable);
    int GetScrollPos() const { return m_iScrollPos; }
    int GetScrollRange() const;  // largest scroll position
    void SetScrollPos(int pos);
    void LineUp();
    void LineDown();
    void PageUp();
    void PageDown();
    void HomeUp();
    void EndDown();
    // Scrolls so that the child's rectangle lies in view.
    void EnsureVisibleRect(const Rect& rc);

    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;
    void SetPos(const Rect& rc) override;
    void DoPaint(IPainter& painter, const Rect& dirty) override;
    void DoEvent(TEventUI& event) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;
    CControlUI* FindControl(const FindControlProc& proc, unsigned flags) override;
    CControlUI* FindControlAt(Point pt) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    // The rectangle children are laid out in (item minus inset).
    Rect InnerRect() const;
    void SetFloatPos(int index);
    // Lays out the non-floating children in `rc`; returns the content height
    // (for scrolling). The default stacks them all in the whole rectangle.
    virtual int LayoutChildren(const Rect& rc);
    void PaintScrollBar(IPainter& painter);
    int ScrollStep() const;

    std::vector<std::unique_ptr<CControlUI>> m_items;
    Rect m_rcInset;
    int m_iChildPadding = 0;
    bool m_bMouseChildEnabled = true;
    bool m_bVScroll = false;
    int m_iScrollPos = 0;
    int m_iContentHeight = 0;
    int m_iScrollStep = 0;
    Color m_dwScrollColor = 0x80808080;
};

class CVerticalLayoutUI : public CContainerUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

  protected:
    int LayoutChildren(const Rect& rc) override;
};

class CHorizontalLayoutUI : public CContainerUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

  protected:
    int LayoutChildren(const Rect& rc) override;
};

class CTabLayoutUI : public CContainerUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;

    int GetCurSel() const { return m_iCurSel; }
    // Shows child `index`, hides the others and notifies "tabselect"
    // (wParam new, lParam old). Same index or out of range: nothing.
    virtual bool SelectItem(int index);
    bool SelectItem(CControlUI* control);

    bool Add(CControlUI* control) override;
    bool AddAt(CControlUI* control, int index) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  private:
    int m_iCurSel = -1;
    int m_iPendingSel = -1;
};

}  // namespace quillon::skin
