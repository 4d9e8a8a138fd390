// Reading every kind of reply: list replies, single-entry replies, error lines
// and file transfer status lines, from arbitrary bytes.
//
// Input: a byte that picks the first operation (bit 7 sets FIgnoreEmptyResult),
// two bytes of switches for the list operations that take them, then the
// peer's bytes. Up to four operations run one after another on the same client,
// each reading the next reply; each must end normally or in an exception a reply
// may rightly cause, with the client idle afterwards.
#include <functional>
#include <vector>

#include "fuzz/FuzzClient.h"

namespace {

using quorvel::fuzz::TFuzzClient;
using Operation = std::function<void(TFuzzClient&, unsigned Switches)>;

bool Bit(unsigned Switches, int N) { return (Switches >> N) & 1u; }

// Every operation reads one reply.
const std::vector<Operation>& Operations() {
  static const std::vector<Operation> kOperations = {
      [](TFuzzClient& C, unsigned S) {
        TClientListResponse R;
        C.ClientList(Bit(S, 0), Bit(S, 1), Bit(S, 2), Bit(S, 3), Bit(S, 4), Bit(S, 5), Bit(S, 6), Bit(S, 7), Bit(S, 8),
                     Bit(S, 9), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TChannelListResponse R;
        C.ChannelList(Bit(S, 0), Bit(S, 1), Bit(S, 2), Bit(S, 3), Bit(S, 4), Bit(S, 5), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TServerListResponse R;
        C.ServerList(Bit(S, 0), Bit(S, 1), Bit(S, 2), Bit(S, 3), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TPermissionListResponse R;
        C.PermissionList(Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TGenericPermListResponse R;
        C.ServerGroupPermList(1, Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TServerGroupClientListResponse R;
        C.ServerGroupClientList(1, Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TClientDBListResponse R;
        C.ClientDBList(0, 25, Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TClientDBFindResponse R;
        C.ClientDBFind(u"a", Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TLogView301Response R;
        C.LogView301(10, Bit(S, 0), Bit(S, 1), 0, R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerGroupListResponse R;
        C.ServerGroupList(R);
      },
      [](TFuzzClient& C, unsigned) {
        TChannelGroupListResponse R;
        C.ChannelGroupList(R);
      },
      [](TFuzzClient& C, unsigned) {
        TChannelGroupClientListResponse R;
        C.ChannelGroupClientListAll(R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerGroupsByClientIDResponse R;
        C.ServerGroupsByClientID(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TBanListResponse R;
        C.BanList(R);
      },
      [](TFuzzClient& C, unsigned) {
        TFtListResponse R;
        C.FtList(R);
      },
      [](TFuzzClient& C, unsigned) {
        TFtGetFileListResponse R;
        C.FtGetFileList(1, u"", u"/", R);
      },
      [](TFuzzClient& C, unsigned) {
        TFtGetFileInfoResponse R;
        C.FtGetFileInfo(1, u"", u"/a", R);
      },
      [](TFuzzClient& C, unsigned) {
        TBindingListResponse R;
        C.BindingList(R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerIDGetByPortResponse R;
        C.ServerIDGetByPort(9987, R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerTempPasswordListResponse R;
        C.ServerTempPasswordList(R);
      },
      [](TFuzzClient& C, unsigned) {
        TLogViewResponse R;
        C.LogView(10, R);
      },
      [](TFuzzClient& C, unsigned) {
        TChannelFindResponse R;
        C.ChannelFind(u"a", R);
      },
      [](TFuzzClient& C, unsigned) {
        TClientFindResponse R;
        C.ClientFind(u"a", R);
      },
      [](TFuzzClient& C, unsigned) {
        TPermIDGetByNameResponse R;
        C.PermIDGetByName(u"i_icon_id", R);
      },
      [](TFuzzClient& C, unsigned) {
        TPermOverviewResponse R;
        C.PermOverview(1, 2, R);
      },
      [](TFuzzClient& C, unsigned) {
        TPermFindResponse R;
        C.PermFind(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TPrivelegeKeyListResponse R;
        C.PrivilegeKeyList(R);
      },
      [](TFuzzClient& C, unsigned) {
        TMessageListResponse R;
        C.MessageList(R);
      },
      [](TFuzzClient& C, unsigned) {
        TComplainListResponse R;
        C.ComplainListAll(R);
      },
      [](TFuzzClient& C, unsigned) {
        TCustomSearchResponse R;
        C.CustomSearch(u"a", u"b", R);
      },
      [](TFuzzClient& C, unsigned) {
        TCustomInfoResponse R;
        C.CustomInfo(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TVersionResponse R;
        C.Version(R);
      },
      [](TFuzzClient& C, unsigned) {
        THostInfoResponse R;
        C.HostInfo(R);
      },
      [](TFuzzClient& C, unsigned) {
        TInstanceInfoResponse R;
        C.InstanceInfo(R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerInfoResponse R;
        C.ServerInfo(R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerInfoKickBanResponse R;
        C.ServerInfoKickBan(R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerInfoCommandStopResponse R;
        C.ServerInfoCommandStop(R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerInfoCommandBlockResponse R;
        C.ServerInfoCommandBlock(R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerRequestConnectionInfoResponse R;
        C.ServerRequestConnectionInfo(R);
      },
      [](TFuzzClient& C, unsigned) {
        TServerCreateResponse R;
        C.ServerCreate({u"virtualserver_name"}, {u"a"}, R);
      },
      [](TFuzzClient& C, unsigned) {
        TChannelInfoResponse R;
        C.ChannelInfo(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TClientInfoResponse R;
        C.ClientInfo(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TClientDBInfoResponse R;
        C.ClientDBInfo(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TClientGetIDsResponse R;
        C.ClientGetIDs(u"u", R);
      },
      [](TFuzzClient& C, unsigned) {
        TClientGetDBIDFromUIDResponse R;
        C.ClientGetDBIDFromUID(u"u", R);
      },
      [](TFuzzClient& C, unsigned) {
        TClientGetNameResponse R;
        C.ClientGetNameFromUID(u"u", R);
      },
      [](TFuzzClient& C, unsigned) {
        TClientGetNameResponse R;
        C.ClientGetNameFromDBID(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TPermGetResponse R;
        C.PermGet(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TMessageGetResponse R;
        C.MessageGet(1, R);
      },
      [](TFuzzClient& C, unsigned) {
        TBanClientResponse R;
        C.BanClient(1, 0, u"", R);
      },
      [](TFuzzClient& C, unsigned) {
        TPrivilegeKeyAddResponse R;
        C.PrivilegeKeyAdd(false, 1, 0, u"", u"", R);
      },
      [](TFuzzClient& C, unsigned) {
        TWhoAmIResponse R;
        C.WhoAmI(R);
      },
      [](TFuzzClient& C, unsigned) {
        TFtInitUploadResponse R;
        C.FtInitUpload(1, u"/a", 1, u"", 10, true, false, R);
      },
      [](TFuzzClient& C, unsigned) {
        TFtInitDownloadResponse R;
        C.FtInitDownload(1, u"/a", 1, u"", 0, R);
      },
      [](TFuzzClient& C, unsigned) {
        std::int64_t Id = 0;
        C.ServerGroupAdd(u"a", 1, Id);
      },
      [](TFuzzClient& C, unsigned) {
        std::int64_t Cid = 0;
        C.ChannelCreateProperties(u"a", {}, {}, Cid);
      },
      [](TFuzzClient& C, unsigned) { C.ServerSnapshotCreate(false); },
      [](TFuzzClient& C, unsigned) { C.ClientSetServerQueryLogin(u"a"); },
      [](TFuzzClient& C, unsigned) { C.PermReset(); },
      [](TFuzzClient& C, unsigned) { C.Login(u"serveradmin", u"secret"); },
      // The checks on their own, over whatever reply comes.
      [](TFuzzClient& C, unsigned) {
        C.SendCommand(u"x", true, true);
        TError Error;
        C.CheckError(Error);
      },
      [](TFuzzClient& C, unsigned) {
        C.SendCommand(u"x", true, true);
        TFtInitError Error;
        C.CheckFtError(Error);
      },
  };
  return kOperations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  if (Size < 3) return 0;
  const auto& Ops = Operations();
  TFuzzClient Client{std::string(fuzz::Bytes(Data + 3, Size - 3))};
  Client.FIgnoreEmptyResult = (Data[0] & 0x80) != 0;
  unsigned Switches = static_cast<unsigned>(Data[1] | (Data[2] << 8));  // two bytes, never negative
  std::size_t First = (Data[0] & 0x7F) % Ops.size();
  for (std::size_t I = 0; I < 4; ++I) {
    fuzz::Tolerate([&] { Ops[(First + I) % Ops.size()](Client, Switches); });
    QUORVEL_FUZZ_CHECK(!Client.FBusy);
  }
  return 0;
}
