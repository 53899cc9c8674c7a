// Test support for the dumpex tests: a plain reference of the dump text and random inputs.
#pragma once

#include <bit>
#include <random>
#include <string>

#include "dumpex/convert.h"

namespace dumpex_test {

// A reference of the dump text, byte by byte: items placed one at a time, a line ended when it
// holds n items or the next item would pass 255 characters.
inline std::string ReferenceDump(const std::string& input, int n, bool rotate,
                                 dumpex::DumpForm form) {
  const bool escaped = form == dumpex::DumpForm::kEscaped;
  const std::string separator = form == dumpex::DumpForm::kDollar ? "/$" : " ";
  std::string text, line;
  int items = 0, k = 0;
  auto hex = [](unsigned v) {
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[v >> 4], digits[v & 15]};
  };
  auto endLine = [&] {
    text += line + "\r\n";
    line.clear();
    items = 0;
  };
  auto place = [&](const std::string& item, bool counts) {
    if ((counts && items == n) || line.size() + item.size() > 255) endLine();
    line += items == 0 && (item[0] == ' ' || item[0] == '/') ? item.substr(1) : item;
    if (counts) ++items;
  };
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto raw = static_cast<unsigned char>(input[i]);
    unsigned value = rotate ? std::rotl(raw, k) : raw;
    if (rotate) k = (k + 1) & 7;
    if (!escaped) {
      place(separator + hex(value), true);
      continue;
    }
    if (raw != 13) {
      place("<\\x" + hex(value) + ">", true);
    } else if (i + 1 == input.size()) {
      place("<\\x0D>", true);
    } else if (input[++i] == '\n') {
      place("<\\BR>", true);
    } else {
      place("<\\x0D>", false);
      place("<\\x" + hex(static_cast<unsigned char>(input[i])) + ">", true);
    }
  }
  if (items > 0) endLine();
  return text;
}

inline std::string RandomBytes(std::mt19937& random, std::size_t size, int returnsPerThousand) {
  std::string s(size, '\0');
  for (char& c : s) {
    c = static_cast<char>(
        random() % 1000 < static_cast<unsigned>(returnsPerThousand) ? 13 : random() & 0xFF);
    if (c == 13 && random() % 2 == 0) c = 10;
  }
  return s;
}

}  // namespace dumpex_test
