#include "platform/Clipboard.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
extern char** environ;
#endif

#include "platform/Messages.h"
#include "platform/NumberText.h"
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

// The environment the helper runs in: ours without the QUORVEL_ variables,
// which may hold secrets (the API key) that a helper serving the clipboard for
// hours must not carry. pbcopy reads its input in the encoding of the locale,
// so it is told that the text is UTF-8.
std::vector<char*> HelperEnvironment(std::vector<std::string>& Storage) {
  std::vector<char*> Environment;
#ifdef __APPLE__
  Storage.push_back("LC_ALL=en_US.UTF-8");
  Environment.push_back(Storage.back().data());
#else
  (void)Storage;
#endif
  for (char** Entry = environ; *Entry; ++Entry) {
    const std::string_view Variable = *Entry;
    if (Variable.starts_with("QUORVEL_")) continue;
#ifdef __APPLE__
    if (Variable.starts_with("LC_ALL=")) continue;
#endif
    Environment.push_back(*Entry);
  }
  Environment.push_back(nullptr);
  return Environment;
}

// In the child between fork and exec: closes every descriptor above the
// standard three, so that a helper left behind holds none of our caller's
// pipes, files or sockets. Only calls that are safe after fork.
void CloseInherited(int Limit) {
#if defined(__linux__)
  if (::close_range(3, ~0U, 0) == 0) return;
#endif
  for (int Descriptor = 3; Descriptor < Limit; ++Descriptor) ::close(Descriptor);
}

enum class THelperEnd { Done, Failed, TimedOut };

// Starts the helper found at Path directly (no shell), gives it Bytes on its
// standard input and waits until it has ended, at most TimeoutMs for both. Its
// standard output and error go to /dev/null. Throws EClipboardError when it
// cannot be started; Detail says how a failed or stopped helper ended.
THelperEnd Run(const THelper& Helper, const std::string& Path, std::string_view Bytes, int TimeoutMs,
               std::u16string& Detail) {
  const std::u16string Name = Utf16FromAscii(Helper.Name);
  // A socket rather than a pipe: a helper that ends without reading everything
  // makes our write fail instead of raising SIGPIPE.
  int Ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, Ends) != 0)
    Fail(msg::Format(msg::kHelperNotStarted, {Name, LastErrorText()}));
  for (int End : Ends) ::fcntl(End, F_SETFD, FD_CLOEXEC);
  ::fcntl(Ends[0], F_SETFL, ::fcntl(Ends[0], F_GETFL) | O_NONBLOCK);
#ifdef MSG_NOSIGNAL
  constexpr int kSendFlags = MSG_NOSIGNAL;
#else
  constexpr int kSendFlags = 0;
  int One = 1;
  ::setsockopt(Ends[0], SOL_SOCKET, SO_NOSIGPIPE, &One, sizeof One);
#endif

  // Everything the child needs is made before fork: after it, only calls safe
  // in a child of a threaded process.
  std::vector<char*> Argv{const_cast<char*>(Helper.Name)};
  for (const char* Arg : Helper.Args) Argv.push_back(const_cast<char*>(Arg));
  Argv.push_back(nullptr);
  std::vector<std::string> Storage;
  std::vector<char*> Environment = HelperEnvironment(Storage);
  const long OpenMax = ::sysconf(_SC_OPEN_MAX);
  const int Limit = OpenMax > 0 && OpenMax < 65536 ? static_cast<int>(OpenMax) : 65536;
  const pid_t Child = ::fork();
  if (Child == 0) {
    const int Null = ::open("/dev/null", O_WRONLY);
    if (::dup2(Ends[1], 0) < 0 || Null < 0 || ::dup2(Null, 1) < 0 || ::dup2(Null, 2) < 0) ::_exit(127);
    CloseInherited(Limit);
    ::execve(Path.c_str(), Argv.data(), Environment.data());
    ::_exit(127);
  }
  const int ForkError = errno;
  ::close(Ends[1]);
  if (Child < 0) {
    ::close(Ends[0]);
    Fail(msg::Format(msg::kHelperNotStarted, {Name, ErrorText(ForkError)}));
  }

  using Clock = std::chrono::steady_clock;
  const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  const auto MsLeft = [&] {
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    return Left < 0 ? 0 : static_cast<int>(Left);
  };
  const auto GiveUp = [&] {
    ::close(Ends[0]);
    ::kill(Child, SIGKILL);
    while (::waitpid(Child, nullptr, 0) < 0 && errno == EINTR) {
    }
    Detail = msg::Format(msg::kHelperTimeout, {Name, SecondsText(std::chrono::milliseconds(TimeoutMs))});
    return THelperEnd::TimedOut;
  };

  // A helper that stops reading ends the writing; its exit status says why.
  while (!Bytes.empty()) {
    pollfd Ready{Ends[0], POLLOUT, 0};
    const int Left = MsLeft();
    if (Left == 0) return GiveUp();
    if (::poll(&Ready, 1, Left) == 0) continue;
    const ssize_t Sent = ::send(Ends[0], Bytes.data(), Bytes.size(), kSendFlags);
    if (Sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (Sent <= 0) break;
    Bytes.remove_prefix(static_cast<std::size_t>(Sent));
  }
  ::shutdown(Ends[0], SHUT_WR);

  int Status = 0;
  for (;;) {
    const pid_t Ended = ::waitpid(Child, &Status, WNOHANG);
    if (Ended == Child) break;
    if (Ended < 0 && errno != EINTR) {
      ::close(Ends[0]);
      Fail(msg::Format(msg::kHelperNotStarted, {Name, LastErrorText()}));
    }
    if (MsLeft() == 0) return GiveUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(Ends[0]);
  if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0) return THelperEnd::Done;
  int Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  Detail = msg::Format(msg::kHelperFailed, {Name, DecimalText(Code)});
  return THelperEnd::Failed;
}

bool IsSet(const char* Variable) {
  const char* Value = std::getenv(Variable);
  return Value && *Value;
}

#endif

}  // namespace

#ifdef _WIN32

void SetText(std::u16string_view Text, int) {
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

void SetText(std::u16string_view Text, int TimeoutMs) {
  const std::string Bytes = Utf8FromUtf16(Text);
  std::u16string Detail;
#ifdef __APPLE__
  const THelper PbCopy{"pbcopy", {}};
  std::string Path = FindProgram(PbCopy.Name);
  if (Path.empty()) Fail(msg::Format(msg::kHelperNotFound, {u"pbcopy"}));
  if (Run(PbCopy, Path, Bytes, TimeoutMs, Detail) != THelperEnd::Done) Fail(Detail);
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
  // A failing wl-copy (a stale WAYLAND_DISPLAY beside a working X display)
  // hands over to the X helpers; any other failure, and a helper that does not
  // take the text in time, ends the attempt.
  std::u16string Names;
  for (const THelper& Helper : Helpers) {
    std::string Path = FindProgram(Helper.Name);
    if (Path.empty()) {
      Names += (Names.empty() ? u"" : u", ") + Utf16FromAscii(Helper.Name);
      continue;
    }
    std::u16string Failure;
    const THelperEnd End = Run(Helper, Path, Bytes, TimeoutMs, Failure);
    if (End == THelperEnd::Done) return;
    Detail += (Detail.empty() ? u"" : u" ") + Failure;
    if (End == THelperEnd::TimedOut || std::string_view(Helper.Name) != "wl-copy" || !X11) Fail(Detail);
    Names.clear();
  }
  if (!Detail.empty()) Fail(Detail);
  const std::u16string Missing = Helpers.size() == 1 ? msg::Format(msg::kHelperNotFound, {Names})
                                                     : msg::Format(msg::kNoClipboardHelper, {Names});
  throw EClipboardError(msg::Format(msg::kNoClipboard, {Missing}));
#endif
}

#endif

}  // namespace quorvel::platform::Clipboard
