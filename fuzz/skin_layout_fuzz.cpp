// Arbitrary bytes as a skin layout: built into a paint manager (its includes
// found among the shipped layouts), laid out, painted and clicked.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/skin/controls.h"
#include "platform/skin/headless_backend.h"

using namespace quillon::skin;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CPaintManagerUI::SetResourcePath(QUILLON_FUZZ_RES_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The builder takes markup that starts with '<' (a shipped layout does);
    // anything else would be a file name.
    std::string markup;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos ||
        text[text.find_first_not_of(" \t\r\n")] != '<') {
        markup = "<";
    }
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
        manager.Paint(painter, Rect{0, 0, 640, 480});
    }
    return 0;
}
