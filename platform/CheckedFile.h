// Small files that the user keeps (settings, keys, known hosts), opened first
// and checked on the open file, so that what is checked is what is read: a
// link swapped in between, a FIFO, a device or a /proc file is refused, and
// neither the open nor the reading ever waits.
#ifndef QUORVEL_PLATFORM_CHECKEDFILE_H_
#define QUORVEL_PLATFORM_CHECKEDFILE_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvel::platform {

enum class TFileState {
  Readable,    // a regular file of at most the size asked for
  Missing,     // nothing at the path (a dangling link included)
  NotRegular,  // a FIFO, a device, a folder, a /proc or /sys file
  Link,        // a link, when links are not followed
  NotOwn,      // a file of another account, when only the user's own is read
  TooLarge,
  Failed,  // it could not be opened or read (no permission, say)
};

struct TCheckedFile {
  TFileState State = TFileState::Failed;
  std::string Bytes;  // the whole file when Readable and read
};

// Opens Path read-only without waiting and checks the open file: a regular file
// of at most MaxBytes. With Read, reads it whole (without waiting) into Bytes.
// With Private, the file holds a secret of the user's own: a link at Path is
// not followed, a file of another account is refused, and one that others may
// use is narrowed to owner-only (0600) first (both on POSIX).
TCheckedFile OpenChecked(const std::filesystem::path& Path, std::uintmax_t MaxBytes, bool Read, bool Private = false);

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_CHECKEDFILE_H_
