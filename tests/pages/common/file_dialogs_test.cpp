/*
 * Tests ChooseFile, which gets a file for a page host either from a portal (here a
 * sys::ScriptedFileDialog with queued answers) or from the skinned CFileDialogWnd when no portal
 * is given, the portal is unavailable, or it fails. The fixture creates a visible owner window and
 * a FakeHost that records every overlay call. The portal's WhileOpen hook checks that the overlay
 * covers the owner and that the owner takes no input while the portal is open. Each test queues
 * answers and modal handlers before calling ChooseFile, then checks the result, the requests the
 * portal saw, the order of overlay calls and that the owner is enabled again.
 */
#include "pages/common/file_dialogs.h"

#include "tests/pages/common/file_dialog_fixture.h"

namespace quillon::pages {
namespace {

namespace fs = std::filesystem;
using sys::FileDialogMode;
using sys::FileDialogResult;

// Stands in for the main window: a window to own the dialogs, and an overlay
// that remembers how it was shown.
class COwnerWnd : public skin::CWindowWnd {
  public:
    std::string_view GetWindowClassName() const override { return "MainWnd"; }
};

// Implements IPageHost over the given owner handle; library-changed and save reports are ignored.
class FakeHost : public IPageHost {
  public:
    explicit FakeHost(sys::WindowHandle owner) : m_hOwner(owner) {}
    skin::CPaintManagerUI& PaintManager() override { return m_pm; }
    sys::WindowHandle OwnerWindow() const override { return m_hOwner; }
    void ShowOverlay(bool show) override {
        // Records every call in order, so a show without a matching hide is visible.
        overlay.push_back(show);
        shown = show;
    }
    void PostLibraryChanged() override {}
    void ReportSave(const SaveReport&) override {}

    std::vector<bool> overlay;  // every call, in order
    bool shown = false;

  private:
    skin::CPaintManagerUI m_pm;
    sys::WindowHandle m_hOwner;
};

class ChooseFileTest : public test::FileDialogTest {
  protected:
    void SetUp() override {
        test::FileDialogTest::SetUp();
        // Create must return a nonzero handle; the host is then built on that handle, so the
        // dialogs have the owner window as their owner.
        ASSERT_NE(
            m_owner.Create(0, "Quillon", skin::WS_POPUP | skin::WS_VISIBLE, 0, 0, 0, 800, 572), 0u);
        m_host = std::make_unique<FakeHost>(m_owner.GetHWND());
        ResetPortal();
    }
    void TearDown() override {
        m_host.reset();
        test::FileDialogTest::TearDown();
    }

    // A portal without answers yet, that checks the window while it is open.
    void ResetPortal() {
        // Assigning a fresh portal drops the answers and requests of an earlier case and the old
        // hook. The hook is then reinstalled and counts each opening in m_opened.
        m_portal = sys::ScriptedFileDialog();
        m_portal.WhileOpen([this](const sys::FileDialogRequest&) {
            EXPECT_TRUE(m_host->shown) << "the overlay covers the window";
            EXPECT_FALSE(m_owner.IsEnabled()) << "the window takes no input";
            ++m_opened;
        });
    }

    // The skinned dialog opens and the user double-clicks `file`.
    void PickInOurDialog(const std::string& file) {
        // file is captured by value because the handler runs later, inside ChooseFile.
        skin::ui::WhenModal("FileDialogWnd", [this, file](skin::CWindowWnd& w) {
            EXPECT_EQ(w.GetOwner(), m_owner.GetHWND());
            EXPECT_TRUE(m_host->shown);
            EXPECT_TRUE(skin::ui::DoubleClick(Item(w, file)));
        });
    }

    COwnerWnd m_owner;
    std::unique_ptr<FakeHost> m_host;
    sys::ScriptedFileDialog m_portal;
    int m_opened = 0;
};

// One queued answer gives one opening. The request carries the open request's title and start
// folder. The overlay is shown and then hidden, and the owner is enabled afterwards. A cancelled
// answer returns nullopt and adds another show and hide pair.
TEST_F(ChooseFileTest, ThePortalAnswersWhileTheWindowIsCoveredAndDisabled) {
    m_portal.Answer(FileDialogResult::Chosen(m_data / "B.PBIN"));
    const auto chosen = ChooseFile(*m_host, Request(FileDialogMode::kOpen), &m_portal);
    EXPECT_EQ(chosen, std::optional<fs::path>(m_data / "B.PBIN"));
    EXPECT_EQ(m_opened, 1);
    ASSERT_EQ(m_portal.Requests().size(), 1u);
    EXPECT_EQ(m_portal.Requests()[0].title, "Import profile");
    EXPECT_EQ(m_portal.Requests()[0].startFolder, m_data);
    EXPECT_EQ(m_host->overlay, (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_owner.IsEnabled());

    m_portal.Answer(FileDialogResult::Cancelled());
    EXPECT_EQ(ChooseFile(*m_host, Request(FileDialogMode::kOpen), &m_portal), std::nullopt);
    EXPECT_EQ(m_host->overlay, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(m_owner.IsEnabled());
}

// A portal answer without an extension gets the default one. When the completed name exists, a
// replace box asks; OK takes the file. Cancel asks the portal again, offering the completed name
// in the same folder, and the queued Cancelled ends the call with nothing.
TEST_F(ChooseFileTest, ASaveThroughThePortalGetsTheExtensionAndConfirmsWhatItWouldReplace) {
    struct Case {
        const char* answered;        // the portal's file, in Data/
        const char* confirm;         // the message box's button, or nullptr: no box
        const char* expected;        // in Data/; nullptr: nothing chosen
        const char* askedAgainWith;  // the name offered when asked again
    };
    for (const Case& c : {
             Case{"new", nullptr, "new.pbin", nullptr},
             Case{"a.pbin", nullptr, "a.pbin", nullptr},  // the portal asked itself
             Case{"a", "ok_btn", "a.pbin", nullptr},
             Case{"a", "cancel_btn", nullptr, "a.pbin"},
         }) {
        ResetPortal();
        m_portal.Answer(FileDialogResult::Chosen(m_data / c.answered));
        // A second answer is queued only for the case that asks again, so every queued answer is
        // used.
        if (c.askedAgainWith != nullptr)
            m_portal.Answer(FileDialogResult::Cancelled());
        std::string said;
        if (c.confirm != nullptr) {
            skin::ui::WhenModal("MsgWnd", [&said, &c](skin::CWindowWnd& box) {
                said = Text(box, "label_string");
                EXPECT_TRUE(skin::ui::Click(box, c.confirm));
            });
        }
        const auto chosen = ChooseFile(*m_host, Request(FileDialogMode::kSave), &m_portal);
        const std::optional<fs::path> expected =
            c.expected != nullptr ? std::optional<fs::path>(m_data / c.expected) : std::nullopt;
        EXPECT_EQ(chosen, expected) << c.answered;
        EXPECT_EQ(said,
                  c.confirm != nullptr ? "A file with this name already exists. Replace it?" : "")
            << c.answered;
        // The portal sees exactly two requests when it is asked again, otherwise one.
        ASSERT_EQ(m_portal.Requests().size(), c.askedAgainWith != nullptr ? 2u : 1u);
        if (c.askedAgainWith != nullptr) {
            EXPECT_EQ(m_portal.Requests()[1].initialName, c.askedAgainWith);
            EXPECT_EQ(m_portal.Requests()[1].startFolder, m_data);
        }
        EXPECT_EQ(m_portal.PendingAnswers(), 0u);
        EXPECT_TRUE(m_owner.IsEnabled());
        EXPECT_FALSE(m_host->shown);
    }
}

// In each case the portal cannot be used: it is not passed, it reports being unavailable, or it
// answers Failed. Each time the skinned dialog opens instead, the double-click picks zz.pbin, and
// the overlay is shown and hidden exactly once.
TEST_F(ChooseFileTest, WithoutAWorkingPortalOurOwnDialogAsks) {
    struct Case {
        const char* why;
        bool givePortal;
        bool available;
    };
    for (const Case& c : {Case{"no portal", false, true}, Case{"unavailable", true, false},
                          Case{"portal failed", true, true}}) {
        ResetPortal();
        m_portal.SetAvailable(c.available);
        m_portal.Answer(FileDialogResult::Failed());
        // Cleared so that only this call's overlay entries are compared.
        m_host->overlay.clear();
        PickInOurDialog("zz.pbin");
        const auto chosen =
            ChooseFile(*m_host, Request(FileDialogMode::kOpen), c.givePortal ? &m_portal : nullptr);
        EXPECT_EQ(chosen, std::optional<fs::path>(m_data / "zz.pbin")) << c.why;
        EXPECT_EQ(m_host->overlay, (std::vector<bool>{true, false})) << c.why;
        EXPECT_TRUE(m_owner.IsEnabled()) << c.why;
    }

    // Cancelled in our dialog: nothing, and the overlay goes again.
    m_host->overlay.clear();
    skin::ui::WhenModal("FileDialogWnd",
                        [](skin::CWindowWnd& w) { EXPECT_TRUE(skin::ui::Click(w, "cancel_btn")); });
    // With a save request and no portal, cancelling the skinned dialog returns nothing.
    EXPECT_EQ(ChooseFile(*m_host, Request(FileDialogMode::kSave), nullptr), std::nullopt);
    EXPECT_EQ(m_host->overlay, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace quillon::pages
