// The local files of the file transfers: a file written in large pieces, made
// new and private to its owner or continued at its end, and the step that puts
// a finished file in place of another in one go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/PlatformError.h"

namespace quorvel::platform {

class TFileWriter {
 public:
  // A new file at Path that only its owner may read, where the system allows;
  // nullptr when something already has that name. Throws EFileError.
  static std::unique_ptr<TFileWriter> CreateNew(const std::filesystem::path& Path);
  // Path, made as above when missing, written at its end. Throws EFileError.
  static std::unique_ptr<TFileWriter> Append(const std::filesystem::path& Path);

  // Closes the file, when Finish did not, without reporting anything.
  ~TFileWriter();
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  // Writes every byte or throws EFileError.
  void Write(std::string_view Bytes);
  // Puts the bytes on the disk and closes the file. Throws EFileError.
  void Finish();

 private:
  struct THandle;
  TFileWriter(std::unique_ptr<THandle> File, std::filesystem::path Path);
  std::unique_ptr<THandle> file_;
  std::filesystem::path path_;
};

// Renames From to To, replacing a file To in the same step. Throws EFileError.
void RenameOver(const std::filesystem::path& From, const std::filesystem::path& To);

// A path as text for messages.
std::u16string FilePathText(const std::filesystem::path& Path);

}  // namespace quorvel::platform
