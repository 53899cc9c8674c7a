// DUMPEX.exe as a Windows command, run as a user runs it: started by CreateProcessW with
// UTF-16 arguments, its standard streams on pipes, its files in a folder of the test's own.
// Run on a console (under wine: on a pty), which the Ctrl-C and CON cases need.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr DWORD kInterruptExit = 255;
// Bytes with a NUL, a high byte and a line end.
const std::string kExample(
    "MZ\x90\x00"
    "A\r\n",
    7);

// The path of DUMPEX.exe, from the build (a Linux path under wine is drive Z:).
std::wstring DumpexPath() {
  std::string path = DUMPEX_PATH;
  if (!path.empty() && path[0] == '/') {
    std::replace(path.begin(), path.end(), '/', '\\');
    path = "Z:" + path;
  }
  return fs::path(path).wstring();
}

// What a run of DUMPEX gave.
struct RunResult {
  DWORD ExitCode = 0;
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

// Reads a pipe to its end on a thread of its own.
std::thread DrainInto(HANDLE pipe, std::string& into) {
  return std::thread([pipe, &into] {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
      into.append(buffer, got);
    CloseHandle(pipe);
  });
}

// A command line for CreateProcessW: each argument quoted as the C runtime reads it back.
std::wstring CommandLine(const std::vector<std::wstring>& arguments) {
  std::wstring line = L"\"" + DumpexPath() + L"\"";
  for (const std::wstring& argument : arguments) line += L" \"" + argument + L"\"";
  return line;
}

// Starts DUMPEX in folder with the arguments, its output and errors on the (inheritable)
// handles given, its input the test's own; the process.
PROCESS_INFORMATION StartOn(const fs::path& folder, const std::vector<std::wstring>& arguments,
                            HANDLE output, HANDLE errors) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = errors;
  std::wstring line = CommandLine(arguments);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.wstring().c_str(), &startup, &process);
  EXPECT_TRUE(started) << "CreateProcessW: " << GetLastError();
  return process;
}

// Starts DUMPEX in folder with the arguments, its output and errors on pipes; the process.
PROCESS_INFORMATION Start(const fs::path& folder, const std::vector<std::wstring>& arguments,
                          HANDLE& output, HANDLE& errors) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outputWrite = nullptr;
  HANDLE errorsWrite = nullptr;
  CreatePipe(&output, &outputWrite, &inherit, 0);
  CreatePipe(&errors, &errorsWrite, &inherit, 0);
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errors, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process = StartOn(folder, arguments, outputWrite, errorsWrite);
  CloseHandle(outputWrite);
  CloseHandle(errorsWrite);
  return process;
}

DWORD Finish(PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

RunResult RunDumpex(const fs::path& folder, const std::vector<std::wstring>& arguments) {
  RunResult run;
  HANDLE output = nullptr;
  HANDLE errors = nullptr;
  PROCESS_INFORMATION process = Start(folder, arguments, output, errors);
  std::thread outputReader = DrainInto(output, run.Output);
  std::thread errorsReader = DrainInto(errors, run.Errors);
  if (process.hProcess != nullptr) run.ExitCode = Finish(process);
  outputReader.join();
  errorsReader.join();
  return run;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names a folder holds, sorted.
std::vector<std::wstring> Names(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().wstring());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A run's folder of its own, removed at the end; the console's Ctrl-C is the child's alone.
class DumpexCommandTest : public ::testing::Test {
 protected:
  static BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

  void SetUp() override {
    SetConsoleCtrlHandler(KeepRunning, TRUE);
    std::random_device random;
    Dir = fs::temp_directory_path() / ("dumpex_command_test_" + std::to_string(random()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    // By its "\\?\" name, which reaches the long paths too.
    const fs::path whole(L"\\\\?\\" + Dir.wstring());
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(whole, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(whole, ignored);
    SetConsoleCtrlHandler(KeepRunning, FALSE);
  }

  fs::path Dir;
};

TEST_F(DumpexCommandTest, BothDirectionsWithOptionsAndTheEscapedFormInEitherCase) {
  struct Case {
    const char* Name;
    std::wstring Input;   // the input's name, holding kExample
    std::wstring Output;  // the output's name
    std::vector<std::wstring> Options;
    std::string Dump;  // the output expected
  };
  const Case cases[] = {
      {"plain", L"in.BIN", L"out.txt", {}, "4D 5A 90 00 41 0D 0A\r\n"},
      {"lower-case .bin still binary",
       L"in.bin",
       L"out.txt",
       {L"4"},
       "4D 5A 90 00\r\n41 0D 0A\r\n"},
      {"/I dollar form", L"in.BIN", L"out.txt", {L"/I"}, "$4D/$5A/$90/$00/$41/$0D/$0A\r\n"},
      {"/R rotates", L"in.BIN", L"out.txt", {L"/R"}, "4D B4 42 00 14 A1 82\r\n"},
      {".HTM escaped",
       L"in.BIN",
       L"OUT.HTM",
       {L"4"},
       "<\\x4D><\\x5A><\\x90><\\x00>\r\n<\\x41><\\BR>\r\n"},
      {".htm escaped too",
       L"in.BIN",
       L"out.htm",
       {L"4"},
       "<\\x4D><\\x5A><\\x90><\\x00>\r\n<\\x41><\\BR>\r\n"},
      {"mixed-case .Htm with /R",
       L"in.BIN",
       L"page.Htm",
       {L"/R"},
       "<\\x4D><\\xB4><\\x42><\\x00><\\x14><\\BR>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteAll(Dir / c.Input, kExample);
    std::vector<std::wstring> arguments = {c.Input, c.Output};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const RunResult run = RunDumpex(Dir, arguments);
    EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
    EXPECT_EQ(ReadAll(Dir / c.Output), c.Dump);
    // The plain form read back with the same options gives the bytes again (the dollar and the
    // escaped forms are taken for binary input).
    if (c.Dump[0] != '<' && c.Dump[0] != '$') {
      std::vector<std::wstring> back = {c.Output, L"back.dat"};
      back.insert(back.end(), c.Options.begin(), c.Options.end());
      const RunResult undump = RunDumpex(Dir, back);
      EXPECT_EQ(undump.ExitCode, 0u) << undump.Errors;
      EXPECT_EQ(ReadAll(Dir / "back.dat"), kExample);
    }
    fs::remove(Dir / c.Output);
    fs::remove(Dir / "back.dat");
    fs::remove(Dir / c.Input);
  }
}

TEST_F(DumpexCommandTest, UsageTextWithFewerThanTwoNames) {
  const RunResult run = RunDumpex(Dir, {L"only.bin"});
  EXPECT_EQ(run.ExitCode, 0u);
  EXPECT_NE(run.Output.find("\r\nProgram DUMPEX\r\nUSAGE:  DUMPEX Infile Outfile [n] [/R][/I]\r\n"),
            std::string::npos)
      << run.Output;
  EXPECT_EQ(run.Output.find("\r\r\n"), std::string::npos) << "standard output in text mode";
  EXPECT_EQ(run.Errors, "");
  EXPECT_EQ(Names(Dir), std::vector<std::wstring>{});
}

TEST_F(DumpexCommandTest, AFailureKeepsTheExistingOutputWholeAndLeavesNothing) {
  struct Case {
    const char* Name;
    std::string Input;  // in.txt, a dump to be read back
    std::string Message;
  };
  const Case cases[] = {
      {"invalid dump at line 2", "4D 5A\r\n4G\r\n",
       "invalid hex dump in input \"in.txt\" at line 2"},
      {"odd digit count", "4D 5\r\n", "invalid hex dump in input \"in.txt\" at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteAll(Dir / "in.txt", c.Input);
    WriteAll(Dir / "old.bin", "the old contents");
    const RunResult run = RunDumpex(Dir, {L"in.txt", L"old.bin"});
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_NE(run.Errors.find("DUMPEX: " + c.Message), std::string::npos) << run.Errors;
    EXPECT_EQ(ReadAll(Dir / "old.bin"), "the old contents");
    EXPECT_EQ(Names(Dir), (std::vector<std::wstring>{L"in.txt", L"old.bin"}));
  }
}

TEST_F(DumpexCommandTest, OutputsThatCannotBeCreatedSayWhy) {
  struct Case {
    const char* Name;
    std::wstring Output;
    std::string Message;
  };
  fs::create_directories(Dir / "folder");
  WriteAll(Dir / "locked.txt", "kept");
  SetFileAttributesW((Dir / "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  const Case cases[] = {
      {"a missing folder", L"nowhere\\out.txt",
       "\"nowhere\\\\out.txt\": No such file or directory"},
      {"a folder", L"folder", "\"folder\": Is a directory"},
      {"a read-only file", L"locked.txt", "\"locked.txt\": Permission denied"},
  };
  WriteAll(Dir / "in.BIN", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult run = RunDumpex(Dir, {L"in.BIN", c.Output});
    EXPECT_EQ(run.ExitCode, 1u);
    EXPECT_NE(run.Errors.find("DUMPEX: cannot create output " + c.Message), std::string::npos)
        << run.Errors;
    EXPECT_EQ(Names(Dir), (std::vector<std::wstring>{L"folder", L"in.BIN", L"locked.txt"}));
  }
  EXPECT_EQ(ReadAll(Dir / "locked.txt"), "kept");
}

TEST_F(DumpexCommandTest, DevicesAreWrittenDirectly) {
  WriteAll(Dir / "in.BIN", kExample);
  for (const wchar_t* device : {L"NUL", L"nul", L"CON"}) {
    SCOPED_TRACE(fs::path(device).string());
    const RunResult run = RunDumpex(Dir, {L"in.BIN", device});
    EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
    EXPECT_EQ(Names(Dir), std::vector<std::wstring>{L"in.BIN"});
  }
}

TEST_F(DumpexCommandTest, AnyUnicodeNameAndALongPath) {
  // Names outside every ANSI code page: Greek, CJK, an emoji (a UTF-16 surrogate pair).
  const std::wstring input = L"\u03b4\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03b1 \u6570\u636e.bin";
  const std::wstring output = L"\u30c0\u30f3\u30d7 \U0001F4BE.HTM";
  WriteAll(Dir / input, "AB");
  RunResult run = RunDumpex(Dir, {input, output});
  EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
  EXPECT_EQ(ReadAll(Dir / output), "<\\x41><\\x42>\r\n");
  // A message names the file as typed, in UTF-8.
  run = RunDumpex(Dir, {L"\u6570\u636e missing.bin", L"x.txt"});
  EXPECT_EQ(run.ExitCode, 1u);
  EXPECT_NE(run.Errors.find("cannot open input \"\xe6\x95\xb0\xe6\x8d\xae missing.bin\""),
            std::string::npos)
      << run.Errors;

  // A folder whose path is longer than the classic 260 characters.
  fs::path deep = Dir;
  for (int i = 0; i < 6; ++i) deep /= std::wstring(50, static_cast<wchar_t>(L'a' + i));
  ASSERT_GT(deep.wstring().size(), 300u);
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Dir.wstring()).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  std::wstring made = L"\\\\?\\" + Dir.wstring();
  for (int i = 0; i < 6; ++i) {
    made += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + i));
    ASSERT_TRUE(CreateDirectoryW(made.c_str(), nullptr)) << GetLastError();
  }
  const std::wstring longInput = deep.wstring() + L"\\in.BIN";
  const std::wstring longOutput = deep.wstring() + L"\\out.txt";
  HANDLE file = CreateFileW((L"\\\\?\\" + longInput).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "AB", 2, &written, nullptr);
  CloseHandle(file);
  for (int pass = 0; pass < 2; ++pass) {  // a new output, then the existing one replaced
    SCOPED_TRACE(pass == 0 ? "new" : "existing");
    run = RunDumpex(Dir, {longInput, longOutput, L"1"});
    EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
    file = CreateFileW((L"\\\\?\\" + longOutput).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char text[16] = {};
    DWORD got = 0;
    ReadFile(file, text, sizeof text, &got, nullptr);
    CloseHandle(file);
    EXPECT_EQ(std::string(text, got), "41\r\n42\r\n");
  }
}

TEST_F(DumpexCommandTest, AHardLinkedOutputIsWrittenInPlaceForEveryName) {
  WriteAll(Dir / "in.BIN", "AB");
  WriteAll(Dir / "out.txt", "old contents, longer than the new");
  ASSERT_TRUE(CreateHardLinkW((Dir / "other.txt").c_str(), (Dir / "out.txt").c_str(), nullptr));
  const RunResult run = RunDumpex(Dir, {L"in.BIN", L"out.txt"});
  EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
  EXPECT_EQ(ReadAll(Dir / "out.txt"), "41 42\r\n");
  EXPECT_EQ(ReadAll(Dir / "other.txt"), "41 42\r\n");
  EXPECT_TRUE(fs::equivalent(Dir / "out.txt", Dir / "other.txt"));
  EXPECT_EQ(Names(Dir), (std::vector<std::wstring>{L"in.BIN", L"other.txt", L"out.txt"}));
}

// (Its creation time is kept too on Windows; wine has no creation time of its own to set.)
TEST_F(DumpexCommandTest, AReplacedFileKeepsItsAttributes) {
  WriteAll(Dir / "in.BIN", "AB");
  WriteAll(Dir / "out.txt", "old");
  ASSERT_TRUE(SetFileAttributesW((Dir / "out.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  const RunResult run = RunDumpex(Dir, {L"in.BIN", L"out.txt"});
  EXPECT_EQ(run.ExitCode, 0u) << run.Errors;
  EXPECT_EQ(ReadAll(Dir / "out.txt"), "41 42\r\n");
  EXPECT_NE(GetFileAttributesW((Dir / "out.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Names(Dir), (std::vector<std::wstring>{L"in.BIN", L"out.txt"}));
}

// An input that never ends: a named pipe the test holds open, fed a first line so that DUMPEX
// has chosen its direction and made its temporary output, then left waiting.
// (Ctrl-Break and the window closed take the same handler; wine sends neither to a program.)
TEST_F(DumpexCommandTest, CtrlCEndsWith255AndLeavesNothing) {
  struct Case {
    const char* Name;
    DWORD Event;
    bool Existing;  // over an existing output (replaced), or a new one
  };
  const Case cases[] = {
      {"Ctrl-C, a new output", CTRL_C_EVENT, false},
      {"Ctrl-C over an existing output", CTRL_C_EVENT, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool existing = c.Existing;
    if (existing) WriteAll(Dir / "out.txt", "the old contents");
    const std::wstring pipeName = L"\\\\.\\pipe\\dumpex_command_test_" +
                                  std::to_wstring(GetCurrentProcessId()) + L"_" +
                                  std::to_wstring(++run);
    const HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    HANDLE output = nullptr;
    HANDLE errors = nullptr;
    PROCESS_INFORMATION process = Start(Dir, {pipeName, L"out.txt"}, output, errors);
    std::string outputText;
    std::string errorsText;
    std::thread outputReader = DrainInto(output, outputText);
    std::thread errorsReader = DrainInto(errors, errorsText);
    ConnectNamedPipe(pipe, nullptr);
    DWORD written = 0;
    WriteFile(pipe, "4D 5A\r\n", 7, &written, nullptr);
    // The temporary output appears once DUMPEX has read the first line.
    bool temporary = false;
    for (int i = 0; i < 400 && !temporary; ++i) {
      for (const std::wstring& name : Names(Dir))
        temporary = temporary || name.rfind(L".dumpex-", 0) == 0;
      if (!temporary) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(temporary);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(c.Event, 0)) << GetLastError();
    const DWORD code = Finish(process);
    CloseHandle(pipe);
    outputReader.join();
    errorsReader.join();
    EXPECT_EQ(code, kInterruptExit) << errorsText;
    if (existing) {
      EXPECT_EQ(ReadAll(Dir / "out.txt"), "the old contents");
      EXPECT_EQ(Names(Dir), std::vector<std::wstring>{L"out.txt"});
    } else {
      EXPECT_EQ(Names(Dir), std::vector<std::wstring>{});
    }
  }
}

// The text of the console's row where the cursor is.
std::wstring CursorRow(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console, &info);
  std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
  DWORD got = 0;
  ReadConsoleOutputCharacterW(console, row.data(), info.dwSize.X, {0, info.dwCursorPosition.Y},
                              &got);
  row.resize(got);
  return row;
}

// Standard error on the console: a run of more than a second keeps its status line there, in
// place, and Ctrl-C erases it.
TEST_F(DumpexCommandTest, TheStatusLineShowsOnTheConsoleAndCtrlCErasesIt) {
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(console, INVALID_HANDLE_VALUE) << "no console: run the test on a terminal";
  DWORD written = 0;
  WriteConsoleW(console, L"\r\n", 2, &written, nullptr);
  const std::wstring pipeName =
      L"\\\\.\\pipe\\dumpex_status_test_" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  HANDLE errors = nullptr;
  DuplicateHandle(GetCurrentProcess(), console, GetCurrentProcess(), &errors, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);
  PROCESS_INFORMATION process = StartOn(Dir, {pipeName, L"out.bin"}, errors, errors);
  CloseHandle(errors);
  ASSERT_NE(process.hProcess, nullptr);
  ConnectNamedPipe(pipe, nullptr);
  // Lines fed a few at a time until the line shows (it starts after about a second).
  bool shown = false;
  for (int i = 0; i < 200 && !shown; ++i) {
    WriteFile(pipe, "4D 5A\r\n", 7, &written, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    shown = CursorRow(console).find(L"DUMPEX: ") != std::wstring::npos;
  }
  EXPECT_TRUE(shown) << "the console's row: " << fs::path(CursorRow(console)).string();
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  EXPECT_EQ(Finish(process), kInterruptExit);
  CloseHandle(pipe);
  EXPECT_EQ(CursorRow(console).find(L"DUMPEX"), std::wstring::npos)
      << "not erased: " << fs::path(CursorRow(console)).string();
  EXPECT_EQ(Names(Dir), std::vector<std::wstring>{});
  CloseHandle(console);
}

}  // namespace
