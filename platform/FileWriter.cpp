#include "platform/FileWriter.h"

#include <algorithm>
#include <limits>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#endif

#include "platform/Messages.h"
#include "platform/TextEncoding.h"

namespace quorvel::platform {

namespace {

// One write moves at most this many bytes: Windows takes the length as a DWORD.
constexpr std::size_t kMaxWriteLength = std::numeric_limits<std::int32_t>::max();

#ifdef _WIN32
using NativeFile = HANDLE;
const NativeFile kNoFile = INVALID_HANDLE_VALUE;
int LastFileError() { return static_cast<int>(GetLastError()); }
bool NameTaken(int Code) { return Code == ERROR_FILE_EXISTS || Code == ERROR_ALREADY_EXISTS; }
// No other process opens the file while it is written.
NativeFile OpenFile(const std::filesystem::path& Path, bool CreateNew) {
  NativeFile File = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CreateNew ? CREATE_NEW : OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File != kNoFile && !CreateNew) SetFilePointer(File, 0, nullptr, FILE_END);
  return File;
}
bool WriteSome(NativeFile File, const char* Data, std::size_t Size, std::size_t& Written) {
  DWORD Done = 0;
  if (!WriteFile(File, Data, static_cast<DWORD>(Size), &Done, nullptr)) return false;
  Written = Done;
  return true;
}
bool Sync(NativeFile File) { return FlushFileBuffers(File) != 0; }
bool CloseFile(NativeFile File) { return CloseHandle(File) != 0; }
bool Rename(const std::filesystem::path& From, const std::filesystem::path& To) {
  return MoveFileExW(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
using NativeFile = int;
constexpr NativeFile kNoFile = -1;
int LastFileError() { return errno; }
bool NameTaken(int Code) { return Code == EEXIST; }
NativeFile OpenFile(const std::filesystem::path& Path, bool CreateNew) {
  const int Flags = O_WRONLY | O_CREAT | O_CLOEXEC | (CreateNew ? O_EXCL : O_APPEND);
  for (;;) {
    NativeFile File = ::open(Path.c_str(), Flags, S_IRUSR | S_IWUSR);
    if (File != kNoFile || errno != EINTR) return File;
  }
}
bool WriteSome(NativeFile File, const char* Data, std::size_t Size, std::size_t& Written) {
  for (;;) {
    auto Done = ::write(File, Data, Size);
    if (Done < 0 && errno == EINTR) continue;
    if (Done < 0) return false;
    Written = static_cast<std::size_t>(Done);
    return true;
  }
}
bool Sync(NativeFile File) { return ::fsync(File) == 0; }
bool CloseFile(NativeFile File) { return ::close(File) == 0; }
bool Rename(const std::filesystem::path& From, const std::filesystem::path& To) {
  return std::rename(From.c_str(), To.c_str()) == 0;
}
#endif

}  // namespace

struct TFileWriter::THandle {
  NativeFile File = kNoFile;
  ~THandle() {
    if (File != kNoFile) CloseFile(File);
  }
};

TFileWriter::TFileWriter(std::unique_ptr<THandle> File, std::filesystem::path Path)
    : file_(std::move(File)), path_(std::move(Path)) {}

TFileWriter::~TFileWriter() = default;

std::unique_ptr<TFileWriter> TFileWriter::CreateNew(const std::filesystem::path& Path) {
  auto File = std::make_unique<THandle>();
  File->File = OpenFile(Path, true);
  if (File->File == kNoFile) {
    const int Code = LastFileError();
    if (NameTaken(Code)) return nullptr;
    throw EFileError(messages::Format(messages::kFileCreateFailed, {FilePathText(Path), ErrorText(Code)}));
  }
  return std::unique_ptr<TFileWriter>(new TFileWriter(std::move(File), Path));
}

std::unique_ptr<TFileWriter> TFileWriter::Append(const std::filesystem::path& Path) {
  auto File = std::make_unique<THandle>();
  File->File = OpenFile(Path, false);
  if (File->File == kNoFile)
    throw EFileError(messages::Format(messages::kFileCreateFailed, {FilePathText(Path), LastErrorText()}));
  return std::unique_ptr<TFileWriter>(new TFileWriter(std::move(File), Path));
}

void TFileWriter::Write(std::string_view Bytes) {
  while (!Bytes.empty()) {
    std::size_t Written = 0;
    if (!file_ || !WriteSome(file_->File, Bytes.data(), std::min(Bytes.size(), kMaxWriteLength), Written))
      throw EFileError(messages::Format(messages::kFileWriteFailed, {FilePathText(path_), LastErrorText()}));
    Bytes.remove_prefix(Written);
  }
}

void TFileWriter::Finish() {
  if (!file_) return;
  const bool Synced = Sync(file_->File);
  const int Code = LastFileError();
  const NativeFile File = std::exchange(file_->File, kNoFile);
  file_.reset();
  const bool Closed = CloseFile(File);
  if (!Synced || !Closed)
    throw EFileError(messages::Format(messages::kFileWriteFailed,
                                      {FilePathText(path_), ErrorText(Synced ? LastFileError() : Code)}));
}

void RenameOver(const std::filesystem::path& From, const std::filesystem::path& To) {
  if (!Rename(From, To))
    throw EFileError(
        messages::Format(messages::kFileReplaceFailed, {FilePathText(From), FilePathText(To), LastErrorText()}));
}

#ifdef _WIN32
std::u16string FilePathText(const std::filesystem::path& Path) {
  const std::wstring& Native = Path.native();
  return std::u16string(reinterpret_cast<const char16_t*>(Native.data()), Native.size());
}
#else
std::u16string FilePathText(const std::filesystem::path& Path) { return Utf16FromUtf8(Path.native()); }
#endif

}  // namespace quorvel::platform
