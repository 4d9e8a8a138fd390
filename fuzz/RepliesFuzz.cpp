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

// Reads bit N of the two switch bytes as a flag. For example, Switches 0x0205 gives true for bits
// 0 and 9 and false for bit 1.
bool Bit(unsigned Switches, int N) { return (Switches >> N) & 1u; }

// An operation without switches that reads its reply into a fresh Record.
template <class Record, class Call>
Operation Reading(Call Read) {
  // Read is captured by copy so each Operation owns its call. The switches are ignored because
  // these records take no flags.
  return [Read](TFuzzClient& C, unsigned) {
    // The braces value-initialise the record. A plain std::int64_t therefore starts at 0 rather
    // than indeterminate before the call fills it.
    Record R{};
    Read(C, R);
  };
}

// Every operation reads one reply.
const std::vector<Operation>& Operations() {
  // Built once, on the first call. The position of each entry is what the first input byte
  // selects, so reordering the list changes which operation a stored input starts with.
  static const std::vector<Operation> kOperations = {
      [](TFuzzClient& C, unsigned S) {
        TClientListResponse R;
        // The ten flags come from bits 0 to 9. Bits 10 to 15 of the switches are not used by any
        // operation.
        C.ClientList(Bit(S, 0), Bit(S, 1), Bit(S, 2), Bit(S, 3), Bit(S, 4), Bit(S, 5), Bit(S, 6), Bit(S, 7), Bit(S, 8),
                     Bit(S, 9), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TChannelListResponse R;
        // Six flags, from bits 0 to 5.
        C.ChannelList(Bit(S, 0), Bit(S, 1), Bit(S, 2), Bit(S, 3), Bit(S, 4), Bit(S, 5), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TServerListResponse R;
        // Four flags, from bits 0 to 3.
        C.ServerList(Bit(S, 0), Bit(S, 1), Bit(S, 2), Bit(S, 3), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TPermissionListResponse R;
        C.PermissionList(Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TGenericPermListResponse R;
        // The group id stays fixed at 1. Only the last flag follows the input.
        C.ServerGroupPermList(1, Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TServerGroupClientListResponse R;
        C.ServerGroupClientList(1, Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TClientDBListResponse R;
        // The two numbers are fixed arguments. Only bit 0 varies, so the fuzzer explores the reply
        // rather than the request.
        C.ClientDBList(0, 25, Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TClientDBFindResponse R;
        C.ClientDBFind(u"a", Bit(S, 0), R);
      },
      [](TFuzzClient& C, unsigned S) {
        TLogView301Response R;
        // Bits 0 and 1 are the two flags. The numeric arguments stay fixed.
        C.LogView301(10, Bit(S, 0), Bit(S, 1), 0, R);
      },
      Reading<TServerGroupListResponse>([](TFuzzClient& C, auto& R) { C.ServerGroupList(R); }),
      Reading<TChannelGroupListResponse>([](TFuzzClient& C, auto& R) { C.ChannelGroupList(R); }),
      Reading<TChannelGroupClientListResponse>([](TFuzzClient& C, auto& R) { C.ChannelGroupClientListAll(R); }),
      Reading<TServerGroupsByClientIDResponse>([](TFuzzClient& C, auto& R) { C.ServerGroupsByClientID(1, R); }),
      Reading<TBanListResponse>([](TFuzzClient& C, auto& R) { C.BanList(R); }),
      Reading<TFtListResponse>([](TFuzzClient& C, auto& R) { C.FtList(R); }),
      Reading<TFtGetFileListResponse>([](TFuzzClient& C, auto& R) { C.FtGetFileList(1, u"", u"/", R); }),
      Reading<TFtGetFileInfoResponse>([](TFuzzClient& C, auto& R) { C.FtGetFileInfo(1, u"", u"/a", R); }),
      Reading<TBindingListResponse>([](TFuzzClient& C, auto& R) { C.BindingList(R); }),
      Reading<TServerIDGetByPortResponse>([](TFuzzClient& C, auto& R) { C.ServerIDGetByPort(9987, R); }),
      Reading<TServerTempPasswordListResponse>([](TFuzzClient& C, auto& R) { C.ServerTempPasswordList(R); }),
      Reading<TLogViewResponse>([](TFuzzClient& C, auto& R) { C.LogView(10, R); }),
      Reading<TChannelFindResponse>([](TFuzzClient& C, auto& R) { C.ChannelFind(u"a", R); }),
      Reading<TClientFindResponse>([](TFuzzClient& C, auto& R) { C.ClientFind(u"a", R); }),
      Reading<TPermIDGetByNameResponse>([](TFuzzClient& C, auto& R) { C.PermIDGetByName(u"i_icon_id", R); }),
      Reading<TPermOverviewResponse>([](TFuzzClient& C, auto& R) { C.PermOverview(1, 2, R); }),
      Reading<TPermFindResponse>([](TFuzzClient& C, auto& R) { C.PermFind(1, R); }),
      Reading<TPrivelegeKeyListResponse>([](TFuzzClient& C, auto& R) { C.PrivilegeKeyList(R); }),
      Reading<TMessageListResponse>([](TFuzzClient& C, auto& R) { C.MessageList(R); }),
      Reading<TComplainListResponse>([](TFuzzClient& C, auto& R) { C.ComplainListAll(R); }),
      Reading<TCustomSearchResponse>([](TFuzzClient& C, auto& R) { C.CustomSearch(u"a", u"b", R); }),
      Reading<TCustomInfoResponse>([](TFuzzClient& C, auto& R) { C.CustomInfo(1, R); }),
      Reading<TVersionResponse>([](TFuzzClient& C, auto& R) { C.Version(R); }),
      Reading<THostInfoResponse>([](TFuzzClient& C, auto& R) { C.HostInfo(R); }),
      Reading<TInstanceInfoResponse>([](TFuzzClient& C, auto& R) { C.InstanceInfo(R); }),
      Reading<TServerInfoResponse>([](TFuzzClient& C, auto& R) { C.ServerInfo(R); }),
      Reading<TServerInfoKickBanResponse>([](TFuzzClient& C, auto& R) { C.ServerInfoKickBan(R); }),
      Reading<TServerInfoCommandStopResponse>([](TFuzzClient& C, auto& R) { C.ServerInfoCommandStop(R); }),
      Reading<TServerInfoCommandBlockResponse>([](TFuzzClient& C, auto& R) { C.ServerInfoCommandBlock(R); }),
      Reading<TServerRequestConnectionInfoResponse>([](TFuzzClient& C, auto& R) { C.ServerRequestConnectionInfo(R); }),
      Reading<TServerCreateResponse>(
          [](TFuzzClient& C, auto& R) { C.ServerCreate({u"virtualserver_name"}, {u"a"}, R); }),
      Reading<TChannelInfoResponse>([](TFuzzClient& C, auto& R) { C.ChannelInfo(1, R); }),
      Reading<TClientInfoResponse>([](TFuzzClient& C, auto& R) { C.ClientInfo(1, R); }),
      Reading<TClientDBInfoResponse>([](TFuzzClient& C, auto& R) { C.ClientDBInfo(1, R); }),
      Reading<TClientGetIDsResponse>([](TFuzzClient& C, auto& R) { C.ClientGetIDs(u"u", R); }),
      Reading<TClientGetDBIDFromUIDResponse>([](TFuzzClient& C, auto& R) { C.ClientGetDBIDFromUID(u"u", R); }),
      Reading<TClientGetNameResponse>([](TFuzzClient& C, auto& R) { C.ClientGetNameFromUID(u"u", R); }),
      Reading<TClientGetNameResponse>([](TFuzzClient& C, auto& R) { C.ClientGetNameFromDBID(1, R); }),
      Reading<TPermGetResponse>([](TFuzzClient& C, auto& R) { C.PermGet(1, R); }),
      Reading<TMessageGetResponse>([](TFuzzClient& C, auto& R) { C.MessageGet(1, R); }),
      Reading<TBanClientResponse>([](TFuzzClient& C, auto& R) { C.BanClient(1, 0, u"", R); }),
      Reading<TPrivilegeKeyAddResponse>([](TFuzzClient& C, auto& R) { C.PrivilegeKeyAdd(false, 1, 0, u"", u"", R); }),
      Reading<TWhoAmIResponse>([](TFuzzClient& C, auto& R) { C.WhoAmI(R); }),
      Reading<TFtInitUploadResponse>(
          [](TFuzzClient& C, auto& R) { C.FtInitUpload(1, u"/a", 1, u"", 10, true, false, R); }),
      Reading<TFtInitDownloadResponse>([](TFuzzClient& C, auto& R) { C.FtInitDownload(1, u"/a", 1, u"", 0, R); }),
      Reading<std::int64_t>([](TFuzzClient& C, auto& R) { C.ServerGroupAdd(u"a", 1, R); }),
      Reading<std::int64_t>([](TFuzzClient& C, auto& R) { C.ChannelCreateProperties(u"a", {}, {}, R); }),
      [](TFuzzClient& C, unsigned) { C.ServerSnapshotCreate(false); },
      [](TFuzzClient& C, unsigned) { C.ClientSetServerQueryLogin(u"a"); },
      [](TFuzzClient& C, unsigned) { C.PermReset(); },
      [](TFuzzClient& C, unsigned) { C.Login(u"serveradmin", u"secret"); },
      // The checks on their own, over whatever reply comes.
      [](TFuzzClient& C, unsigned) {
        // The peer drops every command line, so "x" only puts the client into a state where it
        // reads a reply. The check below then reads whatever bytes come next.
        C.SendCommand(u"x", true, true);
        TError Error;
        // Reads the next reply as a query error line. Replies that are missing or malformed must
        // end in one of the exceptions Tolerate lets through.
        C.CheckError(Error);
      },
      [](TFuzzClient& C, unsigned) {
        C.SendCommand(u"x", true, true);
        TFtInitError Error;
        // The same, but through the file transfer status check, which fills a TFtInitError.
        C.CheckFtError(Error);
      },
  };
  // Returned by reference. The static vector outlives every call, so indexing it from the fuzz
  // entry point needs no copy.
  return kOperations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  // The first three bytes are the header: the operation selector and two switch bytes. An input
  // too short to hold them tests nothing and is skipped.
  if (Size < 3) return 0;
  const auto& Ops = Operations();
  // A fresh client for each input keeps buffered lines or a busy state from carrying over between
  // inputs. The peer's side is everything after the header.
  TFuzzClient Client{std::string(fuzz::Bytes(Data + 3, Size - 3))};
  // Bit 7 of the selector byte sets FIgnoreEmptyResult. That flag stays the same for all four
  // operations on this input.
  Client.FIgnoreEmptyResult = (Data[0] & 0x80) != 0;
  // Data[1] is the low byte and Data[2] the high byte. For example, 0x05 and 0x02 give 0x0205.
  unsigned Switches = static_cast<unsigned>(Data[1] | (Data[2] << 8));  // two bytes, never negative
  // The low seven bits pick the starting operation, modulo the list size. For example, Data[0] =
  // 0x85 sets FIgnoreEmptyResult and starts at entry 5, ServerGroupClientList.
  std::size_t First = (Data[0] & 0x7F) % Ops.size();
  // Runs four operations in a row, each reading the next reply from the same remaining bytes. The
  // modulo wraps from the last entry back to entry 0.
  for (std::size_t I = 0; I < 4; ++I) {
    // Tolerate swallows only the exceptions a reply may rightly cause. Any other exception escapes
    // to the fuzzer as a finding.
    fuzz::Tolerate([&] { Ops[(First + I) % Ops.size()](Client, Switches); });
    // Even after an exception, the client must be idle. Otherwise the next operation would start
    // on a client still marked busy.
    QUORVEL_FUZZ_CHECK(!Client.FBusy);
  }
  // libFuzzer expects 0 for an input that was processed. Failed checks abort instead of returning.
  return 0;
}
