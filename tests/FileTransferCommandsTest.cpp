// File transfer commands over the fake query server, and the masking of transfer
// keys and privilege keys in the traffic log.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/LogFile.h"
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Fixture that reuses QueryTest's fake query server and client for the transfer cases written with
// TEST_F below.
class FileTransferCommandsTest : public QueryTest {};

// Error reply with id 2051, shared by the FtGetFileInfo and FtGetFileList error cases further
// down.
const std::string kFileNotFound = Reply({"error id=2051 msg=file\\snot\\sfound"});

// ---- The lines sent ----

TFtInitUploadResponse Upload;
// Shared out-records for the LineCase lambdas, which can't capture locals; these cases check only
// the sent line, never what lands in the records.
TFtInitDownloadResponse Download;
TFtGetFileListResponse FileList;
TFtGetFileInfoResponse Info;

// Each case gives a name, a call and the exact line expected on the wire. The expected lines show
// the escaping: '/' becomes \/, a space becomes \s, '|' becomes \p and a backslash is doubled.
// Bools go out as 0 or 1, and every NoPassword form still sends an empty cpw=.
INSTANTIATE_TEST_SUITE_P(
    FileTransferCommands, LineTest,
    ::testing::Values(
        LineCase{"InitUpload",
                 [](TQuorvelTS3& C) { C.FtInitUpload(1, u"/a b.txt", 5, u"s\\p", 100, false, true, Upload); },
                 "ftinitupload clientftfid=1 name=\\/a\\sb.txt cid=5 cpw=s\\\\p size=100 overwrite=0 resume=1"},
        LineCase{"InitUploadNoPassword",
                 [](TQuorvelTS3& C) { C.FtInitUploadNoPassword(1, u"/a b.txt", 5, 100, true, false, Upload); },
                 "ftinitupload clientftfid=1 name=\\/a\\sb.txt cid=5 cpw= size=100 overwrite=1 resume=0"},
        LineCase{"InitDownload", [](TQuorvelTS3& C) { C.FtInitDownload(65535, u"/x", 0, u"pw", 20, Download); },
                 "ftinitdownload clientftfid=65535 name=\\/x cid=0 cpw=pw seekpos=20"},
        LineCase{"InitDownloadNoPassword", [](TQuorvelTS3& C) { C.FtInitDownloadNoPassword(2, u"/x", 3, 0, Download); },
                 "ftinitdownload clientftfid=2 name=\\/x cid=3 cpw= seekpos=0"},
        LineCase{"GetFileList", [](TQuorvelTS3& C) { C.FtGetFileList(2, u"pw", u"/My Docs", FileList); },
                 "ftgetfilelist cid=2 cpw=pw path=\\/My\\sDocs"},
        LineCase{"GetFileListNoPassword", [](TQuorvelTS3& C) { C.FtGetFileListNoPassword(2, u"/", FileList); },
                 "ftgetfilelist cid=2 cpw= path=\\/"},
        LineCase{"InfoMultiTwo",
                 [](TQuorvelTS3& C) {
                   // Two channels give two entries joined by '|', and each entry repeats cid, cpw
                   // and name; the empty second password still yields cpw=.
                   C.FtGetFileInfoMulti({1, 2}, {u"p 1", u""}, {u"/a", u"/b"}, Info);
                 },
                 "ftgetfileinfo cid=1 cpw=p\\s1 name=\\/a|cid=2 cpw= name=\\/b"},
        LineCase{"InfoMultiSurplusIgnored",
                 [](TQuorvelTS3& C) {
                   // Only the channel list sets the entry count, so with one cid the surplus
                   // second password and the last two names are dropped without an error.
                   C.FtGetFileInfoMulti({1}, {u"p", u"q"}, {u"/a", u"/b", u"/c"}, Info);
                 },
                 "ftgetfileinfo cid=1 cpw=p name=\\/a"},
        LineCase{"InfoMultiEmpty", [](TQuorvelTS3& C) { C.FtGetFileInfoMulti({}, {}, {}, Info); }, "ftgetfileinfo "},
        LineCase{"InfoMultiNoPasswordThree",
                 [](TQuorvelTS3& C) {
                   // A negative channel id is written with its sign, as cid=-3.
                   C.FtGetFileInfoMultiNoPassword({1, 2, -3}, {u"a", u"b", u"c"}, Info);
                 },
                 "ftgetfileinfo cid=1 cpw= name=a|cid=2 cpw= name=b|cid=-3 cpw= name=c"},
        LineCase{"InfoNamesTwo",
                 [](TQuorvelTS3& C) {
                   // The one cid and password are repeated for every name, and the '|' inside
                   // "/b|c" is escaped as \p so it cannot split the entries.
                   C.FtGetFileInfoNames(4, u"pw", {u"/a", u"/b|c"}, Info);
                 },
                 "ftgetfileinfo cid=4 cpw=pw name=\\/a|cid=4 cpw=pw name=\\/b\\pc"},
        LineCase{"InfoNamesNone", [](TQuorvelTS3& C) { C.FtGetFileInfoNames(4, u"pw", {}, Info); }, "ftgetfileinfo "},
        LineCase{"InfoNamesNoPassword", [](TQuorvelTS3& C) { C.FtGetFileInfoNamesNoPassword(4, {u"/a"}, Info); },
                 "ftgetfileinfo cid=4 cpw= name=\\/a"},
        LineCase{"InfoOne", [](TQuorvelTS3& C) { C.FtGetFileInfo(4, u"pw", u"/a", Info); },
                 "ftgetfileinfo cid=4 cpw=pw name=\\/a"},
        LineCase{"InfoOneNoPassword", [](TQuorvelTS3& C) { C.FtGetFileInfoNoPassword(4, u"/a", Info); },
                 "ftgetfileinfo cid=4 cpw= name=\\/a"},
        LineCase{"Stop", [](TQuorvelTS3& C) { C.FtStop(7, false); }, "ftstop serverftfid=7 delete=0"},
        LineCase{"StopAndDelete", [](TQuorvelTS3& C) { C.FtStop(7, true); }, "ftstop serverftfid=7 delete=1"},
        LineCase{"DeleteNamesTwo",
                 [](TQuorvelTS3& C) {
                   // Unlike ftgetfileinfo, ftdeletefile writes cid and cpw once and joins only the
                   // name= parts with '|'.
                   C.FtDeleteFileNames(4, u"pw", {u"/a", u"/b c"});
                 },
                 "ftdeletefile cid=4 cpw=pw name=\\/a|name=\\/b\\sc"},
        LineCase{"DeleteNamesNone", [](TQuorvelTS3& C) { C.FtDeleteFileNames(4, u"pw", {}); },
                 "ftdeletefile cid=4 cpw=pw "},
        LineCase{"DeleteOne", [](TQuorvelTS3& C) { C.FtDeleteFile(4, u"pw", u"/a"); },
                 "ftdeletefile cid=4 cpw=pw name=\\/a"},
        LineCase{"DeleteNamesNoPassword",
                 [](TQuorvelTS3& C) {
                   // Two names with no password still give a single cpw= before the joined names.
                   C.FtDeleteFileNamesNoPassword(4, {u"/a", u"/b"});
                 },
                 "ftdeletefile cid=4 cpw= name=\\/a|name=\\/b"},
        LineCase{"DeleteOneNoPassword", [](TQuorvelTS3& C) { C.FtDeleteFileNoPassword(4, u"/a"); },
                 "ftdeletefile cid=4 cpw= name=\\/a"},
        LineCase{"CreateDir", [](TQuorvelTS3& C) { C.FtCreateDir(4, u"pw", u"/New Folder"); },
                 "ftcreatedir cid=4 cpw=pw dirname=\\/New\\sFolder"},
        LineCase{"Rename", [](TQuorvelTS3& C) { C.FtRenameFile(4, u"pw", u"/a", u"/b"); },
                 "ftrenamefile cid=4 cpw=pw oldname=\\/a newname=\\/b"},
        LineCase{"RenameNoPassword", [](TQuorvelTS3& C) { C.FtRenameFileNoPassword(4, u"/a", u"/b"); },
                 "ftrenamefile cid=4 cpw= oldname=\\/a newname=\\/b"},
        LineCase{"RenameToChannel", [](TQuorvelTS3& C) { C.FtRenameFileToChannel(4, u"pw", 5, u"tp", u"/a", u"/b"); },
                 "ftrenamefile cid=4 cpw=pw tcid=5 tcpw=tp oldname=\\/a newname=\\/b"},
        LineCase{"RenameToChannelNoPassword",
                 [](TQuorvelTS3& C) { C.FtRenameFileToChannelNoPassword(4, 5, u"/a", u"/b"); },
                 "ftrenamefile cid=4 cpw= tcid=5 tcpw= oldname=\\/a newname=\\/b"}),
    [](const auto& ParamInfo) { return ParamInfo.param.Name; });

// ---- The records read ----

TEST_F(FileTransferCommandsTest, InitUploadReadsWhatTheTransferNeeds) {
  // The reply record carries every field the later byte transfer needs: the server's id, the key,
  // the port and the address list.
  Server.Expect("ftinitupload clientftfid=1 name=\\/a.txt cid=5 cpw= size=100 overwrite=1 resume=0",
                Reply({"clientftfid=1 serverftfid=6 ftkey=Xc6M6iPyUeovzyj9 port=30033 ip=0.0.0.0,:: seekpos=0",
                       "error id=0 msg=ok"}));
  TFtInitUploadResponse R;
  Client->FtInitUploadNoPassword(1, u"/a.txt", 5, 100, true, false, R);
  EXPECT_EQ(R.clientftfid, 1);
  EXPECT_EQ(R.serverftfid, 6);
  EXPECT_EQ(R.ftkey, u"Xc6M6iPyUeovzyj9");
  EXPECT_EQ(R.port, 30033);
  // The ip field keeps the raw comma-separated list as sent, with no splitting.
  EXPECT_EQ(R.ip, u"0.0.0.0,::");
  EXPECT_EQ(R.seekpos, 0);
}

// This reply has no port and no ip, so port falls back to 65535 and ip to the empty string; the
// escaped \/ in ftkey is read back as '/'.
TEST_F(FileTransferCommandsTest, InitDownloadReadsTheSizeAndAMissingPortGives65535) {
  Server.Expect("ftinitdownload clientftfid=2 name=\\/a.txt cid=5 cpw= seekpos=0",
                Reply({"clientftfid=2 serverftfid=7 ftkey=Lk2Hj1\\/a size=563783", "error id=0 msg=ok"}));
  TFtInitDownloadResponse R;
  Client->FtInitDownloadNoPassword(2, u"/a.txt", 5, 0, R);
  EXPECT_EQ(R.serverftfid, 7);
  EXPECT_EQ(R.ftkey, u"Lk2Hj1/a");
  EXPECT_EQ(R.port, 65535);
  EXPECT_EQ(R.ip, u"");
  EXPECT_EQ(R.size, 563783);
}

TEST_F(FileTransferCommandsTest, RefusedTransferRaisesTheTransferErrorAndLeavesTheRecordUntouched) {
  // The error line says id=0, yet status=2051 in the record refuses the transfer; the init
  // commands look at this transfer status, not only at the error line.
  Server.Expect("ftinitdownload clientftfid=2 name=\\/gone cid=5 cpw= seekpos=0",
                Reply({"clientftfid=2 status=2051 msg=file\\snot\\sfound size=0", "error id=0 msg=ok"}));
  TFtInitDownloadResponse R;
  R.ftkey = u"old";
  // Copy taken before the call, so the check below proves that a refused transfer writes nothing
  // into R, not even the key.
  const TFtInitDownloadResponse Before = R;
  try {
    Client->FtInitDownloadNoPassword(2, u"/gone", 5, 0, R);
    FAIL() << "no exception";
  } catch (const TTS3FtInitError& Error) {
    EXPECT_EQ(Error.Error.status, 2051);
    EXPECT_EQ(Error.Error.msg, u"file not found");
    // what() lists the status, the message and the file size in that order, separated by CRLF.
    EXPECT_THAT(Error.what(), HasSubstr("Status: 2051\r\nFehlertext: file not found\r\nDateigröße: 0 Bytes"));
  }
  EXPECT_EQ(R, Before);

  // Status 0 is a refusal too.
  Server.Expect("ftinitupload clientftfid=1 name=a cid=5 cpw= size=1 overwrite=0 resume=0",
                Reply({"clientftfid=1 status=0 msg=x", "error id=0 msg=ok"}));
  TFtInitUploadResponse U;
  // Status 0 raises as well, and the default-built record must still equal a fresh one afterwards.
  EXPECT_THROW(Client->FtInitUploadNoPassword(1, u"a", 5, 1, false, false, U), TTS3FtInitError);
  EXPECT_EQ(U, TFtInitUploadResponse{});
}

// An error reply raises before a transfer status is looked at.
class FileTransferRecordErrorTest : public LineTest {};

// Exchange runs the case's call against its expected line and reply; the error line's nonzero id
// must raise before any transfer status or record field is read.
TEST_P(FileTransferRecordErrorTest, ErrorReplyRaisesAndLeavesTheRecord) { Exchange(); }

// Each case first presets one field to a non-default value through the lambda given to Filled, so
// any write from the failed call would show up.
INSTANTIATE_TEST_SUITE_P(
    Commands, FileTransferRecordErrorTest,
    ::testing::Values(
        LineCase{"FtInitUpload",
                 Untouched(Filled<TFtInitUploadResponse>([](auto& R) { R.ip = u"old"; }),
                           [](TQuorvelTS3& C, TFtInitUploadResponse& R) {
                             // The reply has no record line, only error id 781.
                             C.FtInitUploadNoPassword(1, u"a", 5, 1, false, false, R);
                           }),
                 "ftinitupload clientftfid=1 name=a cid=5 cpw= size=1 overwrite=0 resume=0",
                 Reply({"error id=781 msg=invalid\\schannel\\spassword"})},
        LineCase{"FtGetFileInfo",
                 Untouched(Filled<TFtGetFileInfoResponse>([](auto& R) { R.name = {u"old"}; }),
                           [](TQuorvelTS3& C, TFtGetFileInfoResponse& R) { C.FtGetFileInfoNoPassword(4, u"/x", R); }),
                 "ftgetfileinfo cid=4 cpw= name=\\/x", kFileNotFound},
        LineCase{"FtList", Untouched(Filled<TFtListResponse>([](auto& R) { R.status = {7}; }), &TQuorvelTS3::FtList),
                 "ftlist", Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"})},
        LineCase{"FtGetFileList",
                 Untouched(Filled<TFtGetFileListResponse>([](auto& R) { R.path = u"old"; }),
                           [](TQuorvelTS3& C, TFtGetFileListResponse& R) { C.FtGetFileListNoPassword(2, u"/", R); }),
                 "ftgetfilelist cid=2 cpw= path=\\/", kFileNotFound}),
    [](const auto& ParamInfo) { return ParamInfo.param.Name; });

// Records are split on '|' and each field fills a parallel vector, with index i for the i-th
// transfer. The second record has no status and no average_speed, so they read as 255 and -1.0.
// Speeds are parsed as floating point from text such as 12288.5000, and sender 0/1 becomes a bool.
TEST_F(FileTransferCommandsTest, FtListReadsEveryTransferAndAMissingStatusGives255) {
  Server.Expect("ftlist",
                Reply({"clid=2 cldbid=5 path=files\\/virtualserver_1\\/channel_5 name=Pic1.PNG size=563783 "
                       "sizedone=96082 clientftfid=1 serverftfid=6 sender=0 status=1 current_speed=12288.5000 "
                       "average_speed=11960.0000 runtime=1200|clid=3 cldbid=6 path=files name=b size=10 sizedone=10 "
                       "clientftfid=2 serverftfid=7 sender=1 current_speed=0.0000 runtime=15",
                       "error id=0 msg=ok"}));
  TFtListResponse L;
  Client->FtList(L);
  EXPECT_THAT(L.clid, ElementsAre(2, 3));
  EXPECT_THAT(L.cldbid, ElementsAre(5, 6));
  EXPECT_THAT(L.path, ElementsAre(u"files/virtualserver_1/channel_5", u"files"));
  EXPECT_THAT(L.name, ElementsAre(u"Pic1.PNG", u"b"));
  EXPECT_THAT(L.size, ElementsAre(563783, 10));
  EXPECT_THAT(L.sizedone, ElementsAre(96082, 10));
  EXPECT_THAT(L.clientftfid, ElementsAre(1, 2));
  EXPECT_THAT(L.serverftfid, ElementsAre(6, 7));
  EXPECT_THAT(L.sender, ElementsAre(false, true));
  EXPECT_THAT(L.status, ElementsAre(1, 255));
  EXPECT_THAT(L.current_speed, ElementsAre(12288.5, 0.0));
  EXPECT_THAT(L.average_speed, ElementsAre(11960.0, -1.0));
  EXPECT_THAT(L.runtime, ElementsAre(1200, 15));
}

// cid and path appear only in the first record and are read once into scalars; name, size,
// datetime and type are read from every entry.
TEST_F(FileTransferCommandsTest, FtGetFileListReadsTheChannelAndPathOnceAndTheEntries) {
  Server.Expect("ftgetfilelist cid=2 cpw= path=\\/",
                Reply({"cid=2 path=\\/ name=Stuff size=0 datetime=1259415210 type=0|name=Pic1.PNG size=563783 "
                       "datetime=1259425462 type=1|name=Pic2.PNG size=1000 datetime=1259425500 type=1 "
                       "incompletesize=200",
                       "error id=0 msg=ok"}));
  TFtGetFileListResponse R;
  Client->FtGetFileListNoPassword(2, u"/", R);
  EXPECT_EQ(R.cid, 2);
  EXPECT_EQ(R.path, u"/");
  EXPECT_THAT(R.name, ElementsAre(u"Stuff", u"Pic1.PNG", u"Pic2.PNG"));
  EXPECT_THAT(R.size, ElementsAre(0, 563783, 1000));
  EXPECT_THAT(R.datetime, ElementsAre(1259415210, 1259425462, 1259425500));
  EXPECT_THAT(R.type, ElementsAre(false, true, true));
  // Only the last entry sends incompletesize, so the first two read as -1.
  EXPECT_THAT(R.incompletesize, ElementsAre(-1, -1, 200));
}

// Each file gives one element in every vector, in the order of the reply's records.
TEST_F(FileTransferCommandsTest, FileInfoReadsEveryFile) {
  Server.Expect("ftgetfileinfo cid=2 cpw= name=\\/Pic1.PNG|cid=3 cpw= name=\\/b",
                Reply({"cid=2 name=\\/Pic1.PNG size=563783 datetime=1259425462|cid=3 name=\\/b size=0 datetime=1",
                       "error id=0 msg=ok"}));
  TFtGetFileInfoResponse R;
  Client->FtGetFileInfoMultiNoPassword({2, 3}, {u"/Pic1.PNG", u"/b"}, R);
  EXPECT_THAT(R.cid, ElementsAre(2, 3));
  EXPECT_THAT(R.name, ElementsAre(u"/Pic1.PNG", u"/b"));
  EXPECT_THAT(R.size, ElementsAre(563783, 0));
  EXPECT_THAT(R.datetime, ElementsAre(1259425462, 1));
}

// Lists whose lengths don't match are rejected before anything goes out, and R keeps its preset
// cid of 9.
TEST_F(FileTransferCommandsTest, FileInfoMultiWithTooFewPasswordsOrNamesIsRefusedBeforeSending) {
  TFtGetFileInfoResponse R;
  R.cid = {9};
  EXPECT_THAT(
      [&] {
        // The message gives the counts it found: 2 channels, but only 1 password and 2 names.
        Client->FtGetFileInfoMulti({1, 2}, {u"a"}, {u"x", u"y"}, R);
      },
      ThrowsMessage<EInvalidCommand>(HasSubstr("2 Kanäle, aber nur 1 Passwörter und 2 Dateinamen")));
  // Too few names is refused just as too few passwords is, and the NoPassword form checks its name
  // count the same way.
  EXPECT_THROW(Client->FtGetFileInfoMulti({1, 2}, {u"a", u"b"}, {u"x"}, R), EInvalidCommand);
  EXPECT_THROW(Client->FtGetFileInfoMultiNoPassword({1, 2}, {u"x"}, R), EInvalidCommand);
  EXPECT_THAT(R.cid, ElementsAre(9));
  // A later command that does go out shows that the server received only that line, so none of the
  // three refused calls sent a partial one.
  Server.Expect("ftstop serverftfid=1 delete=0", kOk);
  Client->FtStop(1, false);
  // Each sent line ends in "\n\r".
  EXPECT_EQ(Server.Received(), "ftstop serverftfid=1 delete=0\n\r");
}

// ---- Convenience forms go through the virtual table ----

// Replaces every full form and records how it was called.
class FileRecorder : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::TQuorvelTS3;
  // Every override only records its arguments, with numbers and bools written as decimal text, so
  // Overwrite and Resume show as 1 and 0.
  void FtInitUpload(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid, const std::u16string& Cpw,
                    std::int64_t Size, bool Overwrite, bool Resume, TFtInitUploadResponse&) override {
    Record("upload",
           {Decimal(ClientFtfId), Name, Decimal(Cid), Cpw, Decimal(Size), Decimal(Overwrite), Decimal(Resume)});
  }
  void FtInitDownload(std::uint16_t ClientFtfId, const std::u16string& Name, std::int64_t Cid,
                      const std::u16string& Cpw, std::int64_t SeekPos, TFtInitDownloadResponse&) override {
    Record("download", {Decimal(ClientFtfId), Name, Decimal(Cid), Cpw, Decimal(SeekPos)});
  }
  void FtGetFileList(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& Path,
                     TFtGetFileListResponse&) override {
    Record("filelist", {Decimal(Cid), Cpw, Path});
  }
  // Flattens cids, then passwords, then names, so the recorded call shows how many of each group
  // the caller made up.
  void FtGetFileInfoMulti(const std::vector<std::int64_t>& Cids, const std::vector<std::u16string>& Cpws,
                          const std::vector<std::u16string>& Names, TFtGetFileInfoResponse&) override {
    std::vector<std::u16string> Args;
    for (std::int64_t Cid : Cids) Args.push_back(Decimal(Cid));
    Args.insert(Args.end(), Cpws.begin(), Cpws.end());
    Args.insert(Args.end(), Names.begin(), Names.end());
    Record("infomulti", Args);
  }
  void FtGetFileInfoNames(std::int64_t Cid, const std::u16string& Cpw, const std::vector<std::u16string>& Names,
                          TFtGetFileInfoResponse&) override {
    std::vector<std::u16string> Args{Decimal(Cid), Cpw};
    Args.insert(Args.end(), Names.begin(), Names.end());
    Record("infonames", Args);
  }
  void FtDeleteFileNames(std::int64_t Cid, const std::u16string& Cpw,
                         const std::vector<std::u16string>& Names) override {
    std::vector<std::u16string> Args{Decimal(Cid), Cpw};
    Args.insert(Args.end(), Names.begin(), Names.end());
    Record("delete", Args);
  }
  void FtRenameFile(std::int64_t Cid, const std::u16string& Cpw, const std::u16string& OldName,
                    const std::u16string& NewName) override {
    Record("rename", {Decimal(Cid), Cpw, OldName, NewName});
  }
  void FtRenameFileToChannel(std::int64_t Cid, const std::u16string& Cpw, std::int64_t TCid, const std::u16string& TCpw,
                             const std::u16string& OldName, const std::u16string& NewName) override {
    Record("renameto", {Decimal(Cid), Cpw, Decimal(TCid), TCpw, OldName, NewName});
  }
  // One formatted entry per call, kept in call order.
  std::vector<std::string> Calls;

 private:
  // Bools passed here are widened to 0 or 1 before formatting.
  static std::u16string Decimal(std::int64_t V) { return U16(std::to_string(V)); }
  // Formats a call as the name followed by each argument in brackets, so an empty argument still
  // shows as [].
  void Record(const std::string& Name, const std::vector<std::u16string>& Args) {
    std::string Call = Name;
    for (const std::u16string& A : Args) Call += " [" + U8(A) + "]";
    Calls.push_back(Call);
  }
};

// BasicQueryTest is given FileRecorder, so Client has the recording overrides.
class FileTransferDerivedTest : public BasicQueryTest<FileRecorder> {};

// Each convenience form must reach the overridden full form through virtual dispatch. The expected
// list shows that the single-file info forms call FtGetFileInfoMulti with one-element lists.
// NoPassword forms pass one empty password per channel, as in "[2] [3] [] []". FtDeleteFile calls
// FtDeleteFileNames with one name.
TEST_F(FileTransferDerivedTest, ConvenienceFormsCallTheReplacedFullForm) {
  TFtInitUploadResponse U;
  TFtInitDownloadResponse D;
  TFtGetFileListResponse L;
  TFtGetFileInfoResponse I;
  Client->FtInitUploadNoPassword(1, u"/a", 2, 3, true, false, U);
  Client->FtInitDownloadNoPassword(1, u"/a", 2, 4, D);
  Client->FtGetFileListNoPassword(2, u"/", L);
  Client->FtGetFileInfoMultiNoPassword({2, 3}, {u"/a", u"/b"}, I);
  Client->FtGetFileInfo(2, u"pw", u"/a", I);
  Client->FtGetFileInfoNoPassword(2, u"/a", I);
  Client->FtGetFileInfoNamesNoPassword(2, {u"/a", u"/b"}, I);
  Client->FtDeleteFile(2, u"pw", u"/a");
  Client->FtDeleteFileNamesNoPassword(2, {u"/a", u"/b"});
  Client->FtDeleteFileNoPassword(2, u"/a");
  Client->FtRenameFileNoPassword(2, u"/a", u"/b");
  Client->FtRenameFileToChannelNoPassword(2, 3, u"/a", u"/b");
  EXPECT_THAT(Client->Calls,
              ElementsAre("upload [1] [/a] [2] [] [3] [1] [0]", "download [1] [/a] [2] [] [4]", "filelist [2] [] [/]",
                          "infomulti [2] [3] [] [] [/a] [/b]", "infomulti [2] [pw] [/a]", "infomulti [2] [] [/a]",
                          "infonames [2] [] [/a] [/b]", "delete [2] [pw] [/a]", "delete [2] [] [/a] [/b]",
                          "delete [2] [] [/a]", "rename [2] [] [/a] [/b]", "renameto [2] [] [3] [] [/a] [/b]"));
  // No override sends anything, so an empty server log shows that no convenience form wrote its
  // own line.
  EXPECT_TRUE(Server.Lines().empty());
}

// ---- Secrets in the traffic log ----

std::string ReadFile(const std::filesystem::path& Path) {
  // Binary mode keeps the "\n\r" line ends exactly as written to the log.
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The only test in this file that opens the log (its path is shared).
class SecretLogTest : public ::testing::Test {
 protected:
  // Removing the log after each test keeps the next run from reading earlier traffic at the same
  // shared path.
  void TearDown() override { std::filesystem::remove(LogPath); }
  std::filesystem::path LogPath = platform::ProgramDirectory() / "QuorvelTS3.log";
  FakeQueryServer Server;
};

TEST_F(SecretLogTest, KeysAndTransferKeysAreMaskedWhileTheRecordsGetThem) {
  const std::string KeyReply = Reply({"token=1ayoQOxG8r5Re78zgChvLYBWWaFWCoty0Uh+pUFk", "error id=0 msg=ok"});
  const std::string UploadReply = Reply(
      {"clientftfid=1 serverftfid=6 ftkey=Xc6M6iPyUeovzyj9 port=30033 seekpos=0", "error id=0 msg=ok"});
  const std::string DownloadReply = Reply(
      {"clientftfid=2 serverftfid=7 ftkey=Lk2\\/Hj1 port=30033 size=10", "error id=0 msg=ok"});
  TPrivilegeKeyAddResponse Key;
  TFtInitUploadResponse UploadRecord;
  TFtInitDownloadResponse DownloadRecord;
  {
    // The block closes this client, built with true as its third argument, before the log is read
    // below.
    TQuorvelTS3 Client(u"127.0.0.1", Server.Port(), true);
    // The key reply and the upload reply are both sent with ByteByByte, so masking is checked
    // under that delivery too.
    Server.Expect("privilegekeyadd tokentype=0 tokenid1=6 tokenid2=0", KeyReply, Fault::ByteByByte);
    Client.PrivilegeKeyAddTypeZero(6, u"", u"", Key);
    Server.Expect("privilegekeyuse token=1ayoQOxG8r5Re78zgChvLYBWWaFWCoty0Uh+pUFk", kOk);
    // The token from the previous reply is sent back as it came, so the masking in the log leaves
    // the stored value alone.
    Client.PrivilegeKeyUse(Key.token);
    Server.Expect("ftinitupload clientftfid=1 name=a cid=5 cpw=secret size=1 overwrite=0 resume=0", UploadReply,
                  Fault::ByteByByte);
    Client.FtInitUpload(1, u"a", 5, u"secret", 1, false, false, UploadRecord);
    Server.Expect("ftinitdownload clientftfid=2 name=a cid=5 cpw= seekpos=0", DownloadReply);
    Client.FtInitDownloadNoPassword(2, u"a", 5, 0, DownloadRecord);
  }
  // The records hold the real token and keys, with ftkey unescaped; only the log text is masked.
  EXPECT_EQ(Key.token, u"1ayoQOxG8r5Re78zgChvLYBWWaFWCoty0Uh+pUFk");
  EXPECT_EQ(UploadRecord.ftkey, u"Xc6M6iPyUeovzyj9");
  EXPECT_EQ(DownloadRecord.ftkey, u"Lk2/Hj1");
  // Sent lines and received lines alike, the transfer's password too.
  std::string Expected = "privilegekeyadd tokentype=0 tokenid1=6 tokenid2=0\n\r";
  // A received token is logged as a fixed eight stars whatever its length.
  Expected += "token=********\n\r" + kOk;
  Expected += "privilegekeyuse token=********\n\r" + kOk;
  // The sent channel password is masked in the same way as the received keys.
  Expected += "ftinitupload clientftfid=1 name=a cid=5 cpw=******** size=1 overwrite=0 resume=0\n\r";
  Expected += "clientftfid=1 serverftfid=6 ftkey=******** port=30033 seekpos=0\n\r" + kOk;
  // Even the empty cpw= is logged as stars, so the log doesn't show whether a password was given.
  Expected += "ftinitdownload clientftfid=2 name=a cid=5 cpw=******** seekpos=0\n\r";
  Expected += "clientftfid=2 serverftfid=7 ftkey=******** port=30033 size=10\n\r" + kOk;
  // The whole file must match exactly, with every sent and received line in order.
  EXPECT_EQ(ReadFile(LogPath), Expected);
}

}  // namespace
}  // namespace quorvel::testing
