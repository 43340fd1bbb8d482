#pragma once
// Debug traces: the debugger output of the program. Off unless QUILLON_DEBUG is
// set in the environment (1 or "stderr": standard error; any other value: a
// file of that name); when off, a trace costs one branch and formats nothing.

#include <cstdarg>

namespace quillon::sys {

bool DebugOutputEnabled();
// printf-style; the text is written as is (traces carry their own "\r\n").
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quillon::sys
