// DUMPEX's progress on a terminal: when its status line shows, what it says, and how often it is
// drawn. The terminal itself (drawing, erasing, the clock) is the platform's status line.
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "dumpex/dumpex.h"
#include "platform/platform.h"
#include "platform/program/status_line.h"

namespace dumpex {
namespace {

constexpr std::int64_t kFirstDraw = 1000;  // ms from the start before the line first shows
constexpr std::int64_t kDrawEvery = 250;   // ms between draws
constexpr int kRateSamples = 20;           // the rate is taken over the last 20 draws (5 s)

// What had been read at a moment, for the rate over the last few seconds.
struct Sample {
  std::int64_t Time;    // ms of the monotonic clock
  std::uint64_t Bytes;  // read by then
};

bool ShowsProgress = false;    // this run keeps a status line
std::uint64_t WholeBytes = 0;  // the input's size, 0 when unknown
std::uint64_t ReadBytes = 0;   // read so far
std::int64_t NextDraw = 0;     // ms of the clock when the line is next drawn
Sample Samples[kRateSamples];  // by turns, the newest at Samples[NewestSample]
int SampleCount = 0;           // samples held, up to kRateSamples
int NewestSample = 0;

void AddSample(std::int64_t time) {
  NewestSample = (NewestSample + 1) % kRateSamples;
  Samples[NewestSample] = {time, ReadBytes};
  if (SampleCount < kRateSamples) ++SampleCount;
}

// Bytes a second between the oldest sample held and the newest.
double RecentRate() {
  const Sample& oldest = Samples[(NewestSample + kRateSamples - SampleCount + 1) % kRateSamples];
  const Sample& newest = Samples[NewestSample];
  if (newest.Time <= oldest.Time) return 0;
  return static_cast<double>(newest.Bytes - oldest.Bytes) * 1000 /
         static_cast<double>(newest.Time - oldest.Time);
}

// A size in bytes: "512 B", then one decimal of KiB, MiB, GiB or TiB.
std::string SizeText(double bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  char text[32];
  if (bytes < 1023.5) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
    return text;
  }
  // The unit in which the value, rounded to one decimal, stays below 1024.
  int unit = 0;
  for (bytes /= 1024; bytes >= 1023.95 && unit < 3; bytes /= 1024) ++unit;
  std::snprintf(text, sizeof text, "%.1f %s", bytes, kUnits[unit]);
  return text;
}

// A duration as m:ss, or h:mm:ss from an hour on.
std::string DurationText(std::uint64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64 ":%02" PRIu64, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace

void ResetProgressState() {
  platform::ResetStatusLineState();
  ShowsProgress = false;
  WholeBytes = ReadBytes = 0;
  NextDraw = 0;
  SampleCount = NewestSample = 0;
}

void StartProgress(int input, int output) {
  ResetProgressState();
  ShowsProgress = platform::StatusLineAvailable() && !platform::StreamIsTerminal(input) &&
                  !platform::StreamIsTerminal(output);
  if (!ShowsProgress) return;
  platform::StreamFacts facts;
  if (platform::DescribeStream(input, facts) == 0 && facts.Regular) WholeBytes = facts.Size;
  const std::int64_t now = platform::MonotonicMilliseconds();
  AddSample(now);
  NextDraw = now + kFirstDraw;
  platform::EraseStatusLineAtEveryEnd();
}

void NoteProgress(std::size_t bytes) {
  if (!ShowsProgress) return;
  ReadBytes += bytes;
  const std::int64_t now = platform::MonotonicMilliseconds();
  if (now < NextDraw) return;
  NextDraw = now + kDrawEvery;
  AddSample(now);
  platform::ShowStatusLine(ProgressText(ReadBytes, WholeBytes, RecentRate()));
}

void EndProgress() {
  platform::EraseStatusLine();
}

std::string ProgressText(std::uint64_t read, std::uint64_t total, double rate) {
  if (read > total) total = 0;  // a file that has grown since it was measured
  std::string text = "DUMPEX: " + SizeText(static_cast<double>(read));
  text += total == 0 ? " read" : " of " + SizeText(static_cast<double>(total));
  if (total != 0) text += ", " + std::to_string(read * 100 / total) + "%";
  if (rate > 0) text += ", " + SizeText(rate) + "/s";
  if (total != 0 && rate > 0) {
    // Rounded up, so that "0:00 left" is never shown while bytes remain.
    const auto seconds =
        static_cast<std::uint64_t>(std::ceil(static_cast<double>(total - read) / rate));
    text += ", " + DurationText(seconds) + " left";
  }
  return text;
}

}  // namespace dumpex
