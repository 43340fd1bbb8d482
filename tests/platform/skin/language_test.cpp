// The language file and the program's own skin files.

#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/system/paths.h"
#include "tests/platform/skin/skin_fixture.h"

namespace quillon::skin::test {
namespace {

namespace fs = std::filesystem;

class LanguageTest : public SkinTest {
  protected:
    // Clearing the program folder after each test keeps a folder set by one test from steering how
    // a later test resolves relative language paths.
    void TearDown() override {
        sys::SetProgramFolder({});
        SkinTest::TearDown();
    }
    // Every text lookup in these tests goes through this one helper, which dereferences the
    // manager returned by GetInstance.
    CResourceManager& Texts() { return *CResourceManager::GetInstance(); }
};

TEST_F(LanguageTest, TextsComeFromEitherFormAndBadFilesChangeNothing) {
    // The input uses both forms a text can take: element content, and a value attribute holding an
    // entity. A Text with no key and a non-Text element are skipped, which is why the count below
    // is 3 and not 5.
    ASSERT_TRUE(Texts().LoadLanguageFromString(
        "<?xml version='1.0' encoding='utf-8'?><Language name='Deutsch'>"
        "<Text key='a_text'>Anwenden</Text><Text key='b_text' value='B &amp; C'/>"
        "<Text key='c_text'>\xC3\x9C"
        "ber</Text><Text>no key</Text><Other key='x'/></Language>"));
    EXPECT_EQ(Texts().GetLanguageName(), "Deutsch");
    EXPECT_EQ(Texts().TextCount(), 3u);
    // The byte escapes are ended with a string break because b and e are hex digits that would
    // otherwise extend the escape.
    const struct {
        const char* key;
        const char* text;
    } cases[] = {{"a_text", "Anwenden"},
                 {"b_text", "B & C"},
                 {"c_text",
                  "\xC3\x9C"
                  "ber"},
                 {"x", ""},
                 {"", ""}};
    // An unknown key ("x" names only a non-Text element) and the empty key both give an empty
    // string rather than a failure.
    for (const auto& c : cases)
        EXPECT_EQ(Texts().GetText(c.key), c.text) << c.key;
    // Empty input, an unclosed root, a wrong root element and bytes that are not markup must all
    // be rejected. The check after each one shows that a rejected load leaves the texts from the
    // earlier load in place.
    for (const char* bad :
         {"", "<Language>", "<Strings><Text key='a_text'>x</Text></Strings>", "\xFF\xFE<"}) {
        EXPECT_FALSE(Texts().LoadLanguageFromString(bad)) << bad;
        EXPECT_EQ(Texts().GetText("a_text"), "Anwenden");
    }
}

TEST_F(LanguageTest, TheFileIsFoundFromTheProgramFolder) {
    // The process id in the folder name keeps parallel test processes from writing to or deleting
    // each other's files.
    const fs::path folder = fs::temp_directory_path() / ("skin_lang_" + std::to_string(::getpid()));
    fs::create_directories(folder / "Language");
    std::ofstream(folder / "Language" / "lan.xml")
        << "<Language><Text key='k_text'>Kay</Text></Language>";
    // LoadLanguage resolves its relative path against the folder set here. The last check shows
    // that the same folder, with a trailing slash, becomes the paint manager's instance path.
    sys::SetProgramFolder(folder);
    EXPECT_TRUE(Texts().LoadLanguage("Language/lan.xml"));
    EXPECT_EQ(Texts().GetText("k_text"), "Kay");
    // A missing file fails and, like a malformed string, keeps the texts from the earlier load.
    EXPECT_FALSE(Texts().LoadLanguage("Language/missing.xml"));
    EXPECT_EQ(Texts().GetText("k_text"), "Kay");
    EXPECT_EQ(CPaintManagerUI::GetInstancePath(), folder.string() + "/");
    fs::remove_all(folder);
}

TEST_F(LanguageTest, TheProgramsLanguageFileHasItsTexts) {
    // Pointing at the program's source tree makes this check the shipped language file rather than
    // a fixture.
    sys::SetProgramFolder(SKIN_PROGRAM_SOURCE_DIR);
    ASSERT_TRUE(Texts().LoadLanguage("Language/lan.xml"));
    for (const char* key : {"mouse_name_text",
                            "profile_text",
                            "warning_title_text",
                            "no_connect_device_text",
                            "update_fw_text",
                            "delete_profile_text",
                            "reset_profile_text",
                            "one_left_click_text",
                            "delete_macro_text",
                            "delete_macro_dir_text",
                            "delete_gun_text",
                            "delete_gun_dir_text",
                            "no_name_text",
                            "same_macro_text",
                            "same_macro_dir_text",
                            "ok_text",
                            "cancel_text",
                            "configuration_text",
                            "exit_text",
                            "click_text",
                            "scroll_up_text",
                            "set_macro_text",
                            "key_A",
                            "key_F12",
                            "key_Num_Enter",
                            "L_Button",
                            "Scroll_Down",
                            "\xEF\xBF\xA5"}) {
        // Only non-emptiness is checked, so the test does not depend on the wording.
        EXPECT_FALSE(Texts().GetText(key).empty()) << key;
    }
    // HasText tells a present but empty entry apart from an absent key; GetText cannot, since both
    // give an empty string.
    EXPECT_TRUE(Texts().HasText("website_text"));  // empty: the logo opens nothing
}

TEST_F(LanguageTest, TheProgramsSkinFilesBuildWithTheirNames) {
    // The builder below looks up each skin file by its bare name under this res folder.
    CPaintManagerUI::SetResourcePath(std::string(SKIN_PROGRAM_SOURCE_DIR) + "res/");
    const struct {
        const char* file;
        std::vector<const char*> names;
    } cases[] = {
        {"msg.xml", {"ok_btn", "cancel_btn", "exit_btn", "label_title", "label_string"}},
        {"dpi.xml", {"dpi_value_label"}},
        {"traymenu.xml", {"configuration", "exit"}},
        {"profilemenu.xml", {"import_profile", "export_profile"}},
        {"macromenu.xml", {"rename_macro", "import_macro", "export_macro", "export_pw_macro"}},
        {"macrodirmenu.xml",
         {"rename_macro_dir", "import_macro_dir", "export_macro_dir", "export_pw_macro_dir"}},
        {"gunmenu.xml", {"rename_gun", "import_gun", "export_gun", "export_pw_gun"}},
        {"gundirmenu.xml",
         {"rename_gun_dir", "import_gun_dir", "export_gun_dir", "export_pw_gun_dir"}},
        {"macrolistitem.xml", {"key", "action", "delay"}},
    };
    for (const auto& c : cases) {
        CDialogBuilder builder;
        // The unique_ptr owns each built tree, so every iteration frees its own. GetLastError
        // explains a null result.
        std::unique_ptr<CControlUI> root(builder.Create(c.file));
        ASSERT_NE(root, nullptr) << c.file << ": " << builder.GetLastError();
        // Names are searched through the container, so a root that is not a container fails the
        // test instead of crashing it.
        auto* container = dynamic_cast<CContainerUI*>(root.get());
        ASSERT_NE(container, nullptr) << c.file;
        for (const char* name : c.names)
            EXPECT_NE(container->FindSubControl(name), nullptr) << c.file << " " << name;
    }
    // The message box as the program runs it, answered with OK.
    TestWnd box("MsgWnd", "msg.xml");
    box.onInit = [](TestWnd& w) {
        w.Get<CLabelUI>("label_title")->SetText("warning_title_text");
        w.Get<CLabelUI>("label_string")->SetText("no_connect_device_text");
    };
    // Returning 1 only for ok_btn lets ShowModal's result tell which button closed the box.
    box.onClick = [&box](TNotifyUI& msg) { box.Close(msg.pSender->GetName() == "ok_btn" ? 1 : 0); };
    // The click handler is registered before the window exists, so it is ready when the modal loop
    // for "MsgWnd" starts.
    ui::WhenModal("MsgWnd", [](CWindowWnd& w) { EXPECT_TRUE(ui::Click(w, "ok_btn")); });
    box.Create(0, "MsgWnd", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, 800, 800);
    // Create asked for 800 wide, so a width of 360 shows the layout overriding the requested size.
    EXPECT_EQ(box.GetWindowRect().Width(), 360);  // the layout decides the size
    box.CenterWindow();
    EXPECT_EQ(box.ShowModal(), 1u);
}

}  // namespace
}  // namespace quillon::skin::test
