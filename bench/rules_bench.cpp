// rules.json files of many rules, written in a temporary folder: the time
// ParseRules takes for the whole file (bound to be linear in the rules), and
// the time LoadRules takes as a start reads it (a file beyond kMaxRules is
// refused after one parse, and set aside).
//
//   build/bench/rules_bench [RULES ...]     (default: 1000 20000 50000)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/app_rules.h"

namespace {

using namespace quillon;
namespace fs = std::filesystem;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string RulesText(std::size_t count) {
    AppRules rules;
    rules.rules.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        rules.rules.push_back({"application-" + std::to_string(i), "Profile" + std::to_string(i % 8)});
    return RulesToJson(rules);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::strtoul(argv[i], nullptr, 10));
    if (counts.empty())
        counts = {1000, 20000, 50000};
    const fs::path root = fs::temp_directory_path() / ("rules_bench_" + std::to_string(::getpid()));
    std::printf("%10s %10s %12s %12s %8s %10s\n", "rules", "KB", "parse ms", "load ms", "kept",
                "refused");
    for (const std::size_t count : counts) {
        fs::remove_all(root);
        fs::create_directories(root / "Data");
        const std::string text = RulesText(count);
        std::ofstream(RulesFilePath(root), std::ios::binary) << text;

        double start = Now();
        const AppRules parsed = ParseRules(text);
        const double parseMs = (Now() - start) * 1000.0;

        start = Now();
        const LoadedRules loaded = ReadRulesFile(root, LoadMode::kCreateMissing);
        const double loadMs = (Now() - start) * 1000.0;
        std::printf("%10zu %10zu %12.2f %12.2f %8zu %10s\n", count, text.size() / 1024, parseMs,
                    loadMs, loaded.rules.rules.size(),
                    loaded.state == RulesFileState::kTooLarge ? "yes" : "no");
        if (parsed.rules.size() != count)
            std::fprintf(stderr, "parsed %zu of %zu rules\n", parsed.rules.size(), count);
    }
    fs::remove_all(root);
    return 0;
}
