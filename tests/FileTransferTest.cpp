// File transfers end to end: the fake query server answers the init commands,
// the fake transfer service on 127.0.0.1 serves or takes the bytes, and the
// files land in a scratch folder of the test's own.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include "tests/TestAccount.h"

// Declared here because posix_spawn needs an environment array and the kill test copies each entry
// of this one into the child's environment.
extern char** environ;
#endif

#include "tests/FakeTransferServer.h"
#include "tests/QueryTest.h"
#include "transfer/FileTransfer.h"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// One mebibyte; ten of them are 10485760 bytes, the number the upload failure messages and the
// "size=" of the refused upload line are written with.
constexpr std::size_t kMiB = 1 << 20;
// The transfer key the scripted query replies hand out and the fake transfer service is told to
// expect; the WrongKey cases give the service a different string, so the key the client sends no
// longer matches.
const std::string kKey = "u6k2T3eS9lDzKq0vP1yNc8bWfRxAo4Hj";
// Short, so the stalling cases end fast.
constexpr std::chrono::milliseconds kIdle{300};

// Bytes that differ at every position a cut could fall on.
std::string Content(std::size_t Size) {
  // The generator is seeded with the size, so two calls with the same size give the same bytes;
  // the download resume test relies on this when it serves only the tail of an earlier
  // Content(1000). Size 0 gives an empty string.
  std::string Bytes(Size, '\0');
  std::minstd_rand Random(static_cast<unsigned>(Size));
  // Each generator value is narrowed to char, keeping only its low byte.
  for (char& B : Bytes) B = static_cast<char>(Random());
  return Bytes;
}

std::string ReadAll(const fs::path& Path) {
  // A file that cannot be opened reads as an empty string, so callers can compare a missing target
  // without checking for it first.
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The temporary stream truncates or creates the file and is closed at the end of the statement, so
// the bytes are on disk before the next line reads them.
void WriteAll(const fs::path& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

// Only names, sorted by the set; with ElementsAre("file.bin") this catches any leftover ".part" or
// temporary file beside the target.
std::set<std::string> FilesIn(const fs::path& Folder) {
  std::set<std::string> Names;
  for (const auto& Entry : fs::directory_iterator(Folder)) Names.insert(Entry.path().filename().string());
  return Names;
}

class FileTransferTest : public QueryTest {
 public:
  // Gives each test a fresh scratch folder; stops the test at once if the fake transfer service
  // could not start listening.
  void SetUp() override {
    QueryTest::SetUp();
    ASSERT_TRUE(Data.Running());
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name = std::string(Info->test_suite_name()) + "." + Info->name();
    // Parameterised test names contain '/', which would make nested folders:
    // "Sizes/TransferSizeTest" with "DownloadWritesExactlyTheBytesAndNothingElse/Bytes1" becomes
    // "Sizes_TransferSizeTest.DownloadWritesExactlyTheBytesAndNothingElse_Bytes1".
    for (char& C : Name)
      if (C == '/') C = '_';
    // The random suffix keeps two runs of the same test from sharing a folder.
    Folder = fs::temp_directory_path() / ("quorvel-ft-" + Name + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(Folder);
    Target = Folder / "file.bin";
  }
  void TearDown() override {
    // Errors are caught in an error_code so a folder that cannot be removed does not throw out of
    // TearDown.
    QueryTest::TearDown();
    std::error_code Ignored;
    fs::remove_all(Folder, Ignored);
  }

  // Lets the captureless case lambdas of the failure tables script the query server through the
  // fixture they are handed.
  FakeQueryServer& Query() { return Server; }

  // The id the next transfer takes: ids count up.
  static std::string NextId() {
    // Each call also draws an id, and TransferIdTest shows that calls give distinct ids; the value
    // one above the drawn id is the one the following transfer is expected to send. The cast keeps
    // it to 16 bits, so 65535 plus one is written as "0".
    return std::to_string(static_cast<std::uint16_t>(TFileTransfer::NextTransferId() + 1));
  }

  // Scripts "ftinitdownload" for the next transfer; Row is the reply's data row.
  void ExpectDownload(std::int64_t SeekPos, std::size_t Size, const std::string& Ip = "", std::uint16_t Port = 0) {
    const std::string Id = NextId();
    std::string Row = "clientftfid=" + Id + " serverftfid=7 ftkey=" + kKey +
                      " port=" + std::to_string(Port ? Port : Data.Port()) + " size=" + std::to_string(Size);
    if (!Ip.empty()) Row += " ip=" + Ip;
    Server.Expect(
        "ftinitdownload clientftfid=" + Id + " name=\\/file.bin cid=5 cpw=pw seekpos=" + std::to_string(SeekPos),
        Reply({Row, "error id=0 msg=ok"}));
  }
  // The default Flags match empty upload options. The reply's seekpos is how much the server
  // already holds: 1234 means the client must start sending at byte 1234.
  void ExpectUpload(std::size_t Size, std::int64_t SeekPos = 0, const std::string& Flags = "overwrite=0 resume=0") {
    const std::string Id = NextId();
    Server.Expect(
        "ftinitupload clientftfid=" + Id + " name=\\/file.bin cid=5 cpw=pw size=" + std::to_string(Size) + " " + Flags,
        Reply({"clientftfid=" + Id + " serverftfid=6 ftkey=" + kKey + " port=" + std::to_string(Data.Port()) +
                   " seekpos=" + std::to_string(SeekPos),
               "error id=0 msg=ok"}));
  }
  // Channel 5, password "pw" and "/file.bin" are what ExpectDownload and ExpectUpload script, so
  // any other values would fail to match the expected line.
  void Download(const TDownloadOptions& Options) const {
    TFileTransfer(*Client).Download(5, u"pw", u"/file.bin", Target, Options);
  }
  void Upload(const TUploadOptions& Options) const {
    TFileTransfer(*Client).Upload(5, u"pw", u"/file.bin", Target, Options);
  }

  // The fake transfer service used by every test of this fixture; it listens from construction on,
  // which SetUp checks.
  FakeTransferServer Data;
  fs::path Folder;
  // Both the download destination and the upload source; it always lies inside Folder.
  fs::path Target;
};

// ---- The bytes arrive whole ----

class TransferSizeTest : public FileTransferTest, public ::testing::WithParamInterface<std::size_t> {};

// Besides the bytes, the folder may hold nothing but the target, and the service must have seen
// the right key.
TEST_P(TransferSizeTest, DownloadWritesExactlyTheBytesAndNothingElse) {
  const std::string Bytes = Content(GetParam());
  ExpectDownload(0, Bytes.size());
  Data.ServeDownload(kKey, Bytes);
  Download({});
  // For size 0 this also checks that an empty file is created rather than nothing at all.
  EXPECT_EQ(ReadAll(Target), Bytes);
  EXPECT_THAT(FilesIn(Folder), ElementsAre("file.bin"));
  EXPECT_TRUE(Data.KeysRight());
}

TEST_P(TransferSizeTest, UploadSendsTheKeyThenExactlyTheBytes) {
  const std::string Bytes = Content(GetParam());
  WriteAll(Target, Bytes);
  ExpectUpload(Bytes.size());
  Data.TakeUpload(kKey);
  Upload({});
  // The service's side may still be receiving when Upload returns, so its bytes are compared only
  // after it reports the upload finished.
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_TRUE(Data.KeysRight());
  // The sizes are compared first, and the contents with EXPECT_TRUE, so a failure on 10 MiB
  // reports two lengths instead of printing both strings.
  EXPECT_EQ(Data.Uploaded().size(), Bytes.size());
  EXPECT_TRUE(Data.Uploaded() == Bytes);
}

// Zero bytes, one byte, and a size spanning many reads; the name generator turns them into Bytes0,
// Bytes1 and Bytes10485760.
INSTANTIATE_TEST_SUITE_P(Sizes, TransferSizeTest, ::testing::Values(0, 1, 10 * kMiB),
                         [](const auto& Info) { return "Bytes" + std::to_string(Info.param); });

TEST_F(FileTransferTest, StreamFormsReportProgressUpToTheWholeSize) {
  // 3145733 bytes, so the last chunk is a short one and the final progress value must still reach
  // the whole size.
  const std::string Bytes = Content(3 * kMiB + 5);
  std::vector<std::int64_t> Seen;
  TDownloadOptions Options;
  // Returning true lets the transfer go on; each call must also report the announced total.
  Options.Progress = [&](std::int64_t Done, std::int64_t Total) {
    EXPECT_EQ(Total, static_cast<std::int64_t>(Bytes.size()));
    Seen.push_back(Done);
    return true;
  };
  ExpectDownload(0, Bytes.size());
  Data.ServeDownload(kKey, Bytes);
  std::ostringstream Out;
  TFileTransfer(*Client).Download(5, u"pw", u"/file.bin", Out, Options);
  EXPECT_TRUE(Out.str() == Bytes);
  ASSERT_GE(Seen.size(), 2u);
  EXPECT_EQ(Seen.front(), 0);
  EXPECT_EQ(Seen.back(), static_cast<std::int64_t>(Bytes.size()));
  EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));

  ExpectUpload(Bytes.size());
  Data.TakeUpload(kKey);
  std::istringstream In(Bytes);
  // The stream form of Upload takes the size from the caller, since it cannot ask a file for it.
  TFileTransfer(*Client).Upload(5, u"pw", u"/file.bin", In, static_cast<std::int64_t>(Bytes.size()));
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_TRUE(Data.Uploaded() == Bytes);
}

// ---- Resume ----

TEST_F(FileTransferTest, ResumedDownloadKeepsWhatArrivedAndContinuesFromItsLength) {
  const std::string Bytes = Content(1000);
  // Overwrite lets the download replace "old"; Resume makes it keep what arrived in
  // "file.bin.part".
  WriteAll(Target, "old");
  TDownloadOptions Options;
  Options.Overwrite = true;
  Options.Resume = true;

  ExpectDownload(0, Bytes.size());
  // The service closes after 400 of 1000 bytes: the call throws, "old" stays untouched, and the
  // 400 bytes wait in the partial file.
  Data.ServeDownload(kKey, Bytes, TransferFault::CloseEarly, 400);
  EXPECT_THROW(Download(Options), ETransferIncomplete);
  EXPECT_EQ(ReadAll(Target), "old");
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_EQ(ReadAll(Folder / "file.bin.part"), Bytes.substr(0, 400));

  std::vector<std::int64_t> Seen;
  Options.Progress = [&](std::int64_t Done, std::int64_t) {
    Seen.push_back(Done);
    return true;
  };
  // The second attempt must ask for seekpos 400, the partial file's length, and the service sends
  // only the remaining 600 bytes.
  ExpectDownload(400, Bytes.size());
  Data.ServeDownload(kKey, Bytes.substr(400));
  Download(Options);
  EXPECT_EQ(ReadAll(Target), Bytes);
  // After success the partial file is gone; only the completed target is left.
  EXPECT_THAT(FilesIn(Folder), ElementsAre("file.bin"));
  // Progress starts at the resumed offset, not at 0.
  EXPECT_EQ(Seen.front(), 400);
}

TEST_F(FileTransferTest, ResumedUploadSendsOnlyWhatTheServerLacks) {
  const std::string Bytes = Content(5000);
  WriteAll(Target, Bytes);
  // The reply's seekpos of 1234 means only 5000 - 1234 = 3766 bytes may go out, and progress runs
  // from 1234 to 5000.
  ExpectUpload(Bytes.size(), 1234, "overwrite=0 resume=1");
  Data.TakeUpload(kKey);
  TUploadOptions Options;
  Options.Resume = true;
  std::vector<std::int64_t> Seen;
  Options.Progress = [&](std::int64_t Done, std::int64_t) {
    Seen.push_back(Done);
    return true;
  };
  Upload(Options);
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_EQ(Data.Uploaded(), Bytes.substr(1234));
  EXPECT_EQ(Seen.front(), 1234);
  EXPECT_EQ(Seen.back(), 5000);

  // A source that cannot seek is read past the held bytes instead.
  struct OneWay : std::streambuf {
    // Bytes is constructed from the argument before the body runs, so setg points into this
    // object's own string.
    explicit OneWay(std::string B) : Bytes(std::move(B)) {
      setg(Bytes.data(), Bytes.data(), Bytes.data() + Bytes.size());
    }
    std::string Bytes;
  } Source(Bytes);
  std::istream In(&Source);
  ExpectUpload(Bytes.size(), 4000, "overwrite=0 resume=1");
  Data.TakeUpload(kKey);
  // Same options as before, so Resume is on and the reply's seekpos of 4000 applies.
  TFileTransfer(*Client).Upload(5, u"pw", u"/file.bin", In, 5000, Options);
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_EQ(Data.Uploaded(), Bytes.substr(4000));
}

// Three misuses: Overwrite with Resume on an upload, a download onto an existing file without
// Overwrite, and an upload of a local file that does not exist.
TEST_F(FileTransferTest, MisuseIsRefusedBeforeAnythingIsSent) {
  WriteAll(Target, "old");
  TUploadOptions Both;
  Both.Overwrite = Both.Resume = true;
  EXPECT_THAT([&] { Upload(Both); }, ThrowsMessage<EInvalidCommand>(HasSubstr("Fortsetzen und Überschreiben")));
  EXPECT_THAT([&] { Download({}); }, ThrowsMessage<EFileError>(HasSubstr("gibt es schon")));
  EXPECT_THAT([&] { TFileTransfer(*Client).Upload(5, u"pw", u"/x", Folder / "missing", {}); },
              ThrowsMessage<EFileError>(HasSubstr("konnte nicht gelesen werden")));
  // No line reached the query server, so each refusal came before any command was sent.
  EXPECT_TRUE(Server.Lines().empty());
  EXPECT_EQ(ReadAll(Target), "old");
}

// ---- Every failure leaves the target as it was ----

// A failing transfer: what the services do, and what it raises.
struct FailureCase {
  const char* Name;
  std::function<void(FileTransferTest&, FakeTransferServer&)> Script;
  std::string Raises;  // the exception's class
  std::string Says;    // part of its message
  bool Cancel = false;
  friend void PrintTo(const FailureCase& C, std::ostream* Out) { *Out << C.Name; }
};

// Shared by the download table and, through UploadFailureTest, the upload table.
class TransferFailureTest : public FileTransferTest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Makes the call, expects the row's exception, and Kept still in the target,
  // the only file of the folder.
  void Check(const std::string& Kept, const std::function<void()>& Call) {
    // Scripting comes before the call, so the expected lines and the service behaviour are in
    // place when the transfer starts.
    GetParam().Script(*this, Data);
    try {
      Call();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& Error) {
      EXPECT_EQ(Error.ClassName(), GetParam().Raises);
      EXPECT_THAT(Error.what(), HasSubstr(GetParam().Says));
    }
    // Whatever failed, the target must hold exactly what it held before, with no partial or
    // temporary file beside it.
    EXPECT_TRUE(ReadAll(Target) == Kept);
    EXPECT_THAT(FilesIn(Folder), ElementsAre("file.bin"));
  }
  // An empty function means no progress callback. With Cancel set, the callback allows calls below
  // 1000 bytes and refuses the first at 1000 or more: Done 0 goes on, Done 1000 cancels.
  TTransferProgress Progress() const {
    if (!GetParam().Cancel) return {};
    return [](std::int64_t Done, std::int64_t) { return Done < 1000; };
  }
};

// The 10000 here is the byte count the download failure messages quote.
const std::string kTen = Content(10000);

TEST_P(TransferFailureTest, DownloadRaisesWhatWentWrong) {
  // Overwrite must be on, or the existing "old" would be refused before the scripted transfer
  // runs; "old" is then what every failure must leave behind.
  WriteAll(Target, "old");
  TDownloadOptions Options;
  Options.Overwrite = true;
  // The Stalled message quotes this 300 ms.
  Options.IdleTimeout = kIdle;
  Options.Progress = Progress();
  Check("old", [&] { Download(Options); });
}

INSTANTIATE_TEST_SUITE_P(
    Download, TransferFailureTest,
    ::testing::Values(
        FailureCase{"ClosedEarly",
                    [](auto& T, auto& D) {
                      T.ExpectDownload(0, kTen.size());
                      // The service closes after 2500 of the 10000 bytes.
                      D.ServeDownload(kKey, kTen, TransferFault::CloseEarly, 2500);
                    },
                    "ETransferIncomplete", "nach 2500 von 10000 Bytes beendet"},
        FailureCase{"TooMany",
                    [](auto& T, auto& D) {
                      T.ExpectDownload(0, kTen.size());
                      // The service sends more than the announced size.
                      D.ServeDownload(kKey, kTen, TransferFault::TooMany);
                    },
                    "ETransferOverrun", "mehr als die angekündigten 10000 Bytes"},
        FailureCase{"Stalled",
                    [](auto& T, auto& D) {
                      T.ExpectDownload(0, kTen.size());
                      // After 3000 bytes the service goes quiet; the 300 ms idle timeout ends the
                      // download.
                      D.ServeDownload(kKey, kTen, TransferFault::Stall, 3000);
                    },
                    "ETransferTimeout", "nach 3000 von 10000 Bytes ging 300 ms lang nichts voran"},
        FailureCase{"WrongKey",
                    [](auto& T, auto& D) {
                      T.ExpectDownload(0, kTen.size());
                      // The service is given a different key, and no byte counts as received.
                      D.ServeDownload("another-key-of-the-same-length-!", kTen);
                    },
                    "ETransferIncomplete", "nach 0 von 10000 Bytes"},
        FailureCase{"Refused",
                    [](auto& T, auto&) {
                      // The init reply carries a status and message in its data row while the
                      // command itself ends with error id 0; the status still raises
                      // TTS3FtInitError with the server's text.
                      T.Query().Expect(
                          "ftinitdownload clientftfid=" + T.NextId() + " name=\\/file.bin cid=5 cpw=pw seekpos=0",
                          Reply({"clientftfid=1 status=2051 msg=file\\snot\\sfound size=0", "error id=0 msg=ok"}));
                    },
                    "TTS3FtInitError", "Fehlertext: file not found"},
        FailureCase{"ErrorLine",
                    [](auto& T, auto&) {
                      // Here the command itself fails, which raises TTS3Error rather than the
                      // transfer init error.
                      T.Query().Expect(
                          "ftinitdownload clientftfid=" + T.NextId() + " name=\\/file.bin cid=5 cpw=pw seekpos=0",
                          Reply({"error id=781 msg=invalid\\schannel\\spassword"}));
                    },
                    "TTS3Error", "invalid channel password"},
        FailureCase{"NoService",
                    [](auto& T, auto&) {
                      // Destroyed when the lambda returns, before the download connects, so the
                      // port it had is closed to the client.
                      FakeTransferServer Gone;  // its port is free again once it is gone
                      T.ExpectDownload(0, kTen.size(), "", Gone.Port());
                    },
                    "ETransferConnectionError", "Dateiübertragungsdienst des Servers ist nicht erreichbar"},
        FailureCase{"Cancelled",
                    [](auto& T, auto& D) {
                      T.ExpectDownload(0, kTen.size());
                      // The service would close at 4000 bytes, but the callback refuses once 1000
                      // are reported, so cancelling comes first and wins.
                      D.ServeDownload(kKey, kTen, TransferFault::CloseEarly, 4000);
                    },
                    "ETransferCancelled", "abgebrochen", true}),
    [](const auto& Info) { return Info.param.Name; });

// A subclass of its own, so the upload table gets a separate instantiation while reusing Check and
// Progress.
class UploadFailureTest : public TransferFailureTest {};

TEST_P(UploadFailureTest, UploadRaisesWhatWentWrong) {
  // The local file is only read, so after every failure the target must still hold all of these
  // bytes.
  const std::string Bytes = Content(10 * kMiB);
  WriteAll(Target, Bytes);
  TUploadOptions Options;
  Options.IdleTimeout = kIdle;
  Options.Progress = Progress();
  Check(Bytes, [&] { Upload(Options); });
}

const std::size_t kTenMiB = 10 * kMiB;

INSTANTIATE_TEST_SUITE_P(
    Upload, UploadFailureTest,
    ::testing::Values(FailureCase{"ClosedEarly",
                                  [](auto& T, auto& D) {
                                    T.ExpectUpload(kTenMiB);
                                    // The service closes after taking 1000 bytes.
                                    D.TakeUpload(kKey, TransferFault::CloseEarly, 1000);
                                  },
                                  "ETransferConnectionError", "Verbindung zum Dateiübertragungsdienst ist nach"},
                      FailureCase{"StoppedReading",
                                  [](auto& T, auto& D) {
                                    T.ExpectUpload(kTenMiB);
                                    // The service stops reading, so the client's writes make no
                                    // progress until the idle timeout ends them.
                                    D.TakeUpload(kKey, TransferFault::Stall);
                                  },
                                  "ETransferTimeout", "ms lang nichts voran"},
                      FailureCase{"WrongKey",
                                  [](auto& T, auto& D) {
                                    T.ExpectUpload(kTenMiB);
                                    // The service gets a different key and breaks off the upload.
                                    D.TakeUpload("another-key-of-the-same-length-!");
                                  },
                                  "ETransferConnectionError", "von 10485760 Bytes abgebrochen"},
                      FailureCase{"Refused",
                                  [](auto& T, auto&) {
                                    // Written out in full because the refused reply needs its own
                                    // status row; status 2050 must appear in the message.
                                    T.Query().Expect(
                                        "ftinitupload clientftfid=" + T.NextId() +
                                            " name=\\/file.bin cid=5 cpw=pw size=10485760 overwrite=0 resume=0",
                                        Reply({"clientftfid=1 status=2050 msg=file\\salready\\sexists",
                                               "error id=0 msg=ok"}));
                                  },
                                  "TTS3FtInitError", "Status: 2050"},
                      FailureCase{"Cancelled",
                                  [](auto& T, auto& D) {
                                    T.ExpectUpload(kTenMiB);
                                    // A normal service: only the callback's refusal past 1000
                                    // bytes ends this upload.
                                    D.TakeUpload(kKey);
                                  },
                                  "ETransferCancelled", "von 10485760 Bytes abgebrochen", true},
                      FailureCase{"DripsAfterTheData",
                                  [](auto& T, auto& D) {
                                    T.ExpectUpload(kTenMiB);
                                    // Drip and Flood both make the service send data back after
                                    // the upload's last byte, which counts as an overrun.
                                    D.TakeUpload(kKey, TransferFault::Drip);
                                  },
                                  "ETransferOverrun", "nach dem letzten Byte des Hochladens Daten gesendet"},
                      FailureCase{"FloodsAfterTheData",
                                  [](auto& T, auto& D) {
                                    T.ExpectUpload(kTenMiB);
                                    D.TakeUpload(kKey, TransferFault::Flood);
                                  },
                                  "ETransferOverrun", "nach dem letzten Byte des Hochladens Daten gesendet"}),
    [](const auto& Info) { return Info.param.Name; });

// Idle means that the connection took no byte: a server that reads slowly is
// no idle one, and the caller hears of every byte it takes.
TEST_F(FileTransferTest, AnUploadToASlowReaderGoesOnWhileBytesMove) {
  // More than the send buffers hold, read at a pace that frees a third of them
  // (when the system calls the socket writable again) more slowly than the idle
  // time: a wait for writability alone would give up.
  const std::string Bytes = Content(5 * kMiB);
  // 5 MiB, so the upload cannot finish within the socket buffers and depends on the reader's pace.
  WriteAll(Target, Bytes);
  ExpectUpload(Bytes.size());
  // The service reads in pieces of 16 KiB at a pace slower than the 300 ms idle time.
  Data.TakeUpload(kKey, TransferFault::SlowReader, 16 * 1024);
  TUploadOptions Options;
  Options.IdleTimeout = kIdle;
  int Calls = 0;
  // Calls starts at 0 and only grows, so the callback never cancels; it only counts how often it
  // is called.
  Options.Progress = [&](std::int64_t, std::int64_t) { return ++Calls > 0; };
  Upload(Options);
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_TRUE(Data.Uploaded() == Bytes);
  // Many progress calls show that each stretch of accepted bytes was reported and kept the idle
  // timer from running out.
  EXPECT_GT(Calls, 10);
}

// A leftover of a writer that could not finish (on Windows, or a file system
// without unnamed files) is removed by the next download of the same file.
TEST_F(FileTransferTest, ALeftoverTemporaryFileIsRemovedByTheNextDownload) {
  // Named as the target plus ".quorvel-tmp", the name this test plants as the leftover of an
  // earlier writer.
  WriteAll(Folder / "file.bin.quorvel-tmp", "left over");
  ExpectDownload(0, 3);
  Data.ServeDownload(kKey, "abc");
  Download({});
  EXPECT_EQ(ReadAll(Target), "abc");
  EXPECT_THAT(FilesIn(Folder), ElementsAre("file.bin"));
}

#ifdef __linux__
// ---- What another account, or a planted file, can make of a download ----

const std::string kKept = "root's secret";

// Appends to the whole path, giving ".../file.bin.part" beside the target.
fs::path PartOf(const fs::path& Target) { return Target.string() + ".part"; }

// One planted file at the target or its partial file, with the download options to try against it
// and the message the refusal must carry.
struct PlantedCase {
  const char* Name;
  // Plants something at the target or its partial file; Victim is a file only
  // its owner may read, which it may lead to.
  void (*Plant)(const fs::path& Target, const fs::path& Victim);
  bool Resume;
  bool Overwrite;
  std::string Says;
  // Cases that set this first pass REQUIRE_TEST_ACCOUNT, which can stop the test.
  bool NeedsAccount = false;
  friend void PrintTo(const PlantedCase& C, std::ostream* Out) { *Out << C.Name; }
};

class PlantedDownloadTest : public FileTransferTest, public ::testing::WithParamInterface<PlantedCase> {};

// Every case must be refused with EFileError before any command is sent, and must leave the
// victim, the target and the partial file as they were.
TEST_P(PlantedDownloadTest, IsRefusedBeforeAnythingIsSent) {
  if (GetParam().NeedsAccount) {
    REQUIRE_TEST_ACCOUNT();
  }
  const fs::path Victim = Folder / "victim";
  WriteAll(Victim, kKept);
  // The victim is readable and writable by its owner only.
  fs::permissions(Victim, fs::perms::owner_read | fs::perms::owner_write);
  GetParam().Plant(Target, Victim);
  // symlink_status looks at a link itself, not at what it points to, so a link replaced by a file,
  // or a file by a link, is noticed.
  const fs::file_type TargetBefore = fs::symlink_status(Target).type();
  const fs::file_type PartBefore = fs::symlink_status(PartOf(Target)).type();
  TDownloadOptions Options;
  Options.Resume = GetParam().Resume;
  Options.Overwrite = GetParam().Overwrite;
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_THAT([&] { Download(Options); }, ThrowsMessage<EFileError>(HasSubstr(GetParam().Says)));
  // A FIFO opened for reading waits for a writer, so taking two seconds or more means a planted
  // FIFO was opened.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
  // Not even the partial file's size may have gone out as a seekpos.
  EXPECT_TRUE(Server.Lines().empty()) << "nothing is sent, not even the partial file's size";
  EXPECT_EQ(ReadAll(Victim), kKept);
  EXPECT_EQ(fs::symlink_status(Target).type(), TargetBefore);
  EXPECT_EQ(fs::symlink_status(PartOf(Target)).type(), PartBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedDownloadTest,
    ::testing::Values(
        PlantedCase{"PartLinksToAnotherFile",
                    [](const fs::path& T, const fs::path& V) { fs::create_symlink(V, PartOf(T)); }, true, true,
                    "ist ein symbolischer Verweis; sie wird nicht fortgesetzt"},
        PlantedCase{"PartOfAnotherAccount",
                    [](const fs::path& T, const fs::path&) {
                      // The planted partial file is made writable by everyone and then handed to
                      // the test account, so only its owner differs from the test's own files.
                      WriteAll(PartOf(T), "abc");
                      ::chmod(PartOf(T).c_str(), 0666);
                      const passwd* Account = ::getpwnam(kTestAccount);
                      ::chown(PartOf(T).c_str(), Account->pw_uid, Account->pw_gid);
                    },
                    true, true, "gehört einem anderen Benutzerkonto; sie wird nicht fortgesetzt", true},
        PlantedCase{"PartHardLinkedToAnotherFile",
                    [](const fs::path& T, const fs::path& V) { fs::create_hard_link(V, PartOf(T)); }, true, true,
                    "hat weitere harte Verweise"},
        PlantedCase{"PartIsAFifo", [](const fs::path& T, const fs::path&) { ::mkfifo(PartOf(T).c_str(), 0600); }, true,
                    true, "ist keine gewöhnliche Datei; sie wird nicht fortgesetzt"},
        PlantedCase{"TargetIsADevice",
                    [](const fs::path& T, const fs::path&) { ::mknod(T.c_str(), S_IFCHR | 0666, makedev(1, 3)); },
                    false, true, "ist keine gewöhnliche Datei (ein Ordner, ein Gerät oder eine FIFO)", true},
        PlantedCase{"TargetIsAFifo", [](const fs::path& T, const fs::path&) { ::mkfifo(T.c_str(), 0600); }, true, true,
                    "ist keine gewöhnliche Datei (ein Ordner, ein Gerät oder eine FIFO)"},
        PlantedCase{"TargetIsAFolder", [](const fs::path& T, const fs::path&) { fs::create_directory(T); }, false, true,
                    "ist keine gewöhnliche Datei (ein Ordner, ein Gerät oder eine FIFO)"},
        PlantedCase{"DanglingLinkWithoutOverwrite",
                    [](const fs::path& T, const fs::path& V) { fs::create_symlink(V.string() + ".new", T); }, false,
                    false, "ist ein symbolischer Verweis; ersetzt wird er nur mit „Überschreiben“"},
        PlantedCase{"LinkWithoutOverwriteResumed",
                    [](const fs::path& T, const fs::path& V) { fs::create_symlink(V, T); }, true, false,
                    "ist ein symbolischer Verweis; ersetzt wird er nur mit „Überschreiben“"}),
    [](const auto& Info) { return Info.param.Name; });

// With Overwrite, a link at the target is replaced by a new regular file with owner-only
// permissions, and the file it pointed to keeps its contents.
TEST_F(FileTransferTest, OverwriteReplacesALinkNeverItsTarget) {
  const fs::path Victim = Folder / "victim";
  WriteAll(Victim, kKept);
  fs::create_symlink(Victim, Target);
  ExpectDownload(0, 3);
  Data.ServeDownload(kKey, "abc");
  TDownloadOptions Options;
  Options.Overwrite = true;
  Download(Options);
  EXPECT_EQ(fs::symlink_status(Target).type(), fs::file_type::regular);
  EXPECT_EQ(ReadAll(Target), "abc");
  EXPECT_EQ(fs::status(Target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadAll(Victim), kKept);
}

// A partial file of our own that everyone may write is resumed, but the finished target ends up
// with owner read and write only.
TEST_F(FileTransferTest, AResumedPartOfOurOwnIsNarrowedToItsOwner) {
  const std::string Bytes = Content(1000);
  WriteAll(PartOf(Target), Bytes.substr(0, 400));
  ::chmod(PartOf(Target).c_str(), 0666);
  ExpectDownload(400, Bytes.size());
  Data.ServeDownload(kKey, Bytes.substr(400));
  TDownloadOptions Options;
  Options.Resume = true;
  Download(Options);
  EXPECT_EQ(ReadAll(Target), Bytes);
  EXPECT_EQ(fs::status(Target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THAT(FilesIn(Folder), ElementsAre("file.bin"));
}

// A second resumed download of the same target, while the first holds the partial file, must fail
// within a second.
TEST_F(FileTransferTest, ASecondResumedDownloadOfTheSameFileFailsAtOnce) {
  const std::string Bytes = Content(1000);
  ExpectDownload(0, Bytes.size());
  // The service sends 400 bytes and goes quiet; the 1.5 s idle timeout keeps the first download
  // holding the partial file while the second one tries.
  Data.ServeDownload(kKey, Bytes, TransferFault::Stall, 400);
  TDownloadOptions Options;
  Options.Resume = true;
  Options.IdleTimeout = std::chrono::milliseconds(1500);
  std::thread First([&] { EXPECT_THROW(Download(Options), ETransferTimeout); });
  // Until the first holds its 400 bytes, at most 5 s.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::error_code Missing;
  // Missing is set while the partial file does not exist yet; polling goes on until it holds 400
  // bytes or five seconds pass.
  for (auto Size = fs::file_size(PartOf(Target), Missing);
       (Missing || Size < 400) && std::chrono::steady_clock::now() < Deadline;
       Size = fs::file_size(PartOf(Target), Missing))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_THAT([&] { Download(Options); },
              ThrowsMessage<EFileError>(HasSubstr("wird schon von einem anderen Download verwendet")));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
  First.join();
  // Only the first download's init line reached the query server; the second was refused before
  // sending anything.
  EXPECT_EQ(Server.Lines().size(), 1u);
  // The refused download did not touch the first one's partial file.
  EXPECT_EQ(ReadAll(PartOf(Target)), Bytes.substr(0, 400));
}

// Run in a process of its own by the test below, which kills it mid-download.
TEST(FileTransferChild, DISABLED_Download) {
  const char* Port = std::getenv("QUORVEL_CHILD_QUERY_PORT");
  const char* Local = std::getenv("QUORVEL_CHILD_TARGET");
  if (!Port || !Local) GTEST_SKIP() << "run by AKilledDownloadLeavesNothingBesideTheTarget";
  // Connects to the query server the parent started for it, at the port passed in the environment.
  TQuorvelTS3 Query(u"127.0.0.1", static_cast<std::uint16_t>(std::stoi(Port)), false);
  TFileTransfer(Query).Download(5, u"pw", u"/file.bin", fs::path(Local), {});
}

// Kills a child process halfway through a download; afterwards the folder must hold nothing,
// neither target nor partial file nor temporary file.
TEST_F(FileTransferTest, AKilledDownloadLeavesNothingBesideTheTarget) {
  FakeQueryServer ChildQuery;
  // The "*" matches any id, since the child draws ids from its own counter; the reply announces
  // 100000 bytes.
  ChildQuery.Expect("ftinitdownload clientftfid=*", Reply({"clientftfid=1 serverftfid=7 ftkey=" + kKey +
                                                               " port=" + std::to_string(Data.Port()) + " size=100000",
                                                           "error id=0 msg=ok"}));
  // The service sends half the file and then goes quiet, so the child is still downloading when it
  // is killed.
  Data.ServeDownload(kKey, Content(100000), TransferFault::Stall, 50000);
  // Runs this same test binary again, with only the disabled child test selected.
  std::vector<std::string> Argv = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                   "--gtest_filter=FileTransferChild.DISABLED_Download"};
  // Each entry is "NAME=value" as exec expects; the parent's own environment follows.
  std::vector<std::string> Env = {"QUORVEL_CHILD_QUERY_PORT=" + std::to_string(ChildQuery.Port()),
                                  "QUORVEL_CHILD_TARGET=" + Target.string()};
  for (char** Variable = environ; *Variable; ++Variable) Env.emplace_back(*Variable);
  // Builds the null-terminated char* array spawn expects; the pointers point into the strings, so
  // the vectors must outlive the call.
  auto Pointers = [](std::vector<std::string>& Strings) {
    std::vector<char*> List;
    for (std::string& S : Strings) List.push_back(S.data());
    List.push_back(nullptr);
    return List;
  };
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // The child's stdout goes to /dev/null and stderr is made a copy of it, so the child's test
  // output does not mix into this run's.
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  pid_t Child = 0;
  // The arrays built by Pointers are temporaries that last until the end of this statement, which
  // covers the spawn.
  const int Spawned = ::posix_spawn(&Child, Argv[0].c_str(), &Actions, nullptr, Pointers(Argv).data(),
                                    Pointers(Env).data());
  posix_spawn_file_actions_destroy(&Actions);
  ASSERT_EQ(Spawned, 0);
  // The child holds half of the file once the service sent it; then it is killed.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits up to ten seconds for the child's data connection, then 300 ms more so it can take in
  // the first half.
  while (Data.Connections() == 0 && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(Child, SIGKILL);
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  // A child that exited on its own finished the download, which would leave this test nothing to
  // check.
  EXPECT_TRUE(WIFSIGNALED(Status)) << "the download ended before it was killed";
  EXPECT_EQ(Data.Connections(), 1);
  // The message is only evaluated when the check fails, that is when the set has at least one name
  // to print.
  EXPECT_TRUE(FilesIn(Folder).empty()) << *FilesIn(Folder).begin();
}
#endif

// ---- Where the data connection goes ----

struct HostCase {
  // Ip is the reply's ip field, QueryHost the host the query connection uses, and Host the
  // expected data connection host.
  const char* Name;
  std::u16string Ip;
  std::u16string QueryHost;
  std::u16string Host;
};

// TransferHost needs no servers, so this suite has no fixture.
class TransferHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(TransferHostTest, TakesTheFirstUsableEntry) {
  EXPECT_EQ(TransferHost(GetParam().Ip, GetParam().QueryHost), GetParam().Host);
}

INSTANTIATE_TEST_SUITE_P(Replies, TransferHostTest,
                         ::testing::Values(HostCase{"Missing", u"", u"ts.example.org", u"ts.example.org"},
                                           HostCase{"AnyFour", u"0.0.0.0", u"10.0.0.1", u"10.0.0.1"},
                                           HostCase{"AnyBoth", u"0.0.0.0,::", u"[2001:db8::1]", u"[2001:db8::1]"},
                                           HostCase{"AnySix", u"::,0.0.0.0", u"ts.example.org", u"ts.example.org"},
                                           HostCase{"Four", u"192.0.2.7,::", u"ts.example.org", u"192.0.2.7"},
                                           HostCase{"SixBracketed", u"2001:db8::7", u"ts.example.org",
                                                    u"[2001:db8::7]"},
                                           HostCase{"SixFirstOfTwo", u"::1,127.0.0.1", u"x", u"[::1]"},
                                           HostCase{"Name", u"files.example.org", u"x", u"files.example.org"}),
                         [](const auto& Info) { return Info.param.Name; });

// The service listens on Address only; the reply's ip names it (or not).
struct AddressCase {
  const char* Name;
  std::string Address;
  std::string Ip;
};

// The service listens only on Address, so the download works only if the client connects where the
// reply sends it.
class TransferAddressTest : public FileTransferTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(TransferAddressTest, DataConnectionGoesWhereTheReplySays) {
  FakeTransferServer Service(GetParam().Address);
  if (!Service.Running()) GTEST_SKIP() << "cannot listen on " << GetParam().Address;
  // Drawn before the line is built, like ExpectDownload does.
  const std::string Id = NextId();
  std::string Row = "clientftfid=" + Id + " serverftfid=7 ftkey=" + kKey + " port=" + std::to_string(Service.Port()) +
                    " size=3";
  if (!GetParam().Ip.empty()) Row += " ip=" + GetParam().Ip;
  Server.Expect("ftinitdownload clientftfid=" + Id + " name=\\/file.bin cid=5 cpw=pw seekpos=0",
                Reply({Row, "error id=0 msg=ok"}));
  Service.ServeDownload(kKey, "abc");
  Download({});
  EXPECT_EQ(ReadAll(Target), "abc");
}

// OtherFour can only succeed by using the reply's ip, since the query server is reached at
// 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(Replies, TransferAddressTest,
                         ::testing::Values(AddressCase{"NoIpMeansTheQueryHost", "127.0.0.1", ""},
                                           AddressCase{"AnyMeansTheQueryHost", "127.0.0.1", "0.0.0.0,::"},
                                           AddressCase{"OtherFour", "127.0.0.2", "127.0.0.2,::"},
                                           AddressCase{"SixLiteral", "::1", "::1"}),
                         [](const auto& Info) { return Info.param.Name; });

// Two threads draw 1000 ids each; 2000 distinct values show that no id was handed out twice. With
// fewer than 65536 draws, wrapping of the 16-bit ids cannot make two equal.
TEST(TransferIdTest, ConcurrentTransfersGetDistinctIds) {
  std::vector<std::uint16_t> A, B;
  std::thread Other([&] {
    for (int I = 0; I < 1000; ++I) B.push_back(TFileTransfer::NextTransferId());
  });
  for (int I = 0; I < 1000; ++I) A.push_back(TFileTransfer::NextTransferId());
  Other.join();
  std::set<std::uint16_t> All(A.begin(), A.end());
  All.insert(B.begin(), B.end());
  EXPECT_EQ(All.size(), 2000u);
}

}  // namespace
}  // namespace quorvel::testing
