// The platform code every back end shares: paths, the exit chain and the program's end.
#include <cstdio>
#include <vector>

#include "platform/platform.h"

namespace platform {

#ifndef ORDTOUR_DATA_DIR
#define ORDTOUR_DATA_DIR "/usr/local/share/ordtour/"
#endif

namespace {

ExitHandler ExitHead = nullptr;        // head of the exit chain; nullptr when it is empty
std::vector<ExitHandler> HandlersRun;  // handlers already called by the end in progress

}  // namespace

/* === Files === */

std::string DirectoryPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string InstalledDataDirectory() {
  std::string dir = ORDTOUR_DATA_DIR;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

/* === Program end === */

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
  std::fprintf(stderr, "ordtour: run-time error %d: %s\n", errorCode, what.c_str());
  std::fflush(stderr);
  EndProgram(errorCode);
}

}  // namespace platform
