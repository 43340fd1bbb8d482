// Byte layout of the stored records and the library record constructors.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "data/library_records.h"
#include "data/profile_data.h"
#include "tests/data/test_folder.h"

namespace quillon {
namespace {

using quillon::testing::Bytes;
using quillon::testing::Zero;

// Setting one field of a zero record must change exactly the bytes at the
// field's offset, least significant byte first.
template <typename Record>
struct FieldCase {
    // Shown through SCOPED_TRACE, so a failing byte can be tied to its field.
    const char* field;
    // Byte offset from the start of the record where the field's first byte must land.
    std::size_t offset;
    // Writes one test value into the zeroed record.
    std::function<void(Record&)> set;
    // Expected bytes from offset onward; its length is also the field's width in bytes.
    std::vector<int> bytes;
};

// Compares the whole image, not just the field's window, so a case also fails if the write reaches
// a neighbouring field or the field is wider or narrower than expected. A failing ASSERT_EQ
// returns from this function, so later cases in the same list are then not checked.
template <typename Record>
void CheckFields(const std::vector<FieldCase<Record>>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // All bytes start at zero, padding included, so every byte outside the window must still
        // read 0.
        Record record = Zero<Record>();
        c.set(record);
        const auto image = Bytes(record);
        for (std::size_t i = 0; i < image.size(); ++i) {
            int expected = 0;
            // The window is [offset, offset + bytes.size()); for stageDpi[7] at 164 with k4, bytes
            // 164 to 167 must read 0x44, 0x33, 0x22, 0x11 and every other byte 0.
            if (i >= c.offset && i < c.offset + c.bytes.size()) {
                expected = c.bytes[i - c.offset];
            }
            ASSERT_EQ(static_cast<int>(image[i]), expected) << "byte " << i;
        }
    }
}

// Four distinct non-zero bytes, so a field written at the wrong offset, byte-swapped or cut short
// yields a different image. Because the expected lists run least significant byte first, these
// cases assume a little-endian host.
const std::vector<int> k4{0x44, 0x33, 0x22, 0x11};  // 0x11223344
const std::vector<int> k2{0x22, 0x11};              // 0x1122
const std::vector<int> k1{0x5A};
// v4, v2 and v1 are what the setters store; k4, k2 and k1 are the byte images those values must
// leave.
constexpr std::int32_t v4 = 0x11223344;
constexpr std::uint16_t v2 = 0x1122;
constexpr std::uint8_t v1 = 0x5A;

TEST(RecordLayout, Sizes) {
    // 56528 = a 336-byte header followed by 32 slots of 1756 bytes, so slot 31 is the last one.
    EXPECT_EQ(sizeof(ProfileData), 56528u);
    EXPECT_EQ(sizeof(ButtonFunction), 1756u);
    EXPECT_EQ(sizeof(MacroItem), 856u);
    EXPECT_EQ(sizeof(MacroAction), 16u);
    EXPECT_EQ(sizeof(GunItem), 576u);
    EXPECT_EQ(sizeof(BulletStep), 12u);
    // Slot k starts at 336 + 1756 k.
    ProfileData p = Zero<ProfileData>();
    // Slot 31 starts at 336 + 1756 × 31 = 54772 and code sits at 201 within a slot, so the 9 must
    // appear at byte 54973.
    p.buttons[31].code = 9;
    EXPECT_EQ(static_cast<int>(Bytes(p)[336 + 1756 * 31 + 201]), 9);
}

TEST(RecordLayout, ProfileHeaderFields) {
    using P = ProfileData;
    // Setting the last element of an array just before the next field's offset pins down the
    // array's start and length; for example, stageDpi[7] at 164 means eight four-byte stages from
    // 136, ending where stageDpiY[0] begins at 168.
    CheckFields<P>({
        {"name[49]", 98, [](P& p) { p.name[49] = v2; }, k2},
        {"pointerSpeed", 100, [](P& p) { p.pointerSpeed = v4; }, k4},
        {"scrollLines", 104, [](P& p) { p.scrollLines = v4; }, k4},
        {"doubleClickSpeed", 108, [](P& p) { p.doubleClickSpeed = v4; }, k4},
        {"enhancePrecision", 112, [](P& p) { p.enhancePrecision = v4; }, k4},
        {"onePageScroll", 116, [](P& p) { p.onePageScroll = v4; }, k4},
        {"reserved120", 120, [](P& p) { p.reserved120 = v4; }, k4},
        {"reserved124", 124, [](P& p) { p.reserved124 = v4; }, k4},
        {"reportRate", 128, [](P& p) { p.reportRate = v4; }, k4},
        {"currentStage", 132, [](P& p) { p.currentStage = v4; }, k4},
        {"stageDpi[7]", 164, [](P& p) { p.stageDpi[7] = v4; }, k4},
        {"stageDpiY[0]", 168, [](P& p) { p.stageDpiY[0] = v4; }, k4},
        {"stageEnabled[7]", 207, [](P& p) { p.stageEnabled[7] = v1; }, k1},
        {"stageColors[0]", 208, [](P& p) { p.stageColors[0] = v4; }, k4},
        {"lightMode", 240, [](P& p) { p.lightMode = v4; }, k4},
        {"lightBrightness", 244, [](P& p) { p.lightBrightness = v4; }, k4},
        {"lightSpeed", 248, [](P& p) { p.lightSpeed = v4; }, k4},
        {"colorMode", 252, [](P& p) { p.colorMode = v4; }, k4},
        {"lightLength", 256, [](P& p) { p.lightLength = v4; }, k4},
        {"lightColor", 260, [](P& p) { p.lightColor = v4; }, k4},
        {"reserved264[7]", 271, [](P& p) { p.reserved264[7] = v1; }, k1},
        {"cycleColors[7]", 300, [](P& p) { p.cycleColors[7] = v4; }, k4},
        {"liftOffLevel", 304, [](P& p) { p.liftOffLevel = v4; }, k4},
        {"distanceOption", 308, [](P& p) { p.distanceOption = v4; }, k4},
        {"keyResponse", 312, [](P& p) { p.keyResponse = v1; }, k1},
        {"stageCount", 313, [](P& p) { p.stageCount = v1; }, k1},
        {"reserved314[13]", 327, [](P& p) { p.reserved314[13] = v1; }, k1},
        {"reserved328", 328, [](P& p) { p.reserved328 = v4; }, k4},
        {"buttonMode", 332, [](P& p) { p.buttonMode = v4; }, k4},
    });
}

TEST(RecordLayout, ButtonSlotFields) {
    using B = ButtonFunction;
    // actions[39].y at 1752 fills the last four bytes of the slot, so actions start at 1752 − 39 ×
    // 16 − 12 = 1116, right after gunColor; bullets[29].delay at 752 + 29 × 12 + 10 = 1110 ends
    // the thirty bullet steps.
    CheckFields<B>({
        {"dirName[49]", 98, [](B& b) { b.dirName[49] = v2; }, k2},
        {"itemName[0]", 100, [](B& b) { b.itemName[0] = v2; }, k2},
        {"slotIndex", 200, [](B& b) { b.slotIndex = v1; }, k1},
        {"code", 201, [](B& b) { b.code = v1; }, k1},
        {"reserved202", 202, [](B& b) { b.reserved202 = v1; }, k1},
        {"reserved203", 203, [](B& b) { b.reserved203 = v1; }, k1},
        {"gunIndex", 204, [](B& b) { b.gunIndex = v4; }, k4},
        {"macroIndex", 208, [](B& b) { b.macroIndex = v4; }, k4},
        {"repeatMode", 212, [](B& b) { b.repeatMode = v4; }, k4},
        {"reserved216[3]", 219, [](B& b) { b.reserved216[3] = v1; }, k1},
        {"modifiers", 220, [](B& b) { b.modifiers = v1; }, k1},
        {"keyCode", 221, [](B& b) { b.keyCode = v1; }, k1},
        {"reserved222[3]", 225, [](B& b) { b.reserved222[3] = v1; }, k1},
        {"stepCount", 226, [](B& b) { b.stepCount = v2; }, k2},
        {"itemParam", 228, [](B& b) { b.itemParam = v4; }, k4},
        {"reserved232[519]", 751, [](B& b) { b.reserved232[519] = v1; }, k1},
        {"bullets[0].x", 752, [](B& b) { b.bullets[0].x = v4; }, k4},
        {"bullets[29].delay", 1110, [](B& b) { b.bullets[29].delay = v2; }, k2},
        {"gunColor", 1112, [](B& b) { b.gunColor = v4; }, k4},
        {"actions[0].keyCode", 1117, [](B& b) { b.actions[0].keyCode = v1; }, k1},
        {"actions[39].y", 1752, [](B& b) { b.actions[39].y = v4; }, k4},
    });
}

TEST(RecordLayout, LibraryRecordFields) {
    using M = MacroItem;
    // Each MacroAction is 16 bytes with y at 12, so actions[39].y lands at 216 + 39 × 16 + 12 =
    // 852 and fills out the 856-byte MacroItem.
    CheckFields<M>({
        {"itemName[49]", 198, [](M& m) { m.itemName[49] = v2; }, k2},
        {"loopCount", 200, [](M& m) { m.loopCount = v2; }, k2},
        {"reserved202", 202, [](M& m) { m.reserved202 = v2; }, k2},
        {"actionCount", 204, [](M& m) { m.actionCount = v2; }, k2},
        {"reserved206", 206, [](M& m) { m.reserved206 = v2; }, k2},
        {"locked", 208, [](M& m) { m.locked = v4; }, k4},
        {"isDir", 212, [](M& m) { m.isDir = v4; }, k4},
        {"actions[0].reserved0", 216, [](M& m) { m.actions[0].reserved0 = v1; }, k1},
        {"actions[0].kind", 218, [](M& m) { m.actions[0].kind = v1; }, k1},
        {"actions[0].reserved3", 219, [](M& m) { m.actions[0].reserved3 = v1; }, k1},
        {"actions[0].delay", 220, [](M& m) { m.actions[0].delay = v2; }, k2},
        {"actions[0].reserved6", 222, [](M& m) { m.actions[0].reserved6 = v2; }, k2},
        {"actions[0].x", 224, [](M& m) { m.actions[0].x = v4; }, k4},
        {"actions[39].y", 852, [](M& m) { m.actions[39].y = v4; }, k4},
    });
    using G = GunItem;
    // Bullets start at 216, and each 12-byte BulletStep has delay at 10, so bullets[29].delay is
    // at 216 + 348 + 10 = 574, ending the 576-byte GunItem.
    CheckFields<G>({
        {"dirName[0]", 0, [](G& g) { g.dirName[0] = v2; }, k2},
        {"bulletCount", 200, [](G& g) { g.bulletCount = v1; }, k1},
        {"reserved201", 201, [](G& g) { g.reserved201 = v1; }, k1},
        {"gunParam", 202, [](G& g) { g.gunParam = v1; }, k1},
        {"reserved203", 203, [](G& g) { g.reserved203 = v1; }, k1},
        {"locked", 204, [](G& g) { g.locked = v4; }, k4},
        {"isDir", 208, [](G& g) { g.isDir = v4; }, k4},
        {"reserved212", 212, [](G& g) { g.reserved212 = v4; }, k4},
        {"bullets[0].x", 216, [](G& g) { g.bullets[0].x = v4; }, k4},
        {"bullets[0].y", 220, [](G& g) { g.bullets[0].y = v4; }, k4},
        {"bullets[0].reserved8", 224, [](G& g) { g.bullets[0].reserved8 = v2; }, k2},
        {"bullets[0].delay", 226, [](G& g) { g.bullets[0].delay = v2; }, k2},
        {"bullets[29].delay", 574, [](G& g) { g.bullets[29].delay = v2; }, k2},
    });
}

// Offsets of the non-zero bytes of a record image.
template <typename Record>
std::vector<std::size_t> NonZero(const Record& r) {
    // Used to show that a built record sets no bytes beyond the ones listed.
    std::vector<std::size_t> out;
    const auto image = Bytes(r);
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (image[i] != std::byte{0}) {
            out.push_back(i);
        }
    }
    return out;
}

TEST(LibraryRecords, FolderHeadersHoldOnlyNameAndFlag) {
    // "ab": bytes 0 and 2 carry the letters, then only the isDir flag.
    EXPECT_EQ(NonZero(MakeMacroFolder("ab")), (std::vector<std::size_t>{0, 2, 212}));
    // The gun flag sits at 208 rather than 212; isDir holds 1, so only its low byte is non-zero.
    // The narrow and u"" name overloads give the same layout.
    EXPECT_EQ(NonZero(MakeGunFolder(u"ab")), (std::vector<std::size_t>{0, 2, 208}));
    EXPECT_EQ(MakeMacroFolder("ab").isDir, 1u);
    EXPECT_EQ(MakeGunFolder("ab").isDir, 1u);
}

// A new macro loops once, has no actions, and is neither locked nor a folder.
TEST(LibraryRecords, NewMacroAndPattern) {
    const MacroItem macro = MakeMacro("Folder", "Jump");
    EXPECT_EQ(NameToUtf8(macro.dirName), "Folder");
    EXPECT_EQ(NameToUtf8(macro.itemName), "Jump");
    EXPECT_EQ(macro.loopCount, 1);
    EXPECT_EQ(macro.actionCount, 0);
    EXPECT_EQ(macro.isDir, 0u);
    EXPECT_EQ(macro.locked, 0u);
    EXPECT_EQ(macro.actions[0], Zero<MacroAction>());

    const GunItem pattern = MakePattern(u"Rifles", u"AK");
    EXPECT_EQ(NameToUtf8(pattern.itemName), "AK");
    // A new pattern has all 30 steps filled, each with delay 10 and no movement.
    EXPECT_EQ(pattern.bulletCount, 30);
    EXPECT_EQ(pattern.gunParam, 0);
    EXPECT_EQ(pattern.isDir, 0u);
    for (const BulletStep& step : pattern.bullets) {
        EXPECT_EQ(step.delay, 10);
        EXPECT_EQ(step.x, 0);
        EXPECT_EQ(step.y, 0);
    }
}

// Counts read from files are clamped to the array sizes: 40 actions and 30 bullets. A slot's
// single stepCount feeds both of its counts, so a stored 255 yields 40 actions and 30 bullets.
TEST(LibraryRecords, CountsFromFilesAreBounded) {
    MacroItem macro = MakeMacro("f", "m");
    GunItem pattern = MakePattern("f", "p");
    ButtonFunction slot = Zero<ButtonFunction>();
    struct Case {
        int stored;
        std::size_t actions;
        std::size_t bullets;
    };
    for (const Case c : {Case{0, 0, 0}, Case{30, 30, 30}, Case{40, 40, 30}, Case{255, 40, 30}}) {
        macro.actionCount = static_cast<std::uint16_t>(c.stored);
        pattern.bulletCount = static_cast<std::uint8_t>(c.stored);
        slot.stepCount = static_cast<std::uint16_t>(c.stored);
        EXPECT_EQ(ValidActionCount(macro), c.actions);
        EXPECT_EQ(ValidBulletCount(pattern), c.bullets);
        EXPECT_EQ(SlotActionCount(slot), c.actions);
        EXPECT_EQ(SlotBulletCount(slot), c.bullets);
    }
    // actionCount is 16-bit, so values far above 255 must clamp to 40 as well.
    macro.actionCount = 60000;
    EXPECT_EQ(ValidActionCount(macro), 40u);
}

TEST(LibraryRecords, CopyIntoSlot) {
    MacroItem macro = MakeMacro("Dir", "Mac");
    macro.loopCount = 7;
    macro.actionCount = 500;  // damaged: stored bounded
    macro.actions[39].x = -5;
    ButtonFunction slot = Zero<ButtonFunction>();
    slot.code = 21;
    slot.gunIndex = 4;
    slot.bullets[0].x = 9;
    // Copies names, count, parameter and actions; the slot's bullets, code and gunIndex keep what
    // they held.
    CopyMacroToSlot(slot, macro);
    EXPECT_EQ(NameToUtf8(slot.dirName), "Dir");
    EXPECT_EQ(NameToUtf8(slot.itemName), "Mac");
    // The stored 500 is clamped to 40 on the way in.
    EXPECT_EQ(slot.stepCount, 40);
    // The macro's loopCount becomes the slot's itemParam.
    EXPECT_EQ(slot.itemParam, 7);
    EXPECT_EQ(slot.actions[39].x, -5);
    EXPECT_EQ(slot.bullets[0].x, 9);  // left alone
    EXPECT_EQ(slot.code, 21);
    EXPECT_EQ(slot.gunIndex, 4);

    GunItem pattern = MakePattern("G", "P");
    pattern.gunParam = 3;
    pattern.bulletCount = 12;
    pattern.bullets[29].y = 8;
    // gunParam goes to itemParam and bulletCount to stepCount. All 30 steps are copied even past
    // the count of 12, as bullets[29] shows, and the slot's actions are left untouched.
    CopyPatternToSlot(slot, pattern);
    EXPECT_EQ(NameToUtf8(slot.itemName), "P");
    EXPECT_EQ(slot.stepCount, 12);
    EXPECT_EQ(slot.itemParam, 3);
    EXPECT_EQ(slot.bullets[29].y, 8);
    EXPECT_EQ(slot.bullets[29].delay, 10);
    EXPECT_EQ(slot.actions[39].x, -5);  // left alone
}

}  // namespace
}  // namespace quillon
