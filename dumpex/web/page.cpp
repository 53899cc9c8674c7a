// The DUMPEX page: the direction the program will choose and the name its result is offered
// under, plus the two entry points the page's script calls in the WebAssembly module.
#include "dumpex/web/page.h"

#include <algorithm>

namespace dumpex::web {
namespace {

constexpr std::size_t kStartLength = 256;  // bytes DUMPEX reads for the first line

// The marks DUMPEX looks for in names, matched with their case; and what they become where a
// name must not hold them (the match is case-sensitive, so lower case no longer marks).
constexpr std::string_view kBinaryMark = ".BIN";
constexpr std::string_view kBinaryUnmarked = ".bin";
constexpr std::string_view kEscapedMark = ".HTM";
constexpr std::string_view kEscapedUnmarked = ".htm";
constexpr std::string_view kDumpSuffix = ".hex";

std::string PageOutputText;  // the last name SuggestOutputName gave the script

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Lower-cases the ".hex" of a name's last four characters for comparison.
bool EndsWithDumpSuffix(std::string_view name) {
  if (name.size() < kDumpSuffix.size()) return false;
  std::string end(name.substr(name.size() - kDumpSuffix.size()));
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == kDumpSuffix;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace

DumpDirection ChooseDirection(std::string_view inputName, const unsigned char* start,
                              std::size_t length) {
  InputName = inputName;
  TakeFirstLine(start, std::min(length, kStartLength));
  DecideDirection();
  return Direction;
}

DirectionCause CauseOfDirection(std::string_view inputName, const unsigned char* start,
                                std::size_t length) {
  if (ChooseDirection(inputName, start, length) == DumpDirection::kHexToBinary) {
    return DirectionCause::kHexDump;
  }
  // An empty first line is a plain dump's: dumped even so, the name alone decided.
  if (ChooseDirection(inputName, start, 0) == DumpDirection::kBinaryToHex) {
    return DirectionCause::kBinaryName;
  }
  const bool namedAsDump =
      EndsWithDumpSuffix(inputName) || inputName.find(kEscapedMark) != std::string_view::npos;
  return namedAsDump ? DirectionCause::kOtherDumpForm : DirectionCause::kBinaryStart;
}

std::string SuggestOutputName(std::string_view inputName, DumpDirection direction, bool escaped) {
  std::string name(inputName);
  if (direction == DumpDirection::kHexToBinary) {
    // The input holds no ".BIN" (it would have been dumped); its result always does.
    if (EndsWithDumpSuffix(name)) name.resize(name.size() - kDumpSuffix.size());
    return name + std::string(kBinaryMark);
  }
  if (EndsWith(name, kBinaryMark)) name.resize(name.size() - kBinaryMark.size());
  ReplaceAll(name, kBinaryMark, kBinaryUnmarked);
  ReplaceAll(name, kEscapedMark, kEscapedUnmarked);
  return name + std::string(escaped ? kEscapedMark : kDumpSuffix);
}

}  // namespace dumpex::web

// === Entry points for the page's script (exported from the WebAssembly module by name) ===

// Returns 1 for binary to hex, 2 for hex to binary.
extern "C" int PageChooseDirection(const char* inputName, const unsigned char* start,
                                   std::size_t length) {
  using namespace dumpex;
  return web::ChooseDirection(inputName, start, length) == DumpDirection::kBinaryToHex ? 1 : 2;
}

// Returns the DirectionCause's number.
extern "C" int PageDirectionCause(const char* inputName, const unsigned char* start,
                                  std::size_t length) {
  return static_cast<int>(dumpex::web::CauseOfDirection(inputName, start, length));
}

// Returns the suggested output name, valid until the next call.
extern "C" const char* PageSuggestOutputName(const char* inputName, int direction, int escaped) {
  using namespace dumpex;
  web::PageOutputText = web::SuggestOutputName(
      inputName, direction == 1 ? DumpDirection::kBinaryToHex : DumpDirection::kHexToBinary,
      escaped != 0);
  return web::PageOutputText.c_str();
}
