// The title sequence: the dotted backdrop, the emblem panel, its five-phase animation into the
// title box, and screen 1, the welcome box with the rule of the tour.
#include <string>

#include "platform/platform.h"
#include "screen/screen.h"
#include "tutorial/palette.h"
#include "tutorial/styled_text.h"
#include "tutorial/tutorial.h"

namespace tutorial {

namespace {

constexpr std::uint8_t kWindow = kWhite;  // the emblem window's blanks
constexpr std::uint8_t kBar = 186;        // vertical double bar
constexpr std::uint8_t kBlock = 219;      // full block
constexpr unsigned kTitleStepMs = 10;     // each step of the title scrolling into its box

// One run of equal characters in a row of the emblem; a count of 0 ends the row.
struct Run {
  std::uint8_t Character;
  std::uint8_t Count;
};

// One row of the emblem as runs of characters.
struct EmblemLine {
  std::uint8_t Row;
  Run Runs[16];
};

// clang-format off
// The sides of the emblem's four panes, written at rows 8-10 and again seven rows below.
constexpr EmblemLine kEmblemSides = {8, {{179, 1}, {32, 1}, {186, 1}, {32, 5}, {179, 1}, {32, 1},
    {186, 1}, {32, 1}, {186, 1}, {32, 1}, {179, 1}, {32, 5}, {186, 1}, {32, 1}, {179, 1}}};

// The other rows of the emblem.
constexpr EmblemLine kEmblemLines[] = {
    {6,  {{218, 1}, {196, 7}, {191, 1}, {32, 5}, {218, 1}, {196, 7}, {191, 1}}},
    {7,  {{179, 1}, {32, 1}, {201, 1}, {205, 7}, {187, 1}, {32, 1}, {201, 1}, {205, 7}, {187, 1},
          {32, 1}, {179, 1}}},
    {11, {{179, 1}, {32, 1}, {200, 1}, {205, 7}, {186, 1}, {205, 1}, {186, 1}, {205, 7}, {188, 1},
          {32, 1}, {179, 1}}},
    {12, {{192, 1}, {196, 7}, {197, 1}, {196, 1}, {215, 1}, {196, 1}, {215, 1}, {196, 1}, {197, 1},
          {196, 7}, {217, 1}}},
    {13, {{218, 1}, {196, 7}, {197, 1}, {196, 1}, {215, 1}, {196, 1}, {215, 1}, {196, 1}, {197, 1},
          {196, 7}, {191, 1}}},
    {14, {{179, 1}, {32, 1}, {201, 1}, {205, 7}, {186, 1}, {205, 1}, {186, 1}, {205, 7}, {187, 1},
          {32, 1}, {179, 1}}},
    {18, {{179, 1}, {32, 1}, {200, 1}, {205, 7}, {188, 1}, {32, 1}, {200, 1}, {205, 7}, {188, 1},
          {32, 1}, {179, 1}}},
    {19, {{192, 1}, {196, 7}, {217, 1}, {32, 5}, {192, 1}, {196, 7}, {217, 1}}},
};
// clang-format on

// The title line: three blanks that keep the colour of the cells they land on, the title, two
// blanks (42 characters).
constexpr TextBlock kTitleText{17, 6, 6, "   \017AN INTRODUCTION TO THE \002Varnix\017 PROGRAM  "};

// The maker's notice on row 25.
constexpr TextBlock kMakersNotice{
    8, 25, 25, "\001ORDTOUR  \372  THE INTRODUCTION TO ORD, REBUILT FOR TEXT TERMINALS"};

// The welcome box's four lines: cyan, with the program name and the key in red.
constexpr TextBlock kWelcomeText{19, 12, 15,
                                 "\003THIS PROGRAM DESCRIBES THE OPTIONS WHICH\022"
                                 "THE SORT PROGRAM \004ORD.EXE\003 PROVIDES.  PRESS\022"
                                 "\004Esc\003 WHENEVER YOU WISH TO EXIT.  PRESS ANY\022"
                                 "OTHER KEY TO CONTINUE WITH THIS PROGRAM."};

// A styled row of the emblem: the magenta attribute byte, then the runs.
std::string EmblemText(const EmblemLine& line) {
  std::string text(1, static_cast<char>(kEmblem));
  for (const Run& run : line.Runs) text.append(run.Count, static_cast<char>(run.Character));
  return text;
}

void DrawEmblem() {
  for (const EmblemLine& line : kEmblemLines) {
    screen::WriteStyled(27, line.Row, kTitlePage, EmblemText(line));
  }
  for (std::uint8_t row = 8; row <= 10; ++row) {
    screen::WriteStyled(27, row, kTitlePage, EmblemText(kEmblemSides));
    screen::WriteStyled(27, row + 7, kTitlePage, EmblemText(kEmblemSides));
  }
}

void DrawBackdrop() {
  screen::DrawBox(1, 1, 80, 25, kDottedPage, kBlue);
  screen::FillBlock(3, 2, 78, 24, kDottedPage, kBlue, kDot);
}

void DrawPanel() {
  screen::DrawBox(17, 1, 59, 24, kTitlePage, kPanel);
  screen::FillBlock(18, 2, 58, 23, kTitlePage, kPanel, kBar);
  screen::FillBlock(18, 1, 58, 1, kTitlePage, kPanel, 203);
  screen::FillBlock(18, 24, 58, 24, kTitlePage, kPanel, 202);
  screen::FillBlock(22, 4, 54, 21, kTitlePage, kBand, kBar);
  screen::FillBlock(26, 6, 50, 19, kTitlePage, kWindow, ' ');
  DrawEmblem();
}

// Band columns left behind go back to the panel's cyan bars.
void RestorePanelColumn(std::uint8_t column) {
  screen::FillBlock(column, 4, column, 21, kTitlePage, kPanel, kBar);
}

void FillMagentaColumn(std::uint8_t column) {
  screen::FillBlock(column, 4, column, 21, kTitlePage, kEmblem, kBlock);
}

// The emblem window comes back from the display, which still shows the previous frame, so the
// band passes behind it.
void ProtectEmblemWindow() {
  screen::CopyBlock(26, 6, 50, 19, 26, 6, 0, kTitlePage);
}

void ShowFrame() {
  screen::CopyPage(kTitlePage, 0);
  platform::Delay(kTitleFrameMs);
}

// Phase A: the band moves right inside the panel.
void MoveBandRight() {
  for (std::uint8_t c = 23; c <= 27; ++c) {
    screen::FillBlock(c, 4, c + 32, 21, kTitlePage, kBand, kBar);
    RestorePanelColumn(c - 1);
    ProtectEmblemWindow();
    ShowFrame();
  }
}

// Phase B: the band leaves the panel on the right and becomes a solid block outside it.
void PushBandOut() {
  for (std::uint8_t c = 28; c <= 48; ++c) {
    screen::FillBlock(c, 4, 59, 21, kTitlePage, kBand, kBar);
    RestorePanelColumn(c - 1);
    FillMagentaColumn(c + 32);
    ProtectEmblemWindow();
    ShowFrame();
  }
}

// Phase C: the rest of the band leaves; the panel ends entirely cyan.
void EmptyPanel() {
  for (std::uint8_t c = 49; c <= 59; ++c) {
    screen::FillBlock(c, 4, 59, 21, kTitlePage, kBand, kBar);
    RestorePanelColumn(c - 1);
    FillMagentaColumn(60);
    ProtectEmblemWindow();
    ShowFrame();
  }
  RestorePanelColumn(59);
  FillMagentaColumn(60);
  ProtectEmblemWindow();
  ShowFrame();
}

// Phase D: the block is erased from its left edge while the panel scrolls up into a three-row
// box at the top.
void ScrollPanelAway() {
  for (std::uint8_t c = 60; c <= 79; ++c) {
    screen::FillBlock(c, 4, c, 21, kTitlePage, kWindow, ' ');
    screen::FillBlock(17, 84 - c, 59, 84 - c, kTitlePage, kEmblem, ' ');
    screen::CopyBlock(17, 2, 59, 84 - c, 17, 1, 0, kTitlePage);
    ShowFrame();
  }
  screen::FillBlock(60, 4, 80, 21, kTitlePage, kPanel, ' ');
  screen::FillBlock(17, 4, 59, 4, kTitlePage, kWindow, ' ');
  screen::CopyBlock(17, 2, 59, 4, 17, 1, 0, kTitlePage);
  screen::DrawBox(17, 1, 59, 3, kTitlePage, kPanel);
  ShowFrame();
}

// Phase E: the title scrolls into the box from the right, one column every step.
void ScrollTitleIn() {
  WriteBlock(kTitlePage, kTitleText);
  screen::DrawBox(17, 5, 59, 7, kTitlePage, kPanel);
  for (std::uint8_t c = 18; c <= 58; ++c) {
    screen::CopyBlock(18, 5, c, 7, 76 - c, 1, kTitlePage, 0);
    platform::Delay(kTitleStepMs);
  }
  screen::DrawBox(17, 1, 59, 3, 0, kBlue);
}

}  // namespace

const TextBlock& TitleLine() {
  return kTitleText;
}

const TextBlock& MakersNotice() {
  return kMakersNotice;
}

const TextBlock& WelcomeText() {
  return kWelcomeText;
}

void DrawTitleSequence() {
  screen::SetFrame("D");
  DrawBackdrop();
  DrawPanel();
  screen::CopyPage(kTitlePage, 0);
  WriteBlock(0, kMakersNotice);
  screen::CopyPage(0, kTitlePage);
  screen::CopyPage(0, kPicturePage);

  MoveBandRight();
  PushBandOut();
  EmptyPanel();
  ScrollPanelAway();
  ScrollTitleIn();
}

void ShowWelcomeScreen() {
  screen::CopyPage(0, kDrawingPage);
  screen::SetFrame("T");
  screen::DrawBox(17, 11, 61, 16, kDrawingPage, kBlue);
  WriteBlock(kDrawingPage, kWelcomeText);
  screen::CopyPage(kDrawingPage, 0);
  screen::SetBlockAttr(1, 25, 80, 25, 0, kPanel);
}

}  // namespace tutorial
