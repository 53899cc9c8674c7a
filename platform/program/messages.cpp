// The one shape of a failure message, "name: text" on standard error, and the quoting of names
// in it, so that no byte of a name reaches the terminal as a control.
#include "platform/platform.h"

namespace platform {

namespace {

std::string ProgramName;  // what a failure message starts with

// True for a byte that a terminal takes as a control (C0 and DEL).
bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

void AppendHexEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 15];
}

}  // namespace

void NameProgram(std::string_view name) {
  ProgramName = name;
}

std::string_view NameOfProgram() {
  return ProgramName;
}

std::string QuotedName(std::string_view name) {
  std::string out = "\"";
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
      ++at;
    } else if (IsControl(byte)) {
      AppendHexEscape(out, byte);
      ++at;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
    } else {
      // A character of UTF-8 shows as itself, but for the C1 controls (U+0080-U+009F), which
      // some terminals obey; every other byte shows as its escape.
      char32_t codePoint = 0;
      bool valid = false;
      const std::size_t length = DecodeUtf8(name.substr(at), codePoint, valid);
      if (valid && codePoint >= 0xA0) {
        out.append(name.substr(at, length));
        at += length;
      } else {
        AppendHexEscape(out, byte);
        ++at;
      }
    }
  }
  return out + "\"";
}

void WriteFailure(std::string_view text) {
  std::string line = ProgramName;
  line += ": ";
  line += text;
  line += '\n';
  WriteStream(kStandardError, line.data(), line.size());
}

}  // namespace platform
