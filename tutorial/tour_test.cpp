// The whole tour on the memory back end: the screens at every key wait against their golden
// images, both ways out, the key-summary file, the delays of the animations.
//
// Run with --update-golden to rewrite testdata/screenNN.img from the tour as it now runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "platform/memory/memory.h"
#include "screen/screen.h"
#include "test_support/text_pictures.h"
#include "test_support/tour_run.h"
#include "tutorial/tutorial.h"

using namespace platform;
using namespace keyboard;
using namespace screen;
using namespace tutorial;
using namespace test_support;

namespace fs = std::filesystem;

bool UpdateGolden = false;  // set by --update-golden: write the goldens instead of comparing

namespace {

std::string GoldenPath(int screen) {
  std::string number = std::to_string(screen);
  if (number.size() < 2) number.insert(0, 1, '0');
  return std::string(TESTDATA_DIR) + "screen" + number + ".img";
}

std::optional<ScreenImage> ReadImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != kScreenBytes) return std::nullopt;
  ScreenImage image{};
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(bytes[i]);
  return image;
}

void WriteImage(const std::string& path, const ScreenImage& image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// Compares a screen with the image in a file, showing both as pictures when they differ.
void ExpectScreenIs(const ScreenImage& shown, const std::string& path) {
  std::optional<ScreenImage> expected = ReadImage(path);
  ASSERT_TRUE(expected.has_value()) << "no 4000-byte screen image at " << path;
  EXPECT_EQ(ScreenPicture(shown), ScreenPicture(*expected)) << "against " << path;
}

ScreenImage AllZero() {
  return ScreenImage{};
}

// Keys other than Esc, as the BIOS gives them, for the page breaks of a whole tour: every kind
// of key goes on like a letter does.
void PushAssortedKeys(int count) {
  const Keystroke keys[] = {
      {57, ' '}, {59, 0}, {72, 0}, {28, 13}, {30, 'a'}, {115, 0}, {81, 0}, {2, '1'},
  };
  for (int i = 0; i < count; ++i) {
    const Keystroke& key = keys[i % std::size(keys)];
    PushKey(key.ScanCode, key.Character);
  }
}

class TourTest : public ::testing::Test {
 protected:
  TourRun Run;
};

TEST_F(TourTest, EveryScreenAtItsKeyWaitMatchesItsImage) {
  Run.Start();
  PushAssortedKeys(19);
  PushKeys("\x1b");  // Esc at the final prompt goes on like any key
  Run.Run();

  ASSERT_EQ(Run.ExitCode, 0);
  ASSERT_EQ(Run.Waits.size(), 20u) << "19 page breaks and the final prompt";
  for (int screen = 1; screen <= 20; ++screen) {
    SCOPED_TRACE("screen " + std::to_string(screen));
    const ScreenImage& shown = Run.Waits[screen - 1].Display;
    if (screen == 8) {
      ExpectScreenIs(shown, KEY_SUMMARY_FILE);  // the built key summary, loaded unchanged
    } else if (UpdateGolden) {
      WriteImage(GoldenPath(screen), shown);
    } else {
      ExpectScreenIs(shown, GoldenPath(screen));
    }
  }
  EXPECT_EQ(QueuedKeys(), 0u);
  Run.ExpectUserScreenBack();
}

TEST_F(TourTest, AnimationsTakeTheirDelaysAndNothingElseWaits) {
  Run.Start();
  PushAssortedKeys(20);
  Run.Run();
  ASSERT_EQ(Run.Waits.size(), 20u);

  const std::uint64_t title = 59 * kTitleFrameMs + 41 * 10;  // phases A-D, then E
  EXPECT_EQ(Run.Waits[0].ClockMs, title);
  EXPECT_EQ(Run.Waits[18].ClockMs, title) << "screens 2-19 are shown without delay";
  EXPECT_EQ(Run.Waits[19].ClockMs - Run.Waits[18].ClockMs, 750u + 21 * 15 + 25)
      << "the band rises in 21 rows, then the prompt";
  EXPECT_EQ(VirtualClockMs() - Run.Waits[19].ClockMs, 25u * 15) << "the wipe, one row a step";
}

TEST_F(TourTest, ClosingEndsOnTheTitlePictureWithThePrompt) {
  Run.Start();
  PushAssortedKeys(20);
  Run.Run();
  ASSERT_EQ(Run.Waits.size(), 20u);

  // Page 7 keeps the title picture as it stood before the animation: the notice still blue.
  ScreenImage picture{};
  std::copy(std::begin(PageTable[kPicturePage]->Cells), std::end(PageTable[kPicturePage]->Cells),
            picture.begin());
  EXPECT_EQ(picture[CellOffset(7, 24) + 1], 1) << "notice line blue on page 7";

  // Screen 20 at the final key is page 7 cell for cell, but for the two halves of the prompt.
  ScreenImage expected = picture;
  auto put = [&](int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      PutCell(expected.data(), column - 1 + static_cast<int>(i), 0,
              static_cast<std::uint8_t>(text[i]), 15);
    }
  };
  put(2, "PRESS ANY KEY");
  put(61, "TO RETURN TO DOS");
  for (int column = 74; column <= 76; ++column) expected[CellOffset(column - 1, 0) + 1] = 5;
  EXPECT_EQ(ScreenPicture(Run.Waits[19].Display), ScreenPicture(expected));
}

TEST_F(TourTest, EscAtEachPageBreakPutsTheUserScreenBackAtOnce) {
  for (int pageBreak = 1; pageBreak <= 19; ++pageBreak) {
    SCOPED_TRACE("Esc at page break " + std::to_string(pageBreak));
    TourRun escRun;
    // Each key is typed at its break: Esc at this one, a letter at those before.
    escRun.OnWait = [&escRun, pageBreak] {
      PushKeys(static_cast<int>(escRun.Waits.size()) == pageBreak ? "\x1b" : "n");
    };
    escRun.Start();
    escRun.Run();

    EXPECT_EQ(escRun.ExitCode, 0);
    ASSERT_EQ(static_cast<int>(escRun.Waits.size()), pageBreak) << "no key read after Esc";
    const ScreenImage& shown = escRun.Waits.back().Display;
    if (pageBreak == 8) {
      ExpectScreenIs(shown, KEY_SUMMARY_FILE);
    } else if (!UpdateGolden) {
      ExpectScreenIs(shown, GoldenPath(pageBreak));
    }
    EXPECT_EQ(VirtualClockMs(), escRun.Waits.front().ClockMs) << "no closing animation";
    escRun.ExpectUserScreenBack();
  }
}

TEST_F(TourTest, EscTypedDuringTheTitleEndsTheTourAtScreenOne) {
  Run.Start();
  PushKeys("\x1b");  // waiting in the keyboard buffer before the title starts
  Run.Run();

  EXPECT_EQ(Run.ExitCode, 0);
  ASSERT_EQ(Run.Waits.size(), 1u);
  if (!UpdateGolden) ExpectScreenIs(Run.Waits[0].Display, GoldenPath(1));
  Run.ExpectUserScreenBack();
}

// Screen 8 and the screen after it, for each way the key-summary file may be found or not.
TEST(KeySummaryFileTest, MissingShortAndFoundFiles) {
  const fs::path root =
      fs::temp_directory_path() / ("ordtour-summary-" + std::to_string(std::random_device{}()));
  fs::remove_all(root);
  fs::create_directories(root / "scrn");
  fs::create_directories(root / "work" / "here");
  const fs::path builtDir = fs::path(KEY_SUMMARY_FILE).parent_path();

  ScreenImage pattern{};
  for (std::size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<std::uint8_t>(i * 7 + 1);

  enum class ScrnFile { kFile, kShortFile, kEmpty };
  struct Case {
    const char* Name;
    ScrnFile Scrn;
    bool ProgramBesideBuiltFile;
    std::optional<ScreenImage> Expected;  // nullopt: the built key summary
  };
  const Case cases[] = {
      {"missing everywhere: screen 8 is black", ScrnFile::kEmpty, false, AllZero()},
      {"shorter than 4000 bytes: nothing loaded", ScrnFile::kShortFile, false, AllZero()},
      {"found through SCRN, before the program's folder", ScrnFile::kFile, true, pattern},
      {"found beside the program", ScrnFile::kEmpty, true, std::nullopt},
  };
  const std::string installed = InstalledDataDirectory() + kKeySummaryFile;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(root / "scrn" / kKeySummaryFile);
    if (c.Scrn == ScrnFile::kFile) WriteImage((root / "scrn" / kKeySummaryFile).string(), pattern);
    if (c.Scrn == ScrnFile::kShortFile) {
      std::ofstream(root / "scrn" / kKeySummaryFile, std::ios::binary)
          .write(reinterpret_cast<const char*>(pattern.data()), 3999);
    }
    if (c.Expected == AllZero() && FileExists(installed)) {
      std::cout << "not tried here (an installed " << installed << " would be found): " << c.Name
                << "\n";
      continue;
    }

    TourRun summaryRun;
    summaryRun.Setup.Environment["SCRN"] = (root / "scrn").string();
    summaryRun.Setup.ProgramPath = c.ProgramBesideBuiltFile ? (builtDir / "ordtour").string()
                                                            : (root / "bin" / "ordtour").string();
    summaryRun.CurrentDirectory = root / "work" / "here";
    summaryRun.Start();
    PushAssortedKeys(9);
    PushKeys("\x1b");
    summaryRun.Run();

    ASSERT_EQ(summaryRun.Waits.size(), 10u) << "the tour goes on after screen 8";
    EXPECT_EQ(summaryRun.ExitCode, 0);
    if (c.Expected) {
      EXPECT_EQ(ScreenPicture(summaryRun.Waits[7].Display), ScreenPicture(*c.Expected));
    } else {
      ExpectScreenIs(summaryRun.Waits[7].Display, KEY_SUMMARY_FILE);
    }
    if (!UpdateGolden) ExpectScreenIs(summaryRun.Waits[8].Display, GoldenPath(9));
  }
  fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--update-golden") UpdateGolden = true;
  }
  return RUN_ALL_TESTS();
}
