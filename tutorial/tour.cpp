// The spine of the tour: start-up, the twenty screens in their order, the page break and the
// two ways out.
#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tutorial/tutorial.h"

namespace tutorial {

namespace {

// One screen from 2 to 19: what is built for it, then the page it is shown from after the page
// break of the screen before. Some steps build a page that a later screen shows.
struct TourStep {
  void (*Build)();  // builds pages before the text screen; nullptr for none
  int TextScreen;   // the text screen then built on page 6; 0 (DrawTextScreen skips it) for none
  std::uint8_t ShownPage;
};

void LoadKeySummary() {
  screen::LoadScreen(kKeySummaryFile, kSummaryPage);
}

constexpr TourStep kTourSteps[] = {
    {[] { DrawTemplateDemo(kTitlePage); }, 2, kDrawingPage},  // 2; page 1 for 6 and 7
    {nullptr, 3, kDrawingPage},
    {DrawSampleListing, 0, kDrawingPage},  // 4
    {DrawFieldNumbering, 0, kDrawingPage},
    {DrawTemplateMarking, 0, kDrawingPage},
    {DrawInputEditor, 0, kDrawingPage},  // 7
    {LoadKeySummary, 0, kSummaryPage},   // 8
    {nullptr, 9, kDrawingPage},
    {nullptr, 10, kDrawingPage},
    {nullptr, 11, kDrawingPage},
    {nullptr, 12, kDrawingPage},
    {nullptr, 13, kDrawingPage},
    {nullptr, 14, kDrawingPage},
    {nullptr, 15, kDrawingPage},
    // The review screens are drawn long before they are shown, right after screens 15 and 16.
    {[] { DrawReviewProcedure(kProcedurePage); }, 16, kDrawingPage},
    {[] { DrawReviewExample(kExamplePage); }, 17, kDrawingPage},
    {nullptr, 0, kProcedurePage},  // 18
    {nullptr, 0, kExamplePage},    // 19
};

}  // namespace

void PageBreak() {
  if (keyboard::ReadKeyCode() == keyboard::kEsc) LeaveTour();
}

void SkipMissingScreen() {
  screen::HookName = screen::kGiveUpName;
}

void LeaveTour() {
  screen::CopyPage(kUserPage, 0);
  screen::RestoreCursor(-1);
  keyboard::ShowCursor();
  platform::EndProgram(0);
}

void RunTour() {
  screen::AllocatePages(8);
  keyboard::HideCursor();
  screen::CopyPage(0, kUserPage);
  screen::MissingFileHook = SkipMissingScreen;

  DrawTitleSequence();
  ShowWelcomeScreen();  // screen 1
  for (const TourStep& step : kTourSteps) {
    if (step.Build != nullptr) step.Build();
    DrawTextScreen(step.TextScreen);
    PageBreak();
    screen::CopyPage(step.ShownPage, 0);
  }
  PrepareClosingScreen();
  PageBreak();
  RunClosing();  // screen 20
}

}  // namespace tutorial
