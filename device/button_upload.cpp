/*
 * Turns a profile's button assignments into the byte blocks the mouse receives, then sends them.
 * BuildButtonDeviceForm decides which buttons use macro or recoil slots. BuildButtonUpload then
 * assembles the key map, one block per used macro slot, two pages per used recoil slot and the
 * recoil colour table. UploadButtons sends these in that order. FitMacro decides how much of each
 * macro is sent: all of it when the whole macro fits, otherwise the longest prefix that fits
 * kMacroStepRoom and ends with no key held.
 */
#include "device/button_upload.h"

#include <algorithm>
#include <span>

#include "data/function_codes.h"
#include "device/settings_commands.h"

namespace quillon {
namespace {

// Keeps the low eight bits, so a negative offset wraps; for example, -1 gives 0xFF.
std::uint8_t Low(std::int64_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// One step: up to 8 bytes.
struct Step {
    std::array<std::uint8_t, 8> bytes{};
    std::size_t size = 0;
    // Every caller here adds at most eight values, which is the array's size.
    void Add(std::initializer_list<std::uint8_t> values) {
        for (std::uint8_t v : values) {
            bytes[size++] = v;
        }
    }
};

Step MacroStep(const MacroAction& action) {
    Step step;
    const unsigned d = action.delay;
    const std::uint8_t x = Low(action.x);
    const std::uint8_t y = Low(action.y);
    const std::uint8_t key = action.keyCode;
    // A delay up to 1270 fits in one byte as d / 10, at most 127, which stays below the 0x80 bit
    // that the release form sets. For example, delay 300 gives t = 30, so a press is {31, key} and
    // a release {0x9F, key}.
    if (d <= 1270) {
        const std::uint8_t t = Low(d / 10);
        switch (action.kind) {
            case kActionMove:
                step.Add({t, 0xFA, x, y});
                break;
            case kActionPress:
                step.Add({static_cast<std::uint8_t>(t | 0x01), key});
                break;
            case kActionRelease:
                step.Add({static_cast<std::uint8_t>(t | 0x81), key});
                break;
            default:
                step.Add({t, key});
                break;
        }
        return step;
    }
    // Longer delays put m = d / 20 in the last two bytes, high byte first, with u in the lead
    // byte. For example, d = 2000 gives mh 0, ml 100 and u = (2000 - 100 + 5) / 10 = 190.
    const unsigned m = d / 20;
    const std::uint8_t mh = Low(m >> 8);
    const std::uint8_t ml = Low(m);
    const std::uint8_t u = Low((d - m + 5) / 10);
    switch (action.kind) {
        case kActionMove:
            step.Add({0x00, 0xFA, x, y, 0x00, 0x01, mh, ml});
            break;
        case kActionPress:
            step.Add({u, key, 0x00, 0x01, mh, ml});
            break;
        case kActionRelease:
            step.Add({static_cast<std::uint8_t>(u | 0x80), key, 0x00, 0x01, mh, ml});
            break;
        default:
            step.Add({0x00, 0x00, 0x00, 0x01, mh, ml});
            break;
    }
    return step;
}

Step BulletStepBytes(const BulletStep& bullet) {
    Step step;
    // The delay byte always has its low bit set. A bullet with zero offsets takes four bytes, and
    // a bullet that moves takes eight.
    const std::uint8_t t = static_cast<std::uint8_t>(Low(bullet.delay / 10) | 0x01);
    if (bullet.x == 0 && bullet.y == 0) {
        step.Add({t, 0xF0, 0x81, 0xF0});
    } else {
        step.Add({t, 0xF0, 0x00, 0xFA, Low(bullet.x), Low(bullet.y), 0x81, 0xF0});
    }
    return step;
}

// Appends `step` at `pos` when it fits whole; false when it does not.
bool Append(Page& page, std::size_t& pos, const Step& step) {
    // A step that would run past the end of the page is not written at all, so a page never holds
    // part of a step.
    if (pos + step.size > page.size()) {
        return false;
    }
    std::copy_n(step.bytes.begin(), step.size, page.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += step.size;
    return true;
}

constexpr std::size_t kBulletsPerPage = 15;

}  // namespace

std::size_t MacroStepSize(const MacroAction& action) {
    return MacroStep(action).size;
}

MacroFit FitMacro(std::span<const MacroAction> actions) {
    MacroFit fit;
    // A key is down from its press to its next release (a second press of a
    // key that is down changes nothing).
    std::array<bool, 256> down{};
    int keysDown = 0;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const MacroAction& action = actions[i];
        fit.bytes += MacroStepSize(action);
        bool& key = down[action.keyCode];
        if (action.kind == kActionPress && !key) {
            key = true;
            ++keysDown;
        } else if (action.kind == kActionRelease && key) {
            key = false;
            --keysDown;
        }
        // A cut point is recorded only where the running size fits and no key is held, so a
        // shortened macro never leaves a key down. For example, take press A, press B, release A,
        // release B at 2 bytes each with room for 6: after three steps B is still down, and sent
        // stays 0.
        if (fit.bytes <= kMacroStepRoom && keysDown == 0) {
            fit.sent = i + 1;
        }
    }
    if (fit.bytes <= kMacroStepRoom) {
        // When the total fits, everything is sent, even if the last step leaves a key held.
        fit.sent = actions.size();  // whole, even if it ends holding a key
    }
    fit.whole = fit.sent == actions.size();
    return fit;
}

MacroFit FitMacro(const ButtonFunction& slot) {
    return FitMacro(std::span(slot.actions, SlotActionCount(slot)));
}

Page CompileMacroBlock(const ButtonFunction& slot) {
    Page block{};
    const std::size_t count = FitMacro(slot).sent;
    // A macro with no sendable prefix gives an all-zero block, with no itemParam bytes.
    if (count == 0) {
        return block;
    }
    // The block opens with itemParam, high byte first, and the steps follow from offset 2.
    block[0] = Low(slot.itemParam >> 8);
    block[1] = Low(slot.itemParam);
    std::size_t pos = 2;
    for (std::size_t i = 0; i < count; ++i) {
        Append(block, pos, MacroStep(slot.actions[i]));
    }
    return block;
}

std::vector<std::size_t> ShortenedMacroButtons(const ProfileData& profile) {
    const ButtonDeviceForm form = BuildButtonDeviceForm(profile);
    std::vector<std::size_t> shortened;
    for (std::size_t k = 0; k < kButtonSlots; ++k) {
        if (form.macroSlot[k] >= 1 && !FitMacro(profile.buttons[k]).whole) {
            shortened.push_back(k);
        }
    }
    return shortened;
}

std::array<Page, 2> CompileRecoilPages(const ButtonFunction& slot, int recoilSlot) {
    std::array<Page, 2> pages{};
    const std::size_t count = SlotBulletCount(slot);
    Page& first = pages[0];
    std::size_t pos = 0;
    first[pos++] = 0x00;
    first[pos++] = 0x01;
    // At most 15 bullets go on the first page; any beyond that continue on the second page.
    const std::size_t firstCount = std::min(count, kBulletsPerPage);
    for (std::size_t i = 0; i < firstCount; ++i) {
        Append(first, pos, BulletStepBytes(slot.bullets[i]));
    }
    if (count > kBulletsPerPage) {
        // Link to the second page.
        first[pos++] = Low(2 * recoilSlot + 6);
        first[pos++] = 0xFE;
        Page& second = pages[1];
        std::size_t pos2 = 0;
        second[pos2++] = 0x00;
        second[pos2++] = 0x01;
        for (std::size_t i = kBulletsPerPage; i < count; ++i) {
            Append(second, pos2, BulletStepBytes(slot.bullets[i]));
        }
    }
    return pages;
}

ButtonUpload BuildButtonUpload(const ProfileData& profile, const AppConfig& config) {
    // The form assigns the macro and recoil slots: at most three of each.
    const ButtonDeviceForm form = BuildButtonDeviceForm(profile);
    ButtonUpload upload;
    std::array<const ButtonFunction*, kMacroSlots> macroOf{};
    std::array<const ButtonFunction*, kRecoilSlots> recoilOf{};
    for (std::size_t k = 0; k < kButtonSlots; ++k) {
        if (const int s = form.macroSlot[k]; s >= 1) {
            macroOf[static_cast<std::size_t>(s - 1)] = &profile.buttons[k];
        }
        if (const int r = form.recoilSlot[k]; r >= 0) {
            recoilOf[static_cast<std::size_t>(r)] = &profile.buttons[k];
        }
        const auto& entry = config.buttonTable[k];
        for (std::size_t b = 0; b < 4; ++b) {
            // Button k owns key-map bytes 4k to 4k+3. When its table entry has 1 at index 4, those
            // bytes come from the form; otherwise they are the configured bytes.
            upload.keyMap[4 * k + b] = entry[4] == 1 ? form.bytes[k][b] : entry[b];
        }
    }
    // The loop stops at the first slot that no button uses.
    for (std::size_t s = 0; s < macroOf.size() && macroOf[s] != nullptr; ++s) {
        upload.pages.push_back({static_cast<std::uint8_t>(s + 1), CompileMacroBlock(*macroOf[s])});
    }
    for (std::size_t r = 0; r < recoilOf.size() && recoilOf[r] != nullptr; ++r) {
        const auto pages = CompileRecoilPages(*recoilOf[r], static_cast<int>(r));
        upload.pages.push_back({static_cast<std::uint8_t>(2 * r + 5), pages[0]});
        // Both pages are sent for each used recoil slot. The second page stays all zero when the
        // first holds every bullet.
        upload.pages.push_back({static_cast<std::uint8_t>(2 * r + 6), pages[1]});
    }
    // Byte 0 is 0xFF, bytes 1 and 2 stay zero, and recoil slot r's three colour bytes start at 3 +
    // 3r.
    upload.recoilColours[0] = 0xFF;
    for (std::size_t r = 0; r < form.recoilColours.size(); ++r) {
        std::copy(form.recoilColours[r].begin(), form.recoilColours[r].end(),
                  upload.recoilColours.begin() + static_cast<std::ptrdiff_t>(3 + 3 * r));
    }
    return upload;
}

int UploadButtons(DeviceContext& device, const ProfileData& profile, const AppConfig& config) {
    const ButtonUpload upload = BuildButtonUpload(profile, config);
    const std::span<const std::uint8_t> keyMap(upload.keyMap);
    // The key map goes out as two 64-byte halves, under command pages 1 and 2.
    for (std::uint8_t p = 1; p <= 2; ++p) {
        SendBlock(device, BuildCommand(kCmdKeyMap, p, 0x40), keyMap.subspan((p - 1) * 64u, 64),
                  kUploadPageWaits);
    }
    for (const NumberedPage& page : upload.pages) {
        SendBlock(device, BuildCommand(kCmdPage, page.number, 0x80), page.bytes, kUploadPageWaits);
    }
    SendBlock(device, BuildCommand(kCmdColorTable, kRecoilColorTable, 0x0C), upload.recoilColours,
              kRecoilColorWaits);
    // Always returns 1, whatever the transfers did.
    return 1;
}

}  // namespace quillon
