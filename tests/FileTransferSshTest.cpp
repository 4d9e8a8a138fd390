// A file transfer whose query runs over SSH through the real sshd: the init
// commands cross the SSH channel, the bytes go over plain TCP to the SSH host.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "tests/FakeTransferServer.h"
#include "tests/QueryTest.h"
#include "tests/SshServer.h"
#include "transfer/FileTransfer.h"

namespace quorvel::testing {
namespace {

// The init commands go through the SSH channel to the fake query server, while the bytes take a
// direct TCP connection to the transfer server on the SSH host.
TEST(FileTransferSshTest, TheBytesGoOverTcpToTheSshHost) {
  FakeQueryServer Server{ServerQueryGreeting()};
  SshServer Sshd{Server.Port()};
  QUORVEL_REQUIRE_SSHD(Sshd);
  FakeTransferServer Data;
  // known_hosts holds the test server's own host key, so the client can check the host it connects
  // to.
  std::ofstream(Sshd.Directory() / "known_hosts") << Sshd.KnownHostsLine(Sshd.HostKey());
  TSshOptions Options;
  Options.Host = u"127.0.0.1";
  Options.Port = Sshd.Port();
  Options.LoginName = U16(SshServer::kUser);
  Options.Password = U16(Sshd.Password());
  Options.KnownHostsFile = Sshd.Directory() / "known_hosts";
  TQuorvelTS3 Client(Options, false);
  // The transfer address comes from the query host, here the SSH host.
  EXPECT_EQ(Client.QueryHost(), u"127.0.0.1");

  const std::string Key = "S5hTr4nsf3rK3yS5hTr4nsf3rK3yS5hT";
  const std::string Bytes(300000, 's');
  // The download is expected to use the id after the current one, cast to uint16 so it wraps at
  // 65535 as clientftfid does.
  std::string Id = std::to_string(static_cast<std::uint16_t>(TFileTransfer::NextTransferId() + 1));
  Server.Expect("ftinitdownload clientftfid=" + Id + " name=\\/f cid=5 cpw= seekpos=0",
                Reply({"clientftfid=" + Id + " serverftfid=7 ftkey=" + Key + " port=" + std::to_string(Data.Port()) +
                           " size=300000 ip=0.0.0.0,::",
                       "error id=0 msg=ok"}));
  // The data server hands out Bytes only to a connection that presents this key.
  Data.ServeDownload(Key, Bytes);
  std::ostringstream Out;
  TFileTransfer(Client).Download(5, u"", u"/f", Out);
  EXPECT_TRUE(Out.str() == Bytes);

  // The upload takes the next id after the download's.
  Id = std::to_string(static_cast<std::uint16_t>(std::stoi(Id) + 1));
  Server.Expect("ftinitupload clientftfid=" + Id + " name=\\/f cid=5 cpw= size=300000 overwrite=1 resume=0",
                Reply({"clientftfid=" + Id + " serverftfid=8 ftkey=" + Key + " port=" + std::to_string(Data.Port()) +
                           " seekpos=0",
                       "error id=0 msg=ok"}));
  Data.TakeUpload(Key);
  std::istringstream In(Bytes);
  TUploadOptions Replace;
  Replace.Overwrite = true;
  TFileTransfer(Client).Upload(5, u"", u"/f", In, 300000, Replace);
  // The upload runs on the server's side, so the checks wait until it is done before reading what
  // arrived.
  ASSERT_TRUE(Data.WaitUntilDone());
  EXPECT_TRUE(Data.Uploaded() == Bytes);
  EXPECT_TRUE(Data.KeysRight());
  // Zero pending shows that both expected init lines were consumed.
  EXPECT_EQ(Server.Pending(), 0u);
}

}  // namespace
}  // namespace quorvel::testing
