// The Windows console back end of the platform layer: the back-end contract of pc.h made
// from the Win32 console, whose cells are the PC's own (a character and an attribute of the same
// bits) and whose key events carry the PC's scan codes. Page 0 is the 80x25 region of the
// console window where the display is drawn, read at start, so that the user's screen is on it
// as on the PC. The rest of the window, the cursor and the console's modes are saved at start and
// put back at every end: Esc, the last key, Ctrl-C, Ctrl-Break, the window closed, a run-time
// error, a crash. In plain text (Showing::kText) it takes nothing: each key wait writes the
// display's text and reads a line.
#include "platform/console/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/pc/text_display.h"
#include "platform/platform.h"
#include "platform/program/text_wait.h"
#include "platform/windows/windows_system.h"

namespace platform {

using namespace console;  // the pure parts: key events, cursor sizes

namespace {

/* === State === */

// A rectangle of the console's screen buffer: the window, in buffer coordinates.
struct Area {
  SHORT Left = 0;
  SHORT Top = 0;
  SHORT Columns = 0;
  SHORT Rows = 0;
  bool operator==(const Area&) const = default;
};

bool Started = false;                   // StartPlatform has taken the console
bool PlainText = false;                 // Showing::kText: lines of text, no console
std::atomic<bool> ConsoleTaken{false};  // the console is in the program's modes now
HANDLE Input = INVALID_HANDLE_VALUE;    // the console's input (CONIN$)
HANDLE Output = INVALID_HANDLE_VALUE;   // the console's active screen buffer (CONOUT$)
HANDLE WakeEvent = nullptr;             // the control handler sets it to end a wait
DWORD SavedInputMode = 0;               // the console's modes before the program
DWORD SavedOutputMode = 0;
CONSOLE_CURSOR_INFO SavedCursor{};  // the cursor's size and visibility before the program
COORD SavedCursorPlace{};           // its place in the buffer
Area Window;                        // the window as last measured
Area SavedArea;                     // the window whose cells are saved
std::vector<CHAR_INFO> SavedCells;  // the saved window's cells, row-major
ShiftKeysHeld ShiftKeys;            // which Shift keys the key events said are held
std::deque<KeyPress> Keys;          // key presses read but not yet taken

std::array<CHAR_INFO, kScreenCols * kScreenRows> Shown{};  // the display as drawn, when ShownValid
bool ShownValid = false;            // false: the window's contents are unknown
std::uint8_t ShownBorder = 0;       // the border colour drawn around the display
CONSOLE_CURSOR_INFO ShownCursor{};  // the cursor as last set, when ShownValid
COORD ShownCursorPlace{};
bool NoticeShown = false;  // the too-small notice is in the window

std::atomic<bool> InterruptPending{false};  // Ctrl-C, Ctrl-Break or the window closed came

int StderrCopy = -1;      // the C runtime's descriptor of a temporary file holding standard error
int OriginalStderr = -1;  // standard error as the program found it
HANDLE OriginalStderrHandle = INVALID_HANDLE_VALUE;

constexpr int kInputBatch = 64;                   // input records read at once
constexpr char kDeviceName[] = "console window";  // what the too-small notice calls it

/* === Cells === */

// The console cell that shows a display cell: the character's glyph (a blank while a blinking
// cell is in its dark half), the attribute as it is but for the blink bit, which the console
// would take as a bright background.
CHAR_INFO CellOf(std::uint8_t character, std::uint8_t attribute, bool blinkVisible) {
  CHAR_INFO cell{};
  const bool blinkedOff = (attribute & kBlinkBit) != 0 && !blinkVisible;
  const char32_t glyph = blinkedOff ? U' ' : GlyphOf(character);
  cell.Char.UnicodeChar = static_cast<WCHAR>(glyph);  // code page 437's glyphs are all in UCS-2
  cell.Attributes = static_cast<WORD>(attribute & ~kBlinkBit);
  return cell;
}

// The display cell of a console cell: its character in code page 437 (the glyph of a control
// character too; '?' for a character the code page has not), its attribute's PC byte.
void DisplayCellOf(const CHAR_INFO& cell, unsigned char* out) {
  const char32_t glyph = cell.Char.UnicodeChar;
  std::uint8_t character = '?';
  if (!Cp437Of(glyph, character)) {
    for (int c = 1; c < 0x20; ++c) {
      if (GlyphOf(static_cast<std::uint8_t>(c)) == glyph) character = static_cast<std::uint8_t>(c);
    }
    if (glyph == GlyphOf(0x7F)) character = 0x7F;
  }
  out[0] = character;
  out[1] = static_cast<unsigned char>(cell.Attributes & 0xFF);
}

bool SameCell(const CHAR_INFO& a, const CHAR_INFO& b) {
  return a.Char.UnicodeChar == b.Char.UnicodeChar && a.Attributes == b.Attributes;
}

/* === The console's window === */

bool MeasureWindow(Area& area) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Output, &info)) return false;
  area.Left = info.srWindow.Left;
  area.Top = info.srWindow.Top;
  area.Columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  area.Rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  return true;
}

bool WindowTooSmall() {
  return GridTooSmall(Window.Columns, Window.Rows);
}

// Reads or writes a rectangle of cells (row-major, columns wide), a row at a time: the console
// limits one call's size.
SMALL_RECT RowOfCells(SHORT left, SHORT top, SHORT columns, SHORT row) {
  return {left, static_cast<SHORT>(top + row), static_cast<SHORT>(left + columns - 1),
          static_cast<SHORT>(top + row)};
}

void ReadCells(SHORT left, SHORT top, SHORT columns, SHORT rows, CHAR_INFO* cells) {
  for (SHORT row = 0; row < rows; ++row) {
    SMALL_RECT rect = RowOfCells(left, top, columns, row);
    ReadConsoleOutputW(Output, cells + row * columns, COORD{columns, 1}, COORD{0, 0}, &rect);
  }
}

void WriteCells(SHORT left, SHORT top, SHORT columns, SHORT rows, const CHAR_INFO* cells) {
  for (SHORT row = 0; row < rows; ++row) {
    SMALL_RECT rect = RowOfCells(left, top, columns, row);
    WriteConsoleOutputW(Output, cells + row * columns, COORD{columns, 1}, COORD{0, 0}, &rect);
  }
}

void SaveWindow() {
  SavedArea = Window;
  SavedCells.assign(static_cast<std::size_t>(Window.Columns) * Window.Rows, CHAR_INFO{});
  ReadCells(Window.Left, Window.Top, Window.Columns, Window.Rows, SavedCells.data());
}

// The saved cell under a cell of the display, where it is drawn in the saved window; false
// for one outside it.
bool SavedCellUnder(int column, int row, CHAR_INFO& cell) {
  const DisplayPlacement at = PlacementIn(SavedArea.Columns, SavedArea.Rows);
  const int x = at.Left + column;
  const int y = at.Top + row;
  if (x < 0 || y < 0 || x >= SavedArea.Columns || y >= SavedArea.Rows) return false;
  cell = SavedCells[static_cast<std::size_t>(y) * SavedArea.Columns + x];
  return true;
}

// Puts the saved window back; where keepDisplay, all but the display's region, which shows
// the program's last display.
void RestoreWindow(bool keepDisplay) {
  if (SavedCells.empty()) return;
  std::vector<CHAR_INFO> cells = SavedCells;
  if (keepDisplay) {
    const DisplayPlacement at = PlacementIn(SavedArea.Columns, SavedArea.Rows);
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenCols; ++column) {
        const int x = at.Left + column;
        const int y = at.Top + row;
        if (x < 0 || y < 0 || x >= SavedArea.Columns || y >= SavedArea.Rows) continue;
        cells[static_cast<std::size_t>(y) * SavedArea.Columns + x] =
            Shown[static_cast<std::size_t>(row) * kScreenCols + column];
      }
    }
  }
  WriteCells(SavedArea.Left, SavedArea.Top, SavedArea.Columns, SavedArea.Rows, cells.data());
}

// The window changed size or place: the saved cells go back where they were, the new window's
// are saved, and everything is drawn again.
void FollowWindow() {
  Area now;
  if (!MeasureWindow(now) || now == Window) return;
  RestoreWindow(false);
  Window = now;
  SaveWindow();
  ShownValid = false;
  NoticeShown = false;
}

/* === Putting the console back (safe from the control handler's thread and a crash) === */

void RestoreConsole(bool keepDisplay) {
  if (!ConsoleTaken.exchange(false)) return;
  RestoreWindow(keepDisplay);
  SetConsoleCursorPosition(Output, SavedCursorPlace);
  SetConsoleCursorInfo(Output, &SavedCursor);
  SetConsoleMode(Input, SavedInputMode);
  SetConsoleMode(Output, SavedOutputMode);
}

// What the program wrote to standard error while the console was taken goes to the real
// standard error once the window is back, so that it can be read where the user's prompt is.
void ReplayStderr() {
  if (StderrCopy < 0) return;
  std::fflush(stderr);
  SetStdHandle(STD_ERROR_HANDLE, OriginalStderrHandle);
  _dup2(OriginalStderr, kStandardError);
  _lseek(StderrCopy, 0, SEEK_SET);
  std::string held;  // whole, so that no character is cut in two on its way to the console
  char buffer[4096];
  for (int got = 0; (got = _read(StderrCopy, buffer, sizeof buffer)) > 0;) held.append(buffer, got);
  WriteStream(kStandardError, held.data(), held.size());
  _close(StderrCopy);
  StderrCopy = -1;
}

// A file of the user's temporary folder that goes when it is closed; INVALID_HANDLE_VALUE when
// none can be made.
HANDLE OpenScratchFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"ord", 0, name) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Standard error, when it is the console, goes to a temporary file while the console is taken:
// written into the window, a line would land in the display.
void CaptureStderr() {
  OriginalStderrHandle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (OriginalStderrHandle == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(OriginalStderrHandle, &mode)) {
    return;
  }
  const HANDLE scratch = OpenScratchFile();
  if (scratch == INVALID_HANDLE_VALUE) return;
  const int copyFd = _open_osfhandle(reinterpret_cast<intptr_t>(scratch), _O_RDWR | _O_BINARY);
  if (copyFd < 0) {
    CloseHandle(scratch);
    return;
  }
  OriginalStderr = _dup(kStandardError);
  if (OriginalStderr < 0 || _dup2(copyFd, kStandardError) != 0) {
    _close(copyFd);
    return;
  }
  SetStdHandle(STD_ERROR_HANDLE, windows::HandleOf(kStandardError));
  StderrCopy = copyFd;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RestoreConsole(false);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Ctrl-C and Ctrl-Break end the program through its exit chain, at its next wait; so does the
// window's closing, whose handler must not return before then (the system ends the process
// when it does).
BOOL WINAPI OnControl(DWORD event) {
  InterruptPending = true;
  SetEvent(WakeEvent);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(INFINITE);
  }
  return TRUE;
}

/* === The display === */

void DrawNotice() {
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(Window.Columns) * Window.Rows,
                               CellOf(' ', kBlankAttribute, true));
  const auto lines = SizeNoticeLines(kDeviceName, Window.Columns, Window.Rows);
  const int top = std::max(0, (Window.Rows - kSizeNoticeLines) / 2);
  for (int i = 0; i < kSizeNoticeLines && top + i < Window.Rows; ++i) {
    const std::string text =
        lines[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(Window.Columns));
    const int left = (Window.Columns - static_cast<int>(text.size())) / 2;
    for (std::size_t c = 0; c < text.size(); ++c) {
      cells[static_cast<std::size_t>(top + i) * Window.Columns + left + c].Char.UnicodeChar =
          static_cast<WCHAR>(static_cast<unsigned char>(text[c]));
    }
  }
  WriteCells(Window.Left, Window.Top, Window.Columns, Window.Rows, cells.data());
  CONSOLE_CURSOR_INFO hidden = SavedCursor;
  hidden.bVisible = FALSE;
  SetConsoleCursorInfo(Output, &hidden);
}

// The whole window: the border colour around the display, the display's cells.
void DrawWholeWindow(const std::array<CHAR_INFO, kScreenCols * kScreenRows>& next) {
  const DisplayPlacement at = PlacementIn(Window.Columns, Window.Rows);
  CHAR_INFO border{};
  border.Char.UnicodeChar = L' ';
  border.Attributes = static_cast<WORD>((Machine.Border & 0x0F) << 4);
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(Window.Columns) * Window.Rows, border);
  for (int row = 0; row < kScreenRows; ++row) {
    std::copy_n(
        next.begin() + row * kScreenCols, kScreenCols,
        cells.begin() + static_cast<std::ptrdiff_t>(at.Top + row) * Window.Columns + at.Left);
  }
  WriteCells(Window.Left, Window.Top, Window.Columns, Window.Rows, cells.data());
}

// Each run of changed cells in a row, written at once.
void DrawChangedCells(const std::array<CHAR_INFO, kScreenCols * kScreenRows>& next) {
  const DisplayPlacement at = PlacementIn(Window.Columns, Window.Rows);
  for (int row = 0; row < kScreenRows; ++row) {
    const std::size_t first = static_cast<std::size_t>(row) * kScreenCols;
    for (int column = 0; column < kScreenCols;) {
      if (SameCell(next[first + column], Shown[first + column])) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < kScreenCols && !SameCell(next[first + end], Shown[first + end])) ++end;
      WriteCells(static_cast<SHORT>(Window.Left + at.Left + column),
                 static_cast<SHORT>(Window.Top + at.Top + row), static_cast<SHORT>(end - column), 1,
                 next.data() + first + column);
      column = end;
    }
  }
}

// The cursor: shown where the machine shows it (on the display, its shape not hidden), its
// size the shape's share of the cell.
void UpdateCursor() {
  const std::uint8_t column = Machine.CursorColumns[0];
  const std::uint8_t row = Machine.CursorRows[0];
  const bool show = CursorShapeShown() && column < kScreenCols && row < kScreenRows;
  CONSOLE_CURSOR_INFO info{};
  info.dwSize =
      show ? CursorPercentOf(Machine.CursorStartLine, Machine.CursorEndLine, Machine.VideoMode)
           : ShownCursor.dwSize;
  if (info.dwSize == 0) info.dwSize = SavedCursor.dwSize;
  info.bVisible = show ? TRUE : FALSE;
  const DisplayPlacement at = PlacementIn(Window.Columns, Window.Rows);
  const COORD place{static_cast<SHORT>(Window.Left + at.Left + (show ? column : 0)),
                    static_cast<SHORT>(Window.Top + at.Top + (show ? row : 0))};
  const bool placeChanged = place.X != ShownCursorPlace.X || place.Y != ShownCursorPlace.Y;
  if (!ShownValid || (show && placeChanged)) SetConsoleCursorPosition(Output, place);
  if (!ShownValid || info.dwSize != ShownCursor.dwSize || info.bVisible != ShownCursor.bVisible) {
    SetConsoleCursorInfo(Output, &info);
  }
  ShownCursor = info;
  if (show || !ShownValid) ShownCursorPlace = place;
}

// Brings the window up to date with the display memory. At the end (last), the cells that the
// program left as they were read at start show as the console had them, exactly.
void Present(bool last = false) {
  FollowWindow();
  if (WindowTooSmall()) {
    if (!NoticeShown) DrawNotice();
    NoticeShown = true;
    ShownValid = false;
    return;
  }
  const bool visible = last || BlinkVisibleAt(MonotonicMilliseconds());
  std::array<CHAR_INFO, kScreenCols * kScreenRows> next{};
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenCols; ++column) {
      const unsigned char* cell = Machine.Cells + CellOffset(column, row);
      CHAR_INFO& shown = next[static_cast<std::size_t>(row) * kScreenCols + column];
      shown = CellOf(cell[0], cell[1], visible);
      CHAR_INFO saved{};
      unsigned char savedBytes[2] = {};
      if (last && SavedCellUnder(column, row, saved)) {
        DisplayCellOf(saved, savedBytes);
        if (savedBytes[0] == cell[0] && savedBytes[1] == cell[1]) shown = saved;
      }
    }
  }
  if (!ShownValid || ShownBorder != Machine.Border) {
    DrawWholeWindow(next);
  } else {
    DrawChangedCells(next);
  }
  UpdateCursor();
  Shown = next;
  ShownBorder = Machine.Border;
  ShownValid = true;
  NoticeShown = false;
}

/* === Keyboard input === */

void TakeKeyEvent(const KEY_EVENT_RECORD& record) {
  ConsoleKey key;
  key.Down = record.bKeyDown != FALSE;
  key.ScanCode = record.wVirtualScanCode;
  key.Character = static_cast<char16_t>(record.uChar.UnicodeChar);
  key.ControlState = record.dwControlKeyState;
  FollowShiftKeys(key, ShiftKeys);
  KeyPress press{};
  if (!KeyPressOf(key, ShiftKeys, press)) return;
  if (press.Key.Character == kCharCtrlC) EndProgram(kInterruptExit);  // Ctrl-C as a key
  const int repeats = key.Down ? std::max<int>(1, record.wRepeatCount) : 1;
  for (int i = 0; i < repeats; ++i) Keys.push_back(press);
}

void EndIfInterrupted() {
  if (InterruptPending.exchange(false)) EndProgram(kInterruptExit);
}

// Waits up to timeoutMs (-1: no limit) for input or a control event, and takes the key presses
// and resizes that came.
void WaitRound(int timeoutMs) {
  EndIfInterrupted();
  const HANDLE waits[] = {Input, WakeEvent};
  const DWORD ready = WaitForMultipleObjects(
      2, waits, FALSE, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
  EndIfInterrupted();
  if (ready == WAIT_FAILED) EndProgram(kEndOfInputExit);
  if (ready != WAIT_OBJECT_0) return;
  INPUT_RECORD records[kInputBatch];
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(Input, &count)) EndProgram(kEndOfInputExit);
  if (count == 0) return;
  if (!ReadConsoleInputW(Input, records, kInputBatch, &count)) EndProgram(kEndOfInputExit);
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType == KEY_EVENT) TakeKeyEvent(records[i].Event.KeyEvent);
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) ShownValid = false;
  }
}

// While the window is too small, shows the notice and waits; Esc there ends the program.
void WaitWhileTooSmall() {
  Present();
  while (WindowTooSmall()) {
    const std::size_t before = Keys.size();
    WaitRound(kBlinkHalfPeriodMs);  // a window's resize may send no event: measured again
    while (Keys.size() > before) {
      const KeyPress key = Keys.back();
      Keys.pop_back();
      if (key.Key.Character == kCharEsc) EndProgram(0);
    }
    Present();
  }
}

// Keeps the display current until the deadline (or a key, when untilKey).
void WaitUntil(std::int64_t deadline, bool untilKey) {
  for (;;) {
    WaitWhileTooSmall();
    if (untilKey && !Keys.empty()) return;
    // The window is measured again now and then: a resize sends no event in every console.
    int timeout = 2 * kBlinkHalfPeriodMs;
    if (deadline >= 0) {
      const std::int64_t left = deadline - MonotonicMilliseconds();
      if (left <= 0) return;
      timeout = static_cast<int>(std::min<std::int64_t>(left, timeout));
    }
    if (AnyCellBlinks(Machine.Cells))
      timeout = std::min(timeout, MsToBlinkChange(MonotonicMilliseconds()));
    WaitRound(timeout);
    Present();
  }
}

/* === Start-up === */

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

[[noreturn]] void RefuseConsole(const char* why) {
  WriteFailure(RefusalText(why, NameOfProgram()));
  EndProgram(kRefusedExit);
}

// The user's screen onto page 0: the cells of the window's region where the display is drawn
// (blanks where the window does not reach), and the cursor, where it stands in that region.
void ReadUserScreen() {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenCols; ++column) {
      CHAR_INFO cell{};
      unsigned char* out = Machine.Cells + CellOffset(column, row);
      if (SavedCellUnder(column, row, cell)) {
        DisplayCellOf(cell, out);
      } else {
        out[0] = kBlankCharacter;
        out[1] = kBlankAttribute;
      }
    }
  }
  const DisplayPlacement at = PlacementIn(Window.Columns, Window.Rows);
  const int column = SavedCursorPlace.X - Window.Left - at.Left;
  const int row = SavedCursorPlace.Y - Window.Top - at.Top;
  if (column >= 0 && column < kScreenCols && row >= 0 && row < kScreenRows) {
    Machine.CursorColumns[0] = static_cast<std::uint8_t>(column);
    Machine.CursorRows[0] = static_cast<std::uint8_t>(row);
  }
  CursorLinesOf(SavedCursor.dwSize, Machine.CursorStartLine, Machine.CursorEndLine);
  if (!SavedCursor.bVisible) Machine.CursorStartLine |= kCursorHiddenBit;
}

}  // namespace

BackEndUsage UsageOfBackEnd() {
  return {kDeviceName,
          "  Ctrl-C            end the program at once\n"
          "  Ctrl-Break        the same\n"};
}

void StartBackEnd(Showing showing) {
  if (showing == Showing::kText) {
    PlainText = true;  // standard input and output as they are, whatever they are
    ResetMachineState();
    return;
  }
  Input = OpenConsole(L"CONIN$");
  Output = OpenConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (Input == INVALID_HANDLE_VALUE || Output == INVALID_HANDLE_VALUE ||
      !GetConsoleScreenBufferInfo(Output, &info) || !GetConsoleMode(Input, &SavedInputMode)) {
    RefuseConsole("there is no console to draw on");
  }
  GetConsoleMode(Output, &SavedOutputMode);
  GetConsoleCursorInfo(Output, &SavedCursor);
  SavedCursorPlace = info.dwCursorPosition;
  WakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (WakeEvent == nullptr) RefuseConsole("cannot make an event");

  ResetMachineState();
  if (!GetEnvironment("NO_COLOR").empty()) Machine.VideoMode = kMonochromeMode;
  MeasureWindow(Window);
  SaveWindow();
  ReadUserScreen();

  // Keys come as key events, Ctrl-C among them; no echo, no line editing, no mouse selection.
  DWORD inputMode = ENABLE_WINDOW_INPUT;
  if (SavedInputMode & ENABLE_EXTENDED_FLAGS) inputMode |= ENABLE_EXTENDED_FLAGS;
  std::fflush(stdout);
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
  // Code that calls exit() itself, bypassing FinishProgram, still leaves the console as it was.
  std::atexit([] {
    RestoreConsole(false);
    ReplayStderr();
  });
  CaptureStderr();
  ConsoleTaken = true;
  SetConsoleMode(Input, inputMode);
  // Cells are written as cells; the bell alone goes out as text, and is sounded, not shown.
  SetConsoleMode(Output, ENABLE_PROCESSED_OUTPUT);
  ShownValid = false;
  Started = true;
}

/* === Keyboard === */

KeyPress ReadKeyPress() {
  if (PlainText) return WaitForTextLine(Machine.Cells);
  WaitUntil(-1, true);
  const KeyPress press = Keys.front();
  Keys.pop_front();
  return press;
}

bool ReadHeldShiftFlags(std::uint8_t&) {
  return false;  // each key event carries the flags it came with
}

/* === The bell and delays === */

void SoundBell() {
  if (PlainText || !Started) return;  // plain text stays text
  DWORD written = 0;
  WriteConsoleW(Output, L"\a", 1, &written, nullptr);
}

void Delay(unsigned milliseconds) {
  if (PlainText) return;  // an animation's frames pass unseen; the next key wait shows its last
  if (!Started) {
    Sleep(milliseconds);
    return;
  }
  WaitUntil(MonotonicMilliseconds() + milliseconds, false);
  Present();
}

/* === Environment and program path === */

std::string GetEnvironment(const char* name) {
  const std::wstring wideName = windows::WideOf(name);
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (length == 0) return std::string();
  std::wstring value(length, L'\0');
  const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), length);
  return got == 0 || got >= length ? std::string()
                                   : windows::Utf8Of(std::wstring_view(value.data(), got));
}

std::string ProgramPath() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::string();
  return windows::Utf8Of(std::wstring_view(path.data(), length));
}

/* === Program end === */

[[noreturn]] void FinishProgram(int exitCode) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (ConsoleTaken) {
    Area now;
    const bool shows = Started && MeasureWindow(now) && !GridTooSmall(now.Columns, now.Rows);
    if (shows) Present(true);
    RestoreConsole(shows);
  }
  ReplayStderr();
  EndProcess(exitCode);
}

}  // namespace platform
