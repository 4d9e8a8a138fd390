// quorvel end to end on Windows (under Wine in a cross build): run and tree
// against the fake query server, and a profile from the user's roaming
// application data folder, which the registry's known-folder entry names for
// the time of a test (APPDATA names a decoy the program must not read).
#include <gmock/gmock.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/FakeQueryServer.h"
#include "tests/RoamingFolder.h"

namespace quorvel::testing {
namespace {

// Upper bound on one program run; past it RunProgram records a failure, kills the process with
// status 255 and waits for it to end.
constexpr DWORD kProgramTimeoutMs = 30000;

// Converts in two passes: the call with no buffer returns the length in wide characters, and the
// second call fills a string of exactly that size; empty text returns at once and skips a
// zero-length call.
std::wstring Wide(std::string_view Text) {
  if (Text.empty()) return {};
  const int Size = MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring Out(static_cast<std::size_t>(Size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Out.data(), Size);
  return Out;
}

// The program built with this test; a cross build names it by its path on the
// build machine, which Wine turns into a Windows one.
std::wstring ProgramPath() {
  const std::string Path = QUORVEL_PROGRAM;
  // A path that does not start with "/" is used as it stands; only a build-machine path goes
  // through Wine's conversion.
  if (!Path.starts_with("/")) return Wide(Path);
  using DosFileName = wchar_t*(__cdecl*)(const char*);
  // The converter is looked up at run time, so outside Wine the lookup yields null and the
  // function throws instead of calling through a null pointer.
  auto Convert = reinterpret_cast<DosFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  wchar_t* Converted = Convert ? Convert(Path.c_str()) : nullptr;
  if (!Converted) throw std::runtime_error("no Windows path for " + Path);
  std::wstring Out(Converted);
  // The converted text is copied into Out before its buffer goes back to the process heap.
  HeapFree(GetProcessHeap(), 0, Converted);
  return Out;
}

// Status starts at 255, so a run whose pipes could not be made or whose process never started
// reports 255.
struct Outcome {
  DWORD Status = 255;
  std::string Output;
  std::string Errors;
};

// Runs the program with Args (none holds a blank or a quote), its output and
// errors read from pipes.
Outcome RunProgram(const std::vector<std::string>& Args) {
  // Handles made with these attributes are inheritable; each read end is then made non-inheritable
  // so the child holds only the write ends.
  SECURITY_ATTRIBUTES Inherited{sizeof Inherited, nullptr, TRUE};
  HANDLE Read[2] = {}, Write[2] = {};
  for (int I = 0; I < 2; ++I) {
    if (!CreatePipe(&Read[I], &Write[I], &Inherited, 0)) return {};
    SetHandleInformation(Read[I], HANDLE_FLAG_INHERIT, 0);
  }
  // Standard input is the NUL device, so any read of input by the program gets end of file at
  // once.
  HANDLE Input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherited, OPEN_EXISTING, 0,
                             nullptr);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = Input;
  Startup.hStdOutput = Write[0];
  Startup.hStdError = Write[1];
  PROCESS_INFORMATION Process{};
  const std::wstring Program = ProgramPath();
  // The program path is quoted in case it holds blanks; arguments are appended unquoted, which is
  // why no argument may hold a blank or a quote.
  std::wstring CommandLine = L"\"" + Program + L"\"";
  for (const std::string& Arg : Args) CommandLine += L" " + Wide(Arg);
  const bool Started = CreateProcessW(Program.c_str(), CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &Startup, &Process);
  // The parent closes its own write ends so that each pipe reaches end of file once the child
  // exits; otherwise the reader threads would never see the end of their reads.
  CloseHandle(Input);
  for (HANDLE End : Write) CloseHandle(End);
  Outcome Result;
  std::string* Into[2] = {&Result.Output, &Result.Errors};
  std::vector<std::thread> Readers;
  // Each pipe gets its own thread, so the child cannot stall on one full pipe while the other is
  // being read.
  for (int I = 0; I < 2; ++I)
    Readers.emplace_back([&, I] {
      char Chunk[4096];
      DWORD Got = 0;
      while (ReadFile(Read[I], Chunk, sizeof Chunk, &Got, nullptr) && Got > 0) Into[I]->append(Chunk, Got);
    });
  if (Started) {
    if (WaitForSingleObject(Process.hProcess, kProgramTimeoutMs) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "quorvel did not end";
      TerminateProcess(Process.hProcess, 255);
      WaitForSingleObject(Process.hProcess, INFINITE);
    }
    GetExitCodeProcess(Process.hProcess, &Result.Status);
    CloseHandle(Process.hProcess);
    CloseHandle(Process.hThread);
  } else {
    ADD_FAILURE() << "cannot start quorvel";
  }
  // The readers are joined only after the child has ended and its write ends are closed, so every
  // byte it wrote is in Result.
  for (std::thread& Reader : Readers) Reader.join();
  for (HANDLE End : Read) CloseHandle(End);
  return Result;
}

class QuorvelWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number in the name keeps the folders of separate runs apart.
    Folder = std::filesystem::temp_directory_path() / ("quorvel-tool-" + std::to_string(std::random_device()()));
    // This decoy profile has only a [default] section, so a program that read APPDATA would not
    // find the profiles the tests ask for.
    WriteFile(Folder / "Decoy" / "quorvel" / "profiles.ini", "[default]\r\nhost = 192.0.2.1\r\n");
    SetEnvironmentVariableW(L"APPDATA", (Folder / "Decoy").wstring().c_str());
    Server.AnswerAlways("quit", kOk);
  }
  void TearDown() override {
    // Both variables are removed so that the next test starts without them.
    for (const wchar_t* Name : {L"APPDATA", L"QUORVEL_PASSWORD"}) SetEnvironmentVariableW(Name, nullptr);
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }

  std::filesystem::path Folder;
  FakeQueryServer Server{ServerQueryGreeting()};
};

TEST_F(QuorvelWindowsTest, RunsWithAProfileFromTheRoamingFolder) {
  // For the life of Roaming, the known-folder entry names Folder/Roaming.
  RoamingFolder Roaming((Folder / "Roaming").wstring());
  WriteFile(Folder / "Roaming" / "quorvel" / "profiles.ini",
            "[live]\r\nhost = 127.0.0.1\r\nport = " + std::to_string(Server.Port()) +
                "\r\nuser = serveradmin\r\npassword = pw\r\nserver = 1\r\n");
  Server.Expect("login client_login_name=serveradmin client_login_password=pw", kOk);
  Server.Expect("use sid=1", kOk);
  Server.Expect("clientlist",
                Reply({"clid=1 client_nickname=J\xC3\xBCrgen|clid=2 client_nickname=Bo", "error id=0 msg=ok"}));
  const Outcome Run = RunProgram({"run", "--profile", "live", "--format", "text", "clientlist"});
  EXPECT_EQ(Run.Errors, "");
  // The text format puts each field on its own CRLF line with a blank line between records, and
  // the UTF-8 nickname must pass through unchanged.
  EXPECT_EQ(Run.Output, "clid=1\r\nclient_nickname=J\xC3\xBCrgen\r\n\r\nclid=2\r\nclient_nickname=Bo\r\n");
  EXPECT_EQ(Run.Status, 0u);
  // Every expected query must have been used up.
  EXPECT_EQ(Server.Pending(), 0u);
}

TEST_F(QuorvelWindowsTest, DrawsTheTree) {
  // This roaming folder holds no profile, so host and port come from the flags alone.
  RoamingFolder Roaming((Folder / "Empty").wstring());
  Server.Expect("serverinfo", Reply({"virtualserver_name=Test", "error id=0 msg=ok"}));
  Server.Expect("channellist", Reply({"cid=2 pid=1 channel_order=0 channel_name=Room|"
                                      "cid=1 pid=0 channel_order=0 channel_name=Lobby",
                                      "error id=0 msg=ok"}));
  Server.Expect("clientlist -away -voice",
                Reply({"clid=1 cid=2 client_nickname=Ann client_type=0 client_away=1", "error id=0 msg=ok"}));
  const Outcome Run = RunProgram(
      {"tree", "--format", "table", "--host", "127.0.0.1", "--port", std::to_string(Server.Port())});
  EXPECT_EQ(Run.Errors, "");
  // Lobby, with pid 0, is the root, and Room, with pid 1, nests under it even though the server
  // lists Room first; Ann, in cid 2, sits under Room with her away flag shown.
  EXPECT_EQ(Run.Output, "Test\r\n`- Lobby\r\n   `- Room\r\n      `- * Ann [away]\r\n");
  EXPECT_EQ(Run.Status, 0u);
}

}  // namespace
}  // namespace quorvel::testing
