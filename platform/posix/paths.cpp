// The path rules of POSIX systems: '/' separates the folders, names are case-sensitive.
#include "platform/system.h"

namespace platform {

bool NameHasFolder(const std::string& name) {
  return name.find('/') != std::string::npos;
}

std::string DirectoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool NamesIgnoreCase() {
  return false;
}

std::string AsFolderPrefix(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

}  // namespace platform
