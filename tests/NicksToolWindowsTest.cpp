// quorvel-nicks end to end on Windows, as a user runs it: the built program
// against a fake ClientQuery interface on 127.0.0.1:25639, over the cases of
// tests/NicksToolCases.h. This process shares the program's desktop session
// (under Wine: the same prefix and Wine server), so it reads the clipboard back
// through the Win32 API after the program has ended. What the program writes is
// read from pipes (redirected output: UTF-8 bytes) and, for every case that
// writes something, also from a console screen buffer (a console window:
// Unicode text).
//
// The user's roaming application data folder, where the program looks for the
// TeamSpeak 3 client's settings, is a scratch folder: the known-folder entry in
// the registry names it for the time of a case. APPDATA names another scratch
// folder, with settings holding another key, which the program must not take:
// the known-folder API, not the variable, says where the folder is.
//
// The tests share the fixed ClientQuery port, the clipboard and the registry
// entry, so they must never run at the same time; CTest keeps them apart with a
// resource lock.
#include <gmock/gmock.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/FakeQueryServer.h"
#include "tests/FakeRemoteAppsServer.h"
#include "tests/NicksToolCases.h"
#include "tests/RemoteAppsSamples.h"
#include "tests/RoamingFolder.h"

namespace quorvel::testing {
namespace {

constexpr std::uint16_t kClientQueryPort = 25639;
constexpr DWORD kProgramTimeoutMs = 20000;
constexpr SHORT kConsoleColumns = 400;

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
  std::string Output;         // on a console: all it shows
  std::string Errors;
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

// A pipe whose reading end this process keeps.
struct Pipe {
  Handle Read, Write;
  std::string Bytes;
  std::thread Reader;
};

// Runs the program with Args, its standard output and error going to Where,
// waits until it ends and collects what it wrote.
Outcome RunProgram(const std::vector<std::string>& Args, Output Where) {
  SECURITY_ATTRIBUTES Inherited{sizeof Inherited, nullptr, TRUE};
  Pipe Out, Err;
  Handle Screen;
  if (Where == Output::Pipe) {
    for (Pipe* P : {&Out, &Err}) {
      if (!CreatePipe(&P->Read.Value, &P->Write.Value, &Inherited, 0)) {
        ADD_FAILURE() << "CreatePipe: " << SystemText(GetLastError());
        return {};
      }
      SetHandleInformation(P->Read.Value, HANDLE_FLAG_INHERIT, 0);
    }
  } else {
    Screen.Value = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             &Inherited, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (Screen.Value == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "CreateConsoleScreenBuffer: " << SystemText(GetLastError());
      return {};
    }
    // Wide enough that no line of a report wraps.
    SetConsoleScreenBufferSize(Screen.Value, COORD{kConsoleColumns, 50});
  }
  Handle Input(
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherited, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = Input.Value;
  Startup.hStdOutput = Where == Output::Pipe ? Out.Write.Value : Screen.Value;
  Startup.hStdError = Where == Output::Pipe ? Err.Write.Value : Screen.Value;
  PROCESS_INFORMATION Process{};
  const std::wstring Program = ProgramPath();
  std::wstring CommandLine = L"\"" + Program + L"\"";
  for (const std::string& Arg : Args) CommandLine += L" " + Wide(Arg);
  if (!CreateProcessW(Program.c_str(), CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup,
                      &Process)) {
    ADD_FAILURE() << "cannot start " << Utf8(Program) << ": " << SystemText(GetLastError());
    return {};
  }
  Handle ProcessHandle(Process.hProcess), Thread(Process.hThread);

  if (Where == Output::Pipe) {
    for (Pipe* P : {&Out, &Err}) {
      P->Write.Reset();  // the pipe ends when the program's copy closes
      P->Reader = std::thread([P] {
        char Chunk[4096];
        DWORD Got = 0;
        while (ReadFile(P->Read.Value, Chunk, sizeof Chunk, &Got, nullptr) && Got > 0) P->Bytes.append(Chunk, Got);
      });
    }
  }
  Outcome Result;
  if (WaitForSingleObject(ProcessHandle.Value, kProgramTimeoutMs) != WAIT_OBJECT_0) {
    ADD_FAILURE() << Utf8(Program) << " did not end";
    TerminateProcess(ProcessHandle.Value, 255);
    WaitForSingleObject(ProcessHandle.Value, INFINITE);
  } else {
    GetExitCodeProcess(ProcessHandle.Value, &Result.Status);
  }
  for (Pipe* P : {&Out, &Err})
    if (P->Reader.joinable()) P->Reader.join();
  if (Where == Output::Console) {
    Result.Output = ScreenText(Screen.Value);
  } else {
    Result.Output = std::move(Out.Bytes);
    Result.Errors = std::move(Err.Bytes);
  }
  return Result;
}

// Text with each of From replaced by To.
std::string Replaced(std::string Text, std::string_view From, std::string_view To) {
  for (std::size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

// A table text as the program writes it: on a pipe, each "\n" that stands for
// the line end becomes CR LF; on a console every line break shows as a new row.
std::string AsWritten(const std::string& Text, Output Where) {
  std::string Out;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    if (Where == Output::Pipe && Text[I] == '\n' && (I == 0 || Text[I - 1] != '\r')) Out += '\r';
    if (Where == Output::Console && Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;
    Out += Text[I];
  }
  return Out;
}

// ---- The cases ----

struct WindowsCase {
  ToolCase Case;
  Output Where;
  friend void PrintTo(const WindowsCase& C, std::ostream* Out) { *Out << C.Case.Name; }
};

// Every case on pipes; those that write something also on a console.
std::vector<WindowsCase> WindowsCases() {
  ToolPlatform Windows;
  Windows.Refused = SystemText(WSAECONNREFUSED);
  Windows.SettingsFiles = "$HOME\\TS3Client\\clientquery.ini";
  std::vector<WindowsCase> Out;
  for (ToolCase& Case : NicksToolCases(Windows)) {
    Out.push_back({Case, Output::Pipe});
    if (!Case.Output.empty() || !Case.Errors.empty()) {
      Case.Name += "OnConsole";
      Out.push_back({std::move(Case), Output::Console});
    }
  }
  return Out;
}

class NicksToolWindowsTest : public ::testing::TestWithParam<WindowsCase> {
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
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() / ("quorvel-nicks-" + std::to_string(std::random_device()()));
    Roaming = Folder / "Roaming";
    std::filesystem::create_directories(Roaming);
    WriteFile(Folder / "Decoy" / "TS3Client" / "clientquery.ini", "[General]\r\napi_key=DEC0Y-KEY\r\n");
    SetEnvironmentVariableW(L"APPDATA", (Folder / "Decoy").wstring().c_str());
  }
  void TearDown() override {
    for (const wchar_t* Name : {L"QUORVEL_APIKEY", L"QUORVEL_TS3_CONFIG", L"APPDATA", L"QUORVEL_REMOTE_APPS_PORT",
                                L"QUORVEL_REMOTE_APPS_KEY", L"QUORVEL_REMOTE_APPS_WAIT"})
      SetEnvironmentVariableW(Name, nullptr);
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }

  // Puts clientquery.ini where the case wants it and sets the variables.
  void PlaceSettings(const ToolCase& Case) const {
    if (Case.OtherSettings) WriteFile(Roaming / "TS3Client" / "clientquery.ini", "[General]\napi_key=0THER-KEY\n");
    switch (Case.Settings) {
      case SettingsIn::Nowhere:
      case SettingsIn::FlatpakFolder: break;
      case SettingsIn::UserFolder: WriteFile(Roaming / "TS3Client" / "clientquery.ini", Case.SettingsText); break;
      case SettingsIn::NamedFolder:
        WriteFile(Folder / "Portable" / "clientquery.ini", Case.SettingsText);
        SetEnvironmentVariableW(L"QUORVEL_TS3_CONFIG", (Folder / "Portable").wstring().c_str());
        break;
    }
    if (Case.ApiKey) SetEnvironmentVariableW(L"QUORVEL_APIKEY", Wide(*Case.ApiKey).c_str());
  }

  std::filesystem::path Folder;
  std::filesystem::path Roaming;
};

TEST_P(NicksToolWindowsTest, CopiesTheNicknamesOrReportsTheFailure) {
  const ToolCase& Case = GetParam().Case;
  const Output Where = GetParam().Where;
  ASSERT_NO_FATAL_FAILURE(SetClipboard(Wide(kSentinel)));
  RoamingFolder KnownFolder(Roaming.wstring());
  PlaceSettings(Case);
  // The Remote Apps key is kept in the roaming folder too.
  const std::filesystem::path KeyFile = Roaming / "quorvel" / "remote-apps-key";
  if (Case.StoredKey) WriteFile(KeyFile, *Case.StoredKey);
  std::optional<FakeRemoteAppsServer> Apps;
  if (!Case.RemoteApps.empty()) Apps.emplace(std::vector<RemoteAppsScript>{Case.RemoteApps});
  const std::string AppsPort = std::to_string(Apps ? Apps->Port() : FreePort());
  SetEnvironmentVariableW(L"QUORVEL_REMOTE_APPS_PORT", Wide(AppsPort).c_str());
  if (Case.RemoteAppsKey) SetEnvironmentVariableW(L"QUORVEL_REMOTE_APPS_KEY", Wide(*Case.RemoteAppsKey).c_str());
  if (!Case.RemoteAppsWait.empty())
    SetEnvironmentVariableW(L"QUORVEL_REMOTE_APPS_WAIT", Wide(Case.RemoteAppsWait).c_str());

  std::optional<FakeQueryServer> Server;
  if (!Case.Script.empty()) {
    Server.emplace(ClientQueryGreeting(), kClientQueryPort);
    for (const ToolStep& S : Case.Script) Server->Expect(S.Line, S.Reply, S.How);
  }
  Outcome Tool = RunProgram(Case.Args, Where);

  EXPECT_EQ(Tool.Status, static_cast<DWORD>(Case.Status));
  const std::string Expected = Replaced(Replaced(Case.Output, "$HOME", Utf8(Roaming.wstring())), "$APPSPORT", AppsPort);
  if (Where == Output::Pipe) {
    EXPECT_EQ(Tool.Output, AsWritten(Expected, Where));
    EXPECT_EQ(Tool.Errors, AsWritten(Case.Errors, Where));
  } else {
    EXPECT_EQ(Tool.Output, AsWritten(Expected + Case.Errors, Where));
  }
  for (const std::string& Secret : {std::string("V8KQ"), kGrantedKey, kOtherKey, kSecretToken})
    EXPECT_EQ((Tool.Output + Tool.Errors).find(Secret), std::string::npos) << "a secret was shown";
  if (Apps) {
    std::vector<std::string> Received = Apps->Received();
    if (Case.SentKey) {
      ASSERT_EQ(Received.size(), 1u);
      EXPECT_NE(Received[0].find(R"("apiKey":")" + *Case.SentKey + "\""), std::string::npos) << Received[0];
    } else {
      EXPECT_EQ(Apps->Connections(), 0);
    }
  }
  if (Case.KeptKey) {
    std::ifstream Kept(KeyFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Kept), {}), *Case.KeptKey);
  } else {
    EXPECT_FALSE(std::filesystem::exists(KeyFile)) << "a key file was kept";
  }
  if (Server) {
    std::vector<std::string> Lines;
    for (const ToolStep& S : Case.Script) Lines.push_back(S.Line);
    EXPECT_EQ(Server->Lines(), Lines);
    EXPECT_EQ(Server->Pending(), 0u);
  }
  EXPECT_EQ(ReadClipboard(), Case.Clipboard.value_or(kSentinel));
}

INSTANTIATE_TEST_SUITE_P(Runs, NicksToolWindowsTest, ::testing::ValuesIn(WindowsCases()),
                         [](const auto& Info) { return Info.param.Case.Name; });

}  // namespace
}  // namespace quorvel::testing
