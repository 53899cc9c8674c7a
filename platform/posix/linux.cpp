// What only Linux gives a file beside POSIX: its ACL and extended attributes (libacl, libattr),
// disk room claimed ahead (fallocate) and write-back begun early (sync_file_range).
#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>

#include "platform/posix/posix.h"

namespace platform::posix {

int CopyPermissionsAndAttributes(const char* name, int from, int to) {
  // The mode with the ACL (its mode bits alone where the file has none), then every extended
  // attribute but those that stand for the permissions.
  if (perm_copy_fd(name, from, name, to, nullptr) != 0) return LastError();
  if (attr_copy_fd(name, from, name, to, nullptr, nullptr) != 0) return LastError();
  return 0;
}

int ClaimRoom(int fd, long long length) {
  if (length > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    return LastError();
  }
  return 0;
}

void StartWriteBack(int fd, long long offset, long long length) {
  sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                  SYNC_FILE_RANGE_WRITE);
}

}  // namespace platform::posix
