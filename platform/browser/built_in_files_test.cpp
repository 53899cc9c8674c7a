// The built-in files of the tour's page: the table built into the program found by path, read in
// parts to its end and no further, each open file with its own position, handles freed when closed.
#include "platform/browser/built_in_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::browser {

namespace {

// Five bytes with no terminating zero, so sizeof gives 5, the size the tests expect.
const std::uint8_t kScreen[] = {'a', 'b', 'c', 'd', 'e'};
// C++ has no arrays of length zero, so the empty file points at one byte that its table size of 0
// keeps from being read.
const std::uint8_t kNothing[] = {0};

}  // namespace

// Defines the table the header declares extern, in place of one written by the build. The null
// path must come last: the search by path stops only there.
const EmbeddedFile kEmbeddedFiles[] = {
    {"/ordtour/TAVO.065", kScreen, sizeof kScreen},
    {"/empty", kNothing, 0},
    {nullptr, nullptr, 0},
};

}  // namespace platform::browser

namespace {

using namespace platform;

// Makes a single ReadStream call and cuts the string to what came, so a short read shows as a
// shorter string, the end as "" and an error as "(failed)".
std::string Read(Stream file, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t got = 0;
  if (ReadStream(file, bytes.data(), count, got) != 0) return "(failed)";
  bytes.resize(got);
  return bytes;
}

TEST(BuiltInFilesTest, FoundByTheirPathsFromTheRoot) {
  EXPECT_TRUE(FileExists("/ordtour/TAVO.065"));
  EXPECT_TRUE(FileExists("ordtour/TAVO.065"));  // from the current directory, the root
  EXPECT_EQ(CurrentDirectory(), "/");
  // Paths must match whole: a folder has no entry of its own, "TAVO.065" is looked up as
  // "/TAVO.065" and "" as "/".
  for (const char* path : {"/ordtour/", "/ordtour", "/ordtour/TAVO.06", "TAVO.065", ""}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(FileExists(path));
    Stream file = 0;
    EXPECT_EQ(OpenForReading(path, file), ENOENT);
    EXPECT_EQ(file, kNoStream);
  }
}

TEST(BuiltInFilesTest, ReadInPartsToTheEndAndNoFurther) {
  Stream file = kNoStream;
  ASSERT_EQ(OpenForReading("/ordtour/TAVO.065", file), 0);
  EXPECT_GT(file, kStandardError) << "the standard streams keep their numbers";
  StreamFacts facts;
  ASSERT_EQ(DescribeStream(file, facts), 0);
  EXPECT_EQ(facts.Size, 5u);
  EXPECT_EQ(Read(file, 2), "ab");
  // The position is 2 of 5, so the read gets min(4, 5 - 2) = 3 bytes.
  EXPECT_EQ(Read(file, 4), "cde");  // only three are left
  EXPECT_EQ(Read(file, 1), "");     // the end
  EXPECT_EQ(CloseStream(file), 0);

  ASSERT_EQ(OpenForReading("/ordtour/TAVO.065", file), 0);
  char five[5];
  EXPECT_EQ(ReadExactly(file, five, 5), 0);
  EXPECT_EQ(ReadExactly(file, five, 1), EIO) << "nothing is left";
  EXPECT_EQ(CloseStream(file), 0);

  Stream empty = kNoStream;
  ASSERT_EQ(OpenForReading("/empty", empty), 0);
  ASSERT_EQ(DescribeStream(empty, facts), 0);
  EXPECT_EQ(facts.Size, 0u);
  EXPECT_EQ(Read(empty, 1), "");
  EXPECT_EQ(CloseStream(empty), 0);
}

TEST(BuiltInFilesTest, HandlesHaveTheirOwnPositionsUntilClosed) {
  std::vector<Stream> open;
  // Opens until the handle table is full: eight slots give handles 3 to 10, and the ninth open
  // fails with EMFILE and is not kept.
  for (Stream file; OpenForReading("/ordtour/TAVO.065", file) == 0;) open.push_back(file);
  ASSERT_GE(open.size(), 2u) << "a few files open at one time";
  EXPECT_EQ(Read(open[0], 1), "a");
  EXPECT_EQ(Read(open[1], 2), "ab");
  EXPECT_EQ(Read(open[0], 1), "b");

  EXPECT_EQ(CloseStream(open[0]), 0);
  EXPECT_EQ(CloseStream(open[0]), EBADF);
  EXPECT_EQ(Read(open[0], 1), "(failed)");
  StreamFacts facts;
  EXPECT_EQ(DescribeStream(open[0], facts), EBADF);
  Stream again = kNoStream;
  // Every other slot is still taken, so this open must reuse the one just freed, and it starts at
  // position 0 although the earlier reads had reached 2.
  ASSERT_EQ(OpenForReading("/ordtour/TAVO.065", again), 0) << "a closed handle is free again";
  EXPECT_EQ(Read(again, 1), "a");
  EXPECT_EQ(CloseStream(again), 0);
  // Starts at 1 because open[0] is closed already; its number was handed out again and closed
  // through again.
  for (std::size_t i = 1; i < open.size(); ++i) EXPECT_EQ(CloseStream(open[i]), 0);

  // Less the first handle, 3, these give indexes -4 and 997, one below and one above the table's 0
  // to 7.
  EXPECT_EQ(CloseStream(-1), EBADF);
  EXPECT_EQ(CloseStream(1000), EBADF);
}

}  // namespace
