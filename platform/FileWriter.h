// The one way local files are written in place of others: the downloads of the
// file transfers and the tool's private files (the Remote Apps key). A file is
// written where no other account can reach it, private to its owner, and takes
// its target's place in one step only once complete; the target is never
// written through a link, and only a regular file or a link is ever replaced.
#ifndef QUORVEL_PLATFORM_FILEWRITER_H_
#define QUORVEL_PLATFORM_FILEWRITER_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/PlatformError.h"

namespace quorvel::platform {

class TFileWriter {
 public:
  // A new file, readable and writable by its owner only, that Commit puts in
  // Target's place. On Linux it has no name until then, so that a crash leaves
  // nothing; elsewhere it is "<Target>.quorvel-tmp", which the next writer of
  // Target removes. Target must be missing, or with Overwrite a regular file or
  // a link (the link itself is replaced). Throws EFileError.
  static std::unique_ptr<TFileWriter> Replacing(const std::filesystem::path& Target, bool Overwrite);
  // The partial file Part of a download into Target, written at its end;
  // created as above when missing. It must be a regular file of this account
  // with no other link (never followed through a link); its mode is narrowed to
  // owner-only, and it is locked until the writer is gone: a second writer of
  // the same Part fails at once. Target as for Replacing. Throws EFileError
  // naming the file.
  static std::unique_ptr<TFileWriter> Continuing(const std::filesystem::path& Part, const std::filesystem::path& Target,
                                                 bool Overwrite);

  // Without Commit: the new file is removed; a partial file only while empty.
  ~TFileWriter();
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  // The bytes the file held when it was opened.
  std::int64_t HeldBefore() const { return heldBefore_; }
  // Writes every byte or throws EFileError.
  void Write(std::string_view Bytes);
  // Puts the bytes on the disk and the file in the target's place, after
  // checking the target again. Throws EFileError.
  void Commit();

 private:
  struct THandle;
  TFileWriter(std::unique_ptr<THandle> File, std::filesystem::path Target, bool Overwrite);
  std::unique_ptr<THandle> file_;
  std::filesystem::path target_;
  bool overwrite_;
  std::int64_t heldBefore_ = 0;
};

// A path as text for messages.
std::u16string FilePathText(const std::filesystem::path& Path);

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_FILEWRITER_H_
