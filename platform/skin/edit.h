#pragma once
// CEditUI: a one-line text field. Typing, deleting and pasting notify
// "textchanged"; Enter notifies "return"; SetText never notifies. The caret
// and the selection are byte offsets on character boundaries of the UTF-8
// text.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/skin/label.h"

namespace quillon::skin {

class CEditUI : public CLabelUI {
  public:
    CEditUI();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    bool IsFocusable() const override { return true; }

    void SetText(std::string_view text) override;
    // Longest text in characters (0: no limit).
    int GetMaxChar() const { return m_iMaxChar; }
    void SetMaxChar(int maxChar);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool readOnly);
    bool IsPasswordMode() const { return m_bPasswordMode; }
    void SetPasswordMode(bool password);
    bool IsNumberOnly() const { return m_bNumberOnly; }
    void SetNumberOnly(bool numberOnly);

    std::size_t GetCaret() const { return m_nCaret; }
    void SetSel(std::size_t start, std::size_t end);
    void SetSelAll();
    void GetSel(std::size_t& start, std::size_t& end) const;
    std::string GetSelText() const;

    // What the user types at the caret (replacing the selection); characters
    // that the field refuses are dropped. True when the text changed.
    bool InsertText(std::string_view utf8);

    void DoEvent(TEventUI& event) override;
    void PaintStatusImage(IPainter& painter) override;
    void PaintText(IPainter& painter) override;
    bool SetAttribute(std::string_view name, std::string_view value) override;

  protected:
    std::string PaintedText() const override;

  private:
    bool DeleteSelection();
    std::size_t PrevChar(std::size_t pos) const;
    std::size_t NextChar(std::size_t pos) const;
    void MoveCaret(std::size_t pos, bool extend);
    Rect TextRect() const;
    // Offset in the painted text of the text offset `pos`.
    std::size_t ShownOffset(std::size_t pos) const;
    // The character boundary nearest to a point (client coordinates).
    std::size_t PosFromPoint(Point pt) const;
    void Changed();

    int m_iMaxChar = 255;
    bool m_bReadOnly = false;
    bool m_bPasswordMode = false;
    bool m_bNumberOnly = false;
    char m_cPasswordChar = '*';
    std::size_t m_nCaret = 0;
    std::size_t m_nAnchor = 0;  // the other end of the selection
    bool m_bSelecting = false;  // the button went down here and is held
    Color m_dwEditBkColor = 0;
    Color m_dwCaretColor = 0xFF000000;
    Color m_dwSelectColor = 0xFF3399FF;
    std::string m_sNormalImage;
    std::string m_sHotImage;
    std::string m_sFocusedImage;
    std::string m_sDisabledImage;
};

// Number of characters (code points) of UTF-8 text.
std::size_t Utf8Length(std::string_view text);

}  // namespace quillon::skin
