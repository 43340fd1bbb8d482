/*
 * Checks how a profile's buttons become device bytes: macro blocks and their step encodings, the
 * cut of a macro too long for its 128-byte block, recoil pattern pages and the link between them,
 * and the assembled upload of key map, pages and recoil colours. Small builders (Action,
 * MacroSlot, RecoilSlot, Typed) make slots directly, and Head and ZeroFrom check a page's leading
 * bytes and its zero tail. The last test sends an upload to a fake device to pin down the order of
 * headers and the 10 ms wait after every transfer.
 */
#include "device/button_upload.h"

#include <gtest/gtest.h>

#include "data/function_codes.h"
#include "data/profile_defaults.h"
#include "fake_device.h"

namespace quillon {
namespace {

using testing::Cmd;
using testing::FakeDevice;
using testing::PieceHex;
using Bytes = std::vector<std::uint8_t>;

// Copies the first n bytes of a page for comparison.
Bytes Head(const Page& page, std::size_t n) {
    return Bytes(page.begin(), page.begin() + n);
}
// True when every byte from index from to the end of the page is zero, which shows that nothing
// was written past the expected steps.
bool ZeroFrom(const Page& page, std::size_t from) {
    return std::all_of(page.begin() + static_cast<std::ptrdiff_t>(from), page.end(),
                       [](std::uint8_t b) { return b == 0; });
}

MacroAction Action(std::uint8_t kind, std::uint8_t key, std::uint16_t delay, int x = 0, int y = 0) {
    MacroAction a{};
    a.kind = kind;
    a.keyCode = key;
    a.delay = delay;
    a.x = x;
    a.y = y;
    return a;
}

// stepCount is the full list length even beyond kMaxMacroActions, while only that many actions are
// copied, so a test can give a count larger than the actions stored.
ButtonFunction MacroSlot(std::vector<MacroAction> actions, std::int32_t loops = 1) {
    ButtonFunction slot{};
    slot.code = kFunctionSelectMacro;
    slot.itemParam = loops;
    slot.stepCount = static_cast<std::uint16_t>(actions.size());
    for (std::size_t i = 0; i < actions.size() && i < kMaxMacroActions; ++i) {
        slot.actions[i] = actions[i];
    }
    return slot;
}

// All kMaxBullets entries get the same step, so stepCount alone decides how many bullets are read.
ButtonFunction RecoilSlot(std::size_t bullets, int x, int y, std::uint16_t delay) {
    ButtonFunction slot{};
    slot.code = kFunctionSelectGun;
    slot.stepCount = static_cast<std::uint16_t>(bullets);
    for (std::size_t i = 0; i < kMaxBullets; ++i) {
        slot.bullets[i] = BulletStep{x, y, 0, delay};
    }
    return slot;
}

TEST(MacroBlock, StepsOfEachKindAndDelay) {
    struct Case {
        const char* what;
        MacroAction action;
        Bytes step;
    };
    // Delays up to 1270 ms fit the short form, two bytes for key steps and four for moves; from
    // 1271 ms on, a long form adds four bytes, six and eight bytes in all, as the 1270 and 1271
    // cases show.
    const Case cases[] = {
        {"press 50 ms", Action(kActionPress, 4, 50), {0x05, 0x04}},
        {"press 40 ms (bit 0 set)", Action(kActionPress, 4, 40), {0x05, 0x04}},
        {"release 30 ms", Action(kActionRelease, 4, 30), {0x83, 0x04}},
        {"move -1,5 after 20 ms", Action(kActionMove, 0xF6, 20, -1, 5), {0x02, 0xFA, 0xFF, 0x05}},
        {"other kind", Action(7, 9, 1270), {0x7F, 0x09}},
        {"press 2000 ms", Action(kActionPress, 0x1E, 2000), {0xBE, 0x1E, 0x00, 0x01, 0x00, 0x64}},
        {"release 2000 ms",
         Action(kActionRelease, 0x1E, 2000),
         {0xBE, 0x1E, 0x00, 0x01, 0x00, 0x64}},
        {"release 1271 ms", Action(kActionRelease, 5, 1271), {0xF9, 0x05, 0x00, 0x01, 0x00, 0x3F}},
        {"move 65535 ms",
         Action(kActionMove, 0xF6, 65535, 127, -127),
         {0x00, 0xFA, 0x7F, 0x81, 0x00, 0x01, 0x0C, 0xCC}},
        {"other kind 3000 ms", Action(9, 9, 3000), {0x00, 0x00, 0x00, 0x01, 0x00, 0x96}},
    };
    // Each case is one action after the loop header; loops 0x0102 goes out high byte first as 01
    // 02.
    for (const Case& c : cases) {
        const Page block = CompileMacroBlock(MacroSlot({c.action}, 0x0102));
        Bytes expected = {0x01, 0x02};
        expected.insert(expected.end(), c.step.begin(), c.step.end());
        EXPECT_EQ(Head(block, expected.size()), expected) << c.what;
        EXPECT_TRUE(ZeroFrom(block, expected.size())) << c.what;
    }
}

TEST(MacroBlock, LoopCountHeaderAndLimits) {
    // Press key 4 for 50 ms, release after 30 ms, looping twice.
    const Page block = CompileMacroBlock(
        MacroSlot({Action(kActionPress, 4, 50), Action(kActionRelease, 4, 30)}, 2));
    EXPECT_EQ(Head(block, 6), (Bytes{0x00, 0x02, 0x05, 0x04, 0x83, 0x04}));
    EXPECT_TRUE(ZeroFrom(block, 6));

    // No steps: the repeat count is 00 00 as well.
    EXPECT_TRUE(ZeroFrom(CompileMacroBlock(MacroSlot({}, 5)), 0));

    // 40 long moves need 8 bytes each: only the 15 that fit whole go in.
    std::vector<MacroAction> moves(40, Action(kActionMove, 0xF6, 2000, 1, 1));
    // Each long move takes 8 bytes after the 2-byte header: 15 of them end at byte 122 and a 16th
    // would reach 130, past the 128-byte block.
    const Page cut = CompileMacroBlock(MacroSlot(moves, 1));
    EXPECT_EQ(Head(cut, 10), (Bytes{0x00, 0x01, 0x00, 0xFA, 0x01, 0x01, 0x00, 0x01, 0x00, 0x64}));
    EXPECT_EQ(cut[2 + 14 * 8], 0x00);
    EXPECT_EQ(cut[2 + 14 * 8 + 1], 0xFA);
    EXPECT_TRUE(ZeroFrom(cut, 2 + 15 * 8));

    // A count beyond the 40 actions held reads only those (here all presses).
    ButtonFunction many = MacroSlot(std::vector<MacroAction>(40, Action(kActionPress, 4, 10)));
    many.stepCount = 60000;
    const Page bounded = CompileMacroBlock(many);
    // Forty 10 ms presses take 2 bytes each: the last one starts at byte 80 with 01, and zeros
    // follow from 82.
    EXPECT_EQ(bounded[2 + 39 * 2], 0x01);
    EXPECT_TRUE(ZeroFrom(bounded, 2 + 40 * 2));
}

// "a" to "t" (key codes 4 to 23), each pressed and released with `delay`.
std::vector<MacroAction> Typed(int keys, std::uint16_t delay) {
    std::vector<MacroAction> actions;
    for (int i = 0; i < keys; ++i) {
        const auto key = static_cast<std::uint8_t>(4 + i);
        actions.push_back(Action(kActionPress, key, delay));
        actions.push_back(Action(kActionRelease, key, delay));
    }
    return actions;
}

TEST(MacroBlock, ALongMacroIsCutAfterItsLastReleaseThatFits) {
    const MacroAction move = Action(kActionMove, 0xF6, 10, 3, -2);
    std::vector<MacroAction> shiftHeld = {
        Action(kActionPress, 4, 10), Action(kActionRelease, 4, 10), Action(kActionPress, 0xE1, 10)};
    shiftHeld.insert(shiftHeld.end(), 30, move);
    shiftHeld.push_back(Action(kActionRelease, 0xE1, 10));
    std::vector<MacroAction> buttonHeld = {Action(kActionPress, 0xF0, 10)};
    buttonHeld.insert(buttonHeld.end(), 36, move);
    buttonHeld.push_back(Action(kActionRelease, 0xF0, 10));
    std::vector<MacroAction> twice = {Action(kActionPress, 5, 10), Action(kActionPress, 5, 10),
                                      Action(kActionRelease, 5, 10)};
    twice.insert(twice.end(), 36, move);
    // bytes is the size of every step of the whole macro, header excluded; sent is how many
    // actions go in: those that fit in the 126 bytes after the header, cut back to the last point
    // where no key or button is held, unless everything fits.
    struct Case {
        const char* what;
        std::vector<MacroAction> actions;
        std::size_t bytes;
        std::size_t sent;
    };
    // Shift held: the press and release of a, the shift press and 30 moves fill 128 bytes with the
    // header, the shift release does not fit, so the cut falls back to a's release, 2 actions.
    // Pressed twice: one release lifts key 5, so the 30 moves after it stay, 33 actions. Moves
    // alone hold nothing, so all 31 that fit are kept.
    const Case cases[] = {
        // 21 steps fit, the 21st presses K: it ends on J's release.
        {"a to t, 2000 ms each", Typed(20, 2000), 240, 20},
        {"36 moves", std::vector<MacroAction>(36, move), 144, 31},
        {"shift held over the moves", shiftHeld, 2 + 2 + 2 + 30 * 4 + 2, 2},
        {"a button held over the moves", buttonHeld, 2 + 36 * 4 + 2, 0},
        {"a key pressed twice is up after one release", twice, 6 + 36 * 4, 3 + 30},
        {"fits whole", Typed(5, 2000), 60, 10},
        {"fits whole, ending on a press", {Action(kActionPress, 4, 10)}, 2, 1},
    };
    for (const Case& c : cases) {
        const ButtonFunction slot = MacroSlot(c.actions, 3);
        const MacroFit fit = FitMacro(slot);
        EXPECT_EQ(fit.bytes, c.bytes) << c.what;
        EXPECT_EQ(fit.sent, c.sent) << c.what;
        EXPECT_EQ(fit.whole, c.sent == c.actions.size()) << c.what;

        // The block holds exactly those actions' steps.
        const Page block = CompileMacroBlock(slot);
        std::size_t used = 0;
        for (std::size_t i = 0; i < c.sent; ++i)
            used += MacroStepSize(c.actions[i]);
        const Page whole = CompileMacroBlock(MacroSlot(
            std::vector<MacroAction>(c.actions.begin(),
                                     c.actions.begin() + static_cast<std::ptrdiff_t>(c.sent)),
            3));
        EXPECT_EQ(block, whole) << c.what;
        // When nothing is sent, even the loop header stays zero, as for an empty macro.
        EXPECT_TRUE(ZeroFrom(block, c.sent == 0 ? 0 : 2 + used)) << c.what;
    }
}

TEST(ButtonUpload, TheMacrosSentShortenedAreNamedByTheirButtons) {
    ProfileData profile = MakeDefaultProfile(3335);
    profile.buttons[2] = MacroSlot(Typed(20, 2000));
    profile.buttons[5] = MacroSlot(Typed(3, 10));
    profile.buttons[9] = MacroSlot(std::vector<MacroAction>(36, Action(kActionMove, 0xF6, 10)));
    profile.buttons[12] = MacroSlot(Typed(20, 2000));  // a fourth: no page, nothing sent
    // Buttons 2 and 9 are cut, a to t to 20 actions and the moves to 31; button 5 fits whole;
    // button 12 is a fourth macro with no page, so it is not reported.
    EXPECT_EQ(ShortenedMacroButtons(profile), (std::vector<std::size_t>{2, 9}));
    // Lowering stepCount to what fits leaves no shortened button, since only the count is read.
    profile.buttons[2].stepCount = 20;
    profile.buttons[9].stepCount = 31;
    EXPECT_TRUE(ShortenedMacroButtons(profile).empty());
}

TEST(RecoilPages, OneOrTwoPagesWithTheLink) {
    // x 0, y 3, 100 ms.
    auto pages = CompileRecoilPages(RecoilSlot(1, 0, 3, 100), 0);
    EXPECT_EQ(Head(pages[0], 10),
              (Bytes{0x00, 0x01, 0x0B, 0xF0, 0x00, 0xFA, 0x00, 0x03, 0x81, 0xF0}));
    EXPECT_TRUE(ZeroFrom(pages[0], 10));
    EXPECT_TRUE(ZeroFrom(pages[1], 0));

    // No movement: the short step.
    pages = CompileRecoilPages(RecoilSlot(2, 0, 0, 10), 0);
    EXPECT_EQ(Head(pages[0], 10),
              (Bytes{0x00, 0x01, 0x01, 0xF0, 0x81, 0xF0, 0x01, 0xF0, 0x81, 0xF0}));

    // 10 bullets: the second page is zeros.
    pages = CompileRecoilPages(RecoilSlot(10, -2, 4, 30), 0);
    // Ten bullets end at byte 82 of page 0; the last step starts with 03 for its 30 ms and carries
    // x -2 as FE four bytes in.
    EXPECT_EQ(pages[0][2 + 9 * 8], 0x03);
    EXPECT_EQ(pages[0][2 + 9 * 8 + 4], 0xFE);
    EXPECT_TRUE(ZeroFrom(pages[0], 2 + 10 * 8));
    EXPECT_TRUE(ZeroFrom(pages[1], 0));

    // 20 bullets in recoil slot 0: 15 steps and the link 06 FE, then 00 01 and 5 steps.
    pages = CompileRecoilPages(RecoilSlot(20, 1, 2, 50), 0);
    // 15 steps of 8 bytes after the header end at 122; the link takes the next two bytes, 124 in
    // all.
    const std::size_t end = 2 + 15 * 8;
    EXPECT_EQ(pages[0][end], 0x06);
    EXPECT_EQ(pages[0][end + 1], 0xFE);
    EXPECT_TRUE(ZeroFrom(pages[0], end + 2));
    EXPECT_EQ(Head(pages[1], 10),
              (Bytes{0x00, 0x01, 0x05, 0xF0, 0x00, 0xFA, 0x01, 0x02, 0x81, 0xF0}));
    EXPECT_TRUE(ZeroFrom(pages[1], 2 + 5 * 8));

    // Recoil slot 2 links to page 10; a count beyond 30 reads 30 bullets.
    ButtonFunction big = RecoilSlot(30, 1, 1, 10);
    big.stepCount = 999;
    // Recoil slot r uses pages 5 + 2r and 6 + 2r, and the link byte is the second page's number: 6
    // for slot 0, 10 for slot 2. A count of 999 reads 30 bullets, 15 per page.
    pages = CompileRecoilPages(big, 2);
    EXPECT_EQ(pages[0][end], 10);
    EXPECT_TRUE(ZeroFrom(pages[1], 2 + 15 * 8));
    EXPECT_EQ(pages[1][2 + 14 * 8], 0x01);
}

TEST(ButtonUpload, KeyMapSlotNumbersPagesAndColours) {
    AppConfig config;
    for (auto& entry : config.buttonTable) {
        entry = {0, 0, 0, 0, 1};
    }
    config.buttonTable[3] = {0x01, 0x00, 0xF0, 0x00, 0x00};  // fixed form for slot 3
    ProfileData profile = MakeDefaultProfile(3325);
    // Macros on buttons 2, 17 and 20 take macro slots 1 to 3 in button order; the recoil patterns
    // on buttons 5 and 30 take recoil slots 0 and 1.
    profile.buttons[2] = MacroSlot({Action(kActionPress, 4, 50)}, 1);
    profile.buttons[2].repeatMode = 0x0102;
    profile.buttons[17] = MacroSlot({Action(kActionPress, 5, 50)}, 1);
    profile.buttons[20] = MacroSlot({Action(kActionPress, 6, 50)}, 1);
    profile.buttons[5] = RecoilSlot(3, 0, 1, 10);
    profile.buttons[5].gunColor = 0x0000FF00;
    profile.buttons[30] = RecoilSlot(3, 0, 2, 10);
    profile.buttons[30].gunColor = 0x00FF0000;
    profile.buttons[8].code = kFunctionShortcut;
    profile.buttons[8].modifiers = kModifierCtrl | kModifierShift;
    profile.buttons[8].keyCode = 0x04;

    const ButtonUpload upload = BuildButtonUpload(profile, config);
    // Entry k is bytes 4k to 4k + 3 of the key map.
    const auto entry = [&](std::size_t k) {
        return Bytes(upload.keyMap.begin() + 4 * k, upload.keyMap.begin() + 4 * k + 4);
    };
    EXPECT_EQ(entry(0), (Bytes{0x01, 0x00, 0xF0, 0x00}));   // click
    EXPECT_EQ(entry(2), (Bytes{0x09, 0x02, 0x01, 0x00}));   // macro slot 1, repeat low byte
    EXPECT_EQ(entry(17), (Bytes{0x09, 0x00, 0x02, 0x00}));  // macro slot 2
    EXPECT_EQ(entry(20), (Bytes{0x09, 0x00, 0x03, 0x00}));  // macro slot 3
    // A recoil entry's third byte is the recoil slot plus 4: 04 for slot 0, 05 for slot 1.
    EXPECT_EQ(entry(5), (Bytes{0x08, 0x00, 0x04, 0x00}));   // recoil slot 0
    EXPECT_EQ(entry(30), (Bytes{0x08, 0x00, 0x05, 0x00}));  // recoil slot 1
    EXPECT_EQ(entry(8), (Bytes{0x00, 0x03, 0x04, 0x00}));   // Ctrl+Shift+A
    EXPECT_EQ(entry(3), (Bytes{0x01, 0x00, 0xF0, 0x00}));   // the table's fixed form
    EXPECT_EQ(entry(16), (Bytes{0x0C, 0x00, 0x00, 0x00}));  // send_gun

    // Pages are listed in number order: macros on 1 to 3, then recoil slot 0 on 5 and 6 and slot 1
    // on 7 and 8; page 4 never appears.
    ASSERT_EQ(upload.pages.size(), 7u);
    const std::uint8_t numbers[] = {1, 2, 3, 5, 6, 7, 8};
    for (std::size_t i = 0; i < upload.pages.size(); ++i) {
        EXPECT_EQ(upload.pages[i].number, numbers[i]);
    }
    EXPECT_EQ(upload.pages[1].bytes[3], 0x05);  // slot 17's macro on page 2
    EXPECT_EQ(upload.pages[3].bytes[7], 0x01);  // slot 5's y on page 5
    EXPECT_EQ(upload.pages[5].bytes[7], 0x02);  // slot 30's y on page 7
    // FF 00 00 leads, then each recoil slot's colour low byte first: 0x0000FF00 gives 00 FF 00,
    // 0x00FF0000 gives 00 00 FF, and the unused third slot stays zero.
    EXPECT_EQ(Bytes(upload.recoilColours.begin(), upload.recoilColours.end()),
              (Bytes{0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}));
}

TEST(ButtonUpload, WithoutAButtonTableEveryEntryIsZeroButPagesStillGo) {
    const AppConfig config;  // no [BUTTON] section
    ProfileData profile = MakeDefaultProfile(3325);
    profile.buttons[1] = MacroSlot({Action(kActionPress, 4, 50)});
    profile.buttons[4] = RecoilSlot(2, 0, 1, 10);
    const ButtonUpload upload = BuildButtonUpload(profile, config);
    // Without a table every key map byte is zero, yet the macro on page 1 and the recoil pattern
    // on pages 5 and 6 are still built.
    EXPECT_TRUE(std::all_of(upload.keyMap.begin(), upload.keyMap.end(),
                            [](std::uint8_t b) { return b == 0; }));
    ASSERT_EQ(upload.pages.size(), 3u);
    EXPECT_EQ(upload.pages[0].number, 1);
    EXPECT_EQ(upload.pages[1].number, 5);
    EXPECT_EQ(upload.pages[2].number, 6);
}

TEST(ButtonUpload, MoreThanThreeMacrosOrPatternsUploadTheFirstThree) {
    AppConfig config;
    for (auto& entry : config.buttonTable) {
        entry = {0, 0, 0, 0, 1};
    }
    ProfileData profile = MakeDefaultProfile(3325);
    for (std::size_t k : {1, 2, 3, 4, 5}) {  // five macros, each pressing key k
        profile.buttons[k] = MacroSlot({Action(kActionPress, static_cast<std::uint8_t>(k), 50)});
    }
    for (std::size_t k : {20, 21, 22, 23, 24}) {  // five patterns, y = k
        profile.buttons[k] = RecoilSlot(1, 0, static_cast<int>(k), 10);
        profile.buttons[k].gunColor = static_cast<Colour>(k);
    }
    const ButtonUpload upload = BuildButtonUpload(profile, config);
    // Only three macros and three patterns get pages: 3 + 3 × 2 = 9.
    ASSERT_EQ(upload.pages.size(), 9u);
    // Pages 1-3 carry the first three macros, not a later one.
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(upload.pages[s].number, s + 1);
        EXPECT_EQ(upload.pages[s].bytes[3], s + 1);
    }
    for (std::size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(upload.pages[3 + 2 * r].number, 2 * r + 5);
        EXPECT_EQ(upload.pages[3 + 2 * r].bytes[7], 20 + r);
        // Recoil slot r's colour starts at byte 3 + 3r; gunColor k makes its low byte k.
        EXPECT_EQ(upload.recoilColours[3 + 3 * r], 20 + r);
    }
    const auto entry = [&](std::size_t k) {
        return Bytes(upload.keyMap.begin() + 4 * k, upload.keyMap.begin() + 4 * k + 4);
    };
    // The fourth and fifth macros keep code 09 with slot 0, while the fourth and fifth patterns
    // leave their entries all zero.
    EXPECT_EQ(entry(4), (Bytes{0x09, 0x00, 0x00, 0x00}));   // no macro slot left
    EXPECT_EQ(entry(23), (Bytes{0x00, 0x00, 0x00, 0x00}));  // no recoil slot left
    EXPECT_EQ(entry(24), (Bytes{0x00, 0x00, 0x00, 0x00}));
}

TEST(ButtonUpload, SendOrderAndWaits) {
    const AppConfig config;
    ProfileData profile = MakeDefaultProfile(3325);
    profile.buttons[2] = MacroSlot({Action(kActionPress, 4, 50)});
    FakeDevice fake;
    fake.failAll = true;  // waits do not depend on success
    auto clock = fake.UseClock();
    // Returns 1 here even though every transfer fails.
    EXPECT_EQ(UploadButtons(fake.context, profile, config), 1);
    std::vector<std::string> heads;
    for (const std::string& line : fake.lines) {
        if (line.rfind("set ", 0) == 0) {
            heads.push_back(line.substr(4, 16));
        }
    }
    // Key maps go first, then the pages, then the colours; the first header is pinned as its
    // literal bytes.
    EXPECT_EQ(heads, (std::vector<std::string>{"12014000000000ac", Cmd("12 02 40"), Cmd("13 01 80"),
                                               Cmd("10 03 0c")}));
    // 2 + 2 + 4 + 1 pieces and 4 headers, 10 ms after each.
    EXPECT_EQ(fake.Clock().TotalSlept(), (4 + 9) * 10);
    // Each of the 13 transfers is one line followed by its wait line.
    EXPECT_EQ(fake.lines.size(), 2u * (4 + 9));
    EXPECT_EQ(fake.lines.back(), "wait 10");
    // The last transfer is the colour piece, starting with FF.
    EXPECT_EQ(fake.lines[fake.lines.size() - 2], "write " + PieceHex({0xFF}) + " 0");
}

}  // namespace
}  // namespace quillon
