// The permission catalogue: every permission with its id, name and
// description, ids by name, the overview of one client in one channel, who holds
// a permission, and resetting all permissions.
#include <algorithm>

#include "commands/PermissionArguments.h"
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using quorvel::permissions::PermArguments;

// Pairs each permission entry's reply key with the response member it fills. PermissionList
// applies it only to the entries left after the leading group entries are split off.
const quorvel::TColumn<TPermissionListResponse> kPermissionColumns[] = {
    {u"permid", &TPermissionListResponse::permid},
    {u"permname", &TPermissionListResponse::permname},
    {u"permdesc", &TPermissionListResponse::permdesc},
};

// The only column of the group entries. It is applied only to the leading entries that begin with
// "group_id_end".
const quorvel::TColumn<TPermissionListResponse> kPermissionGroupColumns[] = {
    {u"group_id_end", &TPermissionListResponse::group_id_end},
};

const quorvel::TColumn<TPermIDGetByNameResponse> kPermIDGetByNameColumns[] = {
    {u"permsid", &TPermIDGetByNameResponse::permsid},
    {u"permid", &TPermIDGetByNameResponse::permid},
};

// An overview entry is a find entry with the setting's value and flags added.
template <class Record>
std::vector<quorvel::TColumn<Record>> HolderColumns() {
  // A function template, so the same four keys t, id1, id2 and p bind to the members of whichever
  // record is named. The record must declare all four members or the call does not compile.
  return {{u"t", &Record::t}, {u"id1", &Record::id1}, {u"id2", &Record::id2}, {u"p", &Record::p}};
}

const std::vector<quorvel::TColumn<TPermFindResponse>> kPermFindColumns = HolderColumns<TPermFindResponse>();

// An immediately called lambda lets the const table start from the shared four columns and append
// v, n and s after them, giving seven columns in the order t, id1, id2, p, v, n, s.
const std::vector<quorvel::TColumn<TPermOverviewResponse>> kPermOverviewColumns = [] {
  auto Columns = HolderColumns<TPermOverviewResponse>();
  Columns.insert(
      Columns.end(),
      {{u"v", &TPermOverviewResponse::v}, {u"n", &TPermOverviewResponse::n}, {u"s", &TPermOverviewResponse::s}});
  return Columns;
}();

// Serves both the id and the name overviews: PermArguments picks "permid" or "permsid" from the
// element type of Perms. No pieces are asked for, so only ids or names are written; ids {5, 9}
// give "permid=5|permid=9" after the cid and cldbid arguments.
template <class Perm>
std::u16string OverviewLine(TQuorvelTS3& Client, std::int64_t Cid, std::int64_t ClDBID,
                            const std::vector<Perm>& Perms) {
  return quorvel::TCommandLine(Client, u"permoverview")
      .Param(u"cid", Cid)
      .Param(u"cldbid", ClDBID)
      .Append(u" ")
      .Append(PermArguments(Client, Perms));
}

}  // namespace

// " -new" is appended only when New is true.
void TQuorvelTS3::PermissionList(bool New, TPermissionListResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"permissionlist").Append(u" -new", New));
  // Copied into a local vector because the group entries are erased from it below.
  std::vector<std::u16string> Entries = DataEntries();
  // The leading entries that begin with "group_id_end" are group entries; the
  // first one that does not begins the permissions.
  auto Permissions = std::find_if_not(Entries.begin(), Entries.end(),
                                      [](const std::u16string& Entry) { return Entry.starts_with(u"group_id_end"); });
  // The group entries are copied out before the erase, which removes them and invalidates
  // Permissions. For example, two "group_id_end" entries followed by three others leave two in
  // Groups and three in Entries. With no leading group entry, Groups is empty and every entry is
  // read as a permission.
  const std::vector<std::u16string> Groups(Entries.begin(), Permissions);
  Entries.erase(Entries.begin(), Permissions);
  quorvel::ReadColumns(*this, Groups, Response, kPermissionGroupColumns);
  quorvel::ReadColumns(*this, Entries, Response, kPermissionColumns);
}

// The names become escaped "permsid" entries joined by "|", appended after the command word and
// its trailing space.
void TQuorvelTS3::PermIDGetByName(const std::vector<std::u16string>& PermSids, TPermIDGetByNameResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"permidgetbyname ").Append(PermArguments(*this, PermSids)));
  quorvel::ReadColumns(*this, DataEntries(), Response, kPermIDGetByNameColumns);
}

void TQuorvelTS3::PermIDGetByName(const std::u16string& PermSid, TPermIDGetByNameResponse& Response) {
  PermIDGetByName(std::vector<std::u16string>{PermSid}, Response);
}

void TQuorvelTS3::PermOverview(std::int64_t Cid, std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs,
                               TPermOverviewResponse& Response) {
  Execute(OverviewLine(*this, Cid, ClDBID, PermIDs));
  quorvel::ReadColumns(*this, DataEntries(), Response, kPermOverviewColumns);
}

// Same as the id form, except that a vector of names makes the entries "permsid".
void TQuorvelTS3::PermOverviewBySid(std::int64_t Cid, std::int64_t ClDBID, const std::vector<std::u16string>& PermSids,
                                    TPermOverviewResponse& Response) {
  Execute(OverviewLine(*this, Cid, ClDBID, PermSids));
  quorvel::ReadColumns(*this, DataEntries(), Response, kPermOverviewColumns);
}

void TQuorvelTS3::PermOverview(std::int64_t Cid, std::int64_t ClDBID, std::int64_t PermID,
                               TPermOverviewResponse& Response) {
  PermOverview(Cid, ClDBID, std::vector<std::int64_t>{PermID}, Response);
}

void TQuorvelTS3::PermOverviewBySid(std::int64_t Cid, std::int64_t ClDBID, const std::u16string& PermSid,
                                    TPermOverviewResponse& Response) {
  PermOverviewBySid(Cid, ClDBID, std::vector<std::u16string>{PermSid}, Response);
}

// With no permissions given, a single entry "permid=0" is sent.
void TQuorvelTS3::PermOverview(std::int64_t Cid, std::int64_t ClDBID, TPermOverviewResponse& Response) {
  PermOverview(Cid, ClDBID, std::vector<std::int64_t>{0}, Response);
}

// Find sends only ids and reads the four shared columns, without the value and flags of an
// overview.
void TQuorvelTS3::PermFind(const std::vector<std::int64_t>& PermIDs, TPermFindResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"permfind ").Append(PermArguments(*this, PermIDs)));
  quorvel::ReadColumns(*this, DataEntries(), Response, kPermFindColumns);
}

void TQuorvelTS3::PermFindBySid(const std::vector<std::u16string>& PermSids, TPermFindResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"permfind ").Append(PermArguments(*this, PermSids)));
  quorvel::ReadColumns(*this, DataEntries(), Response, kPermFindColumns);
}

void TQuorvelTS3::PermFind(std::int64_t PermID, TPermFindResponse& Response) {
  PermFind(std::vector<std::int64_t>{PermID}, Response);
}

void TQuorvelTS3::PermFindBySid(const std::u16string& PermSid, TPermFindResponse& Response) {
  PermFindBySid(std::vector<std::u16string>{PermSid}, Response);
}

// Returns the value that follows the key "token" in the reply data.
std::u16string TQuorvelTS3::PermReset() {
  Execute(quorvel::TCommandLine(*this, u"permreset"));
  return ReadDataString(u"token");
}
