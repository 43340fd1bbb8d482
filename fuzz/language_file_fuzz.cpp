// Arbitrary bytes as the language file.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/skin/resource_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto* texts = quillon::skin::CResourceManager::GetInstance();
    if (texts->LoadLanguageFromString(
            std::string_view(reinterpret_cast<const char*>(data), size))) {
        texts->GetText("profile_text");
    }
    return 0;
}
