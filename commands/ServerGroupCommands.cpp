// Server groups and their members.
#include "commands/GroupKinds.h"
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using quorvel::groups::kServerGroups;

// This bit is shared by the " -names" switch and the columns that come with it.
constexpr unsigned kNames = 1u << 0;

// Each switch pairs its text with its bit; AppendSwitches takes one flag per entry, in this order.
constexpr quorvel::TSwitch kServerGroupClientSwitches[] = {{u" -names", kNames}};

// Built once, from the server group kind description, with sgid as the id member.
const auto kServerGroupListColumns = quorvel::groups::ListColumns<TServerGroupListResponse>(
    kServerGroups, &TServerGroupListResponse::sgid);

// The nickname and unique identifier columns carry kNames, which ties them to the " -names"
// switch; cldbid carries no bit.
const quorvel::TColumn<TServerGroupClientListResponse> kServerGroupClientColumns[] = {
    {u"cldbid", &TServerGroupClientListResponse::cldbid},
    {u"client_nickname", &TServerGroupClientListResponse::client_nickname, kNames},
    {u"client_unique_identifier", &TServerGroupClientListResponse::client_unique_identifier, kNames},
};

const quorvel::TColumn<TServerGroupsByClientIDResponse> kServerGroupsByClientColumns[] = {
    {u"name", &TServerGroupsByClientIDResponse::name},
    {u"sgid", &TServerGroupsByClientIDResponse::sgid},
    {u"cldbid", &TServerGroupsByClientIDResponse::cldbid},
};

}  // namespace

void TQuorvelTS3::ServerGroupList(TServerGroupListResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"servergrouplist"));
  quorvel::ReadColumns(*this, DataEntries(), Response, kServerGroupListColumns);
}

void TQuorvelTS3::ServerGroupAdd(const std::u16string& Name, std::uint8_t GroupType, std::int64_t& SGID) {
  ExecuteCreate(quorvel::groups::AddLine(*this, kServerGroups, Name, GroupType));
  // The new group's id is read from the reply data under the id key of the server group kind.
  SGID = ReadDataInt64(kServerGroups.Id);
}

void TQuorvelTS3::ServerGroupDel(std::int64_t SGID, bool Force) {
  Execute(quorvel::groups::DelLine(*this, kServerGroups, SGID, Force));
}

void TQuorvelTS3::ServerGroupCopy(std::int64_t SSGID, std::int64_t TSGID, const std::u16string& Name,
                                  std::uint8_t GroupType, std::int64_t& SGID) {
  Execute(quorvel::groups::CopyLine(*this, kServerGroups, SSGID, TSGID, Name, GroupType));
  // As in ServerGroupAdd, the resulting id is read under that same key.
  SGID = ReadDataInt64(kServerGroups.Id);
}

void TQuorvelTS3::ServerGroupRename(std::int64_t SGID, const std::u16string& Name) {
  Execute(quorvel::groups::RenameLine(*this, kServerGroups, SGID, Name));
}

void TQuorvelTS3::ServerGroupAddClient(std::int64_t SGID, std::int64_t ClDBID) {
  Execute(quorvel::TCommandLine(*this, u"servergroupaddclient").Param(u"sgid", SGID).Param(u"cldbid", ClDBID));
}

void TQuorvelTS3::ServerGroupDelClient(std::int64_t SGID, std::int64_t ClDBID) {
  Execute(quorvel::TCommandLine(*this, u"servergroupdelclient").Param(u"sgid", SGID).Param(u"cldbid", ClDBID));
}

void TQuorvelTS3::ServerGroupClientList(std::int64_t SGID, bool Names, TServerGroupClientListResponse& Response) {
  quorvel::TCommandLine Line(*this, u"servergroupclientlist");
  Line.Param(u"sgid", SGID);
  // Appends " -names" only when Names is true. The returned bits go to ReadColumns together with
  // the column table.
  const unsigned Wanted = quorvel::AppendSwitches(Line, kServerGroupClientSwitches, {Names});
  Execute(Line);
  quorvel::ReadColumns(*this, DataEntries(), Response, kServerGroupClientColumns, Wanted);
}

void TQuorvelTS3::ServerGroupsByClientID(std::int64_t ClDBID, TServerGroupsByClientIDResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"servergroupsbyclientid").Param(u"cldbid", ClDBID));
  quorvel::ReadColumns(*this, DataEntries(), Response, kServerGroupsByClientColumns);
}
