// DUMPEX's entry point as a Windows command: the command line's UTF-16 arguments handed to the
// program as UTF-8, so that any file name reaches it as the system spells it, and the standard
// streams in binary mode (no CR added before a LF, no Ctrl-Z taken as the end).
#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include "dumpex/dumpex.h"
#include "platform/windows/windows_system.h"

extern "C" int wmain(int count, wchar_t** arguments) {
  for (const int stream : {0, 1, 2}) _setmode(stream, _O_BINARY);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(platform::windows::Utf8Of(arguments[i]));
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  dumpex::RunDumpex(count, pointers.data());
}
