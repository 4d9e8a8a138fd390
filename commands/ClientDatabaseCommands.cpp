// The client database: listing, reading, finding, editing and deleting stored
// clients, translating between unique identifiers, database ids and names; and
// the custom properties stored for database clients.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using L = TClientDBListResponse;
// Read per entry. count is not among these columns, because ReadSingleValue reads it once.
const quorvel::TColumn<L> kClientDBListColumns[] = {
    {u"cldbid", &L::cldbid},
    {u"client_unique_identifier", &L::client_unique_identifier},
    {u"client_nickname", &L::client_nickname},
    {u"client_created", &L::client_created},
    {u"client_lastconnected", &L::client_lastconnected},
    {u"client_totalconnections", &L::client_totalconnections},
    {u"client_description", &L::client_description},
    {u"client_lastip", &L::client_lastip},
};

using I = TClientDBInfoResponse;
// Single-record fields, read with ReadFields after clientdbinfo.
const quorvel::TField<I> kClientDBInfoFields[] = {
    {u"client_unique_identifier", &I::client_unique_identifier},
    {u"client_nickname", &I::client_nickname},
    {u"client_database_id", &I::client_database_id},
    {u"client_created", &I::client_created},
    {u"client_lastconnected", &I::client_lastconnected},
    {u"client_totalconnections", &I::client_totalconnections},
    {u"client_description", &I::client_description},
    {u"client_month_bytes_uploaded", &I::client_month_bytes_uploaded},
    {u"client_month_bytes_downloaded", &I::client_month_bytes_downloaded},
    {u"client_total_bytes_uploaded", &I::client_total_bytes_uploaded},
    {u"client_total_bytes_downloaded", &I::client_total_bytes_downloaded},
    {u"client_icon_id", &I::client_icon_id},
    {u"client_base64HashClientUID", &I::client_base64HashClientUID},
    {u"client_lastip", &I::client_lastip},
};

// The find gives only database ids, one per matching entry.
const quorvel::TColumn<TClientDBFindResponse> kClientDBFindColumns[] = {
    {u"cldbid", &TClientDBFindResponse::cldbid},
};

const quorvel::TColumn<TClientGetIDsResponse> kClientGetIDsColumns[] = {
    {u"cluid", &TClientGetIDsResponse::cluid},
    {u"cldbid", &TClientGetIDsResponse::cldbid},
    {u"name", &TClientGetIDsResponse::name},
};

// Read as one record, while kClientGetIDsColumns reads the same ids per entry.
const quorvel::TField<TClientGetDBIDFromUIDResponse> kClientGetDBIDFields[] = {
    {u"cluid", &TClientGetDBIDFromUIDResponse::cluid},
    {u"cldbid", &TClientGetDBIDFromUIDResponse::cldbid},
};

// Shared by ClientGetNameFromUID and ClientGetNameFromDBID, whose replies carry the same three
// keys.
const quorvel::TField<TClientGetNameResponse> kClientGetNameFields[] = {
    {u"cluid", &TClientGetNameResponse::cluid},
    {u"cldbid", &TClientGetNameResponse::cldbid},
    {u"name", &TClientGetNameResponse::name},
};

const quorvel::TColumn<TCustomSearchResponse> kCustomSearchColumns[] = {
    {u"cldbid", &TCustomSearchResponse::cldbid},
    {u"ident", &TCustomSearchResponse::ident},
    {u"value", &TCustomSearchResponse::value},
};

// Per entry these read only ident and value; cldbid comes once and is read separately.
const quorvel::TColumn<TCustomInfoResponse> kCustomInfoColumns[] = {
    {u"ident", &TCustomInfoResponse::ident},
    {u"value", &TCustomInfoResponse::value},
};

// A single value that the server gives once, in one of the entries: read from
// the first entry that carries it, so that a value ending its entry does not run
// on into the next one. Without such an entry it is the sentinel for a missing key.
std::int64_t ReadSingleValue(TQuorvelTS3& Client, const std::u16string& Key,
                             const std::vector<std::u16string>& Entries) {
  // FindValue only tests whether the key is in the entry; the value is then read from that entry
  // alone. With the entries "count=120 cldbid=1" and "cldbid=2", count is read as 120 from the
  // first entry only.
  for (const std::u16string& Entry : Entries)
    if (quorvel::codec::FindValue(Key, Entry)) return Client.ReadInt64(Key, Entry);
  // When no entry has the key, reading from an empty string gives the reader's missing-key value.
  return Client.ReadInt64(Key, std::u16string());
}

}  // namespace

void TQuorvelTS3::ClientDBList(std::int64_t Start, std::int64_t Duration, bool WithCount,
                               TClientDBListResponse& Response) {
  // The -count switch is added only when WithCount is true.
  Execute(quorvel::TCommandLine(*this, u"clientdblist")
              .Param(u"start", Start)
              .Param(u"duration", Duration)
              .Append(u" -count", WithCount));
  // The entries are copied once because both the count and the columns read them.
  const std::vector<std::u16string> Entries = DataEntries();
  // Without -count no entry carries count, so it gets the missing-key value.
  Response.count = ReadSingleValue(*this, u"count", Entries);
  quorvel::ReadColumns(*this, Entries, Response, kClientDBListColumns);
}

void TQuorvelTS3::ClientDBInfo(std::int64_t ClientDBID, TClientDBInfoResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"clientdbinfo").Param(u"cldbid", ClientDBID));
  quorvel::ReadFields(*this, Response, kClientDBInfoFields);
}

void TQuorvelTS3::ClientDBFind(const std::u16string& Pattern, bool ByUid, TClientDBFindResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"clientdbfind").Param(u"pattern", Pattern).Append(u" -uid", ByUid));
  quorvel::ReadColumns(*this, DataEntries(), Response, kClientDBFindColumns);
}

void TQuorvelTS3::ClientDBEdit(std::int64_t ClientDBID, const std::u16string& Key, const std::u16string& Value) {
  // Sent as one-item key and value lists through the properties form.
  ClientDBEditProperties(ClientDBID, {Key}, {Value});
}

void TQuorvelTS3::ClientDBEditProperties(std::int64_t ClientDBID, const std::vector<std::u16string>& Keys,
                                         const std::vector<std::u16string>& Values) {
  // Here the start of the line is passed as a command line with cldbid already set.
  EditProperties(quorvel::TCommandLine(*this, u"clientdbedit").Param(u"cldbid", ClientDBID), Keys, Values);
}

void TQuorvelTS3::ClientDBDelete(std::int64_t ClientDBID) {
  Execute(quorvel::TCommandLine(*this, u"clientdbdelete").Param(u"cldbid", ClientDBID));
}

void TQuorvelTS3::ClientGetIDs(const std::u16string& ClientUid, TClientGetIDsResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"clientgetids").Param(u"cluid", ClientUid));
  // Each reply entry becomes one row with its unique id, database id and name.
  quorvel::ReadColumns(*this, DataEntries(), Response, kClientGetIDsColumns);
}

void TQuorvelTS3::ClientGetDBIDFromUID(const std::u16string& ClientUid, TClientGetDBIDFromUIDResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"clientgetdbidfromuid").Param(u"cluid", ClientUid));
  quorvel::ReadFields(*this, Response, kClientGetDBIDFields);
}

void TQuorvelTS3::ClientGetNameFromUID(const std::u16string& ClientUid, TClientGetNameResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"clientgetnamefromuid").Param(u"cluid", ClientUid));
  quorvel::ReadFields(*this, Response, kClientGetNameFields);
}

void TQuorvelTS3::ClientGetNameFromDBID(std::int64_t ClientDBID, TClientGetNameResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"clientgetnamefromdbid").Param(u"cldbid", ClientDBID));
  // Uses the same fields as the lookup by unique id; only the key sent differs.
  quorvel::ReadFields(*this, Response, kClientGetNameFields);
}

void TQuorvelTS3::CustomSearch(const std::u16string& Ident, const std::u16string& Pattern,
                               TCustomSearchResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"customsearch").Param(u"ident", Ident).Param(u"pattern", Pattern));
  // Each match becomes one row with its database id, ident and value.
  quorvel::ReadColumns(*this, DataEntries(), Response, kCustomSearchColumns);
}

void TQuorvelTS3::CustomInfo(std::int64_t ClientDBID, TCustomInfoResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"custominfo").Param(u"cldbid", ClientDBID));
  const std::vector<std::u16string> Entries = DataEntries();
  // The database id is given once. The ident and value rows are then read from the same entries.
  Response.cldbid = ReadSingleValue(*this, u"cldbid", Entries);
  quorvel::ReadColumns(*this, Entries, Response, kCustomInfoColumns);
}
