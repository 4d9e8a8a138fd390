// Channel groups and their members.
#include "commands/GroupKinds.h"
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using quorvel::groups::kChannelGroups;

// A negative filter value means "no filter".
constexpr std::int64_t kNoFilter = -1;

// A helper shared across group kinds builds these columns from kChannelGroups and the member that
// takes the group id.
const auto kChannelGroupListColumns = quorvel::groups::ListColumns<TChannelGroupListResponse>(
    kChannelGroups, &TChannelGroupListResponse::cgid);

const quorvel::TColumn<TChannelGroupClientListResponse> kChannelGroupClientColumns[] = {
    {u"cid", &TChannelGroupClientListResponse::cid},
    {u"cldbid", &TChannelGroupClientListResponse::cldbid},
    {u"cgid", &TChannelGroupClientListResponse::cgid},
};

}  // namespace

void TQuorvelTS3::ChannelGroupList(TChannelGroupListResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"channelgrouplist"));
  // One row per data entry of the reply.
  quorvel::ReadColumns(*this, DataEntries(), Response, kChannelGroupListColumns);
}

void TQuorvelTS3::ChannelGroupAdd(const std::u16string& Name, std::uint8_t GroupType, std::int64_t& CGID) {
  ExecuteCreate(quorvel::groups::AddLine(*this, kChannelGroups, Name, GroupType));
  // The new group's id is read under kChannelGroups.Id, the same key the helpers use for channel
  // groups.
  CGID = ReadDataInt64(kChannelGroups.Id);
}

void TQuorvelTS3::ChannelGroupDel(std::int64_t CGID, bool Force) {
  Execute(quorvel::groups::DelLine(*this, kChannelGroups, CGID, Force));
}

void TQuorvelTS3::ChannelGroupCopy(std::int64_t SCGID, std::int64_t TCGID, const std::u16string& Name,
                                   std::uint8_t GroupType, std::int64_t& CGID) {
  Execute(quorvel::groups::CopyLine(*this, kChannelGroups, SCGID, TCGID, Name, GroupType));
  // The copy's reply also gives a group id, which is read into CGID the same way as after an add.
  CGID = ReadDataInt64(kChannelGroups.Id);
}

void TQuorvelTS3::ChannelGroupRename(std::int64_t CGID, const std::u16string& Name) {
  Execute(quorvel::groups::RenameLine(*this, kChannelGroups, CGID, Name));
}

void TQuorvelTS3::ChannelGroupClientListAll(TChannelGroupClientListResponse& Response) {
  // All three filters are -1, so no key is added and the line is the bare command.
  ChannelGroupClientList(kNoFilter, kNoFilter, kNoFilter, Response);
}

void TQuorvelTS3::ChannelGroupClientListByChannelAndGroup(std::int64_t Cid, std::int64_t CGID,
                                                          TChannelGroupClientListResponse& Response) {
  ChannelGroupClientList(Cid, kNoFilter, CGID, Response);
}

void TQuorvelTS3::ChannelGroupClientListByClient(std::int64_t ClDBID, TChannelGroupClientListResponse& Response) {
  ChannelGroupClientList(kNoFilter, ClDBID, kNoFilter, Response);
}

void TQuorvelTS3::ChannelGroupClientList(std::int64_t Cid, std::int64_t ClDBID, std::int64_t CGID,
                                         TChannelGroupClientListResponse& Response) {
  // A filter is sent only when it is above kNoFilter. So -1 or any lower value drops the filter,
  // while 0 is sent. With Cid 7, ClDBID -1 and CGID 3, only cid=7 and cgid=3 are added.
  Execute(quorvel::TCommandLine(*this, u"channelgroupclientlist")
              .ParamIf(Cid > kNoFilter, u"cid", Cid)
              .ParamIf(ClDBID > kNoFilter, u"cldbid", ClDBID)
              .ParamIf(CGID > kNoFilter, u"cgid", CGID));
  // Each row holds a channel, a database client and a group.
  quorvel::ReadColumns(*this, DataEntries(), Response, kChannelGroupClientColumns);
}

void TQuorvelTS3::SetClientChannelGroup(std::int64_t CGID, std::int64_t Cid, std::int64_t ClDBID) {
  // Unlike the list, this command always sends all three ids.
  Execute(quorvel::TCommandLine(*this, u"setclientchannelgroup")
              .Param(u"cgid", CGID)
              .Param(u"cid", Cid)
              .Param(u"cldbid", ClDBID));
}
