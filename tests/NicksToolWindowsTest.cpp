// quorvel-nicks end to end on Windows, as a user runs it: the built program
// against a fake ClientQuery interface on 127.0.0.1:25639. This process shares
// the program's desktop session (under Wine: the same prefix and Wine server),
// so it reads the clipboard back through the Win32 API after the program has
// ended. The failure report is read from a pipe (redirected output: UTF-8
// bytes) and from a console screen buffer (a console window: Unicode text).
//
// The tests share the fixed ClientQuery port and the clipboard, so they must
// never run at the same time; CTest keeps them apart with a resource lock.
#include <gmock/gmock.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/FakeQueryServer.h"

namespace quorvel::testing {
namespace {

constexpr std::uint16_t kClientQueryPort = 25639;
constexpr DWORD kProgramTimeoutMs = 20000;
constexpr SHORT kConsoleColumns = 400;
constexpr wchar_t kSentinel[] = L"vorher: Grüße";

std::string Utf8(std::wstring_view Text) {
  if (Text.empty()) return {};
  int Size = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string Out(static_cast<std::size_t>(Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Out.data(), Size, nullptr, nullptr);
  return Out;
}

std::wstring Wide(std::string_view Utf8Text) {
  if (Utf8Text.empty()) return {};
  int Size = MultiByteToWideChar(CP_UTF8, 0, Utf8Text.data(), static_cast<int>(Utf8Text.size()), nullptr, 0);
  std::wstring Out(static_cast<std::size_t>(Size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Utf8Text.data(), static_cast<int>(Utf8Text.size()), Out.data(), Size);
  return Out;
}

// The system's text for an error code, as the program gets it.
std::string SystemText(DWORD Code) {
  wchar_t* Buffer = nullptr;
  DWORD Length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code, 0,
      reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
  std::wstring Text(Buffer ? Buffer : L"", Length);
  LocalFree(Buffer);
  while (!Text.empty() && (Text.back() == L'\r' || Text.back() == L'\n' || Text.back() == L' ')) Text.pop_back();
  return Utf8(Text);
}

// The program built with this test. A cross build names it by its path on the
// build machine; under Wine that path is turned into a Windows one.
std::wstring ProgramPath() {
  std::string Path = QUORVEL_NICKS_PROGRAM;
  if (!Path.starts_with("/")) return Wide(Path);
  using DosFileName = wchar_t*(__cdecl*)(const char*);
  auto Convert = reinterpret_cast<DosFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (!Convert) throw std::runtime_error("no Windows path for " + Path);
  wchar_t* Converted = Convert(Path.c_str());
  if (!Converted) throw std::runtime_error("no Windows path for " + Path);
  std::wstring Out(Converted);
  HeapFree(GetProcessHeap(), 0, Converted);
  return Out;
}

// Closes a handle on leaving scope.
struct Handle {
  HANDLE Value = nullptr;
  Handle() = default;
  explicit Handle(HANDLE H) : Value(H) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  void Reset() {
    if (Value && Value != INVALID_HANDLE_VALUE) CloseHandle(Value);
    Value = nullptr;
  }
};

// The clipboard, opened for this process; another program may hold it for a
// moment.
class OpenedClipboard {
 public:
  OpenedClipboard() {
    for (int Attempt = 0; Attempt < 100 && !(open_ = OpenClipboard(nullptr)); ++Attempt) Sleep(20);
  }
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool Open() const { return open_; }

 private:
  BOOL open_ = FALSE;
};

void SetClipboard(std::wstring_view Text) {
  OpenedClipboard Clipboard;
  ASSERT_TRUE(Clipboard.Open()) << "cannot open the clipboard: " << SystemText(GetLastError());
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * sizeof(wchar_t));
  ASSERT_NE(Memory, nullptr);
  auto* Chars = static_cast<wchar_t*>(GlobalLock(Memory));
  Text.copy(Chars, Text.size());
  Chars[Text.size()] = L'\0';
  GlobalUnlock(Memory);
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, Memory), nullptr) << SystemText(GetLastError());
}

// The clipboard's Unicode text as UTF-8; none when it holds no text.
std::optional<std::string> ReadClipboard() {
  OpenedClipboard Clipboard;
  if (!Clipboard.Open()) {
    ADD_FAILURE() << "cannot open the clipboard: " << SystemText(GetLastError());
    return std::nullopt;
  }
  HANDLE Data = GetClipboardData(CF_UNICODETEXT);
  if (!Data) return std::nullopt;
  const auto* Chars = static_cast<const wchar_t*>(GlobalLock(Data));
  if (!Chars) return std::nullopt;
  std::string Text = Utf8(Chars);
  GlobalUnlock(Data);
  return Text;
}

// Where the program's standard output and error go.
enum class Output {
  Pipe,     // redirected: the bytes as written
  Console,  // a console screen buffer: its rows of text, each ended by LF
};

struct Outcome {
  DWORD Status = 0xFFFFFFFF;  // exit status; unset when the program did not end
  std::string Output;
};

// The rows of a console screen buffer up to its cursor, without their trailing
// blanks, as UTF-8, each ended by LF.
std::string ScreenText(HANDLE Buffer) {
  CONSOLE_SCREEN_BUFFER_INFO Info{};
  if (!GetConsoleScreenBufferInfo(Buffer, &Info)) {
    ADD_FAILURE() << "no screen buffer info: " << SystemText(GetLastError());
    return {};
  }
  std::string Out;
  std::wstring Row(static_cast<std::size_t>(Info.dwSize.X), L' ');
  for (SHORT Y = 0; Y < Info.dwCursorPosition.Y; ++Y) {
    DWORD Read = 0;
    ReadConsoleOutputCharacterW(Buffer, Row.data(), static_cast<DWORD>(Row.size()), COORD{0, Y}, &Read);
    std::wstring_view Text(Row.data(), Read);
    while (!Text.empty() && Text.back() == L' ') Text.remove_suffix(1);
    Out += Utf8(Text) + "\n";
  }
  return Out;
}

// Runs the program with its standard output and error going to Where, waits
// until it ends and collects what it wrote.
Outcome RunProgram(Output Where) {
  SECURITY_ATTRIBUTES Inherited{sizeof Inherited, nullptr, TRUE};
  Handle Read, Write;
  if (Where == Output::Pipe) {
    if (!CreatePipe(&Read.Value, &Write.Value, &Inherited, 0)) {
      ADD_FAILURE() << "CreatePipe: " << SystemText(GetLastError());
      return {};
    }
    SetHandleInformation(Read.Value, HANDLE_FLAG_INHERIT, 0);
  } else {
    Write.Value = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &Inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (Write.Value == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "CreateConsoleScreenBuffer: " << SystemText(GetLastError());
      return {};
    }
    // Wide enough that no line of a report wraps.
    SetConsoleScreenBufferSize(Write.Value, COORD{kConsoleColumns, 50});
  }
  Handle Input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherited, OPEN_EXISTING, 0,
                           nullptr));

  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = Input.Value;
  Startup.hStdOutput = Write.Value;
  Startup.hStdError = Write.Value;
  PROCESS_INFORMATION Process{};
  const std::wstring Program = ProgramPath();
  std::wstring CommandLine = L"\"" + Program + L"\"";
  if (!CreateProcessW(Program.c_str(), CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup,
                      &Process)) {
    ADD_FAILURE() << "cannot start " << Utf8(Program) << ": " << SystemText(GetLastError());
    return {};
  }
  Handle ProcessHandle(Process.hProcess), Thread(Process.hThread);

  Outcome Result;
  std::thread Reader;
  if (Where == Output::Pipe) {
    Write.Reset();  // the pipe ends when the program's copy closes
    Reader = std::thread([&] {
      char Chunk[4096];
      DWORD Got = 0;
      while (ReadFile(Read.Value, Chunk, sizeof Chunk, &Got, nullptr) && Got > 0) Result.Output.append(Chunk, Got);
    });
  }
  if (WaitForSingleObject(ProcessHandle.Value, kProgramTimeoutMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << Utf8(Program) << " did not end";
    TerminateProcess(ProcessHandle.Value, 255);
    WaitForSingleObject(ProcessHandle.Value, INFINITE);
  } else {
    GetExitCodeProcess(ProcessHandle.Value, &Result.Status);
  }
  if (Reader.joinable()) Reader.join();
  if (Where == Output::Console) Result.Output = ScreenText(Write.Value);
  return Result;
}

// ---- The cases ----

struct Step {
  std::string Line;   // what the tool must send
  std::string Reply;  // what the fake interface answers
};

struct ToolCase {
  const char* Name;
  std::vector<Step> Script{};  // empty: nothing listens on the port
  std::string ApiKey{};        // QUORVEL_APIKEY; empty: not set
  Output Where = Output::Pipe;
  DWORD Status = 0;
  std::string Report{};                    // exactly what the program writes
  std::optional<std::string> Clipboard{};  // none: what was on it before stays
  friend void PrintTo(const ToolCase& C, std::ostream* Out) { *Out << C.Name; }
};

Step ClientList(std::string DataLine) { return {"clientlist", Reply({DataLine, "error id=0 msg=ok"})}; }

const std::vector<Step> kErrorReply = {{"clientlist", Reply({"error id=1796 msg=currently\\snot\\spossible"})}};
const std::string kConnectFailed = "EConnectError: Die Verbindung zu localhost:25639 konnte nicht hergestellt werden: ";

class NicksToolWindowsTest : public ::testing::TestWithParam<ToolCase> {
 protected:
  static void SetUpTestSuite() {
    // A console for the screen buffers that stand in for a console window.
    // Under CTest the test program has none, or (under Wine) one without a
    // window that makes no screen buffers: it gets a console of its own.
    if (!GetConsoleWindow()) {
      FreeConsole();
      AllocConsole();
    }
  }
  void TearDown() override { SetEnvironmentVariableW(L"QUORVEL_APIKEY", nullptr); }
};

TEST_P(NicksToolWindowsTest, CopiesTheNicknamesOrReportsTheFailure) {
  const ToolCase& Case = GetParam();
  ASSERT_NO_FATAL_FAILURE(SetClipboard(kSentinel));

  std::optional<FakeQueryServer> Server;
  if (!Case.Script.empty()) {
    Server.emplace(ClientQueryGreeting(), kClientQueryPort);
    for (const Step& S : Case.Script) Server->Expect(S.Line, S.Reply);
  }
  SetEnvironmentVariableW(L"QUORVEL_APIKEY", Case.ApiKey.empty() ? nullptr : Wide(Case.ApiKey).c_str());
  Outcome Tool = RunProgram(Case.Where);

  EXPECT_EQ(Tool.Status, Case.Status);
  EXPECT_EQ(Tool.Output, Case.Report);
  if (Server) {
    std::vector<std::string> Lines;
    for (const Step& S : Case.Script) Lines.push_back(S.Line);
    EXPECT_EQ(Server->Lines(), Lines);
    EXPECT_EQ(Server->Pending(), 0u);
  }
  EXPECT_EQ(ReadClipboard(), Case.Clipboard.value_or(Utf8(kSentinel)));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NicksToolWindowsTest,
    ::testing::Values(
        ToolCase{.Name = "SeveralNicknames",
                 .Script = {ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Anna\\sLena client_type=0"
                                       "|clid=2 cid=1 client_database_id=2 client_nickname=a\\pb client_type=0"
                                       "|clid=3 cid=1 client_database_id=3 client_nickname=AC\\/DC client_type=0"
                                       "|clid=4 cid=2 client_database_id=4 client_nickname=back\\\\slash client_type=0"
                                       "|clid=5 cid=2 client_database_id=5 client_nickname=J\xC3\xBCrgen\\sM\xC3\xBCller "
                                       "client_type=0"
                                       "|clid=6 cid=2 client_database_id=6 client_nickname=\xF0\x9F\x98\x80\\sGrinser "
                                       "client_type=0")},
                 .Clipboard = "Anna Lena\r\na|b\r\nAC/DC\r\nback\\slash\r\nJ\xC3\xBCrgen M\xC3\xBCller\r\n"
                              "\xF0\x9F\x98\x80 Grinser"},
        ToolCase{.Name = "NoNickname", .Script = {{"clientlist", kOk}}, .Clipboard = ""},
        ToolCase{.Name = "ApiKey",
                 .Script = {{"auth apikey=V8KQ-2MZ1\\/abc", kOk},
                            ClientList("clid=1 cid=1 client_database_id=1 client_nickname=Keyed client_type=0")},
                 .ApiKey = "V8KQ-2MZ1/abc",
                 .Clipboard = "Keyed"},
        // Redirected output: UTF-8 bytes, lines ended by CR LF.
        ToolCase{.Name = "ErrorReply",
                 .Script = kErrorReply,
                 .Status = 1,
                 .Report = "TTS3Error: Die Abfrage konnte nicht ausgef\xC3\xBChrt werden.\r\nBefehlsname: clientlist\r\n"
                           "Fehlertext: currently not possible\r\nFehlercode: 1796\r\n"},
        ToolCase{.Name = "ErrorReplyOnConsole",
                 .Script = kErrorReply,
                 .Where = Output::Console,
                 .Status = 1,
                 .Report = "TTS3Error: Die Abfrage konnte nicht ausgef\xC3\xBChrt werden.\nBefehlsname: clientlist\n"
                           "Fehlertext: currently not possible\nFehlercode: 1796\n"},
        // The reason is the system's own text, passed on unchanged.
        ToolCase{.Name = "NoListener",
                 .Status = 1,
                 .Report = kConnectFailed + SystemText(WSAECONNREFUSED) + "\r\n"},
        ToolCase{.Name = "NoListenerOnConsole",
                 .Where = Output::Console,
                 .Status = 1,
                 .Report = kConnectFailed + SystemText(WSAECONNREFUSED) + "\n"}),
    [](const auto& Info) { return Info.param.Name; });

}  // namespace
}  // namespace quorvel::testing
