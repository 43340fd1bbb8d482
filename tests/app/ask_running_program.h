#pragma once
// Asks the program under test through its single-instance socket from a
// thread of its own, as quillonctl would, while this thread runs the UI.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "platform/skin/user_actions.h"
#include "platform/system/messages.h"
#include "platform/system/single_instance.h"

namespace quillon::testing {

// The answer's ok flag and text.
inline std::pair<bool, std::string> AskRunningProgram(const std::filesystem::path& folder,
                                                      sys::WindowHandle window,
                                                      const std::string& verb,
                                                      const std::string& argument) {
    sys::InstanceReply reply;
    std::atomic<bool> done{false};
    std::thread client([&] {
        reply = sys::SendInstanceRequest(folder, verb, argument, 5000);
        done = true;
        sys::PostMessage(window, sys::kUserMessage + 999, 0, 0);  // wakes the loop
    });
    while (!done) {
        sys::ThisThreadQueue().WaitForMessage(sys::kNoDeadline);
        skin::ui::PumpPending();
    }
    client.join();
    EXPECT_EQ(reply.status, sys::InstanceReply::Status::kAnswered) << reply.error;
    return std::make_pair(reply.ok, reply.text);
}

}  // namespace quillon::testing
