// Tests of DUMPEX's status line, with the built program on a terminal of its own (a pty) and a
// run made slow by a FIFO that the test feeds or drains in steps: the line shows, rises and is
// erased at the end, on signals and at Ctrl-Z under job control, stays off the terminal in the
// background, and nothing is written where it must not show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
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

// The part of a shell with job control, in the child that owns the terminal: DUMPEX runs as a
// job in a process group of its own in the foreground (a stop is obeyed only there). When it
// stops, this takes the terminal back and tells the test ('s' on events), then does what the
// test orders: 'b' lets the job go on in the background, 'f' gives it the terminal again. Ends
// as the job ends, with its exit code.
[[noreturn]] void RunAsJob(char** argv, int events, int orders) {
  signal(SIGTTOU, SIG_IGN);  // the terminal changes hands from the background
  const pid_t job = fork();
  if (job == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the shell, whatever ends it
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execv(DUMPEX_PATH, argv);
    _exit(127);
  }
  setpgid(job, job);
  int status = 0;
  while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
    tcsetpgrp(STDIN_FILENO, getpid());
    if (write(events, "s", 1) != 1) break;
    for (char order = 0; order != 'f' && read(orders, &order, 1) == 1;) {
      if (order == 'b') kill(-job, SIGCONT);
      if (order == 'f') tcsetpgrp(STDIN_FILENO, job);
    }
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// DUMPEX run with the arguments in a folder, its standard input, output and error a new
// terminal of 80 columns (no echo) with the TERM given, and the folder's FIFO made slow: fed the
// input a step at a time (then closed), or drained a step at a time. Everything the program
// writes to the terminal is kept. The run is ended by its id if it is still going at the end.
class TerminalSession {
 public:
  TerminalSession(const fs::path& folder, const std::vector<std::string>& arguments, Fifo fifo,
                  const std::string& input, const char* term = "xterm", bool asJob = false)
      : Input(input), Direction(fifo) {
    // Opened for reading and writing, so that the open never waits for the program.
    FifoEnd = open((folder / "fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(FifoEnd, 0);
    int events[2], orders[2];
    EXPECT_EQ(pipe2(events, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(orders, O_CLOEXEC), 0);
    struct winsize size {};
    size.ws_col = 80;
    size.ws_row = 24;
    Pid = forkpty(&Master, nullptr, nullptr, &size);
    if (Pid == 0) {
      // The test's ends stay with the test: a job shell holding the FIFO would keep its end
      // from coming.
      for (const int fd : {FifoEnd, events[0], orders[1]}) close(fd);
      termios modes{};
      tcgetattr(STDIN_FILENO, &modes);
      modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // Ctrl-Z typed is not shown
      tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      if (chdir(folder.c_str()) != 0) _exit(126);
      signal(SIGPIPE, SIG_DFL);  // as from a shell, whatever the test runner ignores
      setenv("TERM", term, 1);
      std::vector<char*> argv = {const_cast<char*>("DUMPEX")};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      if (asJob) RunAsJob(argv.data(), events[1], orders[0]);
      execv(DUMPEX_PATH, argv.data());
      _exit(127);
    }
    EXPECT_GT(Pid, 0);
    close(events[1]);
    close(orders[0]);
    Events = events[0];
    Orders = orders[1];
    NextStep = Clock::now();
  }

  ~TerminalSession() {
    if (Status == -1) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
    }
    for (const int fd : {Master, FifoEnd, Events, Orders}) {
      if (fd >= 0) close(fd);
    }
  }

  // Feeds or drains the FIFO and reads the terminal until done() holds (true), or the program
  // has ended or hung (false).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + kLongest;
    while (!done()) {
      if (Ended || Clock::now() > deadline) return false;
      Pump();
    }
    return true;
  }
  // Pumps for the time given.
  void PumpFor(std::chrono::milliseconds time) {
    const auto until = Clock::now() + time;
    PumpUntil([until] { return Clock::now() >= until; });
  }
  // Runs to the end; the exit code as a shell sees it (128 + the signal that ended it).
  int Finish() {
    if (!PumpUntil([] { return false; }) && !Ended) {
      ADD_FAILURE() << "the run did not end; its terminal: " << ::testing::PrintToString(Screen);
      kill(Pid, SIGKILL);
    }
    waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  // Sends an order to the job shell.
  void Order(char order) { EXPECT_EQ(write(Orders, &order, 1), 1); }

  pid_t Pid = -1;
  int Master = -1;     // the terminal's other end
  std::string Screen;  // every byte the program wrote to its terminal
  std::string Output;  // what it wrote to the FIFO, when that was its output
  std::string Told;    // what the job shell told

 private:
  void Pump() {
    if (Clock::now() >= NextStep) {
      Budget += kStepBytes;
      NextStep += kStep;
    }
    if (Direction == Fifo::kInput && FifoEnd >= 0 && Fed == Input.size()) {
      close(FifoEnd);  // the end of the input
      FifoEnd = -1;
    }
    pollfd polls[3] = {{Master, POLLIN, 0}, {Events, POLLIN, 0}, {FifoEnd, 0, 0}};
    if (Budget > 0) polls[2].events = Direction == Fifo::kInput ? POLLOUT : POLLIN;
    poll(polls, 3, 20);
    char buffer[1 << 16];
    if (polls[0].revents != 0) {
      const ssize_t got = read(Master, buffer, sizeof buffer);
      if (got <= 0) Ended = true;  // the terminal's other end is closed: the program has ended
      if (got > 0) Screen.append(buffer, static_cast<std::size_t>(got));
    }
    if (polls[1].revents != 0 && read(Events, buffer, 1) == 1) Told += buffer[0];
    if (Direction == Fifo::kInput && (polls[2].revents & POLLOUT) != 0) {
      const ssize_t put = write(FifoEnd, Input.data() + Fed, std::min(Budget, Input.size() - Fed));
      if (put > 0) Fed += static_cast<std::size_t>(put), Budget -= static_cast<std::size_t>(put);
    }
    if (Direction == Fifo::kOutput && (polls[2].revents & POLLIN) != 0) {
      const ssize_t got = read(FifoEnd, buffer, std::min(Budget, sizeof buffer));
      if (got > 0)
        Output.append(buffer, static_cast<std::size_t>(got)),
            Budget -= static_cast<std::size_t>(got);
    }
  }

  const std::string Input;
  const Fifo Direction;
  int FifoEnd = -1;
  int Events = -1;         // read end: what the job shell tells
  int Orders = -1;         // write end: the job shell's orders
  std::size_t Fed = 0;     // bytes of Input fed
  std::size_t Budget = 0;  // bytes the steps so far allow to be fed or drained
  Clock::time_point NextStep;
  bool Ended = false;
  int Status = -1;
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

  fs::path Work;
};

// True once a status line has been drawn.
bool LineDrawn(const TerminalSession& session) {
  return session.Screen.find("\033[K") != std::string::npos;
}

// The shape of a status line: every number (digits and points) as "#", every unit of bytes
// (B, KiB, MiB, GiB) as "U": "DUMPEX: 1.5 MiB read, 512.0 KiB/s" is "DUMPEX: # U read, # U/s".
std::string Shape(const std::string& line) {
  std::string shape;
  for (std::size_t at = 0; at < line.size();) {
    if (std::isdigit(static_cast<unsigned char>(line[at]))) {
      while (at < line.size() &&
             (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == '.'))
        ++at;
      shape += '#';
      continue;
    }
    bool unit = false;
    for (const std::string_view name : {"KiB", "MiB", "GiB", "B"}) {
      if (line.compare(at, name.size(), name) == 0 && shape.ends_with("# ")) {
        shape += 'U';
        at += name.size();
        unit = true;
        break;
      }
    }
    if (!unit) shape += line[at++];
  }
  return shape;
}

// The figure of what had been read in a line drawn, in bytes ("DUMPEX: 1.5 MiB ...").
double ReadFigure(const std::string& line) {
  double value = 0;
  char unit[4] = {};
  EXPECT_EQ(std::sscanf(line.c_str(), "DUMPEX: %lf %3s", &value, unit), 2) << line;
  const std::string_view name = unit;
  return value * (name == "KiB" ? 1 << 10 : name == "MiB" ? 1 << 20 : name == "GiB" ? 1 << 30 : 1);
}

// Checks that the terminal holds status lines and their erasures alone, each line drawn as
// "\r", its text and erase to the end of the line, and the last thing written an erasure; gives
// the texts of the lines drawn.
std::vector<std::string> StatusLines(const std::string& screen) {
  constexpr std::string_view kErase = "\033[K";
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < screen.size();) {
    const std::size_t end = screen.find(kErase, at);
    if (screen[at] != '\r' || end == std::string::npos) {
      ADD_FAILURE() << "not a status line at " << at << ": " << ::testing::PrintToString(screen);
      break;
    }
    const std::string text = screen.substr(at + 1, end - at - 1);
    if (!text.empty()) {
      EXPECT_TRUE(text.starts_with("DUMPEX: ") &&
                  text.find_first_of("\r\n\033") == std::string::npos)
          << ::testing::PrintToString(text);
      lines.push_back(text);
    }
    at = end + kErase.size();
  }
  EXPECT_TRUE(screen.ends_with("\r\033[K")) << "the line is not erased at the end";
  return lines;
}

// What has been read rises from line to line, and has risen by the last one.
void ExpectRising(const std::vector<std::string>& lines) {
  std::vector<double> figures;
  for (const std::string& line : lines) figures.push_back(ReadFigure(line));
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
    TerminalSession run(Work, {"fifo", "out.hex"}, Fifo::kInput, data);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_TRUE(ReadFile("out.hex") == dump) << "the dump differs";
    const std::vector<std::string> lines = StatusLines(run.Screen);
    ExpectRising(lines);
    for (const std::string& line : lines) EXPECT_EQ(Shape(line), "DUMPEX: # U read, # U/s");
  }
  // A file read back into a slow output: its size is known, so the share and the time left.
  {
    SCOPED_TRACE("input of known size");
    std::ofstream(Work / "dump.txt", std::ios::binary) << dump;
    TerminalSession run(Work, {"dump.txt", "fifo"}, Fifo::kOutput, "");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_TRUE(run.Output == data) << "the bytes differ";
    const std::vector<std::string> lines = StatusLines(run.Screen);
    ExpectRising(lines);
    int lastShare = -1;
    for (const std::string& line : lines) {
      EXPECT_EQ(Shape(line), "DUMPEX: # U of # U, #%, # U/s, #:# left");
      const std::size_t whole = line.find(" of 12.2 MiB, ");  // the dump's 12845056 bytes
      ASSERT_NE(whole, std::string::npos) << line;
      const int share = std::atoi(line.c_str() + whole + 14);
      EXPECT_GE(share, lastShare);
      lastShare = share;
    }
  }
}

TEST_F(DumpexStatusLineTest, IsErasedOnSignals) {
  std::mt19937 random(21);
  const std::string data = dumpex_test::RandomBytes(random, 16 * kStepBytes, 0);
  struct Case {
    const char* Name;
    const char* Typed;  // typed at the terminal, or nullptr
    int Signal;         // otherwise sent
    int Code;           // the exit code as a shell sees it (128 + the number of an ending signal)
  };
  const Case cases[] = {
      {"Ctrl-C typed", "\x03", 0, 255},
      {"Ctrl-\\ typed", "\x1c", 0, 128 + SIGQUIT},
      {"SIGTERM", nullptr, SIGTERM, 128 + SIGTERM},
      {"SIGHUP", nullptr, SIGHUP, 128 + SIGHUP},
      {"SIGPIPE", nullptr, SIGPIPE, 128 + SIGPIPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TerminalSession run(Work, {"fifo", "out.hex"}, Fifo::kInput, data);
    ASSERT_TRUE(run.PumpUntil([&] { return LineDrawn(run); }));
    if (c.Typed != nullptr) {
      EXPECT_EQ(write(run.Master, c.Typed, 1), 1);
    } else {
      kill(run.Pid, c.Signal);
    }
    EXPECT_EQ(run.Finish(), c.Code);
    EXPECT_FALSE(StatusLines(run.Screen).empty());
    fs::remove(Work / "out.hex");
  }
}

// Ctrl-Z typed at the terminal, as under a shell with job control: the line is erased before the
// program stops; while it goes on in the background (bg) it draws nothing; back in the
// foreground (fg) it draws the line again, and erases it at the end.
TEST_F(DumpexStatusLineTest, ErasedAtCtrlZAndKeptOffTheTerminalInTheBackground) {
  std::mt19937 random(23);
  const std::string data = dumpex_test::RandomBytes(random, 24 * kStepBytes, 0);
  TerminalSession run(Work, {"fifo", "out.hex"}, Fifo::kInput, data, "xterm", true);
  ASSERT_TRUE(run.PumpUntil([&] { return LineDrawn(run); }));
  EXPECT_EQ(write(run.Master, "\x1a", 1), 1);  // Ctrl-Z, the terminal's suspend character
  ASSERT_TRUE(run.PumpUntil([&] { return run.Told == "s"; })) << "the program did not stop";
  EXPECT_TRUE(run.Screen.ends_with("\r\033[K")) << "the line is not erased at the stop";
  const std::size_t stopped = run.Screen.size();
  run.Order('b');
  run.PumpFor(std::chrono::milliseconds(800));
  EXPECT_EQ(run.Screen.substr(stopped), "") << "drawn in the background";
  run.Order('f');
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_NE(run.Screen.find("\rDUMPEX: ", stopped), std::string::npos)
      << "not drawn again in the foreground";
  StatusLines(run.Screen);
  EXPECT_EQ(fs::file_size(Work / "out.hex"), data.size() / 16 * 49);
}

// Where the line must not show, a slow run writes nothing of it: the output is the terminal
// itself (the dump shows there), or the terminal cannot erase a line.
TEST_F(DumpexStatusLineTest, NotShownWhereTheTerminalHoldsTheDumpOrCannotErase) {
  std::mt19937 random(22);
  const std::string data = dumpex_test::RandomBytes(random, 12 * kStepBytes, 0);
  const std::string dump = dumpex_test::ReferenceDump(data, 16, false, dumpex::DumpForm::kPlain);
  {
    SCOPED_TRACE("output to the terminal");
    TerminalSession run(Work, {"fifo", "/dev/stdout"}, Fifo::kInput, data);
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.Screen.find("DUMPEX"), std::string::npos);
    EXPECT_EQ(run.Screen.find('\033'), std::string::npos);
  }
  {
    SCOPED_TRACE("TERM=dumb");
    TerminalSession run(Work, {"fifo", "out.hex"}, Fifo::kInput, data, "dumb");
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(run.Screen, "");
    EXPECT_TRUE(ReadFile("out.hex") == dump) << "the dump differs";
  }
}

// Standard error a file or a pipe, as in scripts and CI: a slow run writes nothing to it.
TEST_F(DumpexStatusLineTest, NothingWrittenWhereStandardErrorIsNoTerminal) {
  const std::string feed =
      "{ for i in $(seq 10); do head -c 262144 /dev/urandom; sleep 0.15; done; } >fifo & "
      "feeder=$!; ";
  struct Case {
    const char* Name;
    std::string Command;
  };
  const Case cases[] = {
      {"a file", "'" DUMPEX_PATH "' fifo out.hex 2>err"},
      {"a pipe", "'" DUMPEX_PATH "' fifo out.hex 2>&1 | cat >err"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(Work / "script") << "cd '" << Work.string() << "'\n"
                                   << feed << c.Command << "; code=$?; wait $feeder; exit $code\n";
    EXPECT_EQ(std::system(("bash '" + (Work / "script").string() + "' </dev/null").c_str()), 0);
    EXPECT_EQ(ReadFile("err"), "");
    EXPECT_EQ(fs::file_size(Work / "out.hex"), 10 * 262144 / 16 * 49);
  }
}

}  // namespace
