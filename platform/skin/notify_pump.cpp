/*
 * Routes notifications through tables that map a notification type to a handler. NotifyPump picks
 * the pump registered under the message's sVirtualWnd name, or this pump when there is none, and
 * LoopDispatch looks up msg.sType in that pump's GetNotifyMap and runs the handler. Virtual
 * windows sit in a vector in insertion order and are searched linearly, and AddVirtualWnd keeps
 * each name unique. OnNotify replaces any earlier handler for the same type.
 */
#include "platform/skin/notify_pump.h"

#include <algorithm>

namespace quillon::skin {

bool CNotifyPump::AddVirtualWnd(std::string_view name, CNotifyPump* pump) {
    // An empty name, a null pump or a name already taken is refused, so each name maps to exactly
    // one pump.
    if (name.empty() || pump == nullptr || GetVirtualWnd(name) != nullptr)
        return false;
    m_aVirtualWnds.emplace_back(std::string(name), pump);
    return true;
}

bool CNotifyPump::RemoveVirtualWnd(std::string_view name) {
    auto it = std::find_if(m_aVirtualWnds.begin(), m_aVirtualWnds.end(),
                           [name](const auto& v) { return v.first == name; });
    if (it == m_aVirtualWnds.end())
        return false;
    m_aVirtualWnds.erase(it);
    return true;
}

CNotifyPump* CNotifyPump::GetVirtualWnd(std::string_view name) const {
    for (const auto& [n, pump] : m_aVirtualWnds) {
        if (n == name)
            return pump;
    }
    return nullptr;
}

void CNotifyPump::NotifyPump(TNotifyUI& msg) {
    if (!msg.sVirtualWnd.empty()) {
        // A name with no registered pump falls through to this pump's own table instead of being
        // dropped.
        if (CNotifyPump* pump = GetVirtualWnd(msg.sVirtualWnd)) {
            pump->LoopDispatch(msg);
            return;
        }
    }
    LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
    const NotifyMap& map = GetNotifyMap();
    auto it = map.find(msg.sType);
    if (it == map.end() || !it->second)
        return false;
    // A copy: the handler may change the table.
    const NotifyHandler handler = it->second;
    handler(msg);
    return true;
}

void CNotifyPump::OnNotify(std::string_view type, NotifyHandler handler) {
    m_mNotifyMap[std::string(type)] = std::move(handler);
}

}  // namespace quillon::skin
