// Saves the user caused that fail on a full disk (a fault-injecting writer in
// front of write(2)): one message per file naming it and the reason, what is
// in memory stays and the next save after space is freed stores it; the
// command line's import through the running program answers the failure.

#include <atomic>
#include <thread>

#include "app/main_wnd.h"
#include "data/names.h"
#include "data/profile_file.h"
#include "platform/system/single_instance.h"
#include "tests/data/failing_writes.h"
#include "tests/app/ask_running_program.h"
#include "tests/data/test_folder.h"
#include "tests/device/fake_device.h"
#include "tests/pages/common/program_ui_fixture.h"

namespace quillon::app {
namespace {

using skin::ui::Click;
using skin::ui::Find;
using testing::FullDisk;

class SaveFailureWndTest : public test::ProgramUiTest {
  protected:
    void SetUp() override {
        ProgramUiTest::SetUp();
        const AppConfig config = ReadAppConfig(QUILLON_TEST_PROGRAM_DIR);
        mouse.versionHigh = static_cast<std::uint8_t>(config.m_iVer_H);
        mouse.versionLow = static_cast<std::uint8_t>(config.m_iVer_L);
        services.bindDevice = [](DeviceLibrary&) { return true; };
        services.pointerSettings = &pointer;
        services.fileDialogs = &dialogs;
    }
    void TearDown() override {
        wnd.reset();
        ProgramUiTest::TearDown();
    }
    void Start() {
        wnd = std::make_unique<CMainWnd>(MainWndPaths{QUILLON_TEST_PROGRAM_DIR, data.path()},
                                         mouse.context, services);
        ASSERT_NE(
            wnd->Create(0, "", kMainWindowStyle, 0, 0, 0, kMainWindowWidth, kMainWindowHeight), 0u);
        skin::ui::PumpPending();
    }
    // Every message box is answered with OK; its text is kept.
    void CollectBoxes(int count) {
        for (int i = 0; i < count; ++i) {
            skin::ui::WhenModal("MsgWnd", [this](skin::CWindowWnd& box) {
                boxes.push_back(Find(box, "label_string")->GetText());
                EXPECT_TRUE(Click(box, "ok_btn"));
            });
        }
    }
    void ApplyAndWait() {
        ASSERT_TRUE(Click(*wnd, "btn_apply"));
        while (wnd->IsBusy()) {
            sys::ThisThreadQueue().WaitForMessage(sys::kNoDeadline);
            skin::ui::PumpPending();
        }
    }
    std::string Said(const char* file) const {
        return (DataFolder(data.path()) / file).string() +
               " cannot be saved: No space left on device. Your changes are kept; free some space "
               "or fix the folder, then change something or apply again.";
    }
    std::size_t StoredCount() {
        return ParseProfiles(*ReadWholeFile(DataFolder(data.path()) / kProfileFileName)).size();
    }
    std::uint32_t StoredIndex() {
        return ParseIndexRecord(*ReadWholeFile(DataFolder(data.path()) / kIndexFileName))
            .currentProfile;
    }

    testing::TestFolder data;
    testing::FakeDevice mouse;
    sys::RecordingPointerSettings pointer;
    sys::ScriptedFileDialog dialogs;
    MainWndServices services;
    std::unique_ptr<CMainWnd> wnd;
    std::vector<std::string> boxes;
};

TEST_F(SaveFailureWndTest, OneMessagePerFileWhileTheDiskIsFullThenTheNextSaveStoresAll) {
    Start();
    {
        FullDisk full(DataFolder(data.path()));
        CollectBoxes(2);
        // Added twice: said once for profile.bin, both kept in the window.
        ASSERT_TRUE(Click(*wnd, "btn_add_profile"));
        ASSERT_TRUE(Click(*wnd, "btn_add_profile"));
        EXPECT_EQ(boxes, std::vector<std::string>{Said(kProfileFileName)});
        EXPECT_EQ(wnd->Data().profiles.profiles.size(), 3u);
        // The apply's own save fails at Data.bin, a file not yet mentioned.
        ApplyAndWait();
        ApplyAndWait();
        EXPECT_EQ(boxes, (std::vector<std::string>{Said(kProfileFileName), Said(kIndexFileName)}));
        EXPECT_EQ(StoredCount(), 1u);
        EXPECT_EQ(StoredIndex(), 0u);
    }
    // Space again: the next apply stores what the window kept, quietly.
    ApplyAndWait();
    EXPECT_EQ(StoredCount(), 3u);
    EXPECT_EQ(StoredIndex(), 2u);
    EXPECT_EQ(boxes.size(), 2u);
    // Written since, the files are told about again when they fail anew.
    FullDisk full(DataFolder(data.path()));
    CollectBoxes(1);
    ASSERT_TRUE(Click(*wnd, "btn_add_profile"));
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes.back(), Said(kProfileFileName));
}

TEST_F(SaveFailureWndTest, AnImportFromTheCommandLineThatCannotBeSavedAnswersTheFailure) {
    testing::TestFolder run;
    const std::filesystem::path folder = run.path() / "instance";
    sys::SingleInstance instance(folder);
    ASSERT_EQ(instance.GetRole(), sys::SingleInstance::Role::First);
    services.commands = &instance;
    Start();
    ASSERT_TRUE(instance.Listen(wnd->GetHWND(), kShowWindowMessage, kInstanceCommandMessage));
    const auto ask = [&](const std::string& verb, const std::string& argument) {
        return testing::AskRunningProgram(folder, wnd->GetHWND(), verb, argument);
    };
    const std::filesystem::path file = run.path() / "game.pbin";
    ProfileData game = wnd->Data().ActiveProfile();
    SetName(game.name, std::string_view("Game"));
    ASSERT_TRUE(WriteProfileFile(file, game));
    {
        FullDisk full(DataFolder(data.path()));
        CollectBoxes(1);
        EXPECT_EQ(ask("import", file.string()),
                  std::make_pair(false, "profile 1 (Game) was added but " +
                                            (DataFolder(data.path()) / kProfileFileName).string() +
                                            " cannot be written: No space left on device"));
        EXPECT_EQ(boxes, std::vector<std::string>{Said(kProfileFileName)});
        EXPECT_EQ(StoredCount(), 1u);
    }
    // Kept in the window: the next save stores it.
    EXPECT_EQ(ask("use", "Game"), std::make_pair(true, std::string("1 Game")));
    EXPECT_EQ(StoredCount(), 2u);
    EXPECT_EQ(StoredIndex(), 1u);
}

}  // namespace
}  // namespace quillon::app
