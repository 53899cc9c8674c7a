// The lesson on the sort template: the sample listing and its fields (screens 4 and 5), the
// template-editor picture with its two lessons (screens 6 and 7) and the two review screens
// (18 and 19).
#include "screen/screen.h"
#include "tutorial/palette.h"
#include "tutorial/styled_text.h"
#include "tutorial/tutorial.h"

namespace tutorial {

namespace {

constexpr std::uint8_t kArrow = 24;

/* --- The template-editor picture --- */

// Three lines of a disk catalogue: group, running number, reference, size, date, time, path.
constexpr TextBlock kDemoLines{1, 2, 4,
                               "\003117 41 00318      47845 10/21/88 12:00p C:\\COMMAND.COM\022"
                               "117 42 00319      16384  6/14/87  9:03a C:\\ORD.EXE\022"
                               "117 43 00320     104327  1/05/89  4:47p A:\\FORMAT.COM"};
// The example template: 1 year, 2 month, 3 day, 4 meridian, 5 hour, 6 minute, 7 file name
// (its last digit stands alone at column 65).
constexpr TextBlock kDemoTemplate{25, 5, 5, "\01622 33 11 55 66447"};
// The closing 7 of the name field. The opening 7 is the seventeenth character of kDemoTemplate, at
// column 25 + 16 = 41, so the pair spans columns 41 to 65, the range that kExampleName quotes.
// Moving either block means changing that text too.
constexpr TextBlock kDemoTemplateEnd{65, 5, 5, "\0167"};
// The space after \017 on the first line has to stay: the constructor refuses an attribute byte
// directly followed by a line break, and a space counts as a shown character.
constexpr TextBlock kDemoHeading{3, 9, 10,
                                 "\003EDITING A SORT TEMPLATE FOR THE INPUT FILE \017 \022"
                                 "(PRESS \004PgUp\017/\004PgDn\017 TO VIEW OTHER LINES IN FILE)"};

/* --- Screens 4 and 5: the sample listing --- */

// The eighth line of the listing, the example of screen 5: its name is shorter than 12.
constexpr char kExampleText[] =
    "\016TREK.EXE         57344   06-02-88  19:40:26 GAMES.ARC    LEISURE";

// A file index sorted by name: name, size, date, time, archive, label.
constexpr TextBlock kListing[] = {
    {1, 1, 1, "\016ASSEMBLE.DOC     23515   11-03-88  14:22:10 DOCS.ARC     MANUALS"},
    {1, 2, 2, "\016BUDGET89.WKS      8704   01-17-89  09:05:44 FINANCE.ARC  ACCOUNTS"},
    {1, 3, 3, "\016CHECKERS.EXE     41280   07-29-87  20:51:02 GAMES.ARC    LEISURE"},
    {1, 4, 4, "\016INVOICES.DBF    112640   01-17-89  08:47:31 FINANCE.ARC  ACCOUNTS"},
    {1, 5, 5, "\016LETTERS.TXT       5633   11-03-88  10:15:00 DOCS.ARC     MAIL"},
    {1, 6, 6, "\016PAYROLL.DBF      65536   12-30-88  17:02:45 FINANCE.ARC  ACCOUNTS"},
    {1, 7, 7, "\016SPRITES.PIC      30208   07-29-87  21:13:59 GAMES.ARC    LEISURE"},
    {1, 8, 8, kExampleText},
};
constexpr TextBlock kExampleLine{1, 1, 1, kExampleText};
constexpr TextBlock kExampleLineAgain{1, 18, 18, kExampleText};

constexpr TextBlock kListingProblem[] = {
    {7, 11, 13,
     "\003SUPPOSE YOU WANT TO \017SORT\003 THIS FILE BY \016DATE\003, THEN BY \016TIME\003, AND "
     "THEN\022"
     "BY \016NAME\003.  \004ORD\003 CAN DO THAT, BUT THE \016YEAR\003 STANDS AT THE END OF THE\022"
     "\016DATE\003, AFTER THE MONTH AND THE DAY.  A BATCH \017SORT\003 THAT GOES BY"},
    {7, 14, 15,
     "\003INCREASING COLUMN NUMBERS COMPARES THE MONTHS FIRST, AND SO IT\022"
     "WON~T HANDLE THIS PROPERLY."},
};
static_assert(FillsRows(kListingProblem, 7, 11, 15));
constexpr TextBlock kListingWanted{
    7, 17, 18,
    "\003FOR OUR \017SORT\003 TO WORK, THE LINE HAS TO LOOK LIKE THIS TO THE\022"
    "\017SORT ROUTINE\003:         (SPACES ARE NOT REQUIRED)"};
constexpr TextBlock kListingOrder{7, 20, 20, "\016YEAR MONTH DAY HOUR MIN SEC NAME"};
// The count of 4 comes from what already stands together in the line: for TREK.EXE the parts are
// 88, then 06-02, then 19:40:26, then the name. Screen 5 numbers 5 fields, since it marks the
// month and the day separately.
constexpr TextBlock kListingCopies{
    7, 22, 24,
    "\003SO AT LEAST 4 PARTS OF EACH LINE MUST BE COPIED OUT AND REARRANGED\022"
    "INTO THE ORDER \016YEAR MONTH DAY HOUR MIN SEC NAME\003, AND THAT IS WHAT\022"
    "THE \002SORT TEMPLATE\003 OF \004ORD\003 DOES."};

constexpr TextBlock kNumberingIntro{
    7, 4, 5,
    "\003NUMBER THE REGIONS OF THE LINE IN THE ORDER IN WHICH YOU WANT THEM\022"
    "SORTED, AND YOU GET THESE \016FIELDS\003:"};
constexpr TextBlock kFieldNames{22, 7, 7, "\016YEAR MONTH DAY HOURMINSEC NAME"};
// Each digit stands under the first letter of its name in kFieldNames. Both blocks start at column
// 22, and the digits fall on offsets 0, 5, 11, 15 and 26, giving columns 22, 27, 33, 37 and 48.
// HOURMINSEC has no spaces because the time is one field, number 4.
constexpr TextBlock kFieldNumbers{22, 8, 8, "\0161    2     3   4          5"};
constexpr TextBlock kNumberingMarks[] = {
    {7, 10, 12,
     "\003NOW MARK THE FIRST AND THE LAST COLUMN OF EACH \016FIELD\003 WITH ITS OWN\022"
     "DIGIT: ~\0161\003~S FOR THE FIRST \016FIELD\003, ~\0162\003~S FOR THE SECOND, AND SO ON.\022"
     "THE MONTH, THE DAY AND THE YEAR ARE TWO COLUMNS WIDE EACH, SO THEIR"},
    {7, 13, 15,
     "\003TWO DIGITS STAND SIDE BY SIDE; THE FIRST AND THE LAST COLUMN OF THE\022"
     "TIME TAKE ONE DIGIT EACH.  THE LINE ABOVE IS THUS NUMBERED AS\022"
     "FOLLOWS:"},
};
static_assert(FillsRows(kNumberingMarks, 7, 10, 15));
constexpr TextBlock kExampleMarkers{1, 19, 19, "\0165          5             22 33 11  4      4"};
constexpr TextBlock kNumberingNote{
    7, 22, 24,
    "\003NOTE THAT \016FIELD 5\003 ENDS BEYOND THE END OF THE NAME IN THIS\022"
    "EXAMPLE LINE, BECAUSE \005DOS FILENAMES\003 CAN BE UP TO 12 CHARACTERS\022"
    "LONG."};

/* --- Screens 6 and 7: the template-editor picture --- */

constexpr TextBlock kMarkingSort{
    7, 15, 18,
    "\003WITH THE \002SORT TEMPLATE\003 DISPLAY ABOVE, NUMBERING \016FIELDS\003 IS SIMPLE:\022"
    "TYPE PAIRS OF DIGITS FROM ~\0161\003~ TO ~\0169\003~ ON THE \002TEMPLATE\003 LINE, UNDER\022"
    "THE REGIONS OF THE SAMPLE LINES AT THE TOP THAT FORM YOUR\022"
    "\016FIELDS\003, IN THE ORDER IN WHICH THEY ARE TO BE SORTED."};
constexpr TextBlock kMarkingOthers{
    7, 20, 23,
    "\003THE SAME WAY OF MARKING SERVES FOR \017REARRANGEMENT\003 AND FOR \017DELETION\003.\022"
    "FOR A \017DELETION\003, MARK THE BEGINNING AND THE END OF EACH REGION\022"
    "THAT YOU WANT TO REMOVE FROM THE LINES OF THE FILE, AND \004ORD\003 DOES\022"
    "THE REST."};

constexpr TextBlock kEditorCursor{
    7, 13, 16,
    "\003WHEN YOU RUN \004ORD\003, IT SHOWS A DISPLAY LIKE THE ONE ABOVE, WITH A\022"
    "BLINKING RED \004|\003 AT THE END OF THE BLANK \002TEMPLATE\003 LINE ABOVE THE\022"
    "ARROWS.  THIS \004|\003 IS A \005SOFTWARE CURSOR\003: IT SHOWS THAT THE\022"
    "\002TavoCursor\003 \017INPUT EDITOR\003 IS ACTIVE."};
constexpr TextBlock kEditorTabs{
    7, 18, 20,
    "\003YOU MAY LABEL THE \016FIELD\003 POSITIONS IN ANY ORDER YOU LIKE.  TO MOVE\022"
    "QUICKLY ALONG THE \002TEMPLATE\003 LINE, \004CtrlLeftArrow\003 AND \004CtrlRightArrow\022"
    "\017TAB\003 FROM ARROW TO ARROW."};
constexpr TextBlock kEditorLeadIn{
    7, 22, 24,
    "\003BEFORE WE COME TO THE LAST DETAILS OF THE \002TEMPLATE\003, THE NEXT SCREEN\022"
    "SUMS UP THE KEYS OF THE \017INPUT EDITOR\003 THAT WE CALL\022"
    "THE \002TavoCursor\003..."};

/* --- Screens 18 and 19: the review --- */

constexpr TextBlock kProcedureTitle{3, 14, 14, "\016SORT TEMPLATE EDITING PROCEDURE:"};
// The constructor lets a line from column 3 run on to column 80, yet the right side of the box
// from DrawReviewBox stands there. A line of at most 77 characters stays inside it.
constexpr TextBlock kProcedureDisplay{
    3, 16, 18,
    "\0033 LINES OF THE \005INPUT FILE\003 TO BE SORTED ARE DISPLAYED.  THE BLANK LINE\022"
    "BELOW THEM IS THE \002TEMPLATE\003 \016FIELD\003; BELOW IT, ARROWS MARK THE STOPS\022"
    "THAT \004CtrlLeftArrow\003 AND \004CtrlRightArrow\003 \017TAB\003 TO."};
constexpr TextBlock kProcedureDigits{
    3, 19, 20,
    "\003THE \002TEMPLATE\003 IS CREATED BY ENTERING DIGITS FROM ~\0161\003~ TO ~\0169\003~ "
    "BENEATH THE\022"
    "\016FIELDS\003 TO BE COPIED FROM THE LINES OF THE FILE INTO THE \017SORT STRING\003."};
constexpr TextBlock kProcedurePaging{
    3, 22, 24,
    "\004PgUp\003 AND \004PgDn\003 SHOW OTHER LINES OF THE FILE: \004PgUp\003 ALWAYS RETURNS TO\022"
    "THE BEGINNING OF THE \005INPUT FILE\003, WHILE \004PgDn\003 SCANS THROUGH IT, THREE\022"
    "LINES AT A TIME."};

constexpr TextBlock kExampleFields{
    3, 14, 16,
    "\003THE EXAMPLE \002TEMPLATE\003 ABOVE SHOWS 7 \016COPY FIELDS\003, NUMBERED ~\0161\003~ TO "
    "~\0167\003~.\022"
    "PAIRS OF IDENTICAL DIGITS MARK THEIR BEGINNINGS AND ENDS.  WHEN THE FILE IS\022"
    "SORTED, EACH LINE GOES TO THE \017SORT ROUTINE\003 AS A \017SORT COPY STRING\003."};
constexpr TextBlock kExampleCopying{
    3, 17, 19,
    "\003THE \017SORT COPY STRING\003 IS BUILT BY COPYING THE REGIONS OF THE SOURCE LINE\022"
    "THAT LIE UNDER THE \016COPY FIELDS\003, ONE AFTER ANOTHER IN THE ORDER OF\022"
    "THEIR DIGITS."};
// Traced on the first line of kDemoLines, the template yields 88, 10, 21, p and a blank, 12, 00
// and then the path. The blank is column 40, copied because the pair 44 covers two columns. With
// the letter ahead of the hour, the a times of a day sort before its p times in increasing order.
constexpr TextBlock kExampleOrder{
    3, 20, 22,
    "\003SO THE YEAR (COLUMNS 31-32) IS THE FIRST \016COPY FIELD\003, FOLLOWED BY THE\022"
    "MONTH (25-26), THE DAY (28-29), THE MERIDIAN LETTER \016a\003 OR \016p\003 (39-40),\022"
    "THE HOUR (34-35) AND THE MINUTE (37-38);"};
constexpr TextBlock kExampleName{
    3, 23, 24,
    "\003FINALLY COMES THE FILE NAME \016FIELD\003, POSITIONS 41 TO 65 OF THE LINE.\022"
    "THE \017SORT COPY STRINGS\003 ARE THEN SORTED."};

}  // namespace

// Draws the ruler under the template line: row is the template's own row, the arrows go one row
// below it and the column numbers two below. The stops stand at columns 5 to 75 in steps of five.
void DrawTabRuler(std::uint8_t page, std::uint8_t row) {
  const std::string arrow(1, static_cast<char>(kArrow));
  for (int i = 1; i <= 15; ++i) screen::WriteText(5 * i, row + 1, 2, page, arrow);
  // The number 5 * i is written as two separate digits, with its units under the arrow: 5 for odd
  // i, 0 for even. For i = 3 this pass puts 5 at column 15 and the next puts 3 / 2 = 1 at column
  // 14, which reads 15. Since i / 2 is at most 7, the tens fit one cell.
  for (int i = 1; i <= 15; ++i) screen::WriteNumber(5 * i, row + 2, 5, page, (i % 2) * 5);
  for (int i = 1; i <= 15; ++i) screen::WriteNumber(5 * i - 1, row + 2, 5, page, i / 2);
}

// Clears the page and builds the picture on rows 2 to 10, leaving the rows below free for
// explanations. The 5 given to DrawTabRuler must match the row of kDemoTemplate, or the ruler no
// longer sits directly beneath the template line.
void DrawTemplateDemo(std::uint8_t page) {
  screen::ClearPage(page);
  DrawTabRuler(page, 5);
  WriteBlock(page, kDemoLines);
  WriteBlock(page, kDemoTemplate);
  WriteBlock(page, kDemoTemplateEnd);
  WriteBlock(page, kDemoHeading);
}

// The box takes rows 13 to 25 and frames the review texts on rows 14 to 24. It has to be drawn
// after DrawTemplateDemo, which clears the page, and before the texts.
void DrawReviewBox(std::uint8_t page) {
  screen::SetFrame("S");
  screen::DrawBox(1, 13, 80, 25, page, kBlue);
}

void WriteEditingProcedure(std::uint8_t page) {
  WriteBlock(page, kProcedureTitle);
  WriteBlock(page, kProcedureDisplay);
  WriteBlock(page, kProcedureDigits);
  WriteBlock(page, kProcedurePaging);
}

void WriteTemplateExample(std::uint8_t page) {
  WriteBlock(page, kExampleFields);
  WriteBlock(page, kExampleCopying);
  WriteBlock(page, kExampleOrder);
  WriteBlock(page, kExampleName);
}

void DrawReviewProcedure(std::uint8_t page) {
  DrawTemplateDemo(page);
  DrawReviewBox(page);
  WriteEditingProcedure(page);
}

void DrawReviewExample(std::uint8_t page) {
  DrawTemplateDemo(page);
  DrawReviewBox(page);
  WriteTemplateExample(page);
}

void DrawSampleListing() {
  // The two fills cover rows 1 to 9 and 10 to 25, the whole page, so nothing of the former screen
  // is left. They come before the writing, which they would otherwise wipe out.
  screen::FillBlock(1, 1, 80, 9, kDrawingPage, kWhite, ' ');
  screen::FillBlock(1, 10, 80, 25, kDrawingPage, kBlue, kShade);
  for (const TextBlock& line : kListing) WriteBlock(kDrawingPage, line);
  for (const TextBlock& block : kListingProblem) WriteBlock(kDrawingPage, block);
  WriteBlock(kDrawingPage, kListingWanted);
  WriteBlock(kDrawingPage, kListingOrder);
  WriteBlock(kDrawingPage, kListingCopies);
  screen::FillBlanks(1, 11, 80, 23, kDrawingPage, kBlue, kShade);
}

void DrawFieldNumbering() {
  screen::FillBlock(1, 1, 80, 25, kDrawingPage, kWhite, ' ');
  WriteBlock(kDrawingPage, kExampleLine);
  WriteBlock(kDrawingPage, kNumberingIntro);
  WriteBlock(kDrawingPage, kFieldNames);
  WriteBlock(kDrawingPage, kFieldNumbers);
  for (const TextBlock& block : kNumberingMarks) WriteBlock(kDrawingPage, block);
  WriteBlock(kDrawingPage, kExampleLineAgain);
  WriteBlock(kDrawingPage, kExampleMarkers);
  WriteBlock(kDrawingPage, kNumberingNote);
  // The example lines, the field names and the markers keep black blanks so they line up.
  screen::FillBlanks(1, 3, 80, 6, kDrawingPage, kBlue, kShade);
  // Rows 9 to 16 are the paragraph on rows 10 to 15 with one blank row on either side; the other
  // two calls follow the same pattern. They come after the writing because the spaces within the
  // texts are blanks to be filled too.
  screen::FillBlanks(1, 9, 80, 16, kDrawingPage, kBlue, kShade);
  screen::FillBlanks(1, 21, 80, 25, kDrawingPage, kBlue, kShade);
}

// Copies the picture from kTitlePage instead of drawing it, so that page has to hold the template
// picture when this runs. The texture starts at row 13, which leaves the blanks of the picture on
// rows 2 to 10 as they are.
void DrawTemplateMarking() {
  screen::CopyPage(kTitlePage, kDrawingPage);
  WriteBlock(kDrawingPage, kMarkingSort);
  WriteBlock(kDrawingPage, kMarkingOthers);
  screen::FillBlanks(1, 13, 80, 25, kDrawingPage, kBlue, kShade);
}

void DrawInputEditor() {
  screen::CopyPage(kTitlePage, kDrawingPage);
  WriteBlock(kDrawingPage, kEditorCursor);
  WriteBlock(kDrawingPage, kEditorTabs);
  WriteBlock(kDrawingPage, kEditorLeadIn);
  // Starts one row above the text. A first row of 10 or less would reach the picture's heading and
  // fill its spaces.
  screen::FillBlanks(1, 12, 80, 25, kDrawingPage, kBlue, kShade);
}

}  // namespace tutorial
