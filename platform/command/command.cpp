// The back end of a program without a display (DUMPEX): its end, after the exit chain, is the
// process's end.
#include "platform/platform.h"

namespace platform {

[[noreturn]] void FinishProgram(int exitCode) {
  EndProcess(exitCode);
}

}  // namespace platform
