#pragma once
// Says when the user's data could not be saved: one message per file, naming
// it and the system's reason, the first time a save of it fails. Later
// failures of the same file stay quiet (a page saves after every keystroke)
// until a save of it goes through; the data in memory are kept meanwhile, so
// the next change or apply tries again.

#include <set>
#include <string>

#include "data/data_files.h"
#include "pages/common/page_host.h"

namespace quillon::pages {

class CSaveNotice {
  public:
    // Forgets the files `report` wrote; true when its failure is one to tell.
    bool Note(const SaveReport& report);
    // Notes `report` and shows its message over the host's window when due.
    void Report(IPageHost& host, const SaveReport& report);
    bool Failing(const std::filesystem::path& file) const;

  private:
    std::set<std::string> m_failing;
};

}  // namespace quillon::pages
