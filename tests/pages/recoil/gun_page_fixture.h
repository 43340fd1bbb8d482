#pragma once
// The recoil page as the program runs it: the macro page's fixture (the real
// main window, headless, on the build's program folder, a fake mouse, a
// scripted file dialog, the virtual clock) with the recoil tab shown.

#include <cstring>
#include <string>
#include <vector>

#include "data/default_functions.h"
#include "tests/pages/macros/macro_page_fixture.h"

namespace quillon::test {

// A pattern of `count` bullets; bullet i moves (i, 2i) after 10 + 10i ms.
inline GunItem Pattern(std::u16string_view folder, std::u16string_view name, int count) {
    GunItem item = MakePattern(folder, name);
    item.bulletCount = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i)
        item.bullets[i] = BulletStep{i, 2 * i, 0, static_cast<std::uint16_t>(10 + 10 * i)};
    return item;
}

// A profile of default functions in which no button plays anything.
inline ProfileData PlainProfile() {
    ProfileData profile{};
    SetName(profile.name, u"P");
    for (std::size_t s = 0; s < kButtonSlots; ++s) {
        profile.buttons[s].code = kDefaultFunctionTable[s];
        profile.buttons[s].macroIndex = -1;
        profile.buttons[s].gunIndex = -1;
    }
    return profile;
}

class GunPageTest : public MacroPageTest {
  protected:
    void SeedGuns(const std::vector<GunItem>& records) {
        GunList list;
        for (const GunItem& r : records)
            list.push_back(std::make_unique<GunItem>(r));
        ASSERT_TRUE(SaveGuns(list, data.path()));
    }
    void Start() {
        MacroPageTest::Start();
        ASSERT_TRUE(Click("gun_btn"));
    }

    pages::CGunPage& Gun() { return wnd->m_gunPage; }
    GunList& Guns() { return wnd->Data().guns; }
    std::vector<GunItem> StoredGuns() {
        const auto bytes = ReadWholeFile(DataFolder(data.path()) / kGunFileName);
        return bytes ? ParseGuns(*bytes) : std::vector<GunItem>{};
    }
    void GunMenu(std::string_view button, std::string_view item) {
        ASSERT_TRUE(Click(button));
        ASSERT_NE(Gun().Menu(), nullptr);
        ASSERT_TRUE(skin::ui::ChooseMenuItem(*Gun().Menu(), item));
        skin::ui::PumpPending();
    }
    // Types into a field and leaves it (the focus goes to the pattern list).
    void TypeField(std::string_view name, std::string_view text) {
        Control(name)->SetText("");
        ASSERT_TRUE(skin::ui::TypeText(*wnd, name, text));
        ASSERT_TRUE(skin::ui::Focus(*wnd, "gun_list"));
        skin::ui::PumpPending();
    }
    std::string FieldText(std::string_view name) { return Control(name)->GetText(); }
    // How many bullet rows show.
    int VisibleRows() {
        int n = 0;
        for (int r = 1; r <= 30; ++r)
            n += Control("ver_zidan_num_" + std::to_string(r))->IsVisible() ? 1 : 0;
        return n;
    }
};

}  // namespace quillon::test
