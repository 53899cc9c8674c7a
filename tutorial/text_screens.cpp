// The eleven screens of explanatory text about ORD: its options (2), why a template (3), the
// last details of the template (9), and on the dotted backdrop its sort parameters, CapsLock,
// stepping, the command line, the configuration file and the lead-in to the review (10-17).
//
// Colours: cyan running text, white names of options, operations and settings, red the program
// and its keys and warnings, green product, feature and template words and example arguments,
// magenta files, DOS and command-line terms, yellow fields, markers and data, blue leaders.
#include <span>

#include "screen/screen.h"
#include "tutorial/palette.h"
#include "tutorial/styled_text.h"
#include "tutorial/tutorial.h"

namespace tutorial {

namespace {

// How the page is prepared before the text and what becomes of its blanks afterwards.
enum class Backdrop {
  kCleared,   // blank page; afterwards every blank cell becomes blue texture
  kTextured,  // page filled with the texture; afterwards every blank cell becomes texture too
  // Here the spaces between words stay black, because DrawTextScreen leaves out the final fill for
  // this case.
  kDotted,    // the dotted backdrop of page 5; text lines stand on it as black strips
};

// One entry of the screen table. TextScreenBlocks and DrawTextScreen search it by Number instead
// of using the number as an index, because the screens listed jump from 3 to 9.
struct TextScreen {
  int Number;
  // The type is written with its namespace because the member bears the same name: an unqualified
  // Backdrop would change its meaning within the struct, which C++ forbids.
  tutorial::Backdrop Backdrop;
  // A view and not a copy. The arrays it refers to are constants at namespace scope, so they live
  // as long as the table, and the table itself can be built at compile time.
  std::span<const TextBlock> Blocks;
};

// Under each screen: the rows its paragraphs fill, each without a gap.
constexpr TextBlock kOptionsScreen[] = {
    {11, 4, 5,
     "\003THE \002Varnix\003 PROGRAM, \004ORD.EXE\003, IS A GENERAL TEXT-FILE\022"
     "\017SORT\003 UTILITY WITH A NUMBER OF INTERACTIVE FEATURES.  UNLESS"},
    {11, 6, 7,
     "\003YOU TELL IT OTHERWISE, \004ORD\003 ASKS YOU TO CHOOSE AMONG SEVERAL\022"
     "\017OPTIONS\003."},
    {11, 9, 9, "\003THE \017OPTIONS\003 ARE:"},
    {22, 11, 11, "\017SORT       \016\376 \017SORT \002THE LINES OF THE FILE"},
    {22, 12, 12, "\017REARRANGE  \016\376 \017REARRANGE \002EACH LINE OF THE FILE"},
    {22, 13, 13, "\017DELETE     \016\376 \017DELETE \002PORTIONS OF EACH LINE"},
    {11, 15, 16,
     "\003YOU MAY CHOOSE \017SORT\003 OR \017REARRANGE\003, OR BOTH OF THEM TOGETHER.\022"
     "\017DELETE\003, HOWEVER, CAN ONLY BE CHOSEN ALONE: ONCE YOU SELECT IT,"},
    {11, 17, 18,
     "\003DELETING PORTIONS OF LINES IS THE ONLY THING THAT ONE RUN OF\022"
     "\004ORD\003 WILL DO."},
};
// FillsRows looks at one column at a time, so the option list at column 22 has a call of its own.
// Each paragraph gets a separate call too: a single one for rows 4 to 18 would fail on row 8,
// which is empty.
static_assert(FillsRows(kOptionsScreen, 11, 4, 7) && FillsRows(kOptionsScreen, 11, 9, 9) &&
              FillsRows(kOptionsScreen, 22, 11, 13) && FillsRows(kOptionsScreen, 11, 15, 18));

// The point about dates can be traced on the sample listing of screen 4: compared from the left,
// 01-17-89 comes before 07-29-87 although it is the later date, since the months decide before the
// years are reached.
constexpr TextBlock kTemplateWhyScreen[] = {
    {11, 3, 5,
     "\003IF YOU SELECT THE \017SORT OPTION\003, A \005SORT TEMPLATE \002EDITING\022"
     "\003DISPLAY WILL APPEAR.  THE LOGIC BEHIND THIS DISPLAY IS\022"
     "AS FOLLOWS:"},
    {11, 7, 9,
     "\003BATCH SORTING PROGRAMS, SUCH AS THE \"\004SORT\003\" PROGRAM OF \005DOS\003,\022"
     "NEED TO BE GIVEN THE FIRST AND THE LAST COLUMN TO COMPARE ON\022"
     "THE \005COMMAND LINE\003."},
    {11, 11, 13,
     "\003COUNTING CHARACTER POSITIONS TO FIND THOSE COLUMNS IS TEDIOUS\022"
     "AND EASY TO GET WRONG.  WORSE, THE PARTS OF A LINE THAT YOU\022"
     "WANT TO COMPARE MAY LIE FAR APART, AND THEY MAY NOT STAND IN"},
    {11, 14, 16,
     "\003THE ORDER IN WHICH THEY SHOULD BE COMPARED: A DATE, FOR\022"
     "EXAMPLE, IS OFTEN WRITTEN WITH THE MONTH FIRST AND THE YEAR\022"
     "LAST, SO THAT SORTING BY ITS COLUMNS PUTS ALL JANUARIES FIRST,"},
    {11, 17, 18,
     "\003WHATEVER THE YEAR.  BRINGING SUCH PARTS TOGETHER FOR A \017SORT\022"
     "\003USUALLY TAKES A SPECIAL PROGRAM, WRITTEN FOR ONE KIND OF FILE."},
    {11, 20, 22,
     "\004ORD\003 LETS YOU CREATE A \"\002TEMPLATE\003\" THAT REARRANGES EACH LINE\022"
     "OF THE FILE, EITHER TEMPORARILY, JUST FOR SORTING, OR\022"
     "PERMANENTLY, IN THE \005OUTPUT FILE\003."},
};
static_assert(FillsRows(kTemplateWhyScreen, 11, 3, 5) && FillsRows(kTemplateWhyScreen, 11, 7, 9) &&
              FillsRows(kTemplateWhyScreen, 11, 11, 18) &&
              FillsRows(kTemplateWhyScreen, 11, 20, 22));

// A block holds at most 255 bytes, colour bytes and line breaks included. Three lines of 65
// characters take 195 and a fourth would make 260, so the paragraphs are cut into blocks of two or
// three rows. An octal escape ends after three digits, so \0169 is yellow and a shown 9; a
// hexadecimal \x0E in front of the A would take the A as one more digit.
constexpr TextBlock kTemplateDetailsScreen[] = {
    {10, 4, 6,
     "\003A PAIR OF IDENTICAL DIGITS, THE \016BEGIN-END MARKERS\003, MARKS THE\022"
     "FIRST AND THE LAST COLUMN OF EACH \016FIELD\003; A \016FIELD\003 THAT IS ONLY ONE\022"
     "COLUMN WIDE TAKES A SINGLE DIGIT.  FOR \016FIELDS\003 THAT ARE TO BE"},
    {10, 7, 8,
     "\003RIGHT-JUSTIFIED FOR SORTING OR \017REARRANGEMENT\003, TYPE THE LETTERS\022"
     "~\016A\003~ TO ~\016I\003~ IN PLACE OF THE DIGITS ~\0161\003~ TO ~\0169\003~."},
    {10, 10, 12,
     "\003PARTS OF THE LINE THAT LIE OUTSIDE EVERY PAIR OF \016MARKERS\003 ARE NOT\022"
     "LOST: A \017REARRANGEMENT\003 MOVES THEM TO THE END OF THE LINE, AND THE\022"
     "\017SORT\003 SIMPLY IGNORES THEM.  A \017DELETION\003 WORKS THE OTHER WAY ROUND:"},
    {10, 13, 14,
     "\003THE UNMARKED PARTS STAY, AND ONLY THE MARKED RANGES ARE REMOVED\022"
     "FROM EACH LINE."},
    {10, 16, 17,
     "\003WHEN YOU HAVE EDITED THE \002TEMPLATES\003, PRESS \004Enter\003 OR \004DownArrow\003 "
     "TO\022"
     "SEE THE EFFECT OF THE \016MARKERS\003 ON A SAMPLE LINE OF THE \005INPUT FILE\003;"},
    {10, 18, 20,
     "\003PRESS \004UpArrow\003 TO GO BACK AND \002RE-EDIT\003 THE \002TEMPLATE\003.  IF YOU "
     "LEAVE\022"
     "THE \002TEMPLATE\003 BLANK, YOU CAN RETURN TO \005DOS\003 AT ONCE, WITHOUT\022"
     "SORTING ANYTHING."},
};
static_assert(FillsRows(kTemplateDetailsScreen, 10, 4, 8) &&
              FillsRows(kTemplateDetailsScreen, 10, 10, 14) &&
              FillsRows(kTemplateDetailsScreen, 10, 16, 20));

// Setting and explanation are separate blocks on the same row. The longest name, TRAILING BLANKS,
// ends at column 29, so columns 30 to 32 are written by neither and keep the backdrop. Read as
// unsigned, \376 is 254 and counts as a shown character, as the colour byte in front of it
// requires.
constexpr TextBlock kParametersScreen[] = {
    {11, 6, 7,
     "\003WHEN THE \017SORT OPTION\003 IS SELECTED, SEVERAL \017SORT PARAMETERS\003 WILL\022"
     "BE ASKED FOR:"},
    {15, 9, 9, "\017IGNORE CASE"},
    {33, 9, 9, "\005\376 \003CONVERT TO UPPERCASE BEFORE SORTING FILE"},
    {15, 10, 10, "\017REMOVE BLANKS"},
    {33, 10, 10, "\005\376 \003REMOVE MULTIPLE BLANKS ONLY, NONE, OR ALL"},
    {15, 11, 11, "\017SORT ORDER"},
    {33, 11, 11, "\005\376 \017SORT\003 INTO INCREASING OR DECREASING ORDER"},
    {15, 12, 12, "\017REARRANGE"},
    {33, 12, 12, "\005\376 \017REARRANGE\003 EACH LINE OF THE OUTPUT FILE"},
    {15, 13, 13, "\017TRAILING BLANKS"},
    {33, 13, 13, "\005\376 \003REMOVE EXTRA BLANKS AT THE ENDS OF LINES"},
    {11, 15, 16,
     "\003IF YOU HAVE ALSO SELECTED THE \017REARRANGE OPTION\003, YOU MAY EDIT A\022"
     "SECOND \002TEMPLATE\003 THAT GIVES THE ORDER OF THE \016FIELDS\003 IN THE LINES"},
    {11, 17, 19,
     "\003OF THE \005OUTPUT FILE\003.  WITHOUT ONE, THE OUTPUT LINES TAKE THE FORM\022"
     "GIVEN BY THE \002SORT TEMPLATE\003: THEIR \016FIELDS\003 STAND IN THE ORDER IN\022"
     "WHICH THEY ARE SORTED."},
};
// Columns 15 and 33 are checked over the same rows 9 to 13, so a name cannot stand without its
// explanation: with one missing, its column would count no line on that row and the build would
// fail.
static_assert(FillsRows(kParametersScreen, 11, 6, 7) && FillsRows(kParametersScreen, 15, 9, 13) &&
              FillsRows(kParametersScreen, 33, 9, 13) && FillsRows(kParametersScreen, 11, 15, 19));

// One paragraph over rows 6-20, in blocks of three lines.
constexpr TextBlock kCapsLockScreen[] = {
    {10, 6, 8,
     "\003BEFORE YOU START A \017SORT\003, MAKE SURE THAT \004CapsLock\003 IS OFF.\022"
     "WITH \004CapsLock\003 ON, \004ORD\003 SHOWS ON THE SCREEN EVERY LINE OF THE\022"
     "\005INPUT FILE\003 TWICE: FIRST AS IT IS READ, AND THEN AGAIN AS IT"},
    {10, 9, 11,
     "\003HAS BEEN REARRANGED BY THE \002SORT TEMPLATE\003.  DURING THE \017SORT\022"
     "\003ITSELF IT GOES ON SHOWING LINES: AT EVERY SINGLE COMPARISON,\022"
     "THE TWO LINES THAT ARE BEING COMPARED APPEAR ON THE SCREEN,"},
    {10, 12, 14,
     "\003AND A LARGE FILE NEEDS A GREAT MANY COMPARISONS.  ALL THAT\022"
     "WRITING TO THE SCREEN TAKES FAR LONGER THAN THE COMPARING\022"
     "ITSELF, AND IT MAKES THE \017SORT\003 MUCH \004TOO\003 SLOW FOR EVERYDAY USE."},
    {10, 15, 17,
     "\003THE DISPLAY HAS ITS USE, THOUGH.  WITH A LARGE FILE, TURN\022"
     "\004CapsLock\003 ON WHILE THE FILE IS BEING READ AND WATCH THE LINES\022"
     "AS THEY GO BY: THEY SHOW WHETHER YOUR \002TEMPLATE\003 PICKS OUT THE"},
    {10, 18, 20,
     "\003RIGHT \016FIELDS\003 IN THE RIGHT ORDER, LONG BEFORE THE WHOLE FILE\022"
     "HAS BEEN READ.  THEN TURN \004CapsLock\003 OFF AGAIN, BEFORE THE \017SORT\022"
     "\003BEGINS."},
};
// Five blocks of three lines make up the 15 rows. A line added near the top pushes the later
// blocks down, and this range has to grow with them: a block reaching past row 20 fails the check,
// as does a row covered twice or not at all.
static_assert(FillsRows(kCapsLockScreen, 10, 6, 20));

// The block on rows 17 to 19 ends with Esc still in red. A closing \003 there would be refused,
// since an attribute byte needs a shown character after it, so the next block opens with \003
// instead.
constexpr TextBlock kSteppingScreen[] = {
    {11, 4, 6,
     "\003IF YOU PRESS A \004NumberKey\003 WHILE THE \005INPUT FILE\003 IS BEING READ,\022"
     "\004ORD\003 PAUSES AND LETS YOU WATCH IT BUILD EACH \017SORT LINE\003, STEP BY\022"
     "STEP.  EACH PRESS OF A \004NumberKey\003 COPIES ONE MORE \016FIELD\003 OF THE"},
    {11, 7, 9,
     "\003INPUT LINE INTO THE \017SORT STRING\003.  AT EACH STEP THE SCREEN SHOWS\022"
     "THE RANGE OF COLUMNS THAT IS BEING COPIED, THE INPUT LINE JUST AS\022"
     "IT WAS READ FROM THE FILE, WITH THE NEXT \016FIELD\003 TO BE COPIED"},
    {11, 10, 12,
     "\003HIGHLIGHTED, AND THE WHOLE \017SORT STRING\003 AS IT STANDS SO FAR, SO\022"
     "THAT YOU CAN SEE EXACTLY WHAT YOUR \002TEMPLATE\003 DOES WITH THE LINE.\022"
     "PRESSING ANY OTHER KEY EXCEPT \004Esc\003 ENDS THESE PAUSES: \004ORD\003 THEN"},
    {11, 13, 15,
     "\003READS ON WITHOUT STOPPING.  THE PAUSES BEGIN AGAIN AS SOON AS\022"
     "YOU PRESS A \004NumberKey\003, SO YOU CAN LOOK CLOSELY AT AS MANY LINES\022"
     "OF THE FILE AS YOU LIKE."},
    {11, 17, 19,
     "\016IF YOU PRESS \004Esc\016, WATCH OUT!\003  \004ORD\003 WILL \004ABORT\003 IMMEDIATELY,\022"
     "WITHOUT OFFERING YOU ANY OTHER \017OPTIONS\003: THE RUN ENDS THERE AND\022"
     "THEN, AND THE \017SORT\003 IS NOT CARRIED OUT.  SO DO NOT PRESS \004Esc"},
    {11, 20, 21,
     "\003WHILE A \017SORT\003 IS UNDER WAY, UNLESS YOU REALLY MEAN TO QUIT THE\022"
     "PROGRAM."},
};
static_assert(FillsRows(kSteppingScreen, 11, 4, 15) && FillsRows(kSteppingScreen, 11, 17, 21));

// The example commands are indented by eight spaces within blocks that start at column 11, so ORD
// stands at column 19. Spaces count as shown characters: they use up line width and may follow a
// line break. As separate blocks at column 19 the commands would leave rows such as 12 without a
// line at column 11, and the check below would fail.
constexpr TextBlock kCommandLineScreen[] = {
    {11, 3, 4,
     "\003IF YOU TYPE \"\004ORD\003\" AT THE \005DOS\003 PROMPT, THE PROGRAM FIRST SHOWS\022"
     "A SUMMARY OF WHAT IT CAN DO.  AFTER YOU PRESS A KEY, IT ASKS YOU"},
    {11, 5, 6,
     "\003FOR THE NAMES OF THE FILES: FIRST THE \005INPUT FILE\003, THE ONE TO BE\022"
     "READ, AND THEN THE \005OUTPUT FILE\003, THE ONE TO BE WRITTEN."},
    {11, 8, 10,
     "\003IF YOU TYPE \"\004ORD \002filename.ext\003\", \004ORD\003 TAKES \002filename.ext\003 "
     "AS\022"
     "THE \005INPUT FILE\003 AND ASKS ONLY FOR THE \005OUTPUT FILE\003.  YOU MAY\022"
     "ALSO GIVE BOTH NAMES ON THE \005DOS COMMAND LINE\003, THE \005INPUT FILE"},
    {11, 11, 12,
     "\003FIRST:\022"
     "        \004ORD \002filename.ext outfile.ext"},
    {11, 14, 16,
     "\003YOUR \002TEMPLATES\003 AND ANSWERS CAN BE SAVED IN A \005CONFIGURATION FILE\003.\022"
     "ITS NAME MUST BE THE LAST OF THE \005COMMAND-LINE PARAMETERS\003, AND IT\022"
     "MUST INCLUDE \016/S\003 IN FRONT, AS IN \016/S\002tempfile.cfg\003:"},
    {11, 17, 18,
     "\003        \004ORD \002filename.ext outfile.ext \016/S\002tempfile.cfg\022"
     "\003(\016/S\003 = \002SAVE\003)"},
    {11, 20, 22,
     "\003WITH \016/R\003 IN THE \005PARAMETER STRING\003, \004ORD\003 READS ITS SETTINGS FROM\022"
     "THE \005CONFIGURATION FILE\003 NAMED AS THE LAST \005COMMAND-LINE PARAMETER\003:\022"
     "        \004ORD \002filename.ext outfile.ext \016/R\002tempfile.cfg"},
};
static_assert(FillsRows(kCommandLineScreen, 11, 3, 6) && FillsRows(kCommandLineScreen, 11, 8, 12) &&
              FillsRows(kCommandLineScreen, 11, 14, 18) &&
              FillsRows(kCommandLineScreen, 11, 20, 22));

// The leaders bring the explanations into line. In rows 7 to 17 a name of 3, a leader of 2, two
// angle brackets and a space make 8 cells, so the text starts at column 19. In rows 22 to 24 it
// starts at column 23: RMBLSTR is 7 with a leader of 2, STG and OVW are 3 with a leader of 6. A
// longer name needs a shorter leader.
constexpr TextBlock kConfigurationScreen[] = {
    {7, 2, 3,
     "\003THE FOLLOWING ENTRIES OF A \005CONFIGURATION FILE\003 ARE \002TRIBOOLEANS\003: EACH\022"
     "ONE HOLDS ONE OF THE THREE VALUES \"\017YEP\003\", \"\017NOPE\003\" OR \"\017ZIP\003\"."},
    {7, 4, 5,
     "\003\"\017ZIP\003\" IS THE UNDEFINED STATE: FOR AN ENTRY SET TO \"\017ZIP\003\", \004ORD\022"
     "\003PROMPTS YOU FOR THE SETTING WHEN IT RUNS."},
    {11, 7, 7, "\017INC\001\371\371>> \017INCREASING SORT ORDER"},
    {11, 8, 8, "\017DEL\001\371\371>> \017DELETE OPTION SELECTED"},
    {11, 9, 9, "\017DEF\001\371\371>> \017DEFINED TEMPLATE PRESENT"},
    {11, 10, 10, "\017REA\001\371\371>> \017REARRANGE OPTION SELECTED"},
    {11, 11, 11, "\017ORD\001\371\371>> \017SORT OPTION SELECTED"},
    {11, 12, 12, "\017STR\001..>> \017STRIP TRAILING ENABLED"},
    {11, 13, 13, "\017NEW\001\371\371>> \017NEW TEMPLATE ENABLED"},
    {11, 14, 14, "\017USE\001\371\371>> \017USE SORT TEMPLATE FOR REARRANGEMENT"},
    {11, 15, 15, "\017CAS\001\371\371>> \017CASE TRANSFORMATION (LOWER TO UPPER)"},
    {11, 16, 16, "\017IGN\001\371\371>> \017IGNORE BLANKS"},
    {11, 17, 17, "\017REM\001\371\371>> \017REMOVE MULTIPLE BLANKS"},
    {7, 19, 21,
     "\017RMBLSTR\003 HOLDS A NUMBER, THE CHOICE OF BLANK REMOVAL:\022"
     "        \0160=NONE  1=SINGLE  2=MULTIPLE\022"
     "\017OVW\003 AND \017STG\003 ARE \005BOOLEAN\003 ENTRIES: THEY ARE EITHER SET OR NOT."},
    {11, 22, 22, "\017RMBLSTR\001\371\371>> \017LENGTH OF BLANK FLAG STRING"},
    {11, 23, 23, "\017STG\001......>> \017STRING TAGS ALREADY DEFINED"},
    {11, 24, 24, "\017OVW\001\371\371\371\371\371\371>> \017OVERWRITING INPUT FILE ENABLED"},
};
static_assert(FillsRows(kConfigurationScreen, 7, 2, 5) &&
              FillsRows(kConfigurationScreen, 11, 7, 17) &&
              FillsRows(kConfigurationScreen, 7, 19, 21) &&
              FillsRows(kConfigurationScreen, 11, 22, 24));

// The effect of the order can be traced on ABCDEF: deleting columns 1-2 and then moving the first
// two columns to the end gives EFCD. Moving first gives CDEFAB, and deleting columns 1-2 then
// leaves EFAB.
constexpr TextBlock kDeleteOnlyScreen[] = {
    {10, 3, 5,
     "\003THE \017DELETE\003 RANGE \017OPTION\003 IS OFFERED ONLY WHEN YOU HAVE CHOSEN\022"
     "NEITHER \017SORT\003 NOR \017REARRANGE\003.  THE REASON IS THAT THE ORDER IN\022"
     "WHICH THE OPERATIONS ARE CARRIED OUT MATTERS: REMOVING PARTS OF A"},
    {10, 6, 8,
     "\003LINE BEFORE OR AFTER IT IS REARRANGED GIVES DIFFERENT RESULTS.\022"
     "\004ORD\003 DOES NOT CHECK FOR COMBINATIONS THAT WOULD WORK AGAINST EACH\022"
     "OTHER, SO IT OFFERS THE \017DELETE OPTION\003 ONLY ON ITS OWN."},
    {10, 10, 10, "\004It is \017NOT\004 recommended that you attempt to circumvent this!"},
    {10, 12, 13,
     "\003A \017DELETION\003 CAN WORK ON EVERY LINE OF THE FILE, OR ONLY ON THE\022"
     "LINES THAT CONTAIN ANY OF 6 SEARCH STRINGS.  THE SEARCH STRINGS"},
    {10, 14, 15,
     "\003ARE DEFINED IN THE \005CONFIGURATION FILE\003 OR EDITED WITH THE\022"
     "\002TavoWindow\003 EDITING FACILITY."},

    {10, 17, 18,
     "\004ORD\003 REMOVES EITHER THE RANGES BETWEEN THE \016COLUMN TAGS\003 THAT YOU SET\022"
     "IN A \017DELETION\003 \002TEMPLATE\003, OR EVERY OCCURRENCE OF THE SEARCH"},
    {10, 19, 20,
     "\003STRINGS.  THE SWITCHES \004/S\003 AND \004/R\003 STORE AND READ THE SETTINGS OF A\022"
     "\017DELETION\003 AS WELL, BUT THE \005CONFIGURATION FILE\003 MUST STILL KEEP THE"},
    {10, 21, 22,
     "\003RULE: \017DELETE\003 ALONE, WITH NEITHER \017SORT\003 NOR \017REARRANGE\003.  "
     "\004ORD\003 DOES NOT\022"
     "NOTICE A FILE THAT BREAKS IT, SO THE RESULTS CANNOT BE TRUSTED."},
};
// The warning on row 10 is a paragraph of one line with rows 9 and 11 empty around it, so it needs
// its own call. Joined with rows 3 to 8, the range would include row 9 and fail.
static_assert(FillsRows(kDeleteOnlyScreen, 10, 3, 8) && FillsRows(kDeleteOnlyScreen, 10, 10, 10) &&
              FillsRows(kDeleteOnlyScreen, 10, 12, 15) && FillsRows(kDeleteOnlyScreen, 10, 17, 22));

// Where a coloured word ends a line, as ORD does on row 5, the \003 that returns to cyan opens the
// next line. It cannot stand before the \022, because the constructor refuses a colour byte
// followed by a line break.
constexpr TextBlock kConfigurationUsesScreen[] = {
    {11, 5, 7,
     "\003WITH SEVERAL DIFFERENTLY NAMED \005CONFIGURATION FILES\003, \004ORD\022"
     "\003BECOMES A VERY EFFICIENT TOOL: EACH FILE HOLDS THE ANSWERS FOR ONE\022"
     "JOB.  WHEREVER A \002TRIBOOLEAN\003 ENTRY IN THE \005CONFIGURATION FILE"},
    {11, 8, 10,
     "\003IS NOT \"\017ZIP\003\", \004ORD\003 DOES NOT PROMPT YOU FOR THAT SETTING: IT\022"
     "SIMPLY REPEATS THE OPERATIONS THAT WERE RECORDED WHEN THE\022"
     "\005CONFIGURATION FILE\003 WAS CREATED."},
    {11, 12, 14,
     "\005BATCH FILES\003 THAT CALL \004ORD\003 WITH THE RIGHT \005CONFIGURATION FILE\022"
     "\003CAN CONVERT STANDARD \005TEXT FILES\003 FROM ONE FORMAT TO ANOTHER\022"
     "WITHOUT A SINGLE QUESTION.  A JOB THAT YOU DO OFTEN, SUCH AS"},
    {11, 15, 16,
     "\003TURNING THE SAME KIND OF REPORT INTO A LIST, THEN TAKES ONE\022"
     "COMMAND, AND SPARES YOU A GREAT DEAL OF TIME."},
    {11, 18, 19,
     "\003EXPERIMENT WITH THE ENTRIES OF A \005CONFIGURATION FILE\003: SET THEM\022"
     "TO \"\017ZIP\003\" WHERE YOU WANT \004ORD\003 TO ASK YOU, AND TO \"\017YEP\003\" OR"},
    {11, 20, 21,
     "\003\"\017NOPE\003\" WHERE YOU WANT IT TO GO AHEAD WITHOUT ASKING, AND SEE\022"
     "HOW EACH CHANGE SHOWS IN THE NEXT RUN."},
};
static_assert(FillsRows(kConfigurationUsesScreen, 11, 5, 10) &&
              FillsRows(kConfigurationUsesScreen, 11, 12, 16) &&
              FillsRows(kConfigurationUsesScreen, 11, 18, 21));

// A single block still stands in an array so that Blocks can view it like the others, and the loop
// in DrawTextScreen needs no special case.
constexpr TextBlock kReviewLeadInScreen[] = {
    {11, 5, 6,
     "\003BEFORE YOU RETURN TO \005DOS\003, TAKE A FEW MOMENTS TO REVIEW THE\022"
     "PRINCIPLES OF \002TEMPLATE\003 CREATION..."},
};
static_assert(FillsRows(kReviewLeadInScreen, 11, 5, 6));

// Every text screen in the order of the tour.
constexpr TextScreen kTextScreens[] = {
    {2, Backdrop::kCleared, kOptionsScreen},
    {3, Backdrop::kCleared, kTemplateWhyScreen},
    {9, Backdrop::kTextured, kTemplateDetailsScreen},
    {10, Backdrop::kDotted, kParametersScreen},
    {11, Backdrop::kDotted, kCapsLockScreen},
    {12, Backdrop::kDotted, kSteppingScreen},
    {13, Backdrop::kDotted, kCommandLineScreen},
    {14, Backdrop::kDotted, kConfigurationScreen},
    {15, Backdrop::kDotted, kDeleteOnlyScreen},
    {16, Backdrop::kDotted, kConfigurationUsesScreen},
    {17, Backdrop::kDotted, kReviewLeadInScreen},
};

// Replaces whatever the last screen left on kDrawingPage, and so has to run before the blocks are
// written. The switch has no default: a new enumerator without a case would leave the old screen
// standing under the new text.
void PrepareBackdrop(Backdrop backdrop) {
  switch (backdrop) {
    case Backdrop::kCleared:
      screen::FillBlock(1, 1, 80, 25, kDrawingPage, kWhite, ' ');
      break;
    case Backdrop::kTextured:
      screen::FillBlock(1, 1, 80, 25, kDrawingPage, kBlue, kShade);
      break;
    case Backdrop::kDotted:
      // The dotted page is copied and not drawn here, so it has to be ready before the first of
      // screens 10 to 17 is asked for.
      screen::CopyPage(kDottedPage, kDrawingPage);
      break;
  }
}

}  // namespace

// Searches the table in order and returns a view of the constant arrays, which stays valid for the
// whole run. These are the same blocks that DrawTextScreen writes, so a check that reads them
// follows a change of the text by itself.
std::span<const TextBlock> TextScreenBlocks(int screen) {
  for (const TextScreen& page : kTextScreens) {
    if (page.Number == screen) return page.Blocks;
  }
  // A number that is not in the table, 4 for instance, ends here with a span of size zero, so a
  // loop over the result does nothing.
  return {};
}

// Builds one text screen on kDrawingPage: backdrop, then blocks, then for the two undotted cases
// the texture. A number without an entry leaves the page untouched. The loop does not stop at a
// match, so a number listed twice would be drawn twice; the table holds each number once.
void DrawTextScreen(int screen) {
  for (const TextScreen& page : kTextScreens) {
    if (page.Number != screen) continue;
    PrepareBackdrop(page.Backdrop);
    for (const TextBlock& block : page.Blocks) WriteBlock(kDrawingPage, block);
    // The fill comes last because it works on the blanks that remain after the writing, those
    // between words included. On screen 2 the empty row 8 and the spaces in the text turn into
    // texture. On screen 10 it would also cover the black spaces of the text strips, so dotted
    // screens skip it.
    if (page.Backdrop != Backdrop::kDotted) {
      screen::FillBlanks(1, 1, 80, 25, kDrawingPage, kBlue, kShade);
    }
  }
}

}  // namespace tutorial
