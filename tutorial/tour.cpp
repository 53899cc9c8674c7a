// The spine of the tour: start-up, the twenty screens in their order, the page break and the
// two ways out.
#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tutorial/tutorial.h"

namespace tutorial {

namespace {

// Shows a prepared page after the page break of the screen before it.
void ShowAfterBreak(std::uint8_t page) {
  PageBreak();
  screen::CopyPage(page, 0);
}

}  // namespace

void PageBreak() {
  if (keyboard::ReadKeyCode() == keyboard::kEsc) LeaveTour();
}

void SkipMissingScreen() {
  screen::HookName = "RETURN";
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

  DrawTemplateDemo(kTitlePage);
  DrawTextScreen(2);
  ShowAfterBreak(kDrawingPage);
  DrawTextScreen(3);
  ShowAfterBreak(kDrawingPage);
  DrawSampleListing();
  ShowAfterBreak(kDrawingPage);  // screen 4
  DrawFieldNumbering();
  ShowAfterBreak(kDrawingPage);
  DrawTemplateMarking();
  ShowAfterBreak(kDrawingPage);
  DrawInputEditor();
  ShowAfterBreak(kDrawingPage);  // screen 7

  screen::LoadScreen(kKeySummaryFile, kSummaryPage);
  ShowAfterBreak(kSummaryPage);  // screen 8

  DrawTextScreen(9);
  ShowAfterBreak(kDrawingPage);
  DrawTextScreen(10);
  ShowAfterBreak(kDrawingPage);
  DrawTextScreen(11);
  ShowAfterBreak(kDrawingPage);
  DrawTextScreen(12);
  ShowAfterBreak(kDrawingPage);
  DrawTextScreen(13);
  ShowAfterBreak(kDrawingPage);
  DrawTextScreen(14);
  ShowAfterBreak(kDrawingPage);
  DrawTextScreen(15);
  ShowAfterBreak(kDrawingPage);
  // The review screens are drawn long before they are shown, right after screens 15 and 16.
  DrawReviewProcedure(kProcedurePage);
  DrawTextScreen(16);
  ShowAfterBreak(kDrawingPage);
  DrawReviewExample(kExamplePage);
  DrawTextScreen(17);
  ShowAfterBreak(kDrawingPage);

  ShowAfterBreak(kProcedurePage);  // screen 18
  ShowAfterBreak(kExamplePage);    // screen 19
  PrepareClosingScreen();
  PageBreak();
  RunClosing();  // screen 20
}

}  // namespace tutorial
