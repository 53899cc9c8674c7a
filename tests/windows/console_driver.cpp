// End-to-end tests of the console back end, a Windows program run on a console (under wine, on
// a pty): it starts ordtour.exe or the console probe on its own console, writes exact key
// events into the console's input, reads the window back cell by cell and waits for the exit
// code. The tour's screens against the goldens, the user's window, cursor and modes back at
// every way out, the keys by scan code and shift state, blinking, the cursor, the window's size,
// and the plain text through pipes.
//   console_driver --ordtour=EXE --probe=EXE --goldens=DIR --key-summary=FILE --work=DIR
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/pc.h"

using namespace platform;

namespace {

/* === Set-up: the programs, the goldens, the console === */

std::map<std::string, std::wstring> Paths;  // the command line's --name=value paths
HANDLE ConsoleInput = INVALID_HANDLE_VALUE;
HANDLE ConsoleOutput = INVALID_HANDLE_VALUE;
std::vector<HANDLE> Running;  // the programs the test started, to be ended if it fails

constexpr DWORD kExitWaitMs = 60000;    // how long a program may take to end once told to
constexpr DWORD kScreenWaitMs = 15000;  // how long a screen may take to show
constexpr DWORD kPollMs = 20;

std::wstring Widen(const std::string& text) {
  return std::wstring(text.begin(), text.end());
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

std::vector<unsigned char> ReadFileBytes(const std::wstring& path) {
  std::vector<unsigned char> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  unsigned char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  CloseHandle(file);
  return bytes;
}

std::vector<unsigned char> GoldenOf(int screen) {
  if (screen == 8) return ReadFileBytes(Paths["key-summary"]);  // TAVO.065, loaded unchanged
  wchar_t name[32];
  std::swprintf(name, 32, L"\\screen%02d.img", screen);
  return ReadFileBytes(Paths["goldens"] + name);
}

/* === The window === */

struct Window {
  SHORT Left = 0, Top = 0, Columns = 0, Rows = 0;
};

Window MeasureWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(ConsoleOutput, &info);
  return {info.srWindow.Left, info.srWindow.Top,
          static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
          static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
}

bool Fits() {
  const Window window = MeasureWindow();
  return window.Columns >= kScreenCols && window.Rows >= kScreenRows;
}

// The window's cells (row-major) read into cells, or written from them, a row at a time.
void TransferWindow(std::vector<CHAR_INFO>& cells, bool write) {
  const Window window = MeasureWindow();
  cells.resize(static_cast<std::size_t>(window.Columns) * window.Rows);
  for (SHORT row = 0; row < window.Rows; ++row) {
    SMALL_RECT rect{window.Left, static_cast<SHORT>(window.Top + row),
                    static_cast<SHORT>(window.Left + window.Columns - 1),
                    static_cast<SHORT>(window.Top + row)};
    CHAR_INFO* at = cells.data() + row * window.Columns;
    if (write) {
      WriteConsoleOutputW(ConsoleOutput, at, {window.Columns, 1}, {0, 0}, &rect);
    } else {
      ReadConsoleOutputW(ConsoleOutput, at, {window.Columns, 1}, {0, 0}, &rect);
    }
  }
}

std::vector<CHAR_INFO> ReadWindow() {
  std::vector<CHAR_INFO> cells;
  TransferWindow(cells, false);
  return cells;
}

void WriteWindow(std::vector<CHAR_INFO> cells) {
  TransferWindow(cells, true);
}

// Where the display stands in the window: centred.
int DisplayLeft() {
  return (MeasureWindow().Columns - kScreenCols) / 2;
}
int DisplayTop() {
  return (MeasureWindow().Rows - kScreenRows) / 2;
}

const CHAR_INFO& CellAt(const std::vector<CHAR_INFO>& cells, int column, int row) {
  return cells[static_cast<std::size_t>(row) * MeasureWindow().Columns + column];
}

// The text of a row of the window from a column on, as the console shows it.
std::wstring TextAt(const std::vector<CHAR_INFO>& cells, int column, int row, std::size_t count) {
  std::wstring text;
  for (std::size_t i = 0; i < count; ++i) {
    text += CellAt(cells, column + static_cast<int>(i), row).Char.UnicodeChar;
  }
  return text;
}

// The user's screen the tests write before a program starts: every cell different, characters
// of code page 437 and beyond it (the euro sign, a Greek letter it lacks), every attribute, the
// cursor half tall in the middle of the window, and modes of their own.
struct UserScreen {
  std::vector<CHAR_INFO> Cells;
  COORD CursorPlace{};
  CONSOLE_CURSOR_INFO Cursor{};
  DWORD InputMode = 0;
  DWORD OutputMode = 0;
};

UserScreen WriteUserScreen() {
  const Window window = MeasureWindow();
  const wchar_t characters[] = L"Az09 \u00e9\u2591\u263a\u20ac\u03bb#";
  UserScreen user;
  user.Cells.resize(static_cast<std::size_t>(window.Columns) * window.Rows);
  for (std::size_t i = 0; i < user.Cells.size(); ++i) {
    user.Cells[i].Char.UnicodeChar = characters[i % (std::size(characters) - 1)];
    user.Cells[i].Attributes = static_cast<WORD>((i * 7 + i / window.Columns) & 0xFF);
  }
  WriteWindow(user.Cells);
  user.CursorPlace = {static_cast<SHORT>(window.Left + 13), static_cast<SHORT>(window.Top + 7)};
  user.Cursor = {50, TRUE};
  user.InputMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  user.OutputMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  SetConsoleCursorPosition(ConsoleOutput, user.CursorPlace);
  SetConsoleCursorInfo(ConsoleOutput, &user.Cursor);
  SetConsoleMode(ConsoleInput, user.InputMode);
  SetConsoleMode(ConsoleOutput, user.OutputMode);
  // What the console reports back is what the program must leave.
  user.Cells = ReadWindow();
  GetConsoleCursorInfo(ConsoleOutput, &user.Cursor);
  GetConsoleMode(ConsoleInput, &user.InputMode);
  GetConsoleMode(ConsoleOutput, &user.OutputMode);
  return user;
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

// Checks the cells of the window against the user's, but for the rows in skipRows and the
// display's region when skipDisplay; shows the first few that differ.
void ExpectWindowIs(const UserScreen& user, bool skipDisplay, std::vector<int> skipRows = {}) {
  const std::vector<CHAR_INFO> now = ReadWindow();
  ASSERT_EQ(now.size(), user.Cells.size());
  const Window window = MeasureWindow();
  int differences = 0;
  for (int row = 0; row < window.Rows; ++row) {
    if (std::find(skipRows.begin(), skipRows.end(), row) != skipRows.end()) continue;
    for (int column = 0; column < window.Columns; ++column) {
      const bool inDisplay = column >= DisplayLeft() && column < DisplayLeft() + kScreenCols &&
                             row >= DisplayTop() && row < DisplayTop() + kScreenRows;
      if (skipDisplay && inDisplay) continue;
      const CHAR_INFO& got = CellAt(now, column, row);
      const CHAR_INFO& want = CellAt(user.Cells, column, row);
      if (SameCell(got, want)) continue;
      if (++differences <= 5) {
        ADD_FAILURE() << "cell " << column << "," << row << ": U+" << std::hex
                      << static_cast<unsigned>(got.Char.UnicodeChar) << " attribute "
                      << got.Attributes << ", the user's U+"
                      << static_cast<unsigned>(want.Char.UnicodeChar) << " attribute "
                      << want.Attributes;
      }
    }
  }
  EXPECT_EQ(differences, 0) << "cells of the user's window not put back";
}

void ExpectCursorAndModesAre(const UserScreen& user) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(ConsoleOutput, &info);
  EXPECT_EQ(info.dwCursorPosition.X, user.CursorPlace.X);
  EXPECT_EQ(info.dwCursorPosition.Y, user.CursorPlace.Y);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(ConsoleOutput, &cursor);
  EXPECT_EQ(cursor.dwSize, user.Cursor.dwSize);
  EXPECT_EQ(cursor.bVisible, user.Cursor.bVisible);
  DWORD mode = 0;
  GetConsoleMode(ConsoleInput, &mode);
  EXPECT_EQ(mode, user.InputMode) << "the input mode";
  GetConsoleMode(ConsoleOutput, &mode);
  EXPECT_EQ(mode, user.OutputMode) << "the output mode";
}

/* === The display against a screen image === */

// How the console shows a display cell: its code page 437 glyph, its attribute (no image here
// blinks).
bool ShowsImage(const std::vector<CHAR_INFO>& cells, const std::vector<unsigned char>& image,
                std::string* firstDifference) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenCols; ++column) {
      const CHAR_INFO& got = CellAt(cells, DisplayLeft() + column, DisplayTop() + row);
      const std::size_t at = CellOffset(column, row);
      const auto glyph = static_cast<wchar_t>(GlyphOf(image[at]));
      if (got.Char.UnicodeChar == glyph && got.Attributes == image[at + 1]) continue;
      if (firstDifference != nullptr) {
        std::ostringstream out;
        out << "cell " << column + 1 << "," << row + 1 << " shows U+" << std::hex
            << static_cast<unsigned>(got.Char.UnicodeChar) << " in " << got.Attributes
            << ", the image U+" << static_cast<unsigned>(glyph) << " in "
            << static_cast<unsigned>(image[at + 1]);
        *firstDifference = out.str();
      }
      return false;
    }
  }
  return true;
}

// The display's rows as the console shows them, for a failure's message.
std::string DisplayPicture(const std::vector<CHAR_INFO>& cells) {
  std::string picture;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenCols; ++column) {
      AppendUtf8(picture,
                 CellAt(cells, DisplayLeft() + column, DisplayTop() + row).Char.UnicodeChar);
    }
    picture += '\n';
  }
  return picture;
}

// Waits until the display shows the image; false (and the first difference, and the display)
// when it never does.
bool WaitForImage(const std::vector<unsigned char>& image, std::string& difference) {
  for (DWORD waited = 0; waited < kScreenWaitMs; waited += kPollMs) {
    if (ShowsImage(ReadWindow(), image, nullptr)) return true;
    Sleep(kPollMs);
  }
  const std::vector<CHAR_INFO> cells = ReadWindow();
  ShowsImage(cells, image, &difference);
  difference += "; the display shows:\n" + DisplayPicture(cells);
  return false;
}

bool WaitForText(const std::wstring& text, int column, int row) {
  for (DWORD waited = 0; waited < kScreenWaitMs; waited += kPollMs) {
    if (TextAt(ReadWindow(), column, row, text.size()) == text) return true;
    Sleep(kPollMs);
  }
  return false;
}

/* === Keys === */

struct Key {
  WORD ScanCode;
  wchar_t Character;
  DWORD State;  // dwControlKeyState
};

void WriteKeyEvent(const Key& key, bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualScanCode = key.ScanCode;
  record.Event.KeyEvent.uChar.UnicodeChar = key.Character;
  record.Event.KeyEvent.dwControlKeyState = key.State;
  DWORD written = 0;
  WriteConsoleInputW(ConsoleInput, &record, 1, &written);
}

void PressKey(const Key& key) {
  WriteKeyEvent(key, true);
  WriteKeyEvent(key, false);
}

const Key kEscKey = {0x01, 27, 0};
const Key kQuitKey = {0x10, 'q', 0};

/* === The program under test === */

struct ProgramRun {
  PROCESS_INFORMATION Process{};
  HANDLE ToInput = nullptr;     // with pipes: its standard input's writing end
  HANDLE FromOutput = nullptr;  // with pipes: its standard output's reading end
};

// The environment of the program: the driver's, without the tour's own settings, with these.
std::vector<wchar_t> EnvironmentWith(const std::map<std::wstring, std::wstring>& settings) {
  std::vector<wchar_t> block;
  const wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry != 0; entry += wcslen(entry) + 1) {
    std::wstring text = entry;
    const std::wstring name = text.substr(0, text.find(L'='));
    if (name == L"SCRN" || name == L"VEC" || name == L"NO_COLOR" || settings.count(name)) continue;
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  for (const auto& [name, value] : settings) {
    const std::wstring text = name + L"=" + value;
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

// Starts a program on the driver's console (or, with pipes, on pipes) in the work folder.
ProgramRun Start(const std::wstring& program, const std::wstring& arguments,
                 const std::map<std::wstring, std::wstring>& settings = {}, bool pipes = false) {
  FlushConsoleInputBuffer(ConsoleInput);
  ProgramRun run;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // The console itself as its standard streams, or pipes.
  HANDLE childInput = nullptr;
  HANDLE childOutput = nullptr;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ConsoleInput;
  startup.hStdOutput = ConsoleOutput;
  startup.hStdError = ConsoleOutput;
  if (pipes) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    CreatePipe(&childInput, &run.ToInput, &inherit, 0);
    CreatePipe(&run.FromOutput, &childOutput, &inherit, 0);
    SetHandleInformation(run.ToInput, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(run.FromOutput, HANDLE_FLAG_INHERIT, 0);
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
  }
  std::wstring command = L"\"" + program + L"\" " + arguments;
  std::vector<wchar_t> environment = EnvironmentWith(settings);
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                      Paths["work"].c_str(), &startup, &run.Process);
  if (pipes) {
    CloseHandle(childInput);
    CloseHandle(childOutput);
  }
  EXPECT_TRUE(started) << "cannot start " << Narrow(program) << ": error " << GetLastError();
  if (started) {
    HANDLE watched = nullptr;
    DuplicateHandle(GetCurrentProcess(), run.Process.hProcess, GetCurrentProcess(), &watched, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    Running.push_back(watched);
  }
  return run;
}

// Waits for the program's end; its exit code, or -1 when it did not end (it is ended then).
int WaitForExit(ProgramRun& run) {
  if (run.Process.hProcess == nullptr) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(run.Process.hProcess, kExitWaitMs) != WAIT_OBJECT_0) {
    TerminateProcess(run.Process.hProcess, 1);
    WaitForSingleObject(run.Process.hProcess, kExitWaitMs);
  } else {
    GetExitCodeProcess(run.Process.hProcess, &code);
  }
  CloseHandle(run.Process.hProcess);
  CloseHandle(run.Process.hThread);
  run.Process = {};
  return static_cast<int>(code);
}

std::wstring WorkFile(const wchar_t* name) {
  return Paths["work"] + L"\\" + name;
}

class ConsoleTest : public ::testing::Test {
 protected:
  // A program a failed test left running is ended.
  void TearDown() override {
    for (HANDLE process : Running) {
      if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 1);
      WaitForSingleObject(process, kExitWaitMs);
      CloseHandle(process);
    }
    Running.clear();
  }
  void SetUp() override {
    if (!Fits() && !WantsSmallWindow()) GTEST_SKIP() << "the window is smaller than 80x25";
    if (Fits() && WantsSmallWindow()) GTEST_SKIP() << "the window is not smaller than 80x25";
  }
  virtual bool WantsSmallWindow() const { return false; }
};

/* === The tour's screens === */

// Keys other than Esc for the page breaks, as the console's keyboard gives them.
const Key kAssortedKeys[] = {
    {0x39, L' ', 0},                              // Space
    {0x3B, 0, 0},                                 // F1
    {0x48, 0, ENHANCED_KEY},                      // Up
    {0x1C, L'\r', 0},                             // Enter
    {0x1E, L'a', 0},                              // a
    {0x4B, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY},  // Ctrl-Left
    {0x51, 0, ENHANCED_KEY},                      // PgDn
    {0x02, L'1', 0},                              // 1
};

TEST_F(ConsoleTest, EveryScreenMatchesItsGoldenAndTheLastKeyGivesTheUserScreenBack) {
  const UserScreen user = WriteUserScreen();
  ProgramRun run = Start(Paths["ordtour"], L"");
  for (int screen = 1; screen <= 20; ++screen) {
    SCOPED_TRACE("screen " + std::to_string(screen));
    const std::vector<unsigned char> golden = GoldenOf(screen);
    ASSERT_EQ(golden.size(), kScreenBytes) << "no screen image";
    std::string difference;
    ASSERT_TRUE(WaitForImage(golden, difference)) << difference;
    PressKey(kAssortedKeys[(screen - 1) % std::size(kAssortedKeys)]);
  }
  EXPECT_EQ(WaitForExit(run), 0);
  ExpectWindowIs(user, false);
  ExpectCursorAndModesAre(user);
}

/* === Every way out gives the window back === */

struct WayOut {
  const char* Name;
  bool Probe;                                     // the probe's error page, not the tour
  std::map<std::wstring, std::wstring> Settings;  // the environment's
  std::function<bool()> Leave;  // done once screen 1 shows; false: it could not be done here
  int ExitCode;
  // The display's region holds the user's cells too, but for the probe's own line (else it holds
  // the tour's last screen).
  bool DisplayBack;
};

bool GenerateControl(DWORD event) {
  return GenerateConsoleCtrlEvent(event, 0) != FALSE;
}

bool PressAndSay(const Key& key) {
  PressKey(key);
  return true;
}

const WayOut kWaysOut[] = {
    {"Esc at the first page break", false, {}, [] { return PressAndSay(kEscKey); }, 0, true},
    {"Ctrl-C as a key",
     false,
     {},
     [] {
       return PressAndSay({0x2E, 3, LEFT_CTRL_PRESSED});
     },
     130,
     false},
    {"Ctrl-C through the control handler",
     false,
     {},
     [] { return GenerateControl(CTRL_C_EVENT); },
     130,
     false},
    // Wine cannot send it (GenerateConsoleCtrlEvent fails there); Windows can.
    {"Ctrl-Break", false, {}, [] { return GenerateControl(CTRL_BREAK_EVENT); }, 130, false},
    {"Ctrl-C with VEC=SAVE, which restores the display",
     false,
     {{L"VEC", L"SAVE"}},
     [] {
       return PressAndSay({0x2E, 3, LEFT_CTRL_PRESSED});
     },
     130,
     true},
    {"a run-time error", true, {}, nullptr, 203, true},
};

TEST_F(ConsoleTest, EveryWayOutPutsTheWindowCursorAndModesBack) {
  for (const WayOut& way : kWaysOut) {
    SCOPED_TRACE(way.Name);
    const UserScreen user = WriteUserScreen();
    ProgramRun run = way.Probe ? Start(Paths["probe"], L"error", way.Settings)
                               : Start(Paths["ordtour"], L"", way.Settings);
    if (way.Leave) {
      std::string difference;
      ASSERT_TRUE(WaitForImage(GoldenOf(1), difference)) << difference;
      if (!way.Leave()) {
        std::printf("%s: cannot be sent on this console, not checked\n", way.Name);
        PressKey(kEscKey);
        EXPECT_EQ(WaitForExit(run), 0);
        continue;
      }
    }
    EXPECT_EQ(WaitForExit(run), way.ExitCode);
    const int cursorRow = user.CursorPlace.Y - MeasureWindow().Top;
    if (way.Probe) {
      // The error line, held back while the console was taken, where the user's cursor was; the
      // probe's line stays on the display, as the program left it.
      const std::wstring line = L"console_probe: run-time error 203: heap overflow";
      EXPECT_EQ(TextAt(ReadWindow(), user.CursorPlace.X, cursorRow, line.size()), line);
      EXPECT_EQ(TextAt(ReadWindow(), DisplayLeft(), DisplayTop(), 11), L"probe error");
      ExpectWindowIs(user, !way.DisplayBack, {cursorRow, DisplayTop()});
      DWORD mode = 0;
      GetConsoleMode(ConsoleInput, &mode);
      EXPECT_EQ(mode, user.InputMode) << "the input mode";
      continue;
    }
    ExpectWindowIs(user, !way.DisplayBack);
    ExpectCursorAndModesAre(user);
    if (!way.DisplayBack) {
      std::string difference;
      EXPECT_TRUE(ShowsImage(ReadWindow(), GoldenOf(1), &difference))
          << "the last display stays: " << difference;
    }
  }
}

/* === Keys === */

struct KeyCase {
  const char* Name;
  WORD ShiftKey;  // the scan code of a Shift key held round the key by its own events; 0: none
  Key Event;
  int ScanCode, Character, Flags;  // what the program reads
};

constexpr WORD kLeftShift = 0x2A;
constexpr WORD kRightShift = 0x36;
constexpr DWORD kLeftCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kLeftAlt = LEFT_ALT_PRESSED;
constexpr DWORD kGrey = ENHANCED_KEY;

const KeyCase kKeyCases[] = {
    {"a", 0, {0x1E, L'a', 0}, 30, 'a', 0},
    {"Shift-A, the left Shift", kLeftShift, {0x1E, L'A', SHIFT_PRESSED}, 30, 'A', 0x02},
    {"Shift-A, the right Shift", kRightShift, {0x1E, L'A', SHIFT_PRESSED}, 30, 'A', 0x01},
    {"Shift-A, no Shift key seen", 0, {0x1E, L'A', SHIFT_PRESSED}, 30, 'A', 0x02},
    {"A with Caps Lock", 0, {0x1E, L'A', CAPSLOCK_ON}, 30, 'A', 0x40},
    {"Num Lock and Scroll Lock on", 0, {0x1E, L'a', NUMLOCK_ON | SCROLLLOCK_ON}, 30, 'a', 0x30},
    {"Ctrl-A", 0, {0x1E, 1, kLeftCtrl}, 30, 1, 0x04},
    {"Ctrl-A, the right Ctrl", 0, {0x1E, 1, RIGHT_CTRL_PRESSED}, 30, 1, 0x04},
    {"Alt-X", 0, {0x2D, L'x', kLeftAlt}, 45, 0, 0x08},
    {"Alt-1", 0, {0x02, L'1', kLeftAlt}, 120, 0, 0x08},
    {"Ctrl-2", 0, {0x03, 0, kLeftCtrl}, 3, 0, 0x04},
    {"F1", 0, {0x3B, 0, 0}, 59, 0, 0},
    {"Shift-F1", kLeftShift, {0x3B, 0, SHIFT_PRESSED}, 84, 0, 0x02},
    {"Ctrl-F10", 0, {0x44, 0, kLeftCtrl}, 103, 0, 0x04},
    {"Alt-F12", 0, {0x58, 0, kLeftAlt}, 140, 0, 0x08},
    {"the grey Up", 0, {0x48, 0, kGrey}, 72, 0, 0},
    {"Ctrl and the grey Up", 0, {0x48, 0, kGrey | kLeftCtrl}, 141, 0, 0x04},
    {"keypad 8 with Num Lock", 0, {0x48, L'8', NUMLOCK_ON}, 72, '8', 0x20},
    {"keypad 8 without Num Lock", 0, {0x48, 0, 0}, 72, 0, 0},
    {"keypad 5 without Num Lock", 0, {0x4C, 0, 0}, 76, 0, 0},
    {"keypad Enter with Alt", 0, {0x1C, L'\r', kGrey | kLeftAlt}, 166, 0, 0x08},
    {"keypad /", 0, {0x35, L'/', kGrey}, 53, '/', 0},
    {"Shift-Tab", kLeftShift, {0x0F, 0, SHIFT_PRESSED}, 15, 0, 0x02},
    {"Esc", 0, {0x01, 27, 0}, 1, 27, 0},
    {"e acute, in code page 437", 0, {0x1A, L'\u00e9', 0}, 26, 0x82, 0},
    {"AltGr-Q types @ on a German keyboard",
     0,
     {0x10, L'@', RIGHT_ALT_PRESSED | kLeftCtrl},
     16,
     '@',
     0x0C},
    {"a character sent without a key", 0, {0, L'z', 0}, 44, 'z', 0},
    {"Ins toggles the machine's Insert bit", 0, {0x52, 0, kGrey}, 82, 0, 0x80},
    {"Ins again", 0, {0x52, 0, kGrey}, 82, 0, 0},
};

TEST_F(ConsoleTest, KeysReadAsThePcGivesThem) {
  const std::wstring log = WorkFile(L"keys.log");
  ProgramRun run = Start(Paths["probe"], L"keys \"" + log + L"\"");
  ASSERT_TRUE(WaitForText(L"probe keys", DisplayLeft(), DisplayTop()));
  for (const KeyCase& c : kKeyCases) {
    if (c.ShiftKey != 0) WriteKeyEvent({c.ShiftKey, 0, SHIFT_PRESSED}, true);
    PressKey(c.Event);
    if (c.ShiftKey != 0) WriteKeyEvent({c.ShiftKey, 0, 0}, false);
  }
  // An Alt release that carries a character: typed on the keypad with Alt held.
  WriteKeyEvent({0x38, L'\u00e9', 0}, false);
  PressKey(kQuitKey);
  EXPECT_EQ(WaitForExit(run), 0);

  std::vector<unsigned char> bytes = ReadFileBytes(log);
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.Name);
    int scan = -1, character = -1, flags = -1;
    lines >> scan >> character >> flags;
    EXPECT_EQ(scan, c.ScanCode);
    EXPECT_EQ(character, c.Character);
    EXPECT_EQ(flags, c.Flags);
  }
  int scan = -1, character = -1, flags = -1;
  lines >> scan >> character >> flags;
  EXPECT_EQ(scan, 0) << "Alt and the keypad";
  EXPECT_EQ(character, 0x82);
  lines >> scan >> character >> flags;
  EXPECT_EQ(character, 'q') << "the Shift keys' own events gave no key press";
}

/* === Blinking and the cursor === */

TEST_F(ConsoleTest, BlinkingCellsShowTheirGlyphHalfTheTimeOverADarkBackground) {
  ProgramRun run = Start(Paths["probe"], L"blink");
  ASSERT_TRUE(WaitForText(L"probe blink", DisplayLeft(), DisplayTop()));
  bool seenOn = false;
  bool seenOff = false;
  for (DWORD waited = 0; waited < kScreenWaitMs && !(seenOn && seenOff); waited += kPollMs) {
    const std::vector<CHAR_INFO> cells = ReadWindow();
    const std::wstring blink = TextAt(cells, DisplayLeft() + 14, DisplayTop() + 7, 5);
    seenOn = seenOn || blink == L"BLINK";
    seenOff = seenOff || blink == L"     ";
    EXPECT_EQ(TextAt(cells, DisplayLeft() + 22, DisplayTop() + 7, 5), L"STILL");
    EXPECT_EQ(CellAt(cells, DisplayLeft() + 14, DisplayTop() + 7).Attributes, 0x1E)
        << "the blink bit is no bright background";
    Sleep(kPollMs);
  }
  EXPECT_TRUE(seenOn);
  EXPECT_TRUE(seenOff);
  PressKey(kQuitKey);
  EXPECT_EQ(WaitForExit(run), 0);
}

TEST_F(ConsoleTest, TheCursorStandsWhereTheMachineHasItInItsShapesSize) {
  ProgramRun run = Start(Paths["probe"], L"cursor");
  ASSERT_TRUE(WaitForText(L"probe cursor", DisplayLeft(), DisplayTop()));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  for (DWORD waited = 0; waited < kScreenWaitMs; waited += kPollMs) {
    GetConsoleScreenBufferInfo(ConsoleOutput, &info);
    GetConsoleCursorInfo(ConsoleOutput, &cursor);
    if (cursor.bVisible) break;
    Sleep(kPollMs);
  }
  const Window window = MeasureWindow();
  EXPECT_EQ(info.dwCursorPosition.X, window.Left + DisplayLeft() + 10);
  EXPECT_EQ(info.dwCursorPosition.Y, window.Top + DisplayTop() + 5);
  EXPECT_TRUE(cursor.bVisible);
  EXPECT_EQ(cursor.dwSize, 100u) << "scan lines 0-7: the whole cell";
  PressKey(kQuitKey);
  EXPECT_EQ(WaitForExit(run), 0);

  run = Start(Paths["probe"], L"keys");
  ASSERT_TRUE(WaitForText(L"probe keys", DisplayLeft(), DisplayTop()));
  GetConsoleCursorInfo(ConsoleOutput, &cursor);
  EXPECT_FALSE(cursor.bVisible) << "a hidden shape hides the cursor";
  PressKey(kQuitKey);
  EXPECT_EQ(WaitForExit(run), 0);
}

/* === The window's size === */

TEST_F(ConsoleTest, ALargerWindowCentresTheDisplayInTheBorderColour) {
  const Window window = MeasureWindow();
  if (window.Columns == kScreenCols && window.Rows == kScreenRows) {
    GTEST_SKIP() << "the window is 80x25";
  }
  const UserScreen user = WriteUserScreen();
  ProgramRun run = Start(Paths["probe"], L"keys");
  ASSERT_TRUE(WaitForText(L"probe keys", DisplayLeft(), DisplayTop()));
  const std::vector<CHAR_INFO> cells = ReadWindow();
  const int right = DisplayLeft() + kScreenCols;
  for (int row = 0; row < window.Rows; ++row) {
    for (int column = 0; column < window.Columns; ++column) {
      const bool inDisplay = column >= DisplayLeft() && column < right && row >= DisplayTop() &&
                             row < DisplayTop() + kScreenRows;
      if (inDisplay) continue;
      const CHAR_INFO& cell = CellAt(cells, column, row);
      ASSERT_TRUE(cell.Char.UnicodeChar == L' ' && cell.Attributes == 0)
          << "cell " << column << "," << row << " is not the border's (colour 0)";
    }
  }
  PressKey(kQuitKey);
  EXPECT_EQ(WaitForExit(run), 0);
  ExpectWindowIs(user, true);
  ExpectCursorAndModesAre(user);
}

class SmallWindowTest : public ConsoleTest {
 protected:
  bool WantsSmallWindow() const override { return true; }
};

TEST_F(SmallWindowTest, ShowsTheNoticeAndEscLeavesWithTheWindowBack) {
  const UserScreen user = WriteUserScreen();
  const Window window = MeasureWindow();
  ProgramRun run = Start(Paths["probe"], L"keys");
  const std::wstring needs = L"This program needs a console window of 80 x 25.";
  const int top = (window.Rows - 3) / 2;
  EXPECT_TRUE(WaitForText(needs, (window.Columns - static_cast<int>(needs.size())) / 2, top));
  const std::wstring size = L"This one is " + std::to_wstring(window.Columns) + L" x " +
                            std::to_wstring(window.Rows) + L".";
  EXPECT_EQ(TextAt(ReadWindow(), (window.Columns - static_cast<int>(size.size())) / 2, top + 1,
                   size.size()),
            size);
  PressKey(kEscKey);
  EXPECT_EQ(WaitForExit(run), 0);
  ExpectWindowIs(user, false);
  ExpectCursorAndModesAre(user);
}

/* === Plain text === */

TEST_F(ConsoleTest, PlainTextRunsThroughPipes) {
  ProgramRun run = Start(Paths["ordtour"], L"--text", {}, true);
  const char input[] = "\n\nq\n";
  DWORD written = 0;
  WriteFile(run.ToInput, input, sizeof input - 1, &written, nullptr);
  CloseHandle(run.ToInput);
  std::string output;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(run.FromOutput, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    output.append(buffer, got);
  }
  CloseHandle(run.FromOutput);
  EXPECT_EQ(WaitForExit(run), 0);

  const std::size_t promptStart = output.rfind('\n', output.size() - 2) + 1;
  const std::string prompt = output.substr(promptStart);
  EXPECT_NE(prompt.find("Enter"), std::string::npos) << prompt;
  std::string expected;
  for (int screen = 1; screen <= 3; ++screen) {
    const std::vector<unsigned char> golden = GoldenOf(screen);
    ASSERT_EQ(golden.size(), kScreenBytes);
    expected += ScreenText(golden.data()) + "\n" + prompt;
  }
  EXPECT_EQ(output, expected) << "the text of screens 1 to 3, each with the prompt";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t equals = argument.find('=');
    if (argument.rfind("--", 0) != 0 || equals == std::string::npos) continue;
    Paths[argument.substr(2, equals - 2)] = Widen(argument.substr(equals + 1));
  }
  for (const char* name : {"ordtour", "probe", "goldens", "key-summary", "work"}) {
    if (Paths.count(name) == 0) {
      std::fprintf(stderr, "console_driver: --%s=PATH is missing\n", name);
      return 2;
    }
  }
  // The tests' report goes to a file: written to the console, it would land in the window the
  // tests read.
  if (Paths.count("log") != 0) {
    _wfreopen(Paths["log"].c_str(), L"w", stdout);
    _dup2(_fileno(stdout), 2);
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};  // the programs' streams too
  ConsoleInput =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  ConsoleOutput =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(ConsoleOutput, &info)) {
    std::fprintf(stderr, "console_driver: no console (run it on a terminal)\n");
    return 2;
  }
  // Ctrl-C and Ctrl-Break sent to the console are for the program under test.
  SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
  return RUN_ALL_TESTS();
}
