#include "platform/skin/sdl/sdl_tray.h"

#include <string>

namespace quillon::skin::sdl {

namespace {

// Keeps what the program set, for a desktop without a notification area.
class KeptTrayIcon final : public INativeTrayIcon {
  public:
    explicit KeptTrayIcon(const TrayParams& params) : icon_(params.iconPng), tip_(params.tip) {}
    void SetIcon(const std::string& pngPath) override { icon_ = pngPath; }
    void SetTip(const std::string& utf8) override { tip_ = utf8; }
    void SetVisible(bool visible) override { visible_ = visible; }

  private:
    std::string icon_;
    std::string tip_;
    bool visible_ = true;
};

}  // namespace

std::unique_ptr<INativeTrayIcon> CreateDesktopTrayIcon(const TrayParams& params) {
    return std::make_unique<KeptTrayIcon>(params);
}

}  // namespace quillon::skin::sdl
