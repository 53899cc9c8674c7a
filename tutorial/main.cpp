// ordtour: the animated, paged introduction to the sort program ORD.
//
// With no arguments it runs the tour in the terminal; --text (-t) runs it as plain text, with
// no terminal. --help and --version answer without a terminal; any other argument is a usage
// error (exit code 2, the usage on standard error). ORDTOUR_VERSION comes from the build (the
// project's version).
#include <cstdio>
#include <string>
#include <string_view>

#include "keyboard/keyboard.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "tutorial/tutorial.h"

namespace {

constexpr int kUsageError = 2;  // exit code of a wrong command line
constexpr int kWriteError = 1;  // exit code when the answer cannot be written

// The usage text, with the back end's words for where the tour is shown and its own keys.
std::string Usage() {
  const platform::BackEndUsage backEnd = platform::UsageOfBackEnd();
  const std::string device = backEnd.Device;
  return "Usage: ordtour [--text | --help | --version]\n"
         "\n"
         "An animated tour of the text file sort program ORD: twenty 80x25 colour screens,\n"
         "full-screen in a " +
         device +
         " of at least 80x25.\n"
         "\n"
         "Options:\n"
         "  -t, --text     the tour as plain text, for a screen reader, a braille display or a\n"
         "                 dumb terminal: each screen's text, then a prompt; a line of input\n"
         "                 goes on, q or Esc (then Enter) leaves, and so does the end of input\n"
         "                 (exit status 0). Needs no " +
         device +
         ".\n"
         "  -h, --help     this usage\n"
         "  -V, --version  the version\n"
         "\n"
         "Keys:\n"
         "  any key but Esc   the next screen\n"
         "  Esc               leave at once, at any page break; your screen comes back\n"
         "  last screen       any key: the closing wipe, then the end\n" +
         backEnd.Keys +
         "\n"
         "Environment:\n"
         "  SCRN       folder searched first for screen image files such as TAVO.065\n"
         "  VEC        SAVE in its first 8 characters: save the display state and restore it\n"
         "             at every end; a number after it (SAVE1, SAVE$0F) is the border colour\n"
         "  NO_COLOR   set and not empty: no colour, as on a monochrome display\n"
         "\n"
         "Exit status:\n"
         "  0    the tour ended (either way out), or --help or --version\n"
         "  1    no usable " +
         device +
         " (--text needs none)\n"
         "  2    a wrong command line\n"
         "  100  a screen image file could not be read\n"
         "  130  ended by Ctrl-C\n"
         "  203  out of memory\n"
         "\n"
         "See ordtour(1).\n";
}

enum class Request { kTour, kHelp, kVersion, kWrong };

// What the command line asks for, and how the tour is shown; every argument must be known, the
// first of --help and --version decides.
Request ReadCommandLine(int argc, char** argv, platform::Showing& showing,
                        std::string_view& wrong) {
  Request request = Request::kTour;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == platform::kTextOption || argument == "-t") {
      showing = platform::Showing::kText;
      continue;
    }
    Request asked = Request::kWrong;
    if (argument == "--help" || argument == "-h") asked = Request::kHelp;
    if (argument == "--version" || argument == "-V") asked = Request::kVersion;
    if (asked == Request::kWrong) {
      wrong = argument;
      return Request::kWrong;
    }
    if (request == Request::kTour) request = asked;
  }
  return request;
}

// Exit code 0 when standard output took the whole answer.
int FinishAnswer() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fputs("ordtour: cannot write to standard output\n", stderr);
  return kWriteError;
}

}  // namespace

int main(int argc, char** argv) {
  platform::NameProgram("ordtour");
  platform::Showing showing = platform::Showing::kScreen;
  std::string_view wrong;
  switch (ReadCommandLine(argc, argv, showing, wrong)) {
    case Request::kHelp:
      std::fputs(Usage().c_str(), stdout);
      return FinishAnswer();
    case Request::kVersion:
      std::fputs("ordtour " ORDTOUR_VERSION "\n", stdout);
      return FinishAnswer();
    case Request::kWrong:
      platform::WriteFailure(
          std::string(wrong.starts_with('-') ? "unknown option " : "unexpected argument ") +
          platform::QuotedName(wrong));
      std::fprintf(stderr, "\n%s", Usage().c_str());
      return kUsageError;
    case Request::kTour:
      break;
  }
  platform::StartPlatform(showing);
  keyboard::StartKeyboard();
  screen::InitScreenLibrary();
  tutorial::RunTour();
}
