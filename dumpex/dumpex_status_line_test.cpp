// Tests of DUMPEX's status line, with the built program on a terminal of its own (a pty) and a
// run made slow by a FIFO that the test feeds or drains in steps: the line shows, rises and is
// erased at the end and on signals; nothing is written where it must not show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "dumpex/dump_reference.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kStep = std::chrono::milliseconds(150);  // between the steps of a slow FIFO
constexpr std::size_t kStepBytes = 256 << 10;           // fed or drained at each step
constexpr auto kLongest = std::chrono::seconds(60);     // a run still going then has hung

// How the test's FIFO makes the run slow.
enum class Fifo {
  kInput,   // fifo is the program's input, fed a step at a time, then closed
  kOutput,  // fifo is its output, drained a step at a time
};

struct TerminalRun {
  std::string screen;  // every byte the program wrote to its terminal
  std::string output;  // what it wrote to the FIFO, when that was its output
  int status = -1;     // its wait status
};

class DumpexStatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    Work = fs::temp_directory_path() / ("dumpex_status_" + std::to_string(seed()));
    fs::create_directories(Work);
    ASSERT_EQ(mkfifo((Work / "fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(Work); }

  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Work / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs DUMPEX with the arguments in the work folder, its standard input, output and error a
  // new terminal of 80 columns with the TERM given. The FIFO is fed the input (then closed) or
  // drained kStepBytes a step. signal, when not 0, is sent once a status line has been drawn.
  TerminalRun Run(const std::vector<std::string>& arguments, Fifo fifo, const std::string& input,
                  const char* term = "xterm", int signal = 0) {
    TerminalRun run;
    // Opened for reading and writing, so that the open never waits for the program.
    const int pipe = open((Work / "fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(pipe, 0);
    struct winsize size {};
    size.ws_col = 80;
    size.ws_row = 24;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
      if (chdir(Work.c_str()) != 0) _exit(126);
      setenv("TERM", term, 1);
      std::vector<char*> argv = {const_cast<char*>("DUMPEX")};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(DUMPEX_PATH, argv.data());
      _exit(127);
    }
    EXPECT_GT(pid, 0);
    int fifoEnd = pipe;
    std::size_t fed = 0, budget = 0;
    bool signalled = signal == 0;
    auto nextStep = Clock::now();
    const auto deadline = Clock::now() + kLongest;
    while (Clock::now() < deadline) {
      if (Clock::now() >= nextStep) {
        budget += kStepBytes;
        nextStep += kStep;
      }
      if (fifo == Fifo::kInput && fifoEnd >= 0 && fed == input.size()) {
        close(fifoEnd);  // the end of the input
        fifoEnd = -1;
      }
      pollfd polls[2] = {{master, POLLIN, 0}, {fifoEnd, 0, 0}};
      if (budget > 0) polls[1].events = fifo == Fifo::kInput ? POLLOUT : POLLIN;
      poll(polls, 2, 20);
      char buffer[1 << 16];
      if (polls[0].revents != 0) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;  // the terminal's other end is closed: the program has ended
        run.screen.append(buffer, static_cast<std::size_t>(got));
      }
      if (fifo == Fifo::kInput && (polls[1].revents & POLLOUT) != 0) {
        const ssize_t put =
            write(fifoEnd, input.data() + fed, std::min(budget, input.size() - fed));
        if (put > 0) fed += static_cast<std::size_t>(put), budget -= static_cast<std::size_t>(put);
      }
      if (fifo == Fifo::kOutput && (polls[1].revents & POLLIN) != 0) {
        const ssize_t got = read(fifoEnd, buffer, std::min(budget, sizeof buffer));
        if (got > 0) {
          run.output.append(buffer, static_cast<std::size_t>(got));
          budget -= static_cast<std::size_t>(got);
        }
      }
      if (!signalled && run.screen.find("\033[K") != std::string::npos) {
        kill(pid, signal);
        signalled = true;
      }
    }
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the run did not end; its terminal: "
                    << ::testing::PrintToString(run.screen);
      kill(pid, SIGKILL);
    }
    waitpid(pid, &run.status, 0);
    close(master);
    if (fifoEnd >= 0) close(fifoEnd);
    return run;
  }

  fs::path Work;
};

// The figure of what had been read in each line drawn, in bytes (e.g. "DUMPEX: 1.5 MiB ...").
std::vector<double> ReadFigures(const std::vector<std::string>& lines) {
  std::vector<double> figures;
  const std::regex figure("^DUMPEX: ([0-9.]+) (B|KiB|MiB|GiB)");
  for (const std::string& line : lines) {
    std::smatch match;
    if (!std::regex_search(line, match, figure)) continue;
    const std::string unit = match[2];
    const double scale = unit == "B"     ? 1
                         : unit == "KiB" ? 1 << 10
                         : unit == "MiB" ? 1 << 20
                                         : 1 << 30;
    figures.push_back(std::stod(match[1]) * scale);
  }
  return figures;
}

// Checks that the terminal holds status lines and their erasures alone, each line drawn as
// "\r", its text and erase to the end of the line, and the last thing written an erasure; gives
// the texts of the lines drawn.
std::vector<std::string> StatusLines(const std::string& screen) {
  EXPECT_TRUE(std::regex_match(screen, std::regex("(\r(DUMPEX: [^\r\n\033]+)?\033\\[K)+")))
      << ::testing::PrintToString(screen);
  EXPECT_TRUE(screen.ends_with("\r\033[K")) << "the line is not erased at the end";
  std::vector<std::string> lines;
  const std::regex drawn("\rDUMPEX: ([^\r\n\033]+)\033\\[K");
  for (auto at = std::sregex_iterator(screen.begin(), screen.end(), drawn);
       at != std::sregex_iterator(); ++at) {
    lines.push_back("DUMPEX: " + (*at)[1].str());
  }
  return lines;
}

// What has been read rises from line to line, and has risen by the last one.
void ExpectRising(const std::vector<std::string>& lines) {
  const std::vector<double> figures = ReadFigures(lines);
  ASSERT_EQ(figures.size(), lines.size());
  ASSERT_GE(figures.size(), 2u) << "fewer than two lines drawn";
  for (std::size_t i = 1; i < figures.size(); ++i) EXPECT_GE(figures[i], figures[i - 1]);
  EXPECT_GT(figures.back(), figures.front());
}

TEST_F(DumpexStatusLineTest, ShowsRisesAndIsErasedAtTheEnd) {
  std::mt19937 random(20);
  const std::string data = dumpex_test::RandomBytes(random, 16 * kStepBytes, 0);
  const std::string dump = dumpex_test::ReferenceDump(data, 16, false, dumpex::DumpForm::kPlain);

  // A pipe: no size, so what has been read and the rate.
  {
    SCOPED_TRACE("input of unknown size");
    const TerminalRun run = Run({"fifo", "out.hex"}, Fifo::kInput, data);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_TRUE(ReadFile("out.hex") == dump) << "the dump differs";
    const std::vector<std::string> lines = StatusLines(run.screen);
    ExpectRising(lines);
    for (const std::string& line : lines) {
      EXPECT_TRUE(
          std::regex_match(line, std::regex("DUMPEX: [0-9.]+ [KMG]?i?B read, [0-9.]+ [KMG]?i?B/s")))
          << line;
    }
  }
  // A file read back into a slow output: its size is known, so the share and the time left.
  {
    SCOPED_TRACE("input of known size");
    std::ofstream(Work / "dump.txt", std::ios::binary) << dump;
    const TerminalRun run = Run({"dump.txt", "fifo"}, Fifo::kOutput, "");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_TRUE(run.output == data) << "the bytes differ";
    const std::vector<std::string> lines = StatusLines(run.screen);
    ExpectRising(lines);
    int lastShare = -1;
    for (const std::string& line : lines) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match,
                                   std::regex("DUMPEX: [0-9.]+ [KMG]?i?B of 12\\.2 MiB, ([0-9]+)%, "
                                              "[0-9.]+ [KMG]?i?B/s, [0-9]+:[0-9][0-9] left")))
          << line;
      EXPECT_GE(std::stoi(match[1]), lastShare);
      lastShare = std::stoi(match[1]);
    }
  }
}

TEST_F(DumpexStatusLineTest, IsErasedOnSignals) {
  std::mt19937 random(21);
  const std::string data = dumpex_test::RandomBytes(random, 16 * kStepBytes, 0);
  struct Case {
    const char* name;
    int signal;
    int code;  // the exit code as a shell sees it (128 + the signal's number for an end by it)
  };
  const Case cases[] = {
      {"Ctrl-C", SIGINT, 255},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
      // A terminal's own process group has no shell here to stop for (an orphaned group ignores
      // the stop): the line is erased, drawn again as the run goes on, and erased at its end.
      {"Ctrl-Z", SIGTSTP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TerminalRun run = Run({"fifo", "out.hex"}, Fifo::kInput, data, "xterm", c.signal);
    const int code = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : 128 + WTERMSIG(run.status);
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(StatusLines(run.screen).empty());
    if (c.signal == SIGTSTP) {
      EXPECT_NE(run.screen.find("\033[K\r\033[K\rDUMPEX: "), std::string::npos)
          << "not erased at the stop and drawn again";
    }
    fs::remove(Work / "out.hex");
  }
}

// Where the line must not show, a slow run writes nothing of it: the output is the terminal
// itself (the dump shows there), or the terminal cannot erase a line.
TEST_F(DumpexStatusLineTest, NotShownWhereTheTerminalHoldsTheDumpOrCannotErase) {
  std::mt19937 random(22);
  const std::string data = dumpex_test::RandomBytes(random, 12 * kStepBytes, 0);
  const std::string dump = dumpex_test::ReferenceDump(data, 16, false, dumpex::DumpForm::kPlain);
  {
    SCOPED_TRACE("output to the terminal");
    const TerminalRun run = Run({"fifo", "/dev/stdout"}, Fifo::kInput, data);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_EQ(run.screen.find("DUMPEX"), std::string::npos);
    EXPECT_EQ(run.screen.find('\033'), std::string::npos);
  }
  {
    SCOPED_TRACE("TERM=dumb");
    const TerminalRun run = Run({"fifo", "out.hex"}, Fifo::kInput, data, "dumb");
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_EQ(run.screen, "");
    EXPECT_TRUE(ReadFile("out.hex") == dump) << "the dump differs";
  }
}

// Standard error a file or a pipe, as in scripts and CI: a slow run writes nothing to it.
TEST_F(DumpexStatusLineTest, NothingWrittenWhereStandardErrorIsNoTerminal) {
  const std::string feed =
      "{ for i in $(seq 10); do head -c 262144 /dev/urandom; sleep 0.15; done; } >fifo & "
      "feeder=$!; ";
  struct Case {
    const char* name;
    std::string command;
  };
  const Case cases[] = {
      {"a file", "'" DUMPEX_PATH "' fifo out.hex 2>err"},
      {"a pipe", "'" DUMPEX_PATH "' fifo out.hex 2>&1 | cat >err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(Work / "script") << "cd '" << Work.string() << "'\n"
                                   << feed << c.command << "; code=$?; wait $feeder; exit $code\n";
    EXPECT_EQ(std::system(("bash '" + (Work / "script").string() + "' </dev/null").c_str()), 0);
    EXPECT_EQ(ReadFile("err"), "");
    EXPECT_EQ(fs::file_size(Work / "out.hex"), 10 * 262144 / 16 * 49);
  }
}

}  // namespace
