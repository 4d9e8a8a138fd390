/*
 * Opens a path read-only, checks the open handle rather than the path for its kind, owner and
 * size, and can read the file whole; Windows and POSIX each have their own OpenChecked. Each
 * refused check returns at once with the State that names it. A failed size query, stat or read
 * returns the default Failed. A local closer releases the handle or descriptor on every return.
 */
#include "platform/CheckedFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace quorvel::platform {

#ifdef _WIN32

TCheckedFile OpenChecked(const std::filesystem::path& Path, std::uintmax_t MaxBytes, bool Read, bool Private) {
  TCheckedFile File;
  // With Private, FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so the
  // attribute check below sees the reparse point and refuses it.
  HANDLE Handle = CreateFileW(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | (Private ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
  if (Handle == INVALID_HANDLE_VALUE) {
    const DWORD Code = GetLastError();
    File.State = Code == ERROR_FILE_NOT_FOUND || Code == ERROR_PATH_NOT_FOUND ? TFileState::Missing
                                                                              : TFileState::Failed;
    return File;
  }
  struct TCloser {
    HANDLE Handle;
    ~TCloser() { CloseHandle(Handle); }
  } Closer{Handle};
  // Pipes and devices report another type; only a file on a disk is read.
  if (GetFileType(Handle) != FILE_TYPE_DISK) {
    File.State = TFileState::NotRegular;
    return File;
  }
  BY_HANDLE_FILE_INFORMATION Info{};
  if (Private && GetFileInformationByHandle(Handle, &Info) && (Info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    File.State = TFileState::Link;
    return File;
  }
  LARGE_INTEGER Size{};
  if (!GetFileSizeEx(Handle, &Size)) return File;
  if (static_cast<std::uintmax_t>(Size.QuadPart) > MaxBytes) {
    File.State = TFileState::TooLarge;
    return File;
  }
  if (Read) {
    File.Bytes.resize(static_cast<std::size_t>(Size.QuadPart));
    DWORD Got = 0;
    if (!File.Bytes.empty() &&
        !ReadFile(Handle, File.Bytes.data(), static_cast<DWORD>(File.Bytes.size()), &Got, nullptr))
      return File;
    // ReadFile may deliver fewer bytes than the size reported, so Bytes shrinks to what arrived.
    File.Bytes.resize(Got);
  }
  File.State = TFileState::Readable;
  return File;
}

#else

namespace {

// Files of the kernel's own file systems claim to be regular but are not
// files: reading one may wait for the kernel or take what others need.
bool KernelFile([[maybe_unused]] int Descriptor) {
#ifdef __linux__
  constexpr long kProc = 0x9fa0;
  constexpr long kSys = 0x62656572;
  struct statfs System {};
  // A file system that cannot be queried counts as a kernel one, so the file is refused.
  if (::fstatfs(Descriptor, &System) != 0) return true;
  return static_cast<long>(System.f_type) == kProc || static_cast<long>(System.f_type) == kSys;
#else
  return false;
#endif
}

}  // namespace

TCheckedFile OpenChecked(const std::filesystem::path& Path, std::uintmax_t MaxBytes, bool Read, bool Private) {
  TCheckedFile File;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer. With Private, O_NOFOLLOW makes
  // a link at Path fail with ELOOP, which becomes Link below.
  const int Descriptor = ::open(Path.c_str(),
                                O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (Private ? O_NOFOLLOW : 0));
  if (Descriptor < 0) {
    File.State = errno == ENOENT             ? TFileState::Missing
                 : errno == ELOOP && Private ? TFileState::Link
                                             : TFileState::Failed;
    return File;
  }
  struct TCloser {
    int Descriptor;
    ~TCloser() { ::close(Descriptor); }
  } Closer{Descriptor};
  struct stat Info {};
  if (::fstat(Descriptor, &Info) != 0) return File;
  if (!S_ISREG(Info.st_mode) || KernelFile(Descriptor)) {
    File.State = TFileState::NotRegular;
    return File;
  }
  if (Private && Info.st_uid != ::geteuid()) {
    File.State = TFileState::NotOwn;
    return File;
  }
  // A private file that grants the group or others any permission bit is narrowed to owner read
  // and write before it is read, and a failed narrowing returns Failed.
  if (Private && (Info.st_mode & 077) != 0 && ::fchmod(Descriptor, S_IRUSR | S_IWUSR) != 0) return File;
  if (static_cast<std::uintmax_t>(Info.st_size) > MaxBytes) {
    File.State = TFileState::TooLarge;
    return File;
  }
  if (Read) {
    // One byte more than allowed shows a file that grew since fstat.
    File.Bytes.resize(static_cast<std::size_t>(MaxBytes) + 1);
    std::size_t Have = 0;
    for (;;) {
      const ssize_t Got = ::read(Descriptor, File.Bytes.data() + Have, File.Bytes.size() - Have);
      // A read interrupted by a signal is tried again.
      if (Got < 0 && errno == EINTR) continue;
      if (Got < 0) return File;
      if (Got == 0) break;
      Have += static_cast<std::size_t>(Got);
      if (Have == File.Bytes.size()) {
        File.Bytes.clear();
        File.State = TFileState::TooLarge;
        return File;
      }
    }
    File.Bytes.resize(Have);
  }
  File.State = TFileState::Readable;
  return File;
}

#endif

}  // namespace quorvel::platform
