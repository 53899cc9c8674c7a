// The frames of the two animations, as the display shows them at every delay: the title's five
// phases, the rising band of the closing, and the wipe back to the user's screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/memory/memory.h"
#include "screen/screen.h"
#include "test_support/text_pictures.h"
#include "test_support/tour_run.h"
#include "tutorial/palette.h"
#include "tutorial/tutorial.h"

using namespace platform;
using namespace screen;
using namespace tutorial;
using namespace test_support;

namespace {

struct CellValue {
  std::uint8_t Character;
  std::uint8_t Attribute;
  bool operator==(const CellValue&) const = default;
};

CellValue At(const ScreenImage& image, int column, int row) {
  std::size_t cell = CellOffset(column - 1, row - 1);
  return {image[cell], image[cell + 1]};
}

ScreenImage PageImage(std::uint8_t page) {
  ScreenImage image{};
  std::copy(std::begin(PageTable[page]->Cells), std::end(PageTable[page]->Cells), image.begin());
  return image;
}

// True when the rectangle holds the same cells in both images.
bool SameBlock(const ScreenImage& a, const ScreenImage& b, int left, int top, int right,
               int bottom) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      if (!(At(a, column, row) == At(b, column, row))) return false;
    }
  }
  return true;
}

// True when some cell of the rectangle has the attribute.
bool AnyAttribute(const ScreenImage& image, int left, int top, int right, int bottom,
                  std::uint8_t attribute) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      if (At(image, column, row).Attribute == attribute) return true;
    }
  }
  return false;
}

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Run.Start();
    PushKeys(std::string(20, ' '));
    Run.Run();
    ASSERT_EQ(Run.Waits.size(), 20u);
    for (const Frame& frame : Run.Frames) {
      if (frame.KeyWaitsBefore == 0) Title.push_back(&frame.Display);
      if (frame.KeyWaitsBefore == 19) Closing.push_back(&frame.Display);
      if (frame.KeyWaitsBefore == 20) Wipe.push_back(&frame.Display);
    }
    Picture = PageImage(kPicturePage);
  }

  TourRun Run;
  std::vector<const ScreenImage*> Title;    // phases A-D (59 frames), then E (41 steps)
  std::vector<const ScreenImage*> Closing;  // screen 20, the band's 21 rows, the pause
  std::vector<const ScreenImage*> Wipe;     // one row of the user's screen a step
  ScreenImage Picture;                      // page 7: the title picture before the animation
};

TEST_F(AnimationTest, TitlePhasesShowEveryFrame) {
  ASSERT_EQ(Title.size(), 59u + 41u);
  EXPECT_EQ(Run.Frames.size(), 100u + 23u + 25u) << "no other delay in the tour";

  for (std::size_t f = 0; f < Title.size(); ++f) {
    SCOPED_TRACE("title frame " + std::to_string(f));
    EXPECT_EQ(At(*Title[f], 8, 25), (CellValue{'O', 1})) << "notice blue throughout";
    if (f < 38) {
      EXPECT_TRUE(SameBlock(*Title[f], Picture, 26, 6, 50, 19)) << "emblem window untouched";
    }
  }
  // Phase A: the band moves right one column a frame inside the panel.
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE("phase A frame " + std::to_string(k));
    int c = 23 + k;
    EXPECT_EQ(At(*Title[k], c, 4), (CellValue{186, kBand}));
    EXPECT_EQ(At(*Title[k], c + 32, 21), (CellValue{186, kBand}));
    EXPECT_EQ(At(*Title[k], c - 1, 4), (CellValue{186, 3}));
  }
  // Phase B: the band leaves on the right and becomes a solid block beyond the panel.
  for (int k = 0; k < 21; ++k) {
    SCOPED_TRACE("phase B frame " + std::to_string(k));
    int c = 28 + k;
    const ScreenImage& frame = *Title[5 + k];
    EXPECT_EQ(At(frame, c, 21), (CellValue{186, kBand}));
    EXPECT_EQ(At(frame, c - 1, 21), (CellValue{186, 3}));
    EXPECT_EQ(At(frame, c + 32, 4), (CellValue{219, 5}));
  }
  // After phase C no magenta is left in the panel; the block stands in columns 60-80.
  const ScreenImage& afterC = *Title[37];
  EXPECT_FALSE(AnyAttribute(afterC, 17, 1, 59, 24, kBand));
  for (int column = 60; column <= 80; ++column) {
    EXPECT_EQ(At(afterC, column, 4), (CellValue{219, 5}));
    EXPECT_EQ(At(afterC, column, 21), (CellValue{219, 5}));
  }
  // Phase D: the block is erased from the left while the panel scrolls up a row a frame.
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE("phase D frame " + std::to_string(k));
    const ScreenImage& frame = *Title[38 + k];
    EXPECT_EQ(At(frame, 60 + k, 10).Character, ' ');
    EXPECT_EQ(At(frame, 61 + k, 10), (CellValue{219, 5}));
    if (k < 5) {
      EXPECT_EQ(At(frame, 27, 5 - k), (CellValue{218, 5})) << "emblem moved up";
    }
  }
  // What remains: a three-row box with the bars in its middle row; the block gone entirely.
  const ScreenImage& afterD = *Title[58];
  EXPECT_EQ(At(afterD, 17, 1), (CellValue{201, 3}));
  EXPECT_EQ(At(afterD, 59, 3), (CellValue{188, 3}));
  EXPECT_EQ(At(afterD, 30, 2), (CellValue{186, 3}));
  for (int row = 4; row <= 24; ++row) {
    for (int column = 17; column <= 80; ++column) {
      if (column > 59 && row > 21) continue;  // never part of the panel or the block
      ASSERT_EQ(At(afterD, column, row).Character, ' ') << column << "," << row;
    }
  }
  // Phase E: the title comes in from the right over the bars, one column a step.
  const ScreenImage& done = Run.Waits[0].Display;
  for (int k = 0; k < 41; ++k) {
    SCOPED_TRACE("phase E step " + std::to_string(k));
    const ScreenImage& frame = *Title[59 + k];
    int c = 18 + k;
    for (int column = 18; column < 76 - c; ++column) {
      EXPECT_EQ(At(frame, column, 2).Character, 186) << "bars left of the title, " << column;
    }
    for (int i = 0; i <= c - 18; ++i) {
      EXPECT_EQ(At(frame, 76 - c + i, 2), At(done, 18 + i, 2)) << "title column " << i;
    }
  }
  EXPECT_EQ(At(*Title[99], 17, 1).Attribute, 3) << "the box turns blue only after the last step";
}

TEST_F(AnimationTest, ClosingBandRisesThenThePromptComes) {
  ASSERT_EQ(Closing.size(), 1u + 21u + 1u);
  const ScreenImage screen20 = PageImage(kDrawingPage);
  EXPECT_EQ(*Closing[0], screen20) << "screen 20 stands still for 750 ms";
  EXPECT_EQ(At(screen20, 22, 4), (CellValue{186, 3})) << "no band";
  EXPECT_EQ(At(screen20, 26, 6), (CellValue{' ', 3})) << "window blanks cyan";
  EXPECT_EQ(At(screen20, 27, 6), (CellValue{218, 5})) << "emblem magenta";

  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE("band row " + std::to_string(25 - k));
    const ScreenImage& frame = *Closing[k];
    EXPECT_EQ(At(frame, 22, 25 - k).Attribute, kBand);
    EXPECT_EQ(At(frame, 54, 25 - k).Attribute, kBand);
    EXPECT_EQ(At(frame, 55, 25 - k).Attribute, 3);
    EXPECT_EQ(At(frame, 22, 24 - k).Attribute, 3) << "the row above not yet";
  }
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE("picture row " + std::to_string(20 - k));
    EXPECT_TRUE(SameBlock(*Closing[5 + k], Picture, 1, 20 - k, 80, 19));
    EXPECT_EQ(At(*Closing[5 + k], 22, 22).Attribute, kBand) << "rows 20-24 still banded";
    EXPECT_FALSE(SameBlock(*Closing[5 + k], Picture, 1, 1, 80, 19 - k));
  }
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("rows " + std::to_string(10 - k) + " and " + std::to_string(25 - k));
    const ScreenImage& frame = *Closing[15 + k];
    EXPECT_TRUE(SameBlock(frame, Picture, 1, 10 - k, 80, 19));
    EXPECT_TRUE(SameBlock(frame, Picture, 1, 25 - k, 80, 24));
  }
  EXPECT_EQ(*Closing[22], Picture) << "the display equals page 7 before the prompt";
}

TEST_F(AnimationTest, WipeBringsTheUserScreenBackFromTheBottomUp) {
  ASSERT_EQ(Wipe.size(), 25u);
  const ScreenImage& prompt = Run.Waits[19].Display;
  for (int k = 0; k < 25; ++k) {
    int row = 25 - k;
    SCOPED_TRACE("wipe row " + std::to_string(row));
    EXPECT_TRUE(SameBlock(*Wipe[k], Run.UserScreen, 1, row, 80, 25)) << "user's rows below";
    if (row > 1) {
      EXPECT_TRUE(SameBlock(*Wipe[k], prompt, 1, 1, 80, row - 1)) << "title and prompt above";
    }
  }
  Run.ExpectUserScreenBack();
}

}  // namespace
