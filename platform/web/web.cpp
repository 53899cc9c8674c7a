// The web back end of the platform layer: the tour compiled to WebAssembly, in a page. The
// machine is the shared one; this draws it on the page's canvas with the VGA look whenever the
// program waits, takes keystrokes from the page's keyboard events, and sleeps through Asyncify
// so that the program's blocking waits stay as they are. At every key wait the page also gets
// the display's text for its screen reader region; when the visitor asks for reduced motion,
// delays neither show nor wait, so that each animation goes straight to the frame shown at the
// next key wait (or at the end). The page side is page.js.
#include "platform/web/web.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/vga/vga.h"

namespace platform {

namespace {

namespace vga = platform::vga;

bool Monochrome = false;              // NO_COLOR: the monochrome look whatever the video mode
vga::Screen Shown;                    // the picture last drawn
std::uint8_t Pixels[vga::kPixels];    // that picture as colour indices
std::uint8_t Rgba[vga::kPixels * 4];  // and as the canvas's RGBA pixels
constexpr int kNoKey = -1;            // what the page's wait gives when the time ran out
constexpr int kWaitForever = -1;      // a key wait without a time limit
constexpr char kProgramPath[] = "/ordtour/ordtour";  // the embedded files are beside it

// What a present is, for the page's record of frames.
enum PresentKind : int { kRedraw = 0, kDelayFrame = 1, kKeyWaitFrame = 2, kEndFrame = 3 };

// The page's side (page.js), as JavaScript: clang-format would take it for C++.
// clang-format off

// Draws the picture on the canvas, the border (0xRRGGBB) around it, and tells the page what it
// shows.
EM_JS(void, PageShow, (const std::uint8_t* rgba, const std::uint8_t* cells, int kind, int border), {
  Module.ordtourPage.show(HEAPU8.subarray(rgba, rgba + 720 * 400 * 4),
                          HEAPU8.subarray(cells, cells + 4000), kind, border);
});

// Waits up to ms milliseconds (-1: no limit) for a key when takeKey, else just sleeps; the
// packed key (scan code << 16 | character << 8 | shift flags) or -1 when the time ran out.
EM_ASYNC_JS(int, PageWait, (int ms, int takeKey), {
  return await Module.ordtourPage.wait(ms, takeKey);
});

// The page setting of that name (from its query string); a new malloc'd string, never null.
EM_JS(char*, PageSetting, (const char* name), {
  const value = Module.ordtourPage.setting(UTF8ToString(name));
  const length = lengthBytesUTF8(value) + 1;
  const text = _malloc(length);
  stringToUTF8(value, text, length);
  return text;
});

// Gives the page the display's text (UTF-8, ScreenText) to be read aloud.
EM_JS(void, PageRead, (const char* text), { Module.ordtourPage.read(UTF8ToString(text)); });

// Whether the visitor's system asks for reduced motion, now.
EM_JS(int, PageReducedMotion, (), { return Module.ordtourPage.reducedMotion() ? 1 : 0; });

EM_JS(void, PageBell, (), { Module.ordtourPage.bell(); });
EM_JS(void, PageEnded, (int exitCode), { Module.ordtourPage.ended(exitCode); });

// Suspends the program for good, without unwinding it through an exception: the page drops it
// and starts a fresh one to start again.
EM_ASYNC_JS(void, PageStop, (), { await new Promise(() => {}); });

// clang-format on

// Blinking characters and the cursor change phase with the clock, as the display's counters do.
bool PhaseVisible(double nowMs, int halfPeriodMs) {
  return static_cast<long long>(nowMs / halfPeriodMs) % 2 == 0;
}

// Milliseconds until the next change of the picture's blink or cursor phase; kWaitForever when
// nothing on it blinks.
int MsToPhaseChange(double nowMs) {
  const bool cursorOn =
      CursorShapeShown() && Shown.CursorColumn < kScreenCols && Shown.CursorRow < kScreenRows;
  bool blinks = false;
  for (std::size_t i = 1; i < kScreenBytes && !blinks; i += 2)
    blinks = (Shown.Cells[i] & kBlinkBit) != 0;
  if (!blinks && !cursorOn) return kWaitForever;
  const int period = cursorOn ? vga::kCursorHalfPeriodMs : kBlinkHalfPeriodMs;
  return period - static_cast<int>(static_cast<long long>(nowMs) % period);
}

// Draws the machine's display as it is now and hands it to the page.
void Present(PresentKind kind) {
  const double now = emscripten_get_now();
  std::memcpy(Shown.Cells.data(), Machine.Cells, kScreenBytes);
  Shown.Monochrome = Monochrome || Machine.VideoMode == kMonochromeMode;
  Shown.BlinkVisible = PhaseVisible(now, kBlinkHalfPeriodMs);
  // The end shows the display as the program left it, without a cursor.
  Shown.CursorVisible = kind != kEndFrame && PhaseVisible(now, vga::kCursorHalfPeriodMs);
  Shown.CursorColumn = Machine.CursorColumns[0];
  Shown.CursorRow = Machine.CursorRows[0];
  Shown.CursorStart = Machine.CursorStartLine;
  Shown.CursorEnd = Machine.CursorEndLine;
  vga::DrawScreen(Shown, Pixels);
  vga::ToRgba(Pixels, vga::kPixels, Rgba);
  const std::uint32_t border = Shown.Monochrome ? 0 : kVgaPalette[Machine.Border & 0x0F];
  PageShow(Rgba, Shown.Cells.data(), kind, static_cast<int>(border));
}

// Keeps the display shown, blinking included, until the deadline (no deadline: kWaitForever)
// or, when takeKey, a key; the packed key or kNoKey.
int WaitShowing(double deadline, bool takeKey) {
  for (;;) {
    const double now = emscripten_get_now();
    int ms = MsToPhaseChange(now);
    if (deadline >= 0) {
      const double left = deadline - now;
      if (left <= 0) return kNoKey;
      if (ms == kWaitForever || left < ms) ms = static_cast<int>(left + 0.999);
    }
    const int key = PageWait(ms, takeKey ? 1 : 0);
    if (key != kNoKey) return key;
    Present(kRedraw);
  }
}

}  // namespace

/* === The back-end contract === */

BackEndUsage UsageOfBackEnd() {
  return {"web page", ""};  // the page has its own help line; the program is given no options
}

void StartBackEnd(Showing) {
  ResetMachineState();
  Monochrome = !GetEnvironment("NO_COLOR").empty();
  if (Monochrome) Machine.VideoMode = kMonochromeMode;
}

KeyPress ReadKeyPress() {
  PageRead(ScreenText(Machine.Cells).c_str());
  Present(kKeyWaitFrame);
  const int key = WaitShowing(-1, true);
  return {{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8)},
          static_cast<std::uint8_t>(key)};
}

bool ReadHeldShiftFlags(std::uint8_t&) {
  return false;  // a page learns the modifiers only with a key
}

// Under reduced motion a delay neither shows the display nor waits: an animation's frames pass
// unseen, and the next key wait (or the end) shows its last.
void Delay(unsigned milliseconds) {
  if (PageReducedMotion()) return;
  Present(kDelayFrame);
  if (milliseconds > 0) WaitShowing(emscripten_get_now() + milliseconds, false);
}

void SoundBell() {
  PageBell();
}

std::string GetEnvironment(const char* name) {
  char* value = PageSetting(name);
  std::string text(value);
  std::free(value);
  return text;
}

std::string ProgramPath() {
  return kProgramPath;
}

[[noreturn]] void FinishProgram(int exitCode) {
  Present(kEndFrame);
  PageEnded(exitCode);
  PageStop();
  std::abort();  // not reached: the program sleeps for ever
}

}  // namespace platform

/* === Called by the page === */

namespace {

constexpr std::size_t kKeyTextBytes = 64;
char KeyText[kKeyTextBytes];  // a keydown event's key and code values, as the page wrote them

}  // namespace

// Where the page writes a keydown event's key value and then its code value (UTF-8, one after
// the other) before it calls OrdtourKeyOf: a plain call, safe while the program sleeps.
extern "C" EMSCRIPTEN_KEEPALIVE char* OrdtourKeyText() {
  return KeyText;
}

// The packed keystroke of the event in KeyText (platform::web::PackedKeyOf).
extern "C" EMSCRIPTEN_KEEPALIVE int OrdtourKeyOf(int keyLength, int codeLength, int modifiers) {
  if (keyLength < 0 || codeLength < 0 ||
      static_cast<std::size_t>(keyLength) + static_cast<std::size_t>(codeLength) > kKeyTextBytes) {
    return -1;
  }
  const std::string_view key(KeyText, static_cast<std::size_t>(keyLength));
  const std::string_view code(KeyText + keyLength, static_cast<std::size_t>(codeLength));
  return platform::web::PackedKeyOf(key, code, static_cast<unsigned>(modifiers));
}
