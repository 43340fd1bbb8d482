// Arbitrary bytes as the language file; its texts then shown the way the
// program shows them: the message box layout, laid out and painted.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/skin/controls.h"
#include "platform/skin/headless_backend.h"
#include "platform/skin/resource_manager.h"

using namespace quillon::skin;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CPaintManagerUI::SetResourcePath(QUILLON_FUZZ_RES_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CResourceManager& texts = *CResourceManager::GetInstance();
    texts.ResetTextMap();
    if (!texts.LoadLanguageFromString(
            std::string_view(reinterpret_cast<const char*>(data), size))) {
        return 0;
    }
    std::size_t sum = texts.GetText("profile_text").size() + texts.GetLanguageName().size();
    // Texts of keys reach the controls of a layout through textkey.
    CPaintManagerUI manager;
    manager.SetClientSize(Size{420, 240});
    CDialogBuilder builder;
    if (CControlUI* root = builder.Create("msg.xml", {}, nullptr, &manager)) {
        manager.AttachDialog(root);
        if (CControlUI* label = manager.FindControl("label_string")) {
            label->SetText(texts.GetText("delete_profile_text"));
        }
        RecordingPainter painter;
        manager.Paint(painter, Rect{0, 0, 420, 240});
        sum += painter.Ops().size();
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
