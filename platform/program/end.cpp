// The exit chain and the program's end, the one way a program ends.
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

ExitHandler ExitHead = nullptr;        // head of the exit chain; nullptr when it is empty
std::vector<ExitHandler> HandlersRun;  // handlers already called by the end in progress

}  // namespace

ExitHandler GetExitHandler() {
  return ExitHead;
}

void SetExitHandler(ExitHandler handler) {
  ExitHead = handler;
}

void ResetExitChain() {
  ExitHead = nullptr;
  HandlersRun.clear();
}

[[noreturn]] void EndProgram(int exitCode) {
  // A handler may itself end the program (a run-time error while restoring the display): the
  // nested call carries on with the rest of the chain, and no handler is called twice.
  while (ExitHead != nullptr) {
    ExitHandler handler = ExitHead;
    ExitHead = nullptr;
    bool ranBefore = false;
    for (ExitHandler done : HandlersRun) ranBefore = ranBefore || done == handler;
    if (ranBefore) continue;
    HandlersRun.push_back(handler);
    handler();
  }
  HandlersRun.clear();
  FinishProgram(exitCode);
}

[[noreturn]] void RunTimeError(int errorCode, const std::string& what) {
  WriteFailure("run-time error " + std::to_string(errorCode) + ": " + what);
  EndProgram(errorCode);
}

}  // namespace platform
