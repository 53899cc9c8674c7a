// The console control events that end a program, as a user sends them (Ctrl-C, Ctrl-Break, the
// console's window closed): the cleanups and the removal of a temporary output run before the
// program ends with exit code 255. Windows runs the handler on a thread of its own; the output
// holds it back (HoldEnding) while a temporary file is made, named or put in place.
#include <mutex>
#include <thread>

#include "platform/windows/windows_system.h"

namespace platform {

namespace {

constexpr UINT kInterruptExit = 255;  // the exit code of an interrupt
constexpr int kCleanupRoom = 4;       // cleanups that can be added

EndingCleanup Cleanups[kCleanupRoom];  // the cleanups added, in the order they were
int CleanupCount = 0;                  // of those, how many
std::recursive_mutex Holding;          // held while the output may not be interrupted
std::wstring PathToRemove;             // a temporary file's path, empty for none
bool Caught = false;                   // the handler is installed

BOOL WINAPI CleanUpAndEnd(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  // Waits for the output to come to a point where it may be interrupted, and keeps it there.
  Holding.lock();
  for (int i = CleanupCount - 1; i >= 0; --i) Cleanups[i]();
  if (!PathToRemove.empty()) DeleteFileW(PathToRemove.c_str());
  windows::RestoreConsoleModes();
  // Ends at once, whatever the program's own thread holds: no exit handlers, no flush.
  TerminateProcess(GetCurrentProcess(), kInterruptExit);
  return TRUE;
}

}  // namespace

namespace windows {

void HoldEnding(bool hold) {
  if (hold) {
    Holding.lock();
  } else {
    Holding.unlock();
  }
}

void SetPathToRemove(const std::wstring& path) {
  const std::lock_guard<std::recursive_mutex> lock(Holding);
  PathToRemove = path;
}

void ResetControlState() {
  const std::lock_guard<std::recursive_mutex> lock(Holding);
  CleanupCount = 0;
  PathToRemove.clear();
  if (Caught) SetConsoleCtrlHandler(CleanUpAndEnd, FALSE);
  Caught = false;
}

}  // namespace windows

void AddEndingCleanup(EndingCleanup cleanup) {
  const std::lock_guard<std::recursive_mutex> lock(Holding);
  for (int i = 0; i < CleanupCount; ++i) {
    if (Cleanups[i] == cleanup) return;
  }
  if (CleanupCount == kCleanupRoom) return;
  Cleanups[CleanupCount++] = cleanup;
}

void CatchEndingSignals() {
  // A Ctrl-C that the program's parent turned off (SetConsoleCtrlHandler(nullptr, TRUE), which
  // its children inherit) never reaches a handler: it stays ignored.
  if (!Caught) Caught = SetConsoleCtrlHandler(CleanUpAndEnd, TRUE) != 0;
}

void CatchStop(EndingCleanup) {
  // A Windows console has no stop of a program (no Ctrl-Z job control).
}

void StartQuietThread(std::function<void()> run) {
  // The control events come to a thread of their own: no thread of the program takes them.
  std::thread(std::move(run)).detach();
}

}  // namespace platform
