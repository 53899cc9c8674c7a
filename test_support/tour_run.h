// What the tour's tests share: one run of the whole tour on the memory back end, from a fresh
// machine that shows a known user screen, with the display and the virtual clock taken at
// every key wait and every delay.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/memory/memory.h"
#include "test_support/text_pictures.h"

namespace test_support {

struct KeyWait {
  ScreenImage Display;    // what the user sees while the program waits
  std::uint64_t ClockMs;  // the virtual clock at that moment
};

struct Frame {
  ScreenImage Display;         // what the user sees during the delay
  std::uint64_t ClockMs;       // the virtual clock once the delay is over
  std::size_t KeyWaitsBefore;  // how many key waits came before it
};

struct TourRun {
  // The machine: "SCRN" names the folder of the built key summary, the user's cursor stands at
  // column 10, row 5 (1-based).
  platform::MemoryPlatformSetup Setup;
  // The current directory during the run; none keeps the test's own.
  std::optional<std::filesystem::path> CurrentDirectory;
  // Called at every key wait once the display has been taken; it may push the key to read.
  std::function<void()> OnWait;

  std::vector<KeyWait> Waits;  // one entry per key wait, in order
  std::vector<Frame> Frames;   // one entry per delay, in order
  int ExitCode = -1;           // the code the program ended with; -2 when it ran out of keys
  ScreenImage UserScreen{};    // the screen the user had before the tour

  TourRun();
  // Puts the whole machine back to a fresh start with the user's screen on the display;
  // keys pushed afterwards wait in the keyboard buffer for the tour.
  void Start();
  // Runs the tour to its end (Start first).
  void Run();
  // The user's screen is back, the cursor one row above its start row and visible.
  void ExpectUserScreenBack() const;
};

}  // namespace test_support
