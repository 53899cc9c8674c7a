// Test support: a fresh memory machine with the keyboard unit and the screen library started on
// it in the program's start-up order, and a way to watch code end the program.
#pragma once

#include <functional>

#include "keyboard/keyboard.h"
#include "platform/memory/memory.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace test_support {

// Resets platform, keyboard and library, then starts them as a program does. beforeLibrary runs
// just before InitScreenLibrary (to install an exit handler of its own, say).
inline void StartScreenMachine(const platform::MemoryPlatformSetup& setup = {},
                               const std::function<void()>& beforeLibrary = {}) {
  platform::ResetMemoryPlatform(setup);
  keyboard::ResetKeyboardState();
  screen::ResetScreenState();
  platform::StartPlatform();
  keyboard::StartKeyboard();
  if (beforeLibrary) beforeLibrary();
  screen::InitScreenLibrary();
}

// Runs the code; returns the exit code it ended the program with, or -1 when it returned.
inline int ExitCodeOf(const std::function<void()>& code) {
  try {
    code();
  } catch (const platform::ProgramEnded& ended) {
    return ended.ExitCode;
  }
  return -1;
}

}  // namespace test_support
