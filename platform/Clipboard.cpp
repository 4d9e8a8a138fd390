#include "platform/Clipboard.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "platform/Messages.h"
#include "platform/TextEncoding.h"

namespace quorvel::platform::Clipboard {

namespace {

namespace msg = messages;

[[noreturn]] void Fail(std::u16string_view Detail) {
  throw EClipboardError(msg::Format(msg::kClipboardFailed, {Detail}));
}

#ifdef _WIN32

// The clipboard wants an owner window: with none, Windows may refuse the data.
class TOwnerWindow {
 public:
  TOwnerWindow()
      : handle_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
  ~TOwnerWindow() {
    if (handle_) DestroyWindow(handle_);
  }
  TOwnerWindow(const TOwnerWindow&) = delete;
  TOwnerWindow& operator=(const TOwnerWindow&) = delete;
  HWND Handle() const { return handle_; }

 private:
  HWND handle_;
};

#else

// The program file Name in the directories of PATH, or empty text.
std::string FindProgram(std::string_view Name) {
  const char* Path = std::getenv("PATH");
  std::string_view Directories = Path && *Path ? Path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    std::size_t Colon = Directories.find(':');
    std::string Directory(Directories.substr(0, Colon));
    std::string Candidate = (Directory.empty() ? std::string(".") : Directory) + "/" + std::string(Name);
    struct stat Info {};
    if (::stat(Candidate.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && ::access(Candidate.c_str(), X_OK) == 0)
      return Candidate;
    if (Colon == std::string_view::npos) return {};
    Directories.remove_prefix(Colon + 1);
  }
}

// A clipboard helper program and its arguments.
struct THelper {
  const char* Name;
  std::vector<const char*> Args;
};

// The environment the helper runs in. pbcopy reads its input in the encoding of
// the locale, so it is told that the text is UTF-8.
std::vector<char*> HelperEnvironment(std::vector<std::string>& Storage) {
  std::vector<char*> Environment;
#ifdef __APPLE__
  Storage.push_back("LC_ALL=en_US.UTF-8");
  Environment.push_back(Storage.back().data());
  for (char** Entry = environ; *Entry; ++Entry)
    if (std::strncmp(*Entry, "LC_ALL=", 7) != 0) Environment.push_back(*Entry);
#else
  (void)Storage;
  for (char** Entry = environ; *Entry; ++Entry) Environment.push_back(*Entry);
#endif
  Environment.push_back(nullptr);
  return Environment;
}

// Starts the helper found at Path directly (no shell), gives it Bytes on its
// standard input and waits until it has ended. Its standard output and error go
// to /dev/null: a helper that stays behind to serve the clipboard must not hold
// on to our caller's pipes.
void Run(const THelper& Helper, const std::string& Path, std::string_view Bytes) {
  const std::u16string Name = Utf16FromAscii(Helper.Name);
  // A socket rather than a pipe: a helper that ends without reading everything
  // makes our write fail instead of raising SIGPIPE.
  int Ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, Ends) != 0)
    Fail(msg::Format(msg::kHelperNotStarted, {Name, LastErrorText()}));
  for (int End : Ends) ::fcntl(End, F_SETFD, FD_CLOEXEC);
#ifdef MSG_NOSIGNAL
  constexpr int kSendFlags = MSG_NOSIGNAL;
#else
  constexpr int kSendFlags = 0;
  int One = 1;
  ::setsockopt(Ends[0], SOL_SOCKET, SO_NOSIGPIPE, &One, sizeof One);
#endif

  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Ends[1], 0);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  std::vector<char*> Argv{const_cast<char*>(Helper.Name)};
  for (const char* Arg : Helper.Args) Argv.push_back(const_cast<char*>(Arg));
  Argv.push_back(nullptr);
  std::vector<std::string> Storage;
  std::vector<char*> Environment = HelperEnvironment(Storage);
  pid_t Child = 0;
  int Error = ::posix_spawn(&Child, Path.c_str(), &Actions, nullptr, Argv.data(), Environment.data());
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Ends[1]);
  if (Error != 0) {
    ::close(Ends[0]);
    Fail(msg::Format(msg::kHelperNotStarted, {Name, ErrorText(Error)}));
  }

  // A helper that stops reading ends the writing; its exit status says why.
  while (!Bytes.empty()) {
    ssize_t Sent = ::send(Ends[0], Bytes.data(), Bytes.size(), kSendFlags);
    if (Sent < 0 && errno == EINTR) continue;
    if (Sent <= 0) break;
    Bytes.remove_prefix(static_cast<std::size_t>(Sent));
  }
  ::close(Ends[0]);

  int Status = 0;
  while (::waitpid(Child, &Status, 0) < 0) {
    if (errno != EINTR) Fail(msg::Format(msg::kHelperNotStarted, {Name, LastErrorText()}));
  }
  if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0) return;
  int Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  Fail(msg::Format(msg::kHelperFailed, {Name, Utf16FromAscii(std::to_string(Code))}));
}

bool IsSet(const char* Variable) {
  const char* Value = std::getenv(Variable);
  return Value && *Value;
}

#endif

}  // namespace

#ifdef _WIN32

void SetText(std::u16string_view Text) {
  TOwnerWindow Owner;
  // Another program may hold the clipboard for a moment.
  BOOL Opened = FALSE;
  for (int Attempt = 0; Attempt < 10 && !(Opened = OpenClipboard(Owner.Handle())); ++Attempt) Sleep(20);
  if (!Opened) Fail(LastErrorText());
  struct TCloser {
    ~TCloser() { CloseClipboard(); }
  } Closer;
  if (!EmptyClipboard()) Fail(LastErrorText());

  HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * sizeof(wchar_t));
  if (!Memory) Fail(LastErrorText());
  auto* Chars = static_cast<wchar_t*>(GlobalLock(Memory));
  if (!Chars) {
    std::u16string Reason = LastErrorText();
    GlobalFree(Memory);
    Fail(Reason);
  }
  std::memcpy(Chars, Text.data(), Text.size() * sizeof(wchar_t));
  Chars[Text.size()] = L'\0';
  GlobalUnlock(Memory);
  // On success the clipboard owns the memory.
  if (!SetClipboardData(CF_UNICODETEXT, Memory)) {
    std::u16string Reason = LastErrorText();
    GlobalFree(Memory);
    Fail(Reason);
  }
}

#else

void SetText(std::u16string_view Text) {
  const std::string Bytes = Utf8FromUtf16(Text);
#ifdef __APPLE__
  const THelper PbCopy{"pbcopy", {}};
  std::string Path = FindProgram(PbCopy.Name);
  if (Path.empty()) Fail(msg::Format(msg::kHelperNotFound, {u"pbcopy"}));
  Run(PbCopy, Path, Bytes);
#else
  const bool Wayland = IsSet("WAYLAND_DISPLAY");
  const bool X11 = IsSet("DISPLAY");
  if (!Wayland && !X11) throw EClipboardError(msg::Format(msg::kNoClipboard, {msg::kNoDisplay}));
  std::vector<THelper> Helpers;
  if (Wayland) Helpers.push_back({"wl-copy", {}});
  if (X11) {
    Helpers.push_back({"xclip", {"-selection", "clipboard"}});
    Helpers.push_back({"xsel", {"--clipboard", "--input"}});
  }
  std::u16string Names;
  for (const THelper& Helper : Helpers) {
    std::string Path = FindProgram(Helper.Name);
    if (!Path.empty()) return Run(Helper, Path, Bytes);
    Names += (Names.empty() ? u"" : u", ") + Utf16FromAscii(Helper.Name);
  }
  const std::u16string Detail = Helpers.size() == 1 ? msg::Format(msg::kHelperNotFound, {Names})
                                                    : msg::Format(msg::kNoClipboardHelper, {Names});
  throw EClipboardError(msg::Format(msg::kNoClipboard, {Detail}));
#endif
}

#endif

}  // namespace quorvel::platform::Clipboard
