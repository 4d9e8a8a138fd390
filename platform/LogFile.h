// The traffic log file: created anew, held exclusively while it is open, so a
// second writer in the same place fails instead of interleaving with the first.
// It is for its user's eyes only: created 0600 (an older file is narrowed to
// that), never reached through a symbolic link, and written only when it is a
// regular file of the user. Windows: a symbolic link or junction at the path is
// refused; access follows the folder's permissions.
#ifndef QUORVEL_PLATFORM_LOGFILE_H_
#define QUORVEL_PLATFORM_LOGFILE_H_

#include <filesystem>
#include <string_view>

#include "platform/PlatformError.h"

namespace quorvel::platform {

class TLogFile {
 public:
  // Creates or truncates the file; throws ELogFileError when it cannot be
  // created, is a link or not a regular file of the user, or is already held by
  // another log.
  explicit TLogFile(const std::filesystem::path& Path);
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Appends the bytes; throws ELogFileError when the write fails.
  void Write(std::string_view Bytes);

 private:
#ifdef _WIN32
  void* handle_;
#else
  int fd_;
#endif
};

// The directory of the running program file.
std::filesystem::path ProgramDirectory();

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_LOGFILE_H_
