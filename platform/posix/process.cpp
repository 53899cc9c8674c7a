// The clock and the process's end.
#include <cstdlib>
#include <ctime>

#include "platform/posix/posix.h"
#include "platform/system.h"

namespace platform {

std::int64_t MonotonicMilliseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened before multiplying, so a 32-bit tv_sec cannot overflow; the nanoseconds round down: 2
  // s and 1999999 ns give 2001.
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

[[noreturn]] void EndProcess(int exitCode) {
  // Runs atexit handlers and static destructors, which the _exit in CleanUpAndEnd skips.
  std::exit(exitCode);
}

void ResetSystemState() {
  posix::ResetOutputState();
  posix::ResetSignalsState();
}

}  // namespace platform
