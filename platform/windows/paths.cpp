// Windows's path rules: a backslash or a slash separates folders, a drive's colon ends its name
// ("C:name" is in drive C's current folder), and names ignore case.
#include "platform/system.h"

namespace platform {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// True when the path starts with a drive ("C:").
bool HasDrive(const std::string& path) {
  const char letter = path.empty() ? '\0' : path[0];
  return path.size() >= 2 && path[1] == ':' &&
         ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
}

}  // namespace

bool NameHasFolder(const std::string& name) {
  return HasDrive(name) || name.find_first_of("\\/") != std::string::npos;
}

std::string DirectoryPart(const std::string& path) {
  for (std::size_t at = path.size(); at > 0; --at) {
    if (IsSeparator(path[at - 1])) return path.substr(0, at);
  }
  return HasDrive(path) ? path.substr(0, 2) : std::string();
}

bool NamesIgnoreCase() {
  return true;
}

std::string AsFolderPrefix(const std::string& folder) {
  const bool driveAlone = folder.size() == 2 && HasDrive(folder);
  return folder.empty() || IsSeparator(folder.back()) || driveAlone ? folder : folder + '\\';
}

}  // namespace platform
