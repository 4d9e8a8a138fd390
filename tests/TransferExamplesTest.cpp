// The file transfer example programs, run as a user runs them: against the fake
// query server, which answers the init commands, and the fake transfer service.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/FakeQueryServer.h"
#include "tests/FakeTransferServer.h"
#include "tests/Program.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// The password reaches the program through QUORVEL_PASSWORD as "se cret" and must arrive here with
// its blank escaped as \s, so this line also checks the query escaping.
const std::string kLogin = "login client_login_name=serveradmin client_login_password=se\\scret";
const std::string kKey = "Fq1bZ0nT7cWm3xYp5sLk8dHv2gRj6eUa";

class TransferExamplesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix gives each test its own folder under the temp directory, so concurrent runs
    // do not share files.
    Folder = fs::temp_directory_path() / ("quorvel-examples-" + std::to_string(std::random_device{}()));
    fs::create_directories(Folder);
    // Every example logs in and selects server 1 before its own commands, so its first own line is
    // always Lines()[2].
    Server.Expect(kLogin, kOk);
    Server.Expect("use sid=1", kOk);
  }
  void TearDown() override {
    // A reply scripted with Expect but never asked for means the program stopped before the
    // exchange the test meant to cover.
    EXPECT_EQ(Server.Pending(), 0u) << "a scripted line was never sent";
    std::error_code Ignored;
    fs::remove_all(Folder, Ignored);
  }
  ProgramRun Run(const std::string& Program, std::vector<std::string> Args,
                 std::vector<std::pair<std::string, std::string>> Env = {}) {
    // The first five arguments are the program path, host, query port, login name and server id,
    // followed by the test's own arguments.
    Args.insert(Args.begin(), {Program, "127.0.0.1", std::to_string(Server.Port()), "serveradmin", "1"});
    Env.emplace_back("QUORVEL_PASSWORD", "se cret");
    return RunProgram(Args, Env);
  }
  // The transfer service's port goes into the ftinit reply, which is how the example program finds
  // the fake transfer service.
  std::string Port() const { return std::to_string(Data.Port()); }

  FakeQueryServer Server{ServerQueryGreeting()};
  FakeTransferServer Data;
  fs::path Folder;
};

TEST_F(TransferExamplesTest, UploadIconSendsTheIconUnderItsCrcAndPrintsTheId) {
  // The CRC-32 of "123456789" is 0xCBF43926.
  const fs::path Icon = Folder / "star.png";
  // Nine bytes are written, which is why the upload line below carries size=9.
  std::ofstream(Icon, std::ios::binary) << "123456789";
  // The pattern covers whatever follows "clientftfid="; the exact line is checked by the regex at
  // the end.
  Server.Expect(
      "ftinitupload clientftfid=*",
      Reply({"clientftfid=1 serverftfid=2 ftkey=" + kKey + " port=" + Port() + " seekpos=0", "error id=0 msg=ok"}));
  Server.Expect("quit", "", Fault::Close);
  Data.TakeUpload(kKey);

  ProgramRun R = Run(QUORVEL_UPLOAD_ICON_PROGRAM, {Icon.string()});
  EXPECT_EQ(R.Status, 0) << R.Errors;
  // 3421780262 is 0xCBF43926 written in decimal: the printed id is the file's CRC-32.
  EXPECT_EQ(R.Output, "3421780262\n");
  EXPECT_THAT(R.Errors, IsEmpty());
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_EQ(Data.Uploaded(), "123456789");
  // The four lines are login, use, ftinitupload and quit.
  ASSERT_TRUE(Server.WaitForLines(4));
  // The icon's name is "/icon_" plus the decimal CRC, with the slash escaped as \/; cid=0 and an
  // empty cpw are sent for icons.
  EXPECT_THAT(Server.Lines()[2],
              MatchesRegex("ftinitupload clientftfid=[0-9]+ name=\\\\/icon_3421780262 cid=0 cpw= size=9 "
                           "overwrite=1 resume=0"));
}

TEST_F(TransferExamplesTest, DownloadFileShowsItsProgressAndWritesTheWholeFile) {
  // The file is 3 << 20 = 3145728 bytes; every 4093rd byte is set to the low byte of its index, so
  // misplaced or repeated chunks change the content.
  std::string Bytes(3 << 20, 'x');
  for (std::size_t I = 0; I < Bytes.size(); I += 4093) Bytes[I] = static_cast<char>(I);
  const std::string Size = std::to_string(Bytes.size());
  Server.Expect(
      "ftinitdownload clientftfid=*",
      Reply({"clientftfid=1 serverftfid=2 ftkey=" + kKey + " port=" + Port() + " size=" + Size, "error id=0 msg=ok"}));
  Server.Expect("quit", "", Fault::Close);
  Data.ServeDownload(kKey, Bytes);

  const fs::path Local = Folder / "manual.pdf";
  ProgramRun R = Run(QUORVEL_DOWNLOAD_FILE_PROGRAM, {"5", "/manual.pdf", Local.string()},
                     {{"QUORVEL_CHANNEL_PASSWORD", "p w"}});
  EXPECT_EQ(R.Status, 0) << R.Errors;
  // Each progress report begins with \r so it overwrites the previous one; the first report is 0%.
  EXPECT_THAT(R.Output, HasSubstr("\r0% (0 of " + Size + " bytes)"));
  EXPECT_THAT(R.Output, HasSubstr("\r100% (" + Size + " of " + Size + " bytes)\ndone: " + Local.string() + "\n"));
  EXPECT_THAT(R.Errors, IsEmpty());
  std::ifstream In(Local, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(In), {}) == Bytes);
  EXPECT_THAT(Server.Lines()[2], MatchesRegex("ftinitdownload clientftfid=[0-9]+ name=\\\\/manual.pdf cid=5 "
                                              "cpw=p\\\\sw seekpos=0"));
}

TEST_F(TransferExamplesTest, DownloadFileReportsARefusal) {
  // The refusal is carried in the data row as status=2051, while the error line itself says ok.
  Server.Expect("ftinitdownload clientftfid=*",
                Reply({"clientftfid=1 status=2051 msg=file\\snot\\sfound", "error id=0 msg=ok"}));
  ProgramRun R = Run(QUORVEL_DOWNLOAD_FILE_PROGRAM, {"5", "/gone", (Folder / "gone").string()});
  EXPECT_EQ(R.Status, 1);
  EXPECT_THAT(R.Errors, HasSubstr("the server refused the download: 2051 file not found"));
  // On refusal the program must leave no local file behind.
  EXPECT_TRUE(fs::is_empty(Folder));
}

}  // namespace
}  // namespace quorvel::testing
