// Tests of the built DUMPEX program, run in a scratch folder: the usage text, the output forms,
// the choice of direction, the failures and their messages, and round trips of random files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dumpex/dump_reference.h"

namespace {

using dumpex_test::RandomBytes;
using dumpex_test::ReferenceDump;

namespace fs = std::filesystem;

struct RunResult {
  int Code;
  std::string Out;
  std::string Err;
};

class DumpexProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    Root = fs::temp_directory_path() / ("dumpex_test_" + std::to_string(seed()));
    fs::create_directories(Root / "work");
    fs::create_directories(Root / "run");
  }
  void TearDown() override { fs::remove_all(Root); }

  fs::path Work(const std::string& name) const { return Root / "work" / name; }

  void WriteFile(const std::string& name, const std::string& data) const {
    std::ofstream(Work(name), std::ios::binary) << data;
  }

  static std::string ReadPath(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string ReadFile(const std::string& name) const { return ReadPath(Work(name)); }

  // Runs DUMPEX with the arguments (shell words) in the work folder.
  RunResult Run(const std::string& arguments) const {
    const std::string run = (Root / "run").string();
    const std::string command = "cd '" + (Root / "work").string() + "' && '" DUMPEX_PATH "' " +
                                arguments + " >'" + run + "/out' 2>'" + run +
                                "/err' </dev/null; echo $? >'" + run + "/code'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return {std::stoi(ReadPath(Root / "run" / "code")), ReadPath(Root / "run" / "out"),
            ReadPath(Root / "run" / "err")};
  }

  // Runs a bash script in the work folder, with the program's path in $DUMPEX.
  RunResult RunScript(const std::string& script) const {
    const fs::path run = Root / "run";
    std::ofstream(run / "script") << "cd '" << (Root / "work").string() << "'\nDUMPEX='" DUMPEX_PATH
                                  << "'\n"
                                  << script << "\n";
    const std::string command = "bash '" + (run / "script").string() + "' >'" +
                                (run / "out").string() + "' 2>'" + (run / "err").string() +
                                "' </dev/null; echo $? >'" + (run / "code").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return {std::stoi(ReadPath(run / "code")), ReadPath(run / "out"), ReadPath(run / "err")};
  }

  // Runs a conversion that must succeed silently and returns the output file.
  std::string Convert(const std::string& arguments, const std::string& output) const {
    const RunResult result = Run(arguments);
    EXPECT_EQ(result.Code, 0) << arguments;
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "");
    return ReadFile(output);
  }

  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Root / "work"))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path Root;
};

const std::string kUsage =
    "\r\n"
    "Program DUMPEX\r\n"
    "USAGE:  DUMPEX Infile Outfile [n] [/R][/I]\r\n"
    "DUMPEX converts InFile to OutFile, one being a normal file\r\n"
    "and the other being a hex dump text file.  As input, the\r\n"
    "text file lines must be 255 characters or less in length\r\n"
    "and terminated by <CR><LF>.  As output, from 1 to 80 hex\r\n"
    "bytes (16 is the default) will be written to each line; any\r\n"
    "value n < 1 or n > 80 will be ignored.  Hex bytes in the\r\n"
    "output file will be separated by the space character.\r\n"
    "/R rotates bytes by successively increasing counts.\r\n"
    "/I writes \"/$\" separators instead of spaces to the hex file.\r\n"
    "\r\n"
    "\r\n";

// A script's lines that wait until the DUMPEX started as $dumpex has text in its temporary file
// (unnamed: its descriptor's link ends in "(deleted)"), then say "started".
constexpr const char* kAwaitTemporaryText =
    "for i in $(seq 400); do\n"
    "  for f in /proc/$dumpex/fd/*; do\n"
    "    case $(readlink \"$f\") in *' (deleted)'|*/.dumpex-*) [ -s \"$f\" ] && echo started && "
    "break 3;; esac\n"
    "  done; sleep 0.05\n"
    "done\n";

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (const int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Compares long texts by their first difference, which stays readable where a diff would not.
void ExpectSameText(const std::string& actual, const std::string& expected) {
  const auto mismatch =
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (mismatch.first == actual.end() && mismatch.second == expected.end()) return;
  const auto at = static_cast<std::size_t>(mismatch.first - actual.begin());
  const std::size_t from = at < 40 ? 0 : at - 40;
  ADD_FAILURE() << "texts differ at " << at << " of " << actual.size() << " / " << expected.size()
                << "\n  actual:   " << ::testing::PrintToString(actual.substr(from, 80))
                << "\n  expected: " << ::testing::PrintToString(expected.substr(from, 80));
}

std::string Repeat(const std::string& item, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += item;
  return s;
}

TEST_F(DumpexProgramTest, UsageWithFewerThanTwoArguments) {
  for (const std::string arguments : {"", "IN"}) {
    SCOPED_TRACE("arguments: " + arguments);
    WriteFile("IN", "41");
    const RunResult result = Run(arguments);
    EXPECT_EQ(result.Code, 0);
    EXPECT_EQ(result.Out, kUsage);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"IN"});
  }
}

TEST_F(DumpexProgramTest, OutputForms) {
  struct Case {
    const char* Name;
    std::string Input;
    std::string Arguments;  // after "in.BIN OUTPUT"
    std::string Output;     // output file name
    std::string Expected;
  };
  const std::string kExample = Bytes({0x4D, 0x5A, 0x90, 0x00, 0x0D, 0x0A, 0x41});
  const std::string k17(17, 'A');
  const Case cases[] = {
      {"empty input", "", "", "out.hex", ""},
      {"16 bytes, one line", std::string(16, 'A'), "", "out.hex", Repeat("41 ", 15) + "41\r\n"},
      {"17 bytes, two lines", k17, "", "out.hex", Repeat("41 ", 15) + "41\r\n41\r\n"},
      {"n = 1", "AB", "1", "out.hex", "41\r\n42\r\n"},
      {"plain", kExample, "4", "out.hex", "4D 5A 90 00\r\n0D 0A 41\r\n"},
      {"dollar", kExample, "4 /I", "out.hex", "$4D/$5A/$90/$00\r\n$0D/$0A/$41\r\n"},
      {"dollar n = 1", "AB", "/I 1", "out.hex", "$41\r\n$42\r\n"},
      {"escaped", kExample, "4", "out.HTM", "<\\x4D><\\x5A><\\x90><\\x00>\r\n<\\BR><\\x41>\r\n"},
      {"escaped wins over /I", kExample, "4 /I", "OUT.HTML",
       "<\\x4D><\\x5A><\\x90><\\x00>\r\n<\\BR><\\x41>\r\n"},
      {"lower-case .htm is plain", "AB", "", "out.htm", "41 42\r\n"},
      {"escaped CR LF", Bytes({13, 10}), "", "o.HTM", "<\\BR>\r\n"},
      {"escaped lone CR", Bytes({13, 0x42}), "", "o.HTM", "<\\x0D><\\x42>\r\n"},
      {"escaped final CR", Bytes({0x41, 13}), "", "o.HTM", "<\\x41><\\x0D>\r\n"},
      {"escaped CR CR LF", Bytes({13, 13, 10}), "", "o.HTM", "<\\x0D><\\x0D><\\x0A>\r\n"},
      {"escaped lone LF", Bytes({10}), "", "o.HTM", "<\\x0A>\r\n"},
      {"escaped n = 1 with a lone CR", Bytes({0x41, 13, 0x42}), "1", "o.HTM",
       "<\\x41><\\x0D>\r\n<\\x42>\r\n"},
      {"rotation", std::string(9, '\x81'), "/R", "out.hex", "81 03 06 0C 18 30 60 C0 81\r\n"},
      {"rotation, dollar", std::string(3, '\x81'), "/R /I", "out.hex", "$81/$03/$06\r\n"},
      {"rotation, escaped lone CR", Bytes({0x81, 13, 0x81, 0x81}), "/R", "o.HTM",
       "<\\x81><\\x0D><\\x81><\\x06>\r\n"},
      {"rotation, escaped CR LF", Bytes({0x81, 13, 10, 0x81}), "/R", "o.HTM",
       "<\\x81><\\BR><\\x06>\r\n"},
      {"rotation, escaped final CR", Bytes({0x81, 13}), "/R", "o.HTM", "<\\x81><\\x0D>\r\n"},
      {"n from $50, last value counts", std::string(81, 'A'), "7 '$50'", "out.hex",
       Repeat("41 ", 79) + "41\r\n41\r\n"},
      {"ignored n keeps 16", k17, "0 81 -5 257 16x $", "out.hex",
       Repeat("41 ", 15) + "41\r\n41\r\n"},
      {"/R/I is rotation only", std::string(2, '\x81'), "/R/I", "out.hex", "81 03\r\n"},
      {"/X does nothing", "A", "/X /", "out.hex", "41\r\n"},
      // No line passes 255 characters: the line ends before the item that would pass.
      {"dollar n = 80 holds 64 items", std::string(65, 'A'), "80 /I", "out.hex",
       "$41" + Repeat("/$41", 63) + "\r\n$41\r\n"},
      {"dollar n = 64 exactly fits", std::string(64, 'A'), "64 /I", "out.hex",
       "$41" + Repeat("/$41", 63) + "\r\n"},
      {"escaped n = 80 holds 42 items", std::string(43, 'A'), "80", "o.HTM",
       Repeat("<\\x41>", 42) + "\r\n<\\x41>\r\n"},
      {"escaped n = 42 with a lone CR", std::string(41, 'A') + "\rA", "42", "o.HTM",
       Repeat("<\\x41>", 41) + "<\\x0D>\r\n<\\x41>\r\n"},
      {"escaped n = 42 with a lone CR before the last", std::string(40, 'A') + "\rAA", "42",
       "o.HTM", Repeat("<\\x41>", 40) + "<\\x0D><\\x41>\r\n<\\x41>\r\n"},
      {"escaped CR LF items fill 255", Repeat("\r\n", 52), "80", "o.HTM",
       Repeat("<\\BR>", 51) + "\r\n<\\BR>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile("in.BIN", c.Input);
    const std::string dump = Convert("in.BIN '" + c.Output + "' " + c.Arguments, c.Output);
    EXPECT_EQ(dump, c.Expected);
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 256u);  // + CR
    fs::remove(Work(c.Output));
  }
}

TEST_F(DumpexProgramTest, DirectionAndHexToBinary) {
  struct Case {
    const char* Name;
    std::string InputName;
    std::string Input;
    std::string Arguments;
    std::string Expected;  // the output file
  };
  const Case cases[] = {
      {"a dump goes back to bytes", "dump.txt", "41 42 43\r\n414243\r\n4d 5a \r\n", "",
       "ABCABC\x4D\x5A"},
      {"a dump named .BIN is dumped again", "DATA.BIN", "41 42\r\n", "",
       "34 31 20 34 32 0D 0A\r\n"},
      {"lower-case .bin is judged by its line", "data.bin", "41 42\r\n", "", "AB"},
      {"an empty input gives an empty output", "empty", "", "", ""},
      {"Ctrl-Z first gives an empty output", "z.txt",
       "\x1A"
       "41 42\r\n",
       "", ""},
      {"binary starting with CR goes to bytes", "b.dat", "\r\n41", "", "A"},
      {"a dollar dump is dumped", "d.txt", "$41\r\n", "", "24 34 31 0D 0A\r\n"},
      {"LF line ends are dumped", "l.txt", "41\n", "", "34 31 0A\r\n"},
      {"a tab is dumped", "t.txt", "41\t42", "", "34 31 09 34 32\r\n"},
      {"241 characters are dumped", "w.txt", std::string(241, '4'), "80",
       Repeat(Repeat("34 ", 79) + "34\r\n", 3) + "34\r\n"},
      {"240 characters go to bytes", "w.txt", std::string(240, '4'), "", std::string(120, 'D')},
      {"Ctrl-Z ends the text", "z.txt",
       "41\r\n42\x1A"
       "43\r\n",
       "", "AB"},
      {"rotation undone", "r.txt", "81 03 06\r\n0C 18 30 60 C0 81\r\n", "/R",
       std::string(9, '\x81')},
      {"rotated dump read without /R", "r.txt", "81 03 06\r\n", "", "\x81\x03\x06"},
      {"n and /I play no part", "x.txt", "41 42\r\n", "1 /I", "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFile(c.InputName, c.Input);
    EXPECT_EQ(Convert("'" + c.InputName + "' out.dat " + c.Arguments, "out.dat"), c.Expected);
    fs::remove(Work("out.dat"));
    fs::remove(Work(c.InputName));
  }
}

TEST_F(DumpexProgramTest, NamesWithBlanksAsTyped) {
  WriteFile("my file.BIN", "AB");
  EXPECT_EQ(Convert("'my file.BIN' 'my dump.hex'", "my dump.hex"), "41 42\r\n");
  EXPECT_EQ(Convert("'my dump.hex' 'My Bytes'", "My Bytes"), "AB");
}

// Every failure: exit code 1, one line on standard error naming the file and the reason,
// standard output nothing but the usage text where it is shown.
TEST_F(DumpexProgramTest, FailuresAreReported) {
  struct Case {
    const char* Name;
    std::string Arguments;
    bool Usage;
    std::string Message;             // the whole standard error
    std::vector<std::string> Files;  // the work folder afterwards
  };
  WriteFile("in.BIN", "ABC");
  WriteFile("in.hex", "41 42\r\n");
  WriteFile("bad.hex", "41 42\r\n43 4x 44\r\n45\r\n");
  WriteFile("odd.hex", "41 4\r\n");
  WriteFile("long.hex", "41\r\n" + std::string(256, '4') + "\r\n");
  fs::create_directory(Work("folder"));
  const std::vector<std::string> kStart = {"bad.hex", "folder",   "in.BIN",
                                           "in.hex",  "long.hex", "odd.hex"};
  const Case cases[] = {
      {"missing input", "nothing.BIN out.hex", true,
       "DUMPEX: cannot open input \"nothing.BIN\": No such file or directory\n", kStart},
      {"a directory as input", "folder out.hex", true,
       "DUMPEX: cannot open input \"folder\": Is a directory\n", kStart},
      {"output in a missing folder", "in.BIN no/out.hex", false,
       "DUMPEX: cannot create output \"no/out.hex\": No such file or directory\n", kStart},
      {"output in a missing folder, to bytes", "in.hex no/out.bin", true,
       "DUMPEX: cannot create output \"no/out.bin\": No such file or directory\n", kStart},
      {"output a directory", "in.BIN folder", false,
       "DUMPEX: cannot create output \"folder\": Is a directory\n", kStart},
      {"a full disk", "in.BIN /dev/full", false,
       "DUMPEX: cannot write output \"/dev/full\": No space left on device\n", kStart},
      {"a full disk, to bytes", "in.hex /dev/full", false,
       "DUMPEX: cannot write output \"/dev/full\": No space left on device\n", kStart},
      // A failed run leaves no output at all.
      {"invalid pair", "bad.hex out.bin", false,
       "DUMPEX: invalid hex dump in input \"bad.hex\" at line 2, column 4: invalid pair\n", kStart},
      {"single digit", "odd.hex out.bin", false,
       "DUMPEX: invalid hex dump in input \"odd.hex\" at line 1, column 4: single digit at the end "
       "of "
       "the line\n",
       kStart},
      {"line too long", "long.hex out.bin", false,
       "DUMPEX: invalid hex dump in input \"long.hex\" at line 2, column 256: line longer than 255 "
       "characters\n",
       kStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult result = Run(c.Arguments);
    EXPECT_EQ(result.Code, 1);
    EXPECT_EQ(result.Out, c.Usage ? kUsage : "");
    EXPECT_EQ(result.Err, c.Message);
    EXPECT_EQ(WorkFiles(), c.Files);
    fs::remove(Work("out.bin"));
  }
}

TEST_F(DumpexProgramTest, SameFileIsRefusedBeforeAnythingIsCreated) {
  WriteFile("in.BIN", "ABC");
  WriteFile("in.hex", "41 42\r\n");
  fs::create_directory(Work("sub"));
  fs::create_symlink("in.BIN", Work("link.BIN"));
  fs::create_symlink("in.hex", Work("link.hex"));
  fs::create_hard_link(Work("in.BIN"), Work("hard.BIN"));
  fs::create_hard_link(Work("in.hex"), Work("hard.hex"));
  struct Case {
    const char* Name;
    std::string Input;
    std::string Output;
  };
  const Case cases[] = {
      {"same name", "in.BIN", "in.BIN"},
      {"another path", "in.BIN", "sub/../in.BIN"},
      {"symbolic link as output", "in.BIN", "link.BIN"},
      {"symbolic link as input", "link.BIN", "in.BIN"},
      {"hard link", "in.BIN", "hard.BIN"},
      {"same name, to bytes", "in.hex", "in.hex"},
      {"symbolic link, to bytes", "in.hex", "link.hex"},
      {"hard link, to bytes", "in.hex", "./hard.hex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult result = Run(c.Input + " " + c.Output);
    EXPECT_EQ(result.Code, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "DUMPEX: cannot create output \"" + c.Output +
                              "\": it is the input file \"" + c.Input + "\"\n");
    EXPECT_EQ(ReadFile("in.BIN"), "ABC");
    EXPECT_EQ(ReadFile("in.hex"), "41 42\r\n");
  }
}

TEST_F(DumpexProgramTest, InterruptEndsWithCode255) {
  // The input is a pipe nobody writes to, so the program waits until the interrupt comes.
  const std::string work = (Root / "work").string();
  const std::string command = "cd '" + work +
                              "' && mkfifo pipe.BIN && timeout --preserve-status -s INT 1 '" +
                              DUMPEX_PATH "' pipe.BIN out.hex; echo $? >code";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile("code"), "255\n");
}

// Names in messages show every byte: a control byte of a name never reaches the terminal, and a
// newline in one cannot forge a second message.
TEST_F(DumpexProgramTest, MessagesQuoteTheControlBytesOfNames) {
  WriteFile("in.BIN", "data");
  WriteFile("bad\xc2\x9b.hex", "41 42\r\n4x\r\n");
  struct Case {
    const char* Name;
    std::string Arguments;
    std::string Message;
  };
  const Case cases[] = {
      {"an input that cannot be opened", "$'\\e]0;owned\\a\\e[2J\\nx.BIN' o.hex",
       "cannot open input \"\\x1B]0;owned\\x07\\x1B[2J\\x0Ax.BIN\": No such file or directory"},
      {"an output that cannot be created", "in.BIN $'no\\tdir/\\\"o\\\\.hex'",
       "cannot create output \"no\\x09dir/\\\"o\\\\.hex\": No such file or directory"},
      {"an invalid dump, its name with a C1 control", "$'bad\\xc2\\x9b.hex' out.BIN",
       "invalid hex dump in input \"bad\\xC2\\x9B.hex\" at line 2"},
      {"a name of UTF-8 letters stays as it is", "$'\\xc3\\xa9t\\xc3\\xa9.BIN' o.hex",
       "cannot open input \"\xc3\xa9t\xc3\xa9.BIN\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult result = RunScript("\"$DUMPEX\" " + c.Arguments);  // bash, for $'...'
    EXPECT_EQ(result.Code, 1);
    EXPECT_NE(result.Err.find("DUMPEX: " + c.Message), std::string::npos) << result.Err;
    EXPECT_EQ(result.Err.find_first_of("\x1b\x07\x09"), std::string::npos) << result.Err;
    EXPECT_EQ(std::count(result.Err.begin(), result.Err.end(), '\n'), 1) << "one line";
  }
}

// A file that another run makes under the new output's name while the conversion goes on is
// replaced as an existing file would have been: here it has a second link, so the result is
// copied into it and the other link sees it too.
TEST_F(DumpexProgramTest, AFileMadeMeanwhileUnderTheNewNameIsReplacedAsAnExistingOne) {
  const RunResult result = RunScript(
      "mkfifo in.BIN\n"
      "{ head -c 1048576 /dev/urandom; exec sleep 60; } >in.BIN & writer=$!\n"
      "\"$DUMPEX\" in.BIN out & dumpex=$!\n" +
      std::string(kAwaitTemporaryText) +
      "printf old >out && ln out other\n"
      "kill $writer; wait $writer 2>/dev/null; wait $dumpex; code=$?\n"
      "rm in.BIN; exit $code");
  EXPECT_EQ(result.Code, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(result.Out, "started\n");
  const std::string out = ReadFile("out");
  EXPECT_GT(out.size(), 1048576u * 3) << "the dump, not the old bytes";
  EXPECT_TRUE(out == ReadFile("other")) << "the other link does not see the result";
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"other", "out"})) << "a temporary file is left";
}

// The output is flushed to the disk only where old data is at stake: a file replaced by rename
// (its data, before the rename gives the old data up, with its write-back begun early) and a file
// copied into. A new name, a descriptor and a device are not flushed, and no folder is.
TEST_F(DumpexProgramTest, OnlyAnOutputThatReplacesOldDataIsFlushed) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "needs strace";
  std::mt19937 random(25);
  WriteFile("in.BIN", RandomBytes(random, 3 << 20, 0));  // a dump of over 9 MiB
  struct Case {
    const char* Name;
    std::string Setup;
    std::string Output;
    int Flushes;          // fsync and fdatasync calls
    bool EarlyWriteBack;  // sync_file_range calls before the flush
  };
  const Case cases[] = {
      {"a new name", "rm -f out", "out", 0, false},
      {"an existing file, renamed over", "echo old >out", "out", 1, true},
      {"an existing file with two links, copied into", "echo old >out && ln -f out link", "out", 1,
       true},
      {"standard output", "", "/dev/stdout", 0, false},
  };
  // A sanitizer build's leak check cannot run under strace (ptrace): it is left out there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult result =
        RunScript(c.Setup +
                  "\nASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                  "strace -f -qq -o ../run/trace -e trace=fsync,fdatasync,sync_file_range "
                  "\"$DUMPEX\" in.BIN " +
                  c.Output + " >/dev/null\ncode=$?; rm -f link; exit $code");
    ASSERT_EQ(result.Code, 0) << result.Err;
    const std::string trace = ReadPath(Root / "run" / "trace");
    int flushes = 0;
    int writeBacks = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos)
        ++flushes;
      if (line.find("sync_file_range(") != std::string::npos) ++writeBacks;
    }
    EXPECT_EQ(flushes, c.Flushes) << trace;
    EXPECT_EQ(writeBacks > 0, c.EarlyWriteBack) << trace;
  }
}

TEST_F(DumpexProgramTest, UsageTextThatCannotBeWrittenIsAFailure) {
  struct Case {
    const char* Redirection;
    const char* Reason;
  };
  const Case cases[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Redirection);
    const RunResult result = RunScript("\"$DUMPEX\" " + std::string(c.Redirection));
    EXPECT_EQ(result.Code, 1);
    EXPECT_EQ(result.Err, "DUMPEX: cannot write the usage text to standard output: " +
                              std::string(c.Reason) + "\n");
  }
}

// Input that cannot be read twice or reports no length is read once, from the start to its end;
// an output that is no file of a folder is written directly. The data is more than a pipe holds
// and more than one read block.
TEST_F(DumpexProgramTest, EveryKindOfInputAndOutputInBothDirections) {
  std::mt19937 random(99);
  const std::string data = RandomBytes(random, 300000, 0);
  const std::string dump = ReferenceDump(data, 16, false, dumpex::DumpForm::kPlain);
  WriteFile("data.bin", data);
  WriteFile("dump.txt", dump);
  struct Kind {
    const char* Name;
    std::string Script;  // IN and OUT stand for the input and the output
  };
  const Kind kinds[] = {
      {"regular file", "\"$DUMPEX\" IN OUT"},
      {"pipe", "cat IN | \"$DUMPEX\" /dev/stdin OUT"},
      {"/dev/stdin from a file", "\"$DUMPEX\" /dev/stdin OUT <IN"},
      {"process substitution", "\"$DUMPEX\" <(cat IN) OUT"},
      {"FIFO with a writer",
       "mkfifo fifo && { cat IN >fifo & } && writer=$! && \"$DUMPEX\" fifo OUT; code=$?; "
       "kill $writer 2>/dev/null; wait $writer; rm fifo; exit $code"},
      {"/dev/stdout to a pipe", "set -o pipefail; \"$DUMPEX\" IN /dev/stdout | cat >OUT"},
      {"/dev/stdout to a file", "\"$DUMPEX\" IN /dev/stdout >OUT"},
      {"pipe to pipe", "set -o pipefail; cat IN | \"$DUMPEX\" /dev/stdin /dev/stdout | cat >OUT"},
      {"FIFO with a reader",
       "mkfifo fifo && { cat fifo >OUT & } && reader=$! && \"$DUMPEX\" IN fifo; code=$?; "
       "wait $reader; rm fifo; exit $code"},
  };
  struct Direction {
    const char* Input;
    const char* Output;
    const std::string& Expected;
  };
  const Direction directions[] = {{"data.bin", "out.txt", dump}, {"dump.txt", "out.bin", data}};
  for (const Kind& kind : kinds) {
    for (const Direction& direction : directions) {
      SCOPED_TRACE(std::string(kind.Name) + ", from " + direction.Input);
      std::string script = kind.Script;
      for (const auto& [word, name] : {std::pair{std::string("IN"), direction.Input},
                                       std::pair{std::string("OUT"), direction.Output}}) {
        for (std::size_t at; (at = script.find(word)) != std::string::npos;)
          script.replace(at, word.size(), name);
      }
      const RunResult result = RunScript(script);
      EXPECT_EQ(result.Code, 0);
      EXPECT_EQ(result.Err, "");
      ASSERT_TRUE(ReadFile(direction.Output) == direction.Expected) << "the output differs";
      fs::remove(Work(direction.Output));
    }
  }
}

// Files under /proc report a length of 0 but have content.
TEST_F(DumpexProgramTest, ProcFilesAreReadToTheEnd) {
  const RunResult dumped =
      RunScript("\"$DUMPEX\" /proc/version v.hex && \"$DUMPEX\" v.hex v.txt && cat /proc/version");
  EXPECT_EQ(dumped.Code, 0);
  EXPECT_NE(dumped.Out, "");
  EXPECT_EQ(ReadFile("v.txt"), dumped.Out);
  // The program's own command line, whose first argument is made a dump ended by Ctrl-Z.
  const RunResult read =
      RunScript("exec -a $'41 42\\r\\n\\x1a' \"$DUMPEX\" /proc/self/cmdline c.bin");
  EXPECT_EQ(read.Code, 0);
  EXPECT_EQ(ReadFile("c.bin"), "AB");
}

// A dump ended by Ctrl-Z is converted without waiting for whatever a pipe may still bring: a
// pipe is never read ahead of the conversion. The Ctrl-Z comes once the program has read the
// first line (the pipe holds nothing more), so that the conversion itself reads it; the pipe
// stays open to the end.
TEST_F(DumpexProgramTest, CtrlZEndsADumpWithoutWaitingForThePipe) {
  ASSERT_EQ(mkfifo(Work("fifo").c_str(), 0600), 0);
  const int fifo = open(Work("fifo").c_str(), O_RDWR);  // opens at once, before any reader
  ASSERT_GE(fifo, 0);
  RunResult result{};
  std::thread program([&] { result = RunScript("timeout 20 \"$DUMPEX\" fifo c.bin"); });
  const std::string line = "41 42\r\n";
  const std::string ctrlZ = "\03243";  // Ctrl-Z (octal 032), then digits it must not read
  EXPECT_EQ(write(fifo, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  int unread = 1;
  for (int waited = 0; ioctl(fifo, FIONREAD, &unread) == 0 && unread > 0 && waited < 20000;
       waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(unread, 0) << "the program never read the first line";
  EXPECT_EQ(write(fifo, ctrlZ.data(), ctrlZ.size()), static_cast<ssize_t>(ctrlZ.size()));
  program.join();
  close(fifo);
  EXPECT_EQ(result.Code, 0);
  EXPECT_EQ(ReadFile("c.bin"), "AB");
}

// A run that fails or is ended by a signal leaves an existing output exactly as it was, and no
// temporary file behind.
TEST_F(DumpexProgramTest, FailedOrInterruptedRunLeavesTheOldOutput) {
  std::mt19937 random(5);
  const std::string old = RandomBytes(random, 5000, 0);
  WriteFile("old.out", old);
  WriteFile("bad.hex", "41 42\r\n4x\r\n");
  const std::vector<std::string> files = {"bad.hex", "old.out"};
  const RunResult bad = Run("bad.hex old.out");
  EXPECT_EQ(bad.Code, 1);
  EXPECT_TRUE(ReadFile("old.out") == old);
  EXPECT_EQ(WorkFiles(), files);

  struct Case {
    const char* Signal;
    int Code;
  };
  const Case cases[] = {{"INT", 255},  {"TERM", 143}, {"HUP", 129}, {"QUIT", 131},
                        {"ALRM", 142}, {"USR1", 138}, {"KILL", 137}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signal);
    // The input comes from a FIFO whose writer stalls after 1 MiB, so the signal comes in the
    // middle of the dump, once its temporary file holds text. Its name holds ".BIN", so that the
    // random bytes are always dumped: one starting with CR or Ctrl-Z would read as an empty dump.
    const RunResult result = RunScript(
        "set -m  # a job of its own, which does not ignore SIGINT and SIGQUIT\n"
        "mkfifo ../in.BIN\n"
        "{ head -c 1048576 /dev/urandom; exec sleep 60; } >../in.BIN & writer=$!\n"
        "\"$DUMPEX\" ../in.BIN old.out & dumpex=$!\n" +
        std::string(kAwaitTemporaryText) + "kill -" + c.Signal +
        " $dumpex; wait $dumpex; code=$?\n"
        "kill $writer; wait $writer 2>/dev/null; rm ../in.BIN; exit $code");
    EXPECT_EQ(result.Out, "started\n");
    EXPECT_EQ(result.Code, c.Code);
    EXPECT_TRUE(ReadFile("old.out") == old);
    EXPECT_EQ(WorkFiles(), files);
  }
}

// A signal ignored by the one who started the program (nohup, a script's background job) stays
// ignored: the run goes on to the end of its input.
TEST_F(DumpexProgramTest, SignalsIgnoredAtStartStayIgnored) {
  WriteFile("old.out", "old");
  const RunResult result = RunScript(
      "set -m\nmkfifo ../in.fifo ../go.fifo\n"
      "{ head -c 1048576 /dev/zero; cat ../go.fifo; } >../in.fifo & writer=$!\n"
      "trap '' HUP INT QUIT TERM\n"
      "\"$DUMPEX\" ../in.fifo old.out & dumpex=$!\n" +
      std::string(kAwaitTemporaryText) +
      "for s in HUP INT QUIT TERM; do kill -$s $dumpex; done\n"
      "echo >../go.fifo; wait $dumpex; code=$?; wait $writer; rm ../in.fifo ../go.fifo\n"
      "exit $code");
  EXPECT_EQ(result.Out, "started\n");
  EXPECT_EQ(result.Code, 0);
  EXPECT_EQ(result.Err, "");
  EXPECT_TRUE(ReadFile("old.out") == ReferenceDump(std::string(1048576, '\0') + "\n", 16, false,
                                                   dumpex::DumpForm::kPlain));
  EXPECT_EQ(WorkFiles(), std::vector<std::string>{"old.out"});
}

// The output looks as a plain overwrite would have left it: the mode of a new file comes from the
// umask, an existing file keeps its mode, a symbolic link stays a link to the new file.
TEST_F(DumpexProgramTest, OutputLooksLikeAPlainOverwrite) {
  WriteFile("in.BIN", "AB");
  const RunResult created = RunScript(
      "umask 022 && \"$DUMPEX\" in.BIN new644.hex && umask 077 && \"$DUMPEX\" in.BIN new600.hex");
  EXPECT_EQ(created.Code, 0);
  const auto mode = [&](const char* name) {
    return fs::status(Work(name)).permissions() & fs::perms::mask;
  };
  using P = fs::perms;
  EXPECT_EQ(mode("new644.hex"), P::owner_read | P::owner_write | P::group_read | P::others_read);
  EXPECT_EQ(mode("new600.hex"), P::owner_read | P::owner_write);
  EXPECT_EQ(ReadFile("new644.hex"), "41 42\r\n");

  WriteFile("old.hex", "old");
  fs::permissions(Work("old.hex"), P::owner_read | P::owner_write | P::group_read);
  EXPECT_EQ(Convert("in.BIN old.hex", "old.hex"), "41 42\r\n");
  EXPECT_EQ(mode("old.hex"), P::owner_read | P::owner_write | P::group_read);

  WriteFile("target.hex", "old");
  fs::create_symlink("target.hex", Work("link.hex"));
  fs::create_directory(Work("sub"));
  fs::create_symlink("sub/made.hex", Work("dangling.hex"));
  EXPECT_EQ(Convert("in.BIN link.hex", "target.hex"), "41 42\r\n");
  EXPECT_EQ(Convert("in.BIN dangling.hex", "sub/made.hex"), "41 42\r\n");
  EXPECT_TRUE(fs::is_symlink(Work("link.hex")));
  EXPECT_TRUE(fs::is_symlink(Work("dangling.hex")));

  // A device is written directly, never replaced.
  EXPECT_EQ(Run("in.BIN /dev/null").Code, 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  const std::vector<std::string> files = {"dangling.hex", "in.BIN",  "link.hex", "new600.hex",
                                          "new644.hex",   "old.hex", "sub",      "target.hex"};
  EXPECT_EQ(WorkFiles(), files);
}

// Random files of many sizes, over several read blocks (1 MiB is a whole number of them),
// dumped and read back.
TEST_F(DumpexProgramTest, RoundTripOfRandomFiles) {
  std::mt19937 random(2024);
  const std::size_t kBlock = std::size_t{1} << 20;  // a whole number of read blocks
  const std::size_t sizes[] = {
      0, 1, 2, 7, 8, 9, 15, 16, 17, 255, 256, 1000, kBlock - 1, kBlock + 1, 3 * kBlock + 5};
  for (const std::size_t size : sizes) {
    const std::string data = RandomBytes(random, size, 0);
    WriteFile("data.BIN", data);
    for (const int n : {1, 7, 16, 80}) {
      for (const bool rotate : {false, true}) {
        SCOPED_TRACE("size " + std::to_string(size) + ", n " + std::to_string(n) +
                     (rotate ? ", /R" : ""));
        const std::string option = rotate ? " /R" : "";
        const std::string dump =
            Convert("data.BIN dump.txt " + std::to_string(n) + option, "dump.txt");
        ExpectSameText(dump, ReferenceDump(data, n, rotate, dumpex::DumpForm::kPlain));
        const std::string back = Convert("dump.txt back.bin" + option, "back.bin");
        ASSERT_TRUE(back == data) << "the bytes did not come back";
      }
    }
  }
}

// The other forms over more than one read block, with CR and LF bytes on the block boundary.
TEST_F(DumpexProgramTest, EscapedAndDollarFormsAcrossBlocks) {
  std::mt19937 random(7);
  const std::size_t kBlock = std::size_t{1} << 20;  // a whole number of read blocks
  std::string data = RandomBytes(random, 2 * kBlock + 100, 30);
  data[kBlock - 1] = 13;  // a CR LF pair split by the block boundary
  data[kBlock] = 10;
  data[2 * kBlock - 1] = 13;  // a lone CR there
  data[2 * kBlock] = 'A';
  data.back() = 13;
  WriteFile("data.BIN", data);
  for (const int n : {16, 42, 80}) {
    for (const bool rotate : {false, true}) {
      SCOPED_TRACE("n " + std::to_string(n) + (rotate ? ", /R" : ""));
      const std::string option = rotate ? " /R" : "";
      ExpectSameText(Convert("data.BIN dump.HTM " + std::to_string(n) + option, "dump.HTM"),
                     ReferenceDump(data, n, rotate, dumpex::DumpForm::kEscaped));
    }
  }
  ExpectSameText(Convert("data.BIN dump.txt 80 /I /R", "dump.txt"),
                 ReferenceDump(data, 80, true, dumpex::DumpForm::kDollar));
}

}  // namespace

// === Replacing the output as an overwrite would ===
//
// Each case is run in a folder of its own by root and by unprivileged users (setpriv, by
// number: no account is needed), over an output "out" that holds old bytes: its data, owner,
// group, mode, links, ACL and extended attributes are compared afterwards, and neither the
// folder nor $TMPDIR may keep anything the run made.
class DumpexReplacementTest : public DumpexProgramTest {
 protected:
  void SetUp() override {
    if (std::system("[ \"$(id -u)\" = 0 ]") != 0) GTEST_SKIP() << "needs root, to be other users";
    if (std::system("command -v setpriv setfacl getfacl setfattr getfattr >/dev/null") != 0)
      GTEST_SKIP() << "needs setpriv, acl and attr";
    DumpexProgramTest::SetUp();
    fs::create_directories(Root / "inputs");
    fs::create_directories(Root / "tmp");
    fs::create_directories(Root / "scratch");
    fs::permissions(Root / "tmp", fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(Root / "scratch", fs::perms::all | fs::perms::sticky_bit);
    // The other users reach the program through a copy of their own: the build folder may lie
    // in a private folder (a clone inside a 0700 home or mktemp -d folder).
    fs::permissions(Root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(Root / "bin");
    fs::copy_file(DUMPEX_PATH, Root / "bin" / "DUMPEX");
    fs::permissions(Root / "bin", fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    std::mt19937 random(16);
    Old = RandomBytes(random, 20000, 0);
    Data = RandomBytes(random, 3000, 0);
    New = ReferenceDump(Data, 16, false, dumpex::DumpForm::kPlain);
    std::ofstream(Root / "inputs" / "in.BIN", std::ios::binary) << Data;
    std::ofstream(Root / "inputs" / "old", std::ios::binary) << Old;
    std::ofstream(Root / "inputs" / "bad.hex", std::ios::binary) << "41 42\r\n4x\r\n";
  }

  std::string Old;   // the output's bytes before each run
  std::string Data;  // in.BIN
  std::string New;   // its dump
};

// The shell lines every case's script starts with: the description of a file ("looks") and the
// places named by the cases.
constexpr const char* kLooks =
    "looks() { stat -c '%u:%g %a %h links' \"$1\"; getfacl -cn \"$1\" 2>&1;"
    " getfattr -d -m - \"$1\" 2>&1 | grep -v '^# file'; }\n";

// A command that sends the signal to DUMPEX in the middle of a dump into "out", from a FIFO whose
// writer stalls after 1 MiB; its exit code is DUMPEX's.
std::string Interrupted(const std::string& signal) {
  return "set -m\nmkfifo ../scratch/in.BIN\n"
         "{ head -c 1048576 /dev/urandom; exec sleep 60; } >../scratch/in.BIN & writer=$!\n"
         "\"$DUMPEX\" ../scratch/in.BIN out & dumpex=$!\n" +
         std::string(kAwaitTemporaryText) + "kill -" + signal +
         " $dumpex; wait $dumpex; code=$?\n"
         "kill $writer; wait $writer 2>/dev/null; rm ../scratch/in.BIN; exit $code";
}

TEST_F(DumpexReplacementTest, TheOutputEndsAsAnOverwriteWouldLeaveIt) {
  enum class Outcome { kOld, kNew, kOldThenNew, kFramed, kNone };
  struct Case {
    const char* Name;
    std::string Setup;    // run by root in the case's folder, which holds "out" (root, 0644)
    std::string User;     // setpriv's options, empty for root
    std::string Command;  // run by the user there; $IN holds in.BIN (its dump: New) and bad.hex
    int Code;
    std::string Message;         // in standard error, empty for none
    Outcome Result;              // what "out" holds afterwards
    std::string LooksLike = "";  // a file whose looks "out" must have; empty: its own before
  };
  const std::string kMember = "--reuid=1001 --regid=1001 --groups=2000";  // of group 2000
  const std::string kOther = "--reuid=1002 --regid=1002 --groups=2000";   // of it, too
  const std::string kOwner = "--reuid=1001 --regid=1001 --groups=1001,2000";
  const std::string kShared = "chown root:2000 out && chmod 664 out";  // folder: root's, 0755
  const std::string kGroupFolder =
      "chown root:2000 . && chmod 2775 . && chown 1001:2000 out && "
      "chmod 660 out";
  const std::string kDump = "\"$DUMPEX\" \"$IN/in.BIN\" out";
  const std::string kBad = "\"$DUMPEX\" \"$IN/bad.hex\" out";
  const std::string kInvalid = "invalid hex dump in input";
  const Case cases[] = {
      // A folder one may not write, around a file one may: converted aside, copied in.
      {"shared file in root's folder, invalid dump", kShared, kMember, kBad, 1, kInvalid,
       Outcome::kOld},
      {"shared file in root's folder", kShared, kMember, kDump, 0, "", Outcome::kNew},
      {"shared file in root's folder, four runs at once", kShared, kMember,
       kDump + " & " + kDump + " & " + kDump + " & " + kDump + "; wait", 0, "", Outcome::kNew},
      {"shared file in root's folder, interrupted", kShared, kMember, Interrupted("INT"), 255, "",
       Outcome::kOld},
      {"shared file in root's folder, killed", kShared, kMember, Interrupted("KILL"), 137, "Killed",
       Outcome::kOld},
      {"shared file in root's folder, file size limit", kShared, kMember, "ulimit -f 4; " + kDump,
       1, "cannot write output \"out\": File too large", Outcome::kOld},
      {"a file one may not write", "chown root:2000 out", kMember, kDump, 1,
       "cannot create output \"out\": Permission denied", Outcome::kOld},
      // A name for a descriptor: written through it, where the shell opened it.
      {"/dev/stdout appending", "", "", "\"$DUMPEX\" \"$IN/in.BIN\" /dev/stdout >>out", 0, "",
       Outcome::kOldThenNew},
      {"/dev/stdout appending, as the owner", "chown 1001 out", kOwner,
       "\"$DUMPEX\" \"$IN/in.BIN\" /dev/stdout >>out", 0, "", Outcome::kOldThenNew},
      {"/dev/stdout between other output", "", "",
       "{ echo header; \"$DUMPEX\" \"$IN/in.BIN\" /dev/stdout; echo footer; } >out", 0, "",
       Outcome::kFramed},
      {"/dev/stderr appending", "", "", "\"$DUMPEX\" \"$IN/in.BIN\" /dev/stderr 2>>out", 0, "",
       Outcome::kOldThenNew},
      {"/dev/fd/3 appending", "", "", "\"$DUMPEX\" \"$IN/in.BIN\" /dev/fd/3 3>>out", 0, "",
       Outcome::kOldThenNew},
      {"/proc/self/fd/3 at its offset", "", "",
       "exec 3<>out; head -c 20000 <&3 >/dev/null; \"$DUMPEX\" \"$IN/in.BIN\" /proc/self/fd/3", 0,
       "", Outcome::kOldThenNew},
      {"a read-only descriptor", "", "", "\"$DUMPEX\" \"$IN/in.BIN\" /dev/fd/3 3<out", 1,
       "cannot create output \"/dev/fd/3\": Bad file descriptor", Outcome::kOld},
      // Owner and group.
      {"another member's file in a group folder", kGroupFolder, kOther, kDump, 0, "",
       Outcome::kNew},
      {"another member's file in a group folder, invalid dump", kGroupFolder, kOther, kBad, 1,
       kInvalid, Outcome::kOld},
      {"another user's file, as root", "chown 1001:2000 out && chmod 4640 out", "", kDump, 0, "",
       Outcome::kNew},
      {"the owner, of a file of a secondary group",
       "chown 1001 . && chown 1001:2000 out && chmod 2640 out", kOwner, kDump, 0, "",
       Outcome::kNew},
      // ACL, extended attributes, links.
      {"an ACL, as root", "setfacl -m u:65534:rw,g::- out", "", kDump, 0, "", Outcome::kNew},
      {"an ACL, as the owner", "chown 1001:1001 . out && setfacl -m u:65534:rw,g::- out", kOwner,
       kDump, 0, "", Outcome::kNew},
      {"an ACL, as a group member", "chmod 777 . && setfacl -m u:65534:rw,g:2000:rw,o::- out",
       kMember, kDump, 0, "", Outcome::kNew},
      {"extended attributes, as root", "setfattr -n user.origin -v here out", "", kDump, 0, "",
       Outcome::kNew},
      {"extended attributes, as the owner", "chown 1001:1001 . out && setfattr -n user.a -v 1 out",
       kOwner, kDump, 0, "", Outcome::kNew},
      {"extended attributes, invalid dump", "setfattr -n user.origin -v here out", "", kBad, 1,
       kInvalid, Outcome::kOld},
      {"a hard link", "ln out other", "", kDump + " && cmp out other", 0, "", Outcome::kNew},
      // A sticky folder: only the file's owner may rename over it, a writer may copy in.
      {"another user's writable file in a sticky folder",
       "chmod 1777 . && chown 1001 out && "
       "chmod 666 out",
       kOther, kDump, 0, "", Outcome::kNew},
      {"the owner's file in a sticky folder", "chmod 1777 . && chown 1001 out", kOwner, kDump, 0,
       "", Outcome::kNew},
      // A new file is made as the shell's redirection makes "ref".
      {"new file, umask 027", "rm out && chmod 777 .", kMember, "umask 027 && : >ref && " + kDump,
       0, "", Outcome::kNew, "ref"},
      {"new file in a folder with a default ACL", "rm out && setfacl -d -m u::rw,g::r,o::- .", "",
       ": >ref && " + kDump, 0, "", Outcome::kNew, "ref"},
      {"new file in a default-ACL folder, as a user",
       "rm out && chown 1001 . && setfacl -d -m u::rw,u:65534:r,g::-,o::- .", kOwner,
       ": >ref && " + kDump, 0, "", Outcome::kNew, "ref"},
      {"new file under a file size limit", "rm out && chmod 777 .", kMember,
       "ulimit -f 4; " + kDump, 1, "File too large", Outcome::kNone},
      {"an empty output name", "", "", "\"$DUMPEX\" \"$IN/in.BIN\" ''", 1,
       "cannot create output \"\": No such file or directory", Outcome::kOld},
  };
  const fs::path run = Root / "run";
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path folder = Root / ("case" + std::to_string(++number));
    fs::create_directories(folder);
    fs::copy_file(Root / "inputs" / "old", folder / "out");
    std::ofstream(run / "command") << c.Command << "\n";
    const std::string runAs =
        c.User.empty() ? "" : "setpriv " + c.User + " --inh-caps=-all --bounding-set=-all ";
    std::ofstream(run / "script") << kLooks << "cd '" << folder.string()
                                  << "' && chmod 755 . || exit 90\n{ true\n"
                                  << c.Setup << "\n} || exit 90\n"
                                  << "looks out >'" << run.string() << "/before' 2>/dev/null\n"
                                  << "ls -A | grep -vx out >'" << run.string() << "/files'\n"
                                  << "export DUMPEX='" << (Root / "bin" / "DUMPEX").string()
                                  << "' IN='" << (Root / "inputs").string() << "' TMPDIR='"
                                  << (Root / "tmp").string() << "'\n"
                                  << runAs << "bash '" << run.string() << "/command' >'"
                                  << run.string() << "/out' 2>'" << run.string()
                                  << "/err' </dev/null\n"
                                  << "echo $? >'" << run.string() << "/code'\n"
                                  << "looks out >'" << run.string() << "/after' 2>/dev/null\n"
                                  << "[ -z '" << c.LooksLike << "' ] || looks '" << c.LooksLike
                                  << "' >'" << run.string() << "/before'\n"
                                  << "ls -A | grep -vx out | grep -vx '" << c.LooksLike
                                  << "' | diff '" << run.string() << "/files' - >'" << run.string()
                                  << "/left'\n"
                                  << "find '" << (Root / "tmp").string() << "' '"
                                  << (Root / "scratch").string() << "' -mindepth 1 >>'"
                                  << run.string() << "/left'\n";
    ASSERT_EQ(std::system(("bash '" + (run / "script").string() + "' </dev/null").c_str()), 0);
    EXPECT_EQ(std::stoi(ReadPath(run / "code")), c.Code);
    const std::string err = ReadPath(run / "err");
    if (c.Message.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.Message), std::string::npos) << err;
    }
    const std::string out = ReadPath(folder / "out");
    switch (c.Result) {
      case Outcome::kOld:
        EXPECT_TRUE(out == Old) << "the old output is not whole";
        break;
      case Outcome::kNone:
        EXPECT_FALSE(fs::exists(folder / "out"));
        break;
      case Outcome::kNew:
        EXPECT_TRUE(out == New) << "the output is not the dump";
        break;
      case Outcome::kOldThenNew:
        EXPECT_TRUE(out == Old + New) << "the output is not the old bytes and the dump";
        break;
      case Outcome::kFramed:
        EXPECT_TRUE(out == "header\n" + New + "footer\n") << "the dump is not between the lines";
        break;
    }
    EXPECT_EQ(ReadPath(run / "after"), ReadPath(run / "before"));
    EXPECT_EQ(ReadPath(run / "left"), "") << "left behind";
    fs::remove_all(folder);
  }
}

// Where the output's folder may not be written, the temporary file goes to $TMPDIR: a full disk
// there is told as that folder's, and the output stays whole. The small disk is a tmpfs of the
// test's own, in a mount namespace of its own.
TEST_F(DumpexReplacementTest, AFullTemporaryFolderIsNamedAsTheFullPlace) {
  if (std::system("command -v unshare >/dev/null") != 0) GTEST_SKIP() << "needs unshare";
  const fs::path small = Root / "small";
  const fs::path folder = Root / "case";
  fs::create_directories(small);
  fs::create_directories(folder);
  fs::copy_file(Root / "inputs" / "old", folder / "out");
  std::mt19937 random(25);
  std::ofstream(Root / "inputs" / "big.BIN", std::ios::binary) << RandomBytes(random, 100000, 0);
  const fs::path run = Root / "run";
  std::ofstream(run / "script") << "mount -t tmpfs -o size=64k,mode=1777 tmpfs '" << small.string()
                                << "' || exit 90\n"
                                << "cd '" << folder.string()
                                << "' && chmod 755 . && chown 1001 out || exit 90\n"
                                << "TMPDIR='" << small.string()
                                << "' setpriv --reuid=1001 --regid=1001 --clear-groups "
                                << "--inh-caps=-all --bounding-set=-all '"
                                << (Root / "bin" / "DUMPEX").string() << "' '"
                                << (Root / "inputs" / "big.BIN").string() << "' out 2>'"
                                << run.string() << "/err'\n"
                                << "echo $? >'" << run.string() << "/code'\n"
                                << "ls -A '" << small.string() << "' >'" << run.string()
                                << "/left'\n";
  const std::string command =
      "unshare -m --propagation private bash '" + (run / "script").string() + "' </dev/null";
  const int status = std::system(command.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 90) GTEST_SKIP() << "no tmpfs could be mounted";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::stoi(ReadPath(run / "code")), 1);
  const std::string err = ReadPath(run / "err");
  EXPECT_NE(err.find("cannot write output \"out\": No space left on device (the temporary "
                     "file's folder \"" +
                     small.string() + "\")"),
            std::string::npos)
      << err;
  EXPECT_TRUE(ReadPath(folder / "out") == Old) << "the old output is not whole";
  EXPECT_EQ(ReadPath(run / "left"), "") << "left behind";
}
