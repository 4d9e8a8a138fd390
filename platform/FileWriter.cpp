#include "platform/FileWriter.h"

#include <algorithm>
#include <limits>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#endif

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"

namespace quorvel::platform {

namespace {

namespace fs = std::filesystem;

// One write moves at most this many bytes: Windows takes the length as a DWORD.
constexpr std::size_t kMaxWriteLength = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void Fail(std::u16string_view Text, const fs::path& Path) {
  throw EFileError(messages::Format(Text, {FilePathText(Path)}));
}

[[noreturn]] void FailWith(std::u16string_view Text, const fs::path& Path, int Code) {
  throw EFileError(messages::Format(Text, {FilePathText(Path), ErrorText(Code)}));
}

// The fixed name of a file being written where the system offers no unnamed one.
fs::path TemporaryName(const fs::path& Target) {
  fs::path Name = Target;
  Name += ".quorvel-tmp";
  return Name;
}

// What sits at a path, looked at without following a link.
enum class TKind { Missing, Regular, Link, Other };
TKind KindAt(const fs::path& Path);

// A target may be replaced when missing, or with Overwrite when a regular file
// or a link; a folder, device or FIFO never.
void CheckTarget(const fs::path& Target, bool Overwrite) {
  switch (KindAt(Target)) {
    case TKind::Missing: return;
    case TKind::Regular:
      if (!Overwrite) Fail(messages::kFileExists, Target);
      return;
    case TKind::Link:
      if (!Overwrite) Fail(messages::kFileIsLink, Target);
      return;
    case TKind::Other: Fail(messages::kFileNotRegular, Target);
  }
}

#ifdef _WIN32
using NativeFile = HANDLE;
const NativeFile kNoFile = INVALID_HANDLE_VALUE;
int LastFileError() { return static_cast<int>(GetLastError()); }

TKind KindAt(const fs::path& Path) {
  const DWORD Attributes = GetFileAttributesW(Path.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD Code = GetLastError();
    if (Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND) return TKind::Missing;
    FailWith(messages::kFileCreateFailed, Path, static_cast<int>(Code));
  }
  if (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) return TKind::Link;
  if (Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return TKind::Other;
  return TKind::Regular;
}

bool WriteSome(NativeFile File, const char* Data, std::size_t Size, std::size_t& Written) {
  DWORD Done = 0;
  if (!WriteFile(File, Data, static_cast<DWORD>(Size), &Done, nullptr)) return false;
  Written = Done;
  return true;
}
#else
using NativeFile = int;
constexpr NativeFile kNoFile = -1;
int LastFileError() { return errno; }

TKind KindAt(const fs::path& Path) {
  struct stat Info {};
  if (::lstat(Path.c_str(), &Info) != 0) {
    if (errno == ENOENT) return TKind::Missing;
    FailWith(messages::kFileCreateFailed, Path, errno);
  }
  if (S_ISLNK(Info.st_mode)) return TKind::Link;
  return S_ISREG(Info.st_mode) ? TKind::Regular : TKind::Other;
}

NativeFile OpenFile(const char* Path, int Flags) {
  for (;;) {
    NativeFile File = ::open(Path, Flags, S_IRUSR | S_IWUSR);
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

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// A rename is on the disk once its folder is.
void SyncFolder(const fs::path& Target) {
  const fs::path Folder = Target.has_parent_path() ? Target.parent_path() : fs::path(".");
  const NativeFile Handle = OpenFile(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle == kNoFile) return;
  ::fsync(Handle);
  ::close(Handle);
}
#endif

// Removes a file left by an earlier writer of the same target.
void RemoveLeftover(const fs::path& Name) {
#ifdef _WIN32
  if (!DeleteFileW(Name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    FailWith(messages::kFileCreateFailed, Name, LastFileError());
#else
  if (::unlink(Name.c_str()) != 0 && errno != ENOENT) FailWith(messages::kFileCreateFailed, Name, errno);
#endif
}

}  // namespace

struct TFileWriter::THandle {
  NativeFile File = kNoFile;
  // The file's name while it is not in place: removed when the writer is
  // dropped (a partial file only while empty). Empty for an unnamed file.
  fs::path Named;
  bool Partial = false;

  ~THandle() {
#ifdef _WIN32
    LARGE_INTEGER Size{};
    const bool Empty = File != kNoFile && GetFileSizeEx(File, &Size) && Size.QuadPart == 0;
    if (File != kNoFile) CloseHandle(File);
    if (!Named.empty() && (!Partial || Empty)) DeleteFileW(Named.c_str());
#else
    // Removed while still locked, so that no other download takes it up meanwhile.
    struct stat Info {};
    const bool Empty = File != kNoFile && ::fstat(File, &Info) == 0 && Info.st_size == 0;
    if (!Named.empty() && (!Partial || Empty)) ::unlink(Named.c_str());
    if (File != kNoFile) ::close(File);
#endif
  }
};

TFileWriter::TFileWriter(std::unique_ptr<THandle> File, fs::path Target, bool Overwrite)
    : file_(std::move(File)), target_(std::move(Target)), overwrite_(Overwrite) {}

TFileWriter::~TFileWriter() = default;

std::unique_ptr<TFileWriter> TFileWriter::Replacing(const fs::path& Target, bool Overwrite) {
  CheckTarget(Target, Overwrite);
  const fs::path Temporary = TemporaryName(Target);
  RemoveLeftover(Temporary);
  auto File = std::make_unique<THandle>();
#ifdef O_TMPFILE
  // The unnamed file is linked in through /proc (see Commit); a file system
  // without unnamed files, or a system without /proc, takes the named one below.
  if (::access("/proc/self/fd", X_OK) == 0) {
    const fs::path Folder = Target.has_parent_path() ? Target.parent_path() : fs::path(".");
    File->File = OpenFile(Folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC);
    if (File->File == kNoFile && errno != EOPNOTSUPP && errno != EISDIR)
      FailWith(messages::kFileCreateFailed, Target, errno);
    if (File->File != kNoFile) return std::unique_ptr<TFileWriter>(new TFileWriter(std::move(File), Target, Overwrite));
  }
#endif
#ifdef _WIN32
  File->File = CreateFileW(Temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
  File->File = OpenFile(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
#endif
  if (File->File == kNoFile) FailWith(messages::kFileCreateFailed, Temporary, LastFileError());
  File->Named = Temporary;
  return std::unique_ptr<TFileWriter>(new TFileWriter(std::move(File), Target, Overwrite));
}

std::unique_ptr<TFileWriter> TFileWriter::Continuing(const fs::path& Part, const fs::path& Target, bool Overwrite) {
  CheckTarget(Target, Overwrite);
  // Nothing but a regular file is opened at all: opening a device may act.
  switch (KindAt(Part)) {
    case TKind::Link: Fail(messages::kPartIsLink, Part);
    case TKind::Other: Fail(messages::kPartNotRegular, Part);
    default: break;
  }
  auto File = std::make_unique<THandle>();
  File->Partial = true;
  std::int64_t Held = 0;
#ifdef _WIN32
  // No other process opens the file while this one has it: that is its lock.
  File->File = CreateFileW(Part.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (File->File == kNoFile) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) Fail(messages::kPartInUse, Part);
    FailWith(messages::kFileCreateFailed, Part, LastFileError());
  }
  LARGE_INTEGER Size{};
  if (GetFileType(File->File) != FILE_TYPE_DISK) Fail(messages::kPartNotRegular, Part);
  if (!GetFileSizeEx(File->File, &Size) || !SetFilePointerEx(File->File, LARGE_INTEGER{}, nullptr, FILE_END))
    FailWith(messages::kFileWriteFailed, Part, LastFileError());
  Held = Size.QuadPart;
#else
  File->File = OpenFile(Part.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (File->File == kNoFile) {
    if (errno == ELOOP) Fail(messages::kPartIsLink, Part);
    FailWith(messages::kFileCreateFailed, Part, errno);
  }
  if (::flock(File->File, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) Fail(messages::kPartInUse, Part);
    FailWith(messages::kFileCreateFailed, Part, errno);
  }
  // What is checked is the open file; the name must still lead to it once locked.
  struct stat Info {};
  struct stat Now {};
  if (::fstat(File->File, &Info) != 0) FailWith(messages::kFileCreateFailed, Part, errno);
  if (!S_ISREG(Info.st_mode)) Fail(messages::kPartNotRegular, Part);
  if (Info.st_uid != ::geteuid()) Fail(messages::kPartNotOwn, Part);
  if (Info.st_nlink != 1) Fail(messages::kPartLinked, Part);
  if (::lstat(Part.c_str(), &Now) != 0 || !SameFile(Info, Now)) Fail(messages::kPartInUse, Part);
  if ((Info.st_mode & 07777) != (S_IRUSR | S_IWUSR) && ::fchmod(File->File, S_IRUSR | S_IWUSR) != 0)
    FailWith(messages::kFileCreateFailed, Part, errno);
  ::fcntl(File->File, F_SETFL, O_WRONLY | O_APPEND);
  Held = Info.st_size;
#endif
  File->Named = Part;
  std::unique_ptr<TFileWriter> Writer(new TFileWriter(std::move(File), Target, Overwrite));
  Writer->heldBefore_ = Held;
  return Writer;
}

void TFileWriter::Write(std::string_view Bytes) {
  while (!Bytes.empty()) {
    std::size_t Written = 0;
    if (!file_ || !WriteSome(file_->File, Bytes.data(), std::min(Bytes.size(), kMaxWriteLength), Written))
      FailWith(messages::kFileWriteFailed, target_, LastFileError());
    Bytes.remove_prefix(Written);
  }
}

void TFileWriter::Commit() {
  if (!file_) return;
#ifdef _WIN32
  const bool Synced = FlushFileBuffers(file_->File) != 0;
  const int Code = LastFileError();
  CloseHandle(std::exchange(file_->File, kNoFile));
  if (!Synced) FailWith(messages::kFileWriteFailed, target_, Code);
  CheckTarget(target_, overwrite_);
  const DWORD Replace = overwrite_ ? MOVEFILE_REPLACE_EXISTING : 0;
  if (!MoveFileExW(file_->Named.c_str(), target_.c_str(), Replace | MOVEFILE_WRITE_THROUGH)) {
    if (!overwrite_ && GetLastError() == ERROR_ALREADY_EXISTS) Fail(messages::kFileExists, target_);
    throw EFileError(messages::Format(messages::kFileReplaceFailed,
                                      {FilePathText(file_->Named), FilePathText(target_), LastErrorText()}));
  }
#else
  if (::fsync(file_->File) != 0) FailWith(messages::kFileWriteFailed, target_, errno);
  CheckTarget(target_, overwrite_);
  if (file_->Named.empty()) {
    // The unnamed file gets its name: the target's itself when nothing may be
    // replaced (a name taken meanwhile fails), else the fixed one renamed over it.
    const std::string Self = "/proc/self/fd/" + DecimalText<char>(file_->File);
    const fs::path Name = overwrite_ ? TemporaryName(target_) : target_;
    if (overwrite_) RemoveLeftover(Name);
    if (::linkat(AT_FDCWD, Self.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST && !overwrite_) Fail(messages::kFileExists, target_);
      FailWith(messages::kFileCreateFailed, Name, errno);
    }
    if (overwrite_) file_->Named = Name;
  } else {
    struct stat Open {};
    struct stat Now {};
    if (::fstat(file_->File, &Open) != 0 || ::lstat(file_->Named.c_str(), &Now) != 0 || !SameFile(Open, Now))
      Fail(messages::kFileChanged, file_->Named);
  }
  if (!file_->Named.empty() && ::rename(file_->Named.c_str(), target_.c_str()) != 0)
    throw EFileError(messages::Format(messages::kFileReplaceFailed,
                                      {FilePathText(file_->Named), FilePathText(target_), LastErrorText()}));
  SyncFolder(target_);
#endif
  file_->Named.clear();
  file_.reset();
}

#ifdef _WIN32
std::u16string FilePathText(const fs::path& Path) {
  const std::wstring& Native = Path.native();
  return std::u16string(reinterpret_cast<const char16_t*>(Native.data()), Native.size());
}
#else
std::u16string FilePathText(const fs::path& Path) { return Utf16FromUtf8(Path.native()); }
#endif

}  // namespace quorvel::platform
