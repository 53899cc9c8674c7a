// Real terminal emulators under a virtual X server, typed at with real X key events (XTEST,
// through xdotool): the whole road X key -> emulator -> pty -> key decoder. xterm,
// rxvt-unicode, GNU screen inside xterm and kitty (with its keyboard protocol) run the key
// probe, which logs each keystroke as "scan character flags"; the log is compared with one table
// of keys. xterm and kitty also run the tour from a shell for job control, and GNU screen (no
// alternate screen) shows how the tour ends. Every process started here is ended by its id on
// every path; the tests skip only when the X server cannot start. Each test has an X server of
// its own, which no other test beside it can reach (see StartX).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

/* === The key table === */

// What arrives for one X key (xdotool key names), as the probe logs it: "scan char flags", one
// group per keystroke joined by " + "; "" for nothing at all. The first column is what a PC
// keyboard gives; a terminal's column is filled only where that terminal differs (nullptr: as
// the PC). kSkip: the key is not sent there, because the terminal takes it as a command.
constexpr const char* kSkip = "skip";

struct KeyRow {
  const char* Keys;
  const char* Pc;
  const char* Xterm = nullptr;
  const char* Urxvt = nullptr;
  const char* Screen = nullptr;  // GNU screen inside xterm
  const char* Kitty = nullptr;   // with its keyboard protocol
};

const KeyRow kKeyTable[] = {
    // Plain keys and the keys of the main block.
    {"a", "30 97 0"},
    {"z", "44 122 0"},
    {"shift+a", "30 65 2"},
    {"1", "2 49 0"},
    {"shift+1", "2 33 2"},
    {"space", "57 32 0"},
    {"minus", "12 45 0"},
    {"equal", "13 61 0"},
    {"slash", "53 47 0"},
    {"backslash", "43 92 0"},
    {"period", "52 46 0"},
    {"grave", "41 96 0"},
    {"Escape", "1 27 0"},
    {"Return", "28 13 0"},
    {"Tab", "15 9 0"},
    {"shift+Tab", "15 0 2"},
    {"BackSpace", "14 8 0"},
    // Ctrl with keys of the main block.
    {"ctrl+a", "30 1 4", nullptr, nullptr, kSkip},  // GNU screen: its command key
    // urxvt: Ctrl-Shift starts its Unicode entry (ISO 14755), and a is the hex digit A.
    // kitty: the first key of its shortcuts for the background (Ctrl-Shift-A then M, L, ...).
    {"ctrl+shift+a", "30 1 6", nullptr, "36 10 4", kSkip, kSkip},
    {"ctrl+h", "35 8 4"},
    {"ctrl+i", "23 9 4", nullptr, "15 9 0", "15 9 0"},  // the byte is Tab's
    {"ctrl+j", "36 10 4"},
    {"ctrl+m", "50 13 4", nullptr, "28 13 0", "28 13 0"},          // the byte is Enter's
    {"ctrl+bracketleft", "26 27 4", nullptr, "1 27 0", "1 27 0"},  // the byte is Esc's
    {"ctrl+6", "7 30 4"},
    {"ctrl+minus", "12 31 4", nullptr, nullptr, "12 45 0"},  // xterm's plain byte: '-'
    {"ctrl+2", "3 0 4"},
    {"ctrl+Return", "28 10 4", nullptr, "28 13 0", "28 13 0"},     // the byte is Enter's
    {"ctrl+BackSpace", "14 127 4", "35 8 4", "35 8 4", "35 8 4"},  // the byte is Ctrl-H's
    {"ctrl+Tab", "148 0 4", nullptr, "15 9 0", "15 9 0", ""},  // the byte is Tab's; kitty: next tab
    // Alt with keys of the main block.
    {"alt+q", "16 0 8"},
    {"alt+a", "30 0 8"},
    {"alt+s", "31 0 8", nullptr, kSkip},  // urxvt: its scrollback search
    {"alt+z", "44 0 8"},
    {"alt+m", "50 0 8"},
    {"alt+shift+a", "30 0 10"},
    {"alt+1", "120 0 8"},
    {"alt+0", "129 0 8"},
    {"alt+minus", "130 0 8"},
    {"alt+equal", "131 0 8"},
    {"alt+Return", "28 0 8", "", nullptr, ""},  // xterm: full screen
    {"alt+BackSpace", "14 0 8"},
    {"alt+Tab", "165 0 8"},
    {"alt+Escape", "1 0 8", nullptr, "1 27 0 + 1 27 0", "1 27 0 + 1 27 0"},  // two bytes of Esc
    // The arrows.
    {"Up", "72 0 0"},
    {"Down", "80 0 0"},
    {"Left", "75 0 0"},
    {"Right", "77 0 0"},
    {"shift+Up", "72 0 2"},
    {"shift+Left", "75 0 2"},
    {"ctrl+Up", "141 0 4"},
    {"ctrl+Down", "145 0 4"},
    {"ctrl+Left", "115 0 4"},
    {"ctrl+Right", "116 0 4"},
    {"alt+Up", "152 0 8"},
    {"alt+Down", "160 0 8"},
    {"alt+Left", "155 0 8"},
    {"alt+Right", "157 0 8"},
    // The editing block (Ins twice, so that the Insert state is off again).
    {"Insert Insert", "82 0 128 + 82 0 0"},
    {"Delete", "83 0 0"},
    {"Home", "71 0 0"},
    {"End", "79 0 0"},
    {"Prior", "73 0 0"},
    {"Next", "81 0 0"},
    {"shift+Insert shift+Insert", "82 0 130 + 82 0 2", "", "", "", ""},  // paste
    {"shift+Delete", "83 0 2"},
    {"shift+Home", "71 0 2"},
    {"shift+End", "79 0 2"},
    {"shift+Prior", "73 0 2", "", "", ""},  // scroll back
    {"shift+Next", "81 0 2", "", "", ""},   // scroll on
    {"ctrl+Insert", "146 0 4"},
    {"ctrl+Delete", "147 0 4"},
    {"ctrl+Home", "119 0 4"},
    {"ctrl+End", "117 0 4"},
    {"ctrl+Prior", "132 0 4"},
    {"ctrl+Next", "118 0 4"},
    {"alt+Insert", "162 0 8"},
    {"alt+Delete", "163 0 8"},
    {"alt+Home", "151 0 8"},
    {"alt+End", "159 0 8"},
    {"alt+Prior", "153 0 8"},
    {"alt+Next", "161 0 8"},
    // The function keys.
    {"F1", "59 0 0"},
    {"F2", "60 0 0"},
    {"F3", "61 0 0"},
    {"F4", "62 0 0"},
    {"F5", "63 0 0"},
    {"F6", "64 0 0"},
    {"F7", "65 0 0"},
    {"F8", "66 0 0"},
    {"F9", "67 0 0"},
    {"F10", "68 0 0"},
    {"F11", "133 0 0"},
    {"F12", "134 0 0"},
    {"shift+F1", "84 0 2", nullptr, "133 0 0"},  // rxvt: the bytes of F11
    {"shift+F2", "85 0 2", nullptr, "134 0 0"},  // rxvt: the bytes of F12
    {"shift+F3", "86 0 2"},
    {"shift+F4", "87 0 2"},
    {"shift+F5", "88 0 2"},
    {"shift+F6", "89 0 2"},
    {"shift+F7", "90 0 2"},
    {"shift+F8", "91 0 2"},
    {"shift+F9", "92 0 2"},
    {"shift+F10", "93 0 2"},
    {"shift+F11", "135 0 2"},
    {"shift+F12", "136 0 2"},
    {"ctrl+F1", "94 0 4"},
    {"ctrl+F2", "95 0 4"},
    {"ctrl+F3", "96 0 4"},
    {"ctrl+F4", "97 0 4"},
    {"ctrl+F5", "98 0 4"},
    {"ctrl+F6", "99 0 4"},
    {"ctrl+F7", "100 0 4"},
    {"ctrl+F8", "101 0 4"},
    {"ctrl+F9", "102 0 4"},
    {"ctrl+F10", "103 0 4"},
    {"ctrl+F11", "137 0 4"},
    {"ctrl+F12", "138 0 4"},
    {"alt+F1", "104 0 8"},
    {"alt+F2", "105 0 8"},
    {"alt+F3", "106 0 8"},
    {"alt+F4", "107 0 8"},
    {"alt+F5", "108 0 8"},
    {"alt+F6", "109 0 8"},
    {"alt+F7", "110 0 8"},
    {"alt+F8", "111 0 8"},
    {"alt+F9", "112 0 8"},
    {"alt+F10", "113 0 8"},
    {"alt+F11", "139 0 8"},
    {"alt+F12", "140 0 8"},
    // PrtSc: a PC gives a keystroke for it only with Ctrl; xterm and urxvt send nothing.
    {"Print", ""},
    {"ctrl+Print", "114 0 4", "", "", ""},
    // The keypad with Num Lock off.
    {"KP_Home", "71 0 0"},
    {"KP_Up", "72 0 0"},
    {"KP_Prior", "73 0 0"},
    {"KP_Left", "75 0 0"},
    {"KP_Begin", "76 0 0"},
    {"KP_Right", "77 0 0"},
    {"KP_End", "79 0 0"},
    {"KP_Down", "80 0 0"},
    {"KP_Next", "81 0 0"},
    {"KP_Insert KP_Insert", "82 0 128 + 82 0 0"},
    {"KP_Delete", "83 0 0"},
    {"KP_Divide", "53 47 0"},
    {"KP_Multiply", "55 42 0"},
    {"KP_Subtract", "74 45 0"},
    {"KP_Add", "78 43 0"},
    {"KP_Enter", "28 13 0"},
    {"shift+KP_Home", "71 55 2", "71 0 2", "71 0 2", "71 0 2"},  // sent as Shift-Home
    {"ctrl+KP_Home", "119 0 4", nullptr, "71 0 0"},              // rxvt: Ctrl lost
    // The keypad with Num Lock on (then off again). The terminals send the characters of the main
    // block and do not tell Num Lock.
    {"Num_Lock KP_Home", "71 55 32", "8 55 0", "8 55 0", "8 55 0"},
    {"KP_Up", "72 56 32", "9 56 0", "9 56 0", "9 56 0"},
    {"KP_Prior", "73 57 32", "10 57 0", "10 57 0", "10 57 0"},
    {"KP_Left", "75 52 32", "5 52 0", "5 52 0", "5 52 0"},
    {"KP_Begin", "76 53 32", "6 53 0", "6 53 0", "6 53 0"},
    {"KP_Right", "77 54 32", "7 54 0", "7 54 0", "7 54 0"},
    {"KP_End", "79 49 32", "2 49 0", "2 49 0", "2 49 0"},
    {"KP_Down", "80 50 32", "3 50 0", "3 50 0", "3 50 0"},
    {"KP_Next", "81 51 32", "4 51 0", "4 51 0", "4 51 0"},
    {"KP_Insert", "82 48 32", "11 48 0", "11 48 0", "11 48 0"},
    {"KP_Delete", "83 46 32", "52 46 0", "52 46 0", "52 46 0"},
    {"KP_Divide", "53 47 32", "53 47 0", "53 47 0", "53 47 0"},
    {"KP_Multiply", "55 42 32", "9 42 2", "9 42 2", "9 42 2"},
    {"KP_Subtract", "74 45 32", "12 45 0", "12 45 0", "12 45 0"},
    {"KP_Add", "78 43 32", "13 43 2", "13 43 2", "13 43 2"},
    {"KP_Enter", "28 13 32", "28 13 0", "28 13 0", "28 13 0"},
    {"shift+KP_Home", "71 0 34", "71 0 2", "71 0 2", "71 0 2"},  // sent as Shift-Home
    {"a", "30 97 32", "30 97 0", "30 97 0", "30 97 0"},
    {"Num_Lock a", "30 97 0"},
    // Caps Lock on (then off again): outside kitty a capital letter is all the terminal tells.
    {"Caps_Lock a", "30 65 64", "30 65 2", "30 65 2", "30 65 2"},
    {"shift+a", "30 97 66", "30 97 2", "30 97 0", "30 97 0"},
    {"1", "2 49 64", "2 49 0", "2 49 0", "2 49 0"},
    {"Caps_Lock a", "30 97 0"},
};

/* === Processes, each ended by its id === */

std::vector<pid_t> Started;  // processes this test started and has not yet ended

// In a child: sets the extra environment (an empty value unsets) and runs the program; never
// returns (127 when the program cannot be run).
[[noreturn]] void ExecWith(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
  for (const auto& [name, value] : env) {
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Starts a program with extra environment (an empty value unsets), standard input from
// /dev/null and standard output and error into `output`. keepFd stays open in the child.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::string& output, int keepFd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // gone with the test, whatever ends it
    int in = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    for (int fd = 3; fd < 256; fd++) {
      if (fd != keepFd) close(fd);
    }
    ExecWith(argv, env);
  }
  if (pid > 0) Started.push_back(pid);
  return pid;
}

// Waits up to timeoutMs for the process to end; true when it did (status set).
bool WaitForExit(pid_t pid, int timeoutMs, int* status = nullptr) {
  int local = 0;
  for (int waited = 0;; waited += 10) {
    pid_t done = waitpid(pid, status != nullptr ? status : &local, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Ends a process by its id: SIGTERM, then SIGKILL after a second.
void End(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!WaitForExit(pid, 1000)) {
    kill(pid, SIGKILL);
    WaitForExit(pid, 5000);
  }
  std::erase(Started, pid);
}

void EndAll() {
  while (!Started.empty()) End(Started.back());
}

// Runs a tool to its end, at most timeoutMs, and returns what it printed (standard output).
std::string RunTool(const std::vector<std::string>& argv,
                    const std::map<std::string, std::string>& env, int timeoutMs = 10000,
                    int* exitStatus = nullptr) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(pipeFds[1], 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    ExecWith(argv, env);
  }
  close(pipeFds[1]);
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) break;
    struct pollfd fd = {pipeFds[0], POLLIN, 0};
    if (poll(&fd, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  int status = -1;
  if (pid > 0 && !WaitForExit(pid, 200, &status)) {
    kill(pid, SIGKILL);
    WaitForExit(pid, 5000, &status);
    status = -1;
  }
  if (exitStatus != nullptr) *exitStatus = status;
  return out;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; !done(); waited += 50) {
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    count++;
  }
  return count;
}

/* === The X server and the terminals === */

class RealTerminals : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/x11-terminals-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
    OwnNamespaces = EnterNamespacesOfItsOwn();
    StartX();
  }

  void TearDown() override {
    EndScreenSessions();
    EndAll();
    if (!Dir.empty() && !::testing::Test::HasFailure()) RunTool({"rm", "-rf", Dir}, {});
    if (!Dir.empty() && ::testing::Test::HasFailure()) {
      std::printf("kept for a look: %s\n", Dir.c_str());
    }
  }

  // A GNU screen session runs on in a server process of its own when its terminal goes; each
  // is named by its process id in the socket folder.
  void EndScreenSessions() {
    if (Dir.empty()) return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Dir + "/screens", error)) {
      pid_t pid = std::atoi(entry.path().filename().c_str());
      if (pid <= 0) continue;
      kill(pid, SIGTERM);
      if (!WaitFor([&] { return kill(pid, 0) != 0; }, 2000)) kill(pid, SIGKILL);
    }
  }

  // Where the machine allows (as root), this test and all it starts enter namespaces of their
  // own: a network namespace, whose abstract sockets (those an X server listens on and an X
  // client tries first) are this test's alone, and a mount namespace in which the two folders
  // an X server writes to by its display number, its sockets' and its compiled keymaps', are
  // folders of this test's. Then no other X server or client can reach this test's, nor its
  // clients another server. True when entered.
  bool EnterNamespacesOfItsOwn() {
    if (unshare(CLONE_NEWNS) != 0) return false;
    // Nothing mounted here reaches the machine's mount namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // The sockets' folder is where X servers make it, if the machine has none yet.
    if (mkdir("/tmp/.X11-unix", 0) == 0) chmod("/tmp/.X11-unix", 01777);
    const std::pair<const char*, const char*> kServerFolders[] = {
        {"/tmp/.X11-unix", "/x11-unix"},  // the sockets
        {"/var/lib/xkb", "/xkb"},         // the keymaps it compiles at start
    };
    for (const auto& [folder, own] : kServerFolders) {
      const std::string path = Dir + own;
      if (mkdir(path.c_str(), 0) != 0 || chmod(path.c_str(), 01777) != 0 ||
          mount(path.c_str(), folder, nullptr, MS_BIND, nullptr) != 0) {
        return false;
      }
    }
    return unshare(CLONE_NEWNET) == 0;
  }

  // Xvfb on a display number it finds free itself (-displayfd), checked to be this test's own
  // server: the process that answers a client there. In namespaces of its own that is always
  // display 0. Without them the numbers are the machine's: the server takes the first whose
  // abstract socket it can bind, and a client that reaches another server there (one that
  // another test is ending, say) makes this test try a new server.
  void StartX() {
    mkdir((Dir + "/screens").c_str(), 0700);
    for (int attempt = 1; attempt <= 3; attempt++) {
      std::string number = StartXvfb();
      if (number.empty()) {
        std::string log = ReadFile(Dir + "/xvfb.log");
        GTEST_SKIP() << "the X server (Xvfb) cannot start, so no real terminal can run: "
                     << (log.empty() ? "no output (is the xvfb package installed?)" : log);
      }
      Display = ":" + number;
      Environment = {{"DISPLAY", Display},
                     {"HOME", Dir},
                     {"LC_ALL", "C.UTF-8"},
                     {"XENVIRONMENT", ""},
                     {"XAUTHORITY", ""},
                     {"TMUX", ""},
                     {"STY", ""},
                     {"COLORTERM", ""},
                     {"WINDOWID", ""},
                     {"SYSSCREENRC", "/dev/null"},
                     {"SCREENDIR", Dir + "/screens"}};
      pid_t answering = ServerOfDisplay(number);
      int status = -1;
      if (answering != XServer) {
        std::printf("display %s is answered by process %d, not by this test's Xvfb (%d)%s\n",
                    Display.c_str(), answering, XServer,
                    OwnNamespaces ? "" : "; no namespaces of its own here");
      } else if (WaitFor(
                     [&] {
                       RunTool({"xdotool", "getdisplaygeometry"}, Environment, 5000, &status);
                       return status == 0;
                     },
                     5000)) {
        return;
      }
      End(XServer);
    }
    FAIL() << "no client gets into the X server: " << ReadFile(Dir + "/xvfb.log");
  }

  // The process id of the server an X client reaches on display number N, -1 for none: libxcb
  // connects to the abstract socket first, then to the socket file.
  static pid_t ServerOfDisplay(const std::string& number) {
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (std::size_t abstract : {1, 0}) {  // an abstract name starts with a zero byte
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return -1;
      std::memcpy(address.sun_path + abstract, path.data(), path.size());
      // The path and one zero byte: an abstract name's first, a file name's last.
      const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return -1;
      if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        ucred peer = {};
        socklen_t size = sizeof peer;
        bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
        close(fd);
        return known ? peer.pid : -1;
      }
      close(fd);
    }
    return -1;
  }

  // Starts Xvfb and returns its display number, "" when it gives none. -noreset: an X server
  // resets itself when its last client goes, and a client that connects meanwhile (a terminal
  // right after xdotool) can fail to open the display.
  std::string StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return "";
    XServer = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-nolisten", "tcp",
                     "-screen", "0", "1024x768x24"},
                    {}, Dir + "/xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    struct pollfd fd = {fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (poll(&fd, 1, 200) <= 0) continue;
      char buffer[32];
      ssize_t got = read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      End(XServer);
      return "";
    }
    return number.substr(0, number.find('\n'));
  }

  // Starts a terminal emulator, 80x25 with the X server's built-in fixed font, running the
  // command; returns its X window once it has the keyboard focus.
  std::string StartTerminal(const std::string& emulator, const std::vector<std::string>& options,
                            const std::vector<std::string>& command) {
    std::vector<std::string> argv = {emulator, "-geometry", "80x25", "-fn", "fixed"};
    std::map<std::string, std::string> env = Environment;
    if (emulator == "kitty") {
      // kitty draws with OpenGL: Mesa's software renderer under Xvfb.
      argv = {emulator,
              "--config",
              "NONE",
              "-o",
              "initial_window_width=80c",
              "-o",
              "initial_window_height=25c",
              "-o",
              "remember_window_size=no",
              "-o",
              "font_family=DejaVu Sans Mono",
              "-o",
              "font_size=10"};
      env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    }
    argv.insert(argv.end(), options.begin(), options.end());
    if (emulator != "kitty") argv.push_back("-e");
    argv.insert(argv.end(), command.begin(), command.end());
    Terminal = Spawn(argv, env, Dir + "/" + emulator + ".log");
    // Keys go to the window as real key presses (XTEST) only while it has the focus; without
    // it xdotool would send synthetic events, which xterm ignores.
    bool focused = WaitFor(
        [&] {
          std::vector<std::string> found = Lines(
              RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(Terminal)},
                      Environment));
          if (found.empty()) return false;
          Window = found.back();
          RunTool({"xdotool", "windowfocus", "--sync", Window}, Environment, 2000);
          return Lines(RunTool({"xdotool", "getwindowfocus"}, Environment)) ==
                 std::vector<std::string>{Window};
        },
        30000);
    if (!focused) {
      ADD_FAILURE() << emulator << " shows no window on " << Display << ": "
                    << ReadFile(Dir + "/" + emulator + ".log");
      Window.clear();
    }
    return Window;
  }

  // Sends X key events to the terminal window (real key presses while it has the focus).
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--window", Window, "--delay", "15"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    RunTool(argv, Environment, 60000);
  }

  void Type(const std::string& text) {
    RunTool({"xdotool", "type", "--window", Window, "--delay", "10", text}, Environment, 30000);
  }

  std::string Dir;                                 // scratch files of this test
  bool OwnNamespaces = false;                      // in network and mount namespaces of its own
  pid_t XServer = -1;                              // Xvfb
  pid_t Terminal = -1;                             // the emulator
  std::string Display;                             // ":N"
  std::string Window;                              // the emulator's X window
  std::map<std::string, std::string> Environment;  // for everything started under X
};

/* --- Keys through the probe --- */

constexpr const char* kSeparator = "ctrl+bracketright";

// The separator as the probe logs it: "27 29 4", with the lock and Insert bits as they stand.
bool IsSeparator(const std::string& line) {
  unsigned scan = 0, character = 0, flags = 0;
  if (std::sscanf(line.c_str(), "%u %u %u", &scan, &character, &flags) != 3) return false;
  return scan == 27 && character == 29 && (flags & 0x1F) == 4;
}

// Splits the probe's log into the keystrokes of each key sent, at the separator lines.
std::vector<std::string> Groups(const std::vector<std::string>& lines, std::size_t from) {
  std::vector<std::string> groups;
  std::string group;
  for (std::size_t i = from; i < lines.size(); i++) {
    if (IsSeparator(lines[i])) {
      groups.push_back(group);
      group.clear();
    } else if (lines[i] != "exit chain") {
      group += (group.empty() ? "" : " + ") + lines[i];
    }
  }
  return groups;
}

using Column = const char* KeyRow::*;

// Types the key table at the probe in a terminal and compares what the probe logged.
void ExpectKeyTable(RealTerminals& t, Column column, const std::string& log) {
  // The probe is ready once a separator shows in its log; then the table follows.
  std::size_t from = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        t.Keys({kSeparator});
        std::vector<std::string> lines = Lines(ReadFile(log));
        return !lines.empty();
      },
      15000))
      << "the probe never logged a key";
  // Separators sent while the probe started may still be on their way: z, which every
  // terminal sends as itself, follows them, and the table starts after its line.
  t.Keys({"z"});
  ASSERT_TRUE(WaitFor(
      [&] {
        std::vector<std::string> lines = Lines(ReadFile(log));
        from = lines.size();
        return !lines.empty() && lines.back() == "44 122 0";
      },
      15000))
      << "z never reached the probe: " << ReadFile(log);

  // The keys go in bursts; a burst ends after Esc, which must not run into the next key (a
  // lone Esc waits 50 ms for the rest of a sequence, GNU screen up to 300 ms): the next burst
  // waits until the probe has logged every keystroke expected so far.
  std::vector<const KeyRow*> sent;
  std::vector<std::string> keys;
  std::size_t expectedLines = from;
  for (const KeyRow& row : kKeyTable) {
    const char* expected = row.*column != nullptr ? row.*column : row.Pc;
    if (std::strcmp(expected, kSkip) == 0) continue;
    sent.push_back(&row);
    std::istringstream names(row.Keys);
    for (std::string name; names >> name;) keys.push_back(name);
    expectedLines += *expected == 0 ? 0 : 1 + CountOf(expected, " + ");
    if (keys.back().ends_with("Escape") || std::strstr(row.Pc, " 27 ") != nullptr) {
      t.Keys(keys);
      keys.clear();
      WaitFor([&] { return Lines(ReadFile(log)).size() >= expectedLines; }, 15000);
    }
    keys.push_back(kSeparator);
    expectedLines++;
  }
  t.Keys(keys);
  std::vector<std::string> groups;
  WaitFor(
      [&] {
        groups = Groups(Lines(ReadFile(log)), from);
        return groups.size() >= sent.size();
      },
      15000);
  const bool record = std::getenv("X11_KEYS_RECORD") != nullptr;
  for (std::size_t i = 0; i < sent.size(); i++) {
    SCOPED_TRACE(sent[i]->Keys);
    const char* expected = sent[i]->*column != nullptr ? sent[i]->*column : sent[i]->Pc;
    std::string got = i < groups.size() ? groups[i] : "(no separator came)";
    if (record) std::printf("  {\"%s\", \"%s\"},\n", sent[i]->Keys, got.c_str());
    EXPECT_EQ(got, expected);
  }
  EXPECT_EQ(groups.size(), sent.size());
}

TEST_F(RealTerminals, KeysInXterm) {
  std::string log = Dir + "/keys.log";
  ASSERT_FALSE(StartTerminal("xterm", {}, {TERMINAL_PROBE, "keys", log}).empty());
  ExpectKeyTable(*this, &KeyRow::Xterm, log);
}

TEST_F(RealTerminals, KeysInRxvtUnicode) {
  std::string log = Dir + "/keys.log";
  ASSERT_FALSE(StartTerminal("urxvt", {}, {TERMINAL_PROBE, "keys", log}).empty());
  ExpectKeyTable(*this, &KeyRow::Urxvt, log);
}

TEST_F(RealTerminals, KeysInGnuScreen) {
  std::string log = Dir + "/keys.log";
  std::ofstream(Dir + "/screenrc") << "startup_message off\n";
  // xterm's Alt sets the eighth bit unless told to send Esc first; GNU screen would pass the
  // Latin-1 letters on (Alt-q as U+00F1).
  ASSERT_FALSE(
      StartTerminal("xterm", {"-xrm", "XTerm*metaSendsEscape: true"},
                    {"screen", "-S", "keys", "-c", Dir + "/screenrc", TERMINAL_PROBE, "keys", log})
          .empty());
  ExpectKeyTable(*this, &KeyRow::Screen, log);
}

TEST_F(RealTerminals, KeysInKitty) {
  std::string log = Dir + "/keys.log";
  ASSERT_FALSE(StartTerminal("kitty", {}, {TERMINAL_PROBE, "keys", log}).empty());
  ExpectKeyTable(*this, &KeyRow::Kitty, log);
}

/* --- Job control and the end --- */

// The shell the tour is started from: after each command it notes its exit status and its jobs.
std::vector<std::string> JobControlShell(const std::string& Dir) {
  std::ofstream(Dir + "/bashrc") << "PS1='$ '\nunset HISTFILE\nulimit -c 0\n"
                                 << "PROMPT_COMMAND='s=$?; jobs -l > " << Dir << "/jobs; echo $s > "
                                 << Dir << "/status'\n";
  return {"bash", "--noprofile", "--rcfile", Dir + "/bashrc", "-i"};
}

// The tour from a shell with job control: the suspend key stops it with the user's screen back,
// fg shows it again, the quit key ends it with the terminal restored. `shown` reads what the
// terminal shows as text.
void ExpectJobControl(RealTerminals& t, const std::function<std::string()>& shown) {
  auto Status = [&] { return ReadFile(t.Dir + "/status"); };
  auto Jobs = [&] { return ReadFile(t.Dir + "/jobs"); };
  ASSERT_TRUE(WaitFor([&] { return !Status().empty(); }, 10000)) << "no prompt from the shell";
  t.Type("echo the user screen\n");
  ASSERT_TRUE(WaitFor([&] { return Contains(shown(), "\nthe user screen"); }, 10000)) << shown();

  const std::string kTourText = "WHENEVER YOU WISH TO EXIT";
  t.Type(std::string(ORDTOUR) + "\n");
  ASSERT_TRUE(WaitFor([&] { return Contains(shown(), kTourText); }, 30000)) << shown();

  t.Keys({"ctrl+z"});
  EXPECT_TRUE(WaitFor([&] { return Contains(Jobs(), "Stopped"); }, 10000)) << Jobs();
  std::string stopped = shown();
  EXPECT_TRUE(Contains(stopped, "\nthe user screen")) << stopped;
  EXPECT_TRUE(Contains(stopped, "Stopped")) << stopped;
  EXPECT_FALSE(Contains(stopped, kTourText)) << stopped;

  t.Type("fg\n");
  EXPECT_TRUE(WaitFor([&] { return Contains(shown(), kTourText); }, 10000)) << shown();

  t.Keys({"ctrl+backslash"});
  EXPECT_TRUE(WaitFor([&] { return Status() == "131\n"; }, 10000)) << Status();  // SIGQUIT
  EXPECT_EQ(Jobs(), "");
  std::string ended = shown();
  EXPECT_TRUE(Contains(ended, "\nthe user screen")) << ended;
  EXPECT_TRUE(Contains(ended, "Quit")) << ended;
  EXPECT_FALSE(Contains(ended, kTourText)) << ended;
}

// xterm prints its screen as text to a file on F20 (its print action).
TEST_F(RealTerminals, JobControlInXterm) {
  const std::string shown = Dir + "/shown.txt";
  ASSERT_FALSE(StartTerminal("xterm",
                             {"-xrm", "XTerm*printAttributes: 0", "-xrm",
                              "XTerm*printerCommand: cat > " + shown + ".part && mv " + shown +
                                  ".part " + shown,
                              "-xrm", "XTerm*VT100.translations: #override <Key>F20: print()"},
                             JobControlShell(Dir))
                   .empty());
  ExpectJobControl(*this, [&] {
    std::remove(shown.c_str());
    Keys({"F20"});
    WaitFor([&] { return !ReadFile(shown).empty(); }, 5000);
    return ReadFile(shown);
  });
}

// Under the kitty protocol the suspend and quit keys come as sequences. kitty tells what it
// shows through its remote control socket.
TEST_F(RealTerminals, JobControlInKitty) {
  const std::string socket = "unix:" + Dir + "/kitty.socket";
  ASSERT_FALSE(StartTerminal("kitty", {"-o", "allow_remote_control=yes", "--listen-on", socket},
                             JobControlShell(Dir))
                   .empty());
  ExpectJobControl(*this, [&] {
    return RunTool({"kitty", "@", "--to", socket, "get-text"}, Environment, 10000);
  });
}

// GNU screen keeps no alternate screen by default: the tour's end clears the screen and leaves
// the cursor at the start of a line, where the shell's next text comes.
TEST_F(RealTerminals, TheEndUnderGnuScreenLeavesACleanScreen) {
  std::ofstream(Dir + "/screenrc") << "startup_message off\n";
  ASSERT_FALSE(StartTerminal("xterm", {},
                             {"screen", "-S", "end", "-c", Dir + "/screenrc", "sh", "-c",
                              "echo the user screen; '" + std::string(ORDTOUR) +
                                  "'; printf 'after the tour'; sleep 600"})
                   .empty());
  const std::string copy = Dir + "/hardcopy.txt";
  auto Shown = [&] {
    std::remove(copy.c_str());
    RunTool({"screen", "-S", "end", "-X", "hardcopy", copy}, Environment, 5000);
    WaitFor([&] { return !ReadFile(copy).empty(); }, 3000);
    return ReadFile(copy);
  };
  ASSERT_TRUE(WaitFor([&] { return Contains(Shown(), "WHENEVER YOU WISH TO EXIT"); }, 30000))
      << Shown();
  Keys({"Escape"});
  ASSERT_TRUE(WaitFor([&] { return Contains(Shown(), "after the tour"); }, 10000)) << Shown();
  std::vector<std::string> rows = Lines(Shown());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].substr(0, 14), "after the tour") << Shown();
  for (std::size_t r = 1; r < rows.size(); r++) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rows[r].find_first_not_of(' '), std::string::npos) << rows[r];
  }
}

}  // namespace
