#include "platform/LogFile.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif
#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "platform/Messages.h"
#include "platform/TextEncoding.h"

namespace quorvel::platform {

namespace {

std::u16string PathText(const std::filesystem::path& Path) {
  auto Text = Path.u8string();
  return Utf16FromUtf8(std::string(Text.begin(), Text.end()));
}

}  // namespace

#ifdef _WIN32

TLogFile::TLogFile(const std::filesystem::path& Path) {
  // No sharing: another process or object cannot open the file while we hold it.
  // A symbolic link or junction at the path is opened as itself, not followed,
  // and refused below.
  handle_ = CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    DWORD Code = GetLastError();
    if (Code == ERROR_SHARING_VIOLATION)
      throw ELogFileError(messages::Format(messages::kLogFileInUse, {PathText(Path)}));
    throw ELogFileError(
        messages::Format(messages::kLogFileCreate, {PathText(Path), ErrorText(static_cast<int>(Code))}));
  }
  BY_HANDLE_FILE_INFORMATION Info{};
  if (!GetFileInformationByHandle(handle_, &Info) || (Info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      GetFileType(handle_) != FILE_TYPE_DISK) {
    CloseHandle(handle_);
    throw ELogFileError(messages::Format(messages::kLogFileLink, {PathText(Path)}));
  }
  FILE_END_OF_FILE_INFO Empty{};
  if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &Empty, sizeof Empty)) {
    std::u16string Reason = LastErrorText();
    CloseHandle(handle_);
    throw ELogFileError(messages::Format(messages::kLogFileCreate, {PathText(Path), Reason}));
  }
}

TLogFile::~TLogFile() { CloseHandle(handle_); }

void TLogFile::Write(std::string_view Bytes) {
  while (!Bytes.empty()) {
    DWORD Written = 0;
    if (!WriteFile(handle_, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr))
      throw ELogFileError(messages::Format(messages::kLogFileWrite, {LastErrorText()}));
    Bytes.remove_prefix(Written);
  }
}

std::filesystem::path ProgramDirectory() {
  std::wstring Buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD Length = GetModuleFileNameW(nullptr, Buffer.data(), static_cast<DWORD>(Buffer.size()));
    if (Length < Buffer.size()) {
      Buffer.resize(Length);
      break;
    }
    Buffer.resize(Buffer.size() * 2);
  }
  return std::filesystem::path(Buffer).parent_path();
}

#else

TLogFile::TLogFile(const std::filesystem::path& Path) {
  // The traffic is for the user's eyes only, and a link planted at the path
  // must not lead the writing to another file. Non-blocking: a FIFO planted
  // there must not hold the open.
  fd_ = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd_ < 0 && errno == ELOOP) throw ELogFileError(messages::Format(messages::kLogFileLink, {PathText(Path)}));
  if (fd_ < 0) throw ELogFileError(messages::Format(messages::kLogFileCreate, {PathText(Path), LastErrorText()}));
  struct stat Info {};
  if (::fstat(fd_, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_uid != ::geteuid()) {
    ::close(fd_);
    throw ELogFileError(messages::Format(messages::kLogFileNotOwn, {PathText(Path)}));
  }
  // A file left from before may be readable by others.
  if ((Info.st_mode & 077) != 0 && ::fchmod(fd_, 0600) != 0) {
    std::u16string Reason = LastErrorText();
    ::close(fd_);
    throw ELogFileError(messages::Format(messages::kLogFileCreate, {PathText(Path), Reason}));
  }
  // Lock before truncating, so a second log in the same place cannot wipe the
  // file that the first one is writing.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    throw ELogFileError(messages::Format(messages::kLogFileInUse, {PathText(Path)}));
  }
  if (::ftruncate(fd_, 0) != 0) {
    std::u16string Reason = LastErrorText();
    ::close(fd_);
    throw ELogFileError(messages::Format(messages::kLogFileCreate, {PathText(Path), Reason}));
  }
}

TLogFile::~TLogFile() { ::close(fd_); }

void TLogFile::Write(std::string_view Bytes) {
  while (!Bytes.empty()) {
    ssize_t Written = ::write(fd_, Bytes.data(), Bytes.size());
    if (Written < 0 && errno == EINTR) continue;
    if (Written < 0) throw ELogFileError(messages::Format(messages::kLogFileWrite, {LastErrorText()}));
    Bytes.remove_prefix(static_cast<std::size_t>(Written));
  }
}

std::filesystem::path ProgramDirectory() {
#ifdef __APPLE__
  uint32_t Size = 0;
  _NSGetExecutablePath(nullptr, &Size);
  std::string Buffer(Size, '\0');
  _NSGetExecutablePath(Buffer.data(), &Size);
  return std::filesystem::weakly_canonical(Buffer.c_str()).parent_path();
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

#endif

}  // namespace quorvel::platform
