#pragma once
// What tests of the program's windows share: the shipped layouts of res/ and
// the shipped language file, the headless backend with a stall guard, and a
// virtual clock.

#include <gtest/gtest.h>

#include <string>

#include "platform/skin/controls.h"
#include "platform/skin/headless_backend.h"
#include "platform/skin/user_actions.h"
#include "platform/system/clock.h"
#include "platform/system/messages.h"

#ifndef QUILLON_TEST_PROGRAM_DIR
#error "QUILLON_TEST_PROGRAM_DIR must name a program folder (layouts and language file)"
#endif

namespace quillon::test {

class ProgramUiTest : public ::testing::Test {
  protected:
    ProgramUiTest() : m_scope(m_clock) {}

    void SetUp() override {
        skin::CPaintManagerUI::SetResourcePath(std::string(QUILLON_TEST_PROGRAM_DIR) + "res/");
        ASSERT_TRUE(skin::CResourceManager::GetInstance()->LoadLanguage(
            std::string(QUILLON_TEST_PROGRAM_DIR) + "Language/lan.xml"));
        Headless().SetWorkArea(skin::Rect{0, 0, 1920, 1040});
        // A modal loop with nothing left to happen would sleep forever.
        Headless().SetStallHandler([] {
            ADD_FAILURE() << "the UI loop would wait forever";
            for (skin::CWindowWnd* w : skin::CWindowWnd::AllWindows()) {
                if (w->IsModal())
                    w->Close(0xDEAD);
            }
            return true;
        });
        skin::ui::ClearModalScripts();
    }

    void TearDown() override {
        skin::ui::PumpPending();
        EXPECT_EQ(skin::ui::PendingModalScripts(), 0u) << "a scripted dialog never opened";
        skin::ui::ClearModalScripts();
        skin::CPaintManagerUI::Term();
        Headless().SetStallHandler(nullptr);
        sys::Message m;
        while (sys::ThisThreadQueue().Peek(m)) {
        }
    }

    static skin::HeadlessBackend& Headless() { return skin::DefaultHeadlessBackend(); }

    sys::VirtualClock m_clock{1000};
    sys::ScopedClock m_scope;
};

}  // namespace quillon::test
