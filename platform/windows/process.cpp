// The console that standard error may be (for a status line), the clock, and the process's end.
#include <cstdlib>

#include "platform/windows/windows_system.h"

namespace platform {

namespace {

HANDLE ModeChanged = INVALID_HANDLE_VALUE;  // the console whose mode the status line changed
DWORD ModeBefore = 0;                       // its mode before

}  // namespace

namespace windows {

void RestoreConsoleModes() {
  if (ModeChanged == INVALID_HANDLE_VALUE) return;
  SetConsoleMode(ModeChanged, ModeBefore);
  ModeChanged = INVALID_HANDLE_VALUE;
}

}  // namespace windows

bool StandardErrorShowsStatus() {
  // A line kept in place is drawn with the terminal's sequences, which a console follows once
  // it is asked to (Windows 10 on, Windows Terminal always); the mode goes back at the end.
  const HANDLE handle = windows::HandleOf(kStandardError);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) return false;
  if (ModeChanged == INVALID_HANDLE_VALUE) {
    ModeChanged = handle;
    ModeBefore = mode;
  }
  return true;
}

std::size_t TerminalColumns(Stream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(windows::HandleOf(stream), &info) == 0) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

bool InTerminalForeground(Stream) {
  return true;  // a console runs no background jobs
}

std::int64_t MonotonicMilliseconds() {
  return static_cast<std::int64_t>(GetTickCount64());
}

[[noreturn]] void EndProcess(int exitCode) {
  windows::RestoreConsoleModes();
  std::exit(exitCode);
}

void ResetSystemState() {
  windows::ResetOutputState();
  windows::ResetControlState();
  windows::RestoreConsoleModes();
}

}  // namespace platform
