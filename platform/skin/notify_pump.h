#pragma once
// CNotifyPump: reacts to notifications through a table from notification type
// to handler, and passes a notification whose control names a virtual window
// to the pump registered under that name (the pages of the main window).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/skin/paint_manager.h"

namespace quillon::skin {

using NotifyHandler = std::function<void(TNotifyUI& msg)>;
using NotifyMap = std::map<std::string, NotifyHandler, std::less<>>;

class CNotifyPump {
  public:
    CNotifyPump() = default;
    virtual ~CNotifyPump() = default;
    CNotifyPump(const CNotifyPump&) = delete;
    CNotifyPump& operator=(const CNotifyPump&) = delete;

    // False when the name is empty or taken.
    bool AddVirtualWnd(std::string_view name, CNotifyPump* pump);
    bool RemoveVirtualWnd(std::string_view name);
    CNotifyPump* GetVirtualWnd(std::string_view name) const;

    // A notification with a registered virtual window goes to that pump's
    // table, any other to this pump's own.
    void NotifyPump(TNotifyUI& msg);
    // Runs the handler of msg.sType from this pump's table; false when none.
    bool LoopDispatch(TNotifyUI& msg);

    // The table from notification type to handler.
    virtual const NotifyMap& GetNotifyMap() const { return m_mNotifyMap; }

  protected:
    // Fills the table (a pump calls it from its constructor).
    void OnNotify(std::string_view type, NotifyHandler handler);

  private:
    NotifyMap m_mNotifyMap;
    std::vector<std::pair<std::string, CNotifyPump*>> m_aVirtualWnds;
};

}  // namespace quillon::skin
