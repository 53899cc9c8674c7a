// What the Windows system's files share among themselves: names between UTF-8 and the system's
// UTF-16 (long paths included), the errno value of a failed call, the handle under a stream, and
// the console control events held back while an output takes its place.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/system.h"

namespace platform::windows {

// UTF-8 to UTF-16 and back (an ill-formed sequence becomes U+FFFD).
std::wstring WideOf(std::string_view text);
std::string Utf8Of(std::wstring_view text);

// The name the system's calls take for a path: its full path (a device's "\\.\NAME"), under
// "\\?\" (or "\\?\UNC\") once it is longer than the classic limit, so that long paths work
// wherever the API allows them.
std::wstring SystemPath(const std::string& path);

// The errno value that stands for a system error code (EIO for one without a counterpart), and
// for the last error of the calling thread.
int ErrorOf(DWORD error);
int LastError();

// The system's handle under a stream (INVALID_HANDLE_VALUE when it is none), and a stream over
// a handle, which then belongs to the stream (never one of 0-2); 0 or an errno value.
HANDLE HandleOf(Stream stream);
int StreamOver(HANDLE handle, bool forWriting, Stream& stream);

// True when the handle is a console's (input or screen buffer).
bool IsConsole(HANDLE handle);

// Holds back the console control events (Ctrl-C, Ctrl-Break, the window closed) while a
// temporary output is made, named, moved in or copied in, or lets them through again.
void HoldEnding(bool hold);
// The temporary file that a control event removes before the program ends; empty for none.
// The output sets it while the events are held back.
void SetPathToRemove(const std::wstring& path);

// Put back the console mode changed to draw a status line, as the program found it.
void RestoreConsoleModes();

// Put the output's and the control events' modules back to their start, for tests.
void ResetOutputState();
void ResetControlState();

}  // namespace platform::windows
