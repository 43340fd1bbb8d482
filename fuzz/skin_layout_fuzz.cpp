// Arbitrary bytes as a skin layout: built into a paint manager, laid out,
// painted and clicked.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/skin/controls.h"
#include "platform/skin/headless_backend.h"

using namespace quillon::skin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The builder takes markup that starts with '<'; anything else would be a
    // file name.
    std::string markup = "<";
    markup.append(text);
    CPaintManagerUI manager;
    manager.SetClientSize(Size{640, 480});
    CDialogBuilder builder;
    if (CControlUI* root = builder.Create(markup, {}, nullptr, &manager)) {
        manager.AttachDialog(root);
        RecordingPainter painter;
        manager.Paint(painter, Rect{0, 0, 640, 480});
        manager.OnMouseMove(Point{10, 10});
        manager.OnButtonDown(Point{10, 10});
        manager.OnButtonUp(Point{10, 10});
        manager.SetNextTabControl(true);
        manager.OnChar("a");
        manager.ProcessDeferred();
    }
    return 0;
}
