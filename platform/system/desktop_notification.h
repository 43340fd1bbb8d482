#pragma once
// Short desktop notifications ("Profile: Shooter"), through
// org.freedesktop.Notifications on the session bus where a notification
// server runs. A newer notification replaces the program's previous one, so a
// row of switches leaves one bubble. Sending never waits for the server: the
// call goes out and its answer (the bubble's id) is collected with the next
// one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon::sys {

class Notifier {
  public:
    virtual ~Notifier() = default;
    // False when the notification cannot be sent (no bus).
    virtual bool Notify(const std::string& summary, const std::string& body) = 0;
};

class DesktopNotifier final : public Notifier {
  public:
    // `busAddress`: the session bus (SessionBusAddress(); empty: none);
    // `appName`: who sends; `expireMs`: how long the bubble stays.
    DesktopNotifier(std::string busAddress, std::string appName, int expireMs);
    ~DesktopNotifier() override;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    bool Notify(const std::string& summary, const std::string& body) override;

  private:
    struct Bus;
    std::string m_sBusAddress;
    std::string m_sAppName;
    int m_nExpireMs;
    std::unique_ptr<Bus> m_pBus;
    std::uint32_t m_nLastId = 0;
};

// Tests: what was sent, in order.
class RecordingNotifier final : public Notifier {
  public:
    struct Sent {
        std::string summary;
        std::string body;
    };
    bool Notify(const std::string& summary, const std::string& body) override {
        sent.push_back({summary, body});
        return true;
    }
    std::vector<Sent> sent;
};

}  // namespace quillon::sys
