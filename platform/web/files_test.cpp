// The web back end's files: the table built into the program found by path, read in parts to
// its end and no further, each open file with its own position, handles freed when closed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/web/embedded_files.h"

namespace platform::web {

namespace {

// Supplies the table that the file functions in files.cpp search, so the tests run those functions
// against known contents. A helper turns each read into text to compare, with a fixed word for a
// refusal. Open handles live in one array shared by all the tests, so each test closes what it
// opened.
const std::uint8_t kScreen[] = {'a', 'b', 'c', 'd', 'e'};
// An array cannot have zero elements, so the empty file points at one byte and its table entry
// gives the size 0.
const std::uint8_t kNothing[] = {0};

}  // namespace

const EmbeddedFile kEmbeddedFiles[] = {
    {"/ordtour/TAVO.065", kScreen, sizeof kScreen},
    {"/empty", kNothing, 0},
    {nullptr, nullptr, 0},
};

}  // namespace platform::web

namespace {

using namespace platform;

std::string Read(FileHandle file, std::size_t count) {
  std::string bytes(count, '\0');
  if (!ReadBytes(file, bytes.data(), count)) return "(failed)";
  return bytes;
}

TEST(WebFilesTest, FoundByTheirPathsFromTheRoot) {
  EXPECT_TRUE(FileExists("/ordtour/TAVO.065"));
  EXPECT_TRUE(FileExists("ordtour/TAVO.065"));  // from the current directory, the root
  EXPECT_EQ(CurrentDirectory(), "/");
  // Find compares whole paths, so a directory or a shortened name does not match; the empty path
  // becomes "/", which is no entry either.
  for (const char* path : {"/ordtour/", "/ordtour", "/ordtour/TAVO.06", "TAVO.065", ""}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(OpenForReading(path), -1);
  }
}

TEST(WebFilesTest, ReadInPartsToTheEndAndNoFurther) {
  const FileHandle file = OpenForReading("/ordtour/TAVO.065");
  ASSERT_GE(file, 0);
  std::uint64_t size = 0;
  ASSERT_TRUE(GetFileSize(file, size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(Read(file, 2), "ab");
  // After two of the five bytes, 4 is more than the 3 left. A refused read leaves the position
  // alone, so the next read still starts at 'c'.
  EXPECT_EQ(Read(file, 4), "(failed)");  // only three are left
  EXPECT_EQ(Read(file, 3), "cde");
  EXPECT_EQ(Read(file, 0), "");
  EXPECT_EQ(Read(file, 1), "(failed)");
  EXPECT_TRUE(CloseFile(file));

  const FileHandle empty = OpenForReading("/empty");
  ASSERT_GE(empty, 0);
  ASSERT_TRUE(GetFileSize(empty, size));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(Read(empty, 1), "(failed)");
  EXPECT_TRUE(CloseFile(empty));
}

TEST(WebFilesTest, HandlesHaveTheirOwnPositionsUntilClosed) {
  std::vector<FileHandle> open;
  // Opens until -1 says that no handle is free, so the one closed below is the only one that can
  // be given out again.
  for (FileHandle file; (file = OpenForReading("/ordtour/TAVO.065")) >= 0;) open.push_back(file);
  ASSERT_GE(open.size(), 2u) << "a few files open at one time";
  EXPECT_EQ(Read(open[0], 1), "a");
  EXPECT_EQ(Read(open[1], 2), "ab");
  EXPECT_EQ(Read(open[0], 1), "b");

  EXPECT_TRUE(CloseFile(open[0]));
  EXPECT_FALSE(CloseFile(open[0]));
  EXPECT_EQ(Read(open[0], 1), "(failed)");
  std::uint64_t size = 0;
  EXPECT_FALSE(GetFileSize(open[0], size));
  const FileHandle again = OpenForReading("/ordtour/TAVO.065");
  ASSERT_GE(again, 0) << "a closed handle is free again";
  EXPECT_EQ(Read(again, 1), "a");
  EXPECT_TRUE(CloseFile(again));
  for (std::size_t i = 1; i < open.size(); ++i) EXPECT_TRUE(CloseFile(open[i]));

  EXPECT_FALSE(CloseFile(-1));
  EXPECT_FALSE(CloseFile(1000));
}

}  // namespace
