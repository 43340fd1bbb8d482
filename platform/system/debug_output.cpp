/*
 * Writes printf-style debug traces to a sink chosen once, on first use, from the QUILLON_DEBUG
 * environment variable; a null file means tracing is off.
 */
#include "platform/system/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quillon::sys {
namespace {

struct Sink {
    std::mutex mutex;
    std::FILE* file = nullptr;

    Sink() {
        const char* value = std::getenv("QUILLON_DEBUG");
        if (value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0) {
            return;
        }
        // If fopen fails, file stays null and tracing stays off.
        if (std::strcmp(value, "1") == 0 || std::strcmp(value, "stderr") == 0) {
            file = stderr;
        } else {
            file = std::fopen(value, "a");
        }
    }
};

Sink& GetSink() {
    static Sink* sink = new Sink();  // traces may come from threads that outlive main
    return *sink;
}

}  // namespace

bool DebugOutputEnabled() { return GetSink().file != nullptr; }

void DebugTrace(const char* format, ...) {
    Sink& sink = GetSink();
    if (sink.file == nullptr) {
        return;
    }
    // The lock keeps traces from different threads whole, and the flush makes each one visible at
    // once.
    std::lock_guard lock(sink.mutex);
    va_list args;
    va_start(args, format);
    std::vfprintf(sink.file, format, args);
    va_end(args);
    std::fflush(sink.file);
}

}  // namespace quillon::sys
