/*
 * Remembers, by normalized path, which files last failed to save. Note updates that set from each
 * save report, Report shows a message only when Note says the failure is new, and Failing answers
 * from the same set.
 */
#include "pages/common/save_notice.h"

#include "pages/common/msg_wnd.h"
#include "platform/system/debug_output.h"

namespace quillon::pages {

bool CSaveNotice::Note(const SaveReport& report) {
    for (const std::filesystem::path& file : report.written)
        m_failing.erase(file.lexically_normal().string());
    if (!report.Failed())
        return false;
    sys::DebugTrace("%s cannot be written: %s\n", report.failedFile.c_str(),
                    report.reason.message().c_str());
    // insert's second is false for a file already in the set, so repeated failures return false
    // and stay quiet.
    return m_failing.insert(report.failedFile.lexically_normal().string()).second;
}

void CSaveNotice::Report(IPageHost& host, const SaveReport& report) {
    if (!Note(report))
        return;
    OverlayScope overlay(host);
    ShowMessageBox(host.OwnerWindow(), "warning_title_text", "save_failed_text",
                   {{"{file}", report.failedFile.string()}, {"{reason}", report.reason.message()}});
}

bool CSaveNotice::Failing(const std::filesystem::path& file) const {
    return m_failing.count(file.lexically_normal().string()) > 0;
}

}  // namespace quillon::pages
