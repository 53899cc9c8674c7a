// The key summary of ORD's TavoCursor input editor, as the tour presents its keys. The build
// draws it once and writes it out as the screen image file that screen 8 loads.
//
// Keys in red, markers in yellow, section headings and operations in white, template words in
// green, files and DOS in magenta, running text in cyan, the frame and the dot leaders in blue.
#include <string>

#include "screen/screen.h"
#include "tutorial/palette.h"
#include "tutorial/styled_text.h"
#include "tutorial/tutorial.h"

namespace tutorial {

namespace {

constexpr std::uint8_t kLeaderEnd = 27;  // the dot leaders after a key run up to this column

constexpr TextBlock kTitle{81, 2, 2,
                           "\003THE \002TavoCursor \017INPUT EDITOR \001\372 \016KEY SUMMARY"};

// Section headings and notes, from column 4 and 6.
constexpr TextBlock kHeadings[] = {
    {4, 5, 5, "\017MOVING ALONG THE TEMPLATE LINE"},
    {4, 9, 9, "\017MARKING THE FIELDS"},
    {4, 13, 13, "\017CHECKING THE TEMPLATE"},
    {6, 16, 16, "\003A BLANK \002TEMPLATE\003 LETS YOU RETURN TO \005DOS\003 AT ONCE."},
    {4, 18, 18, "\017VIEWING THE INPUT FILE"},
    {4, 22, 22, "\017WHILE \004ORD\017 READS THE INPUT FILE"},
};

// A key from column 6, a dot leader, and what the key does from column 29.
struct KeyLine {
  TextBlock Key;
  TextBlock What;
};

constexpr KeyLine kKeys[] = {
    {{6, 6, 6, "\004CtrlRightArrow"}, {29, 6, 6, "\017TAB\003 RIGHT TO THE NEXT ARROW (TAB STOP)"}},
    {{6, 7, 7, "\004CtrlLeftArrow"}, {29, 7, 7, "\017TAB\003 LEFT TO THE PREVIOUS ARROW"}},
    {{6, 10, 10, "\0161\003 ... \0169"},
     {29, 10, 10, "\016FIELD MARKERS\003: THE ENDS OF FIELDS 1 TO 9"}},
    {{6, 11, 11, "\016A\003 ... \016I"},
     {29, 11, 11, "\003THE SAME, FOR FIELDS TO BE RIGHT-JUSTIFIED"}},
    {{6, 14, 14, "\004Enter\003 / \004DownArrow"},
     {29, 14, 14, "\003SHOW THE EFFECT ON A SAMPLE LINE OF THE FILE"}},
    {{6, 15, 15, "\004UpArrow"}, {29, 15, 15, "\002RE-EDIT\003 THE \002TEMPLATE"}},
    {{6, 19, 19, "\004PgUp"}, {29, 19, 19, "\003BACK TO THE BEGINNING OF THE \005INPUT FILE"}},
    {{6, 20, 20, "\004PgDn"}, {29, 20, 20, "\003ON THROUGH THE FILE, THREE LINES AT A TIME"}},
    {{6, 23, 23, "\004NumberKey"},
     {29, 23, 23, "\003STEP THROUGH THE BUILDING OF EACH \017SORT STRING"}},
    {{6, 24, 24, "\004Esc"}, {29, 24, 24, "\004ABORT ORD\003 AT ONCE, WITHOUT ANY OTHER OPTIONS"}},
};

}  // namespace

void DrawKeySummary(std::uint8_t page) {
  screen::FillBlock(1, 1, 80, 25, page, kCyan, ' ');
  screen::SetFrame("D");
  screen::DrawBox(1, 1, 80, 25, page, kBlue);
  WriteBlock(page, kTitle);
  // A single line under the title, joined to the double sides.
  std::string rule = "\001\307";
  rule.append(78, '\304');
  rule += '\266';
  screen::WriteStyled(1, 3, page, rule);

  for (const TextBlock& heading : kHeadings) WriteBlock(page, heading);
  for (const KeyLine& line : kKeys) {
    WriteBlock(page, line.Key);
    screen::FillBlock(screen::LastCol + 1, line.Key.Row, kLeaderEnd, line.Key.Row, page, kBlue,
                      kDot);
    WriteBlock(page, line.What);
  }
}

}  // namespace tutorial
