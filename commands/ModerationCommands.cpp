// Privilege keys, offline messages, complaints and bans.
#include "query/CommandLine.h"
#include "query/Machinery.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using quorvel::TColumn;
using quorvel::TCommandLine;
using quorvel::TField;

// Six columns are read from each entry of the privilegekeylist reply.
const TColumn<TPrivelegeKeyListResponse> kPrivilegeKeyColumns[] = {
    {u"token", &TPrivelegeKeyListResponse::token},
    {u"token_type", &TPrivelegeKeyListResponse::token_type},
    {u"token_id1", &TPrivelegeKeyListResponse::token_id1},
    {u"token_id2", &TPrivelegeKeyListResponse::token_id2},
    {u"token_created", &TPrivelegeKeyListResponse::token_created},
    {u"token_description", &TPrivelegeKeyListResponse::token_description},
};

// privilegekeyadd answers with a single token, read as a record field.
const TField<TPrivilegeKeyAddResponse> kPrivilegeKeyAddFields[] = {
    {u"token", &TPrivilegeKeyAddResponse::token},
};

// One entry per offline message, each with five columns.
const TColumn<TMessageListResponse> kMessageColumns[] = {
    {u"msgid", &TMessageListResponse::msgid},         {u"cluid", &TMessageListResponse::cluid},
    {u"subject", &TMessageListResponse::subject},     {u"timestamp", &TMessageListResponse::timestamp},
    {u"flag_read", &TMessageListResponse::flag_read},
};

// messageget returns one message as a record, including its body under "message".
const TField<TMessageGetResponse> kMessageGetFields[] = {
    {u"msgid", &TMessageGetResponse::msgid},         {u"cluid", &TMessageGetResponse::cluid},
    {u"subject", &TMessageGetResponse::subject},     {u"message", &TMessageGetResponse::message},
    {u"timestamp", &TMessageGetResponse::timestamp},
};

// Complaint entries carry both the target (t) and the author (f) client ids and names.
const TColumn<TComplainListResponse> kComplainColumns[] = {
    {u"tcldbid", &TComplainListResponse::tcldbid}, {u"tname", &TComplainListResponse::tname},
    {u"fcldbid", &TComplainListResponse::fcldbid}, {u"fname", &TComplainListResponse::fname},
    {u"message", &TComplainListResponse::message}, {u"timestamp", &TComplainListResponse::timestamp},
};

// Eleven columns are read from each ban entry.
const TColumn<TBanListResponse> kBanColumns[] = {
    {u"banid", &TBanListResponse::banid},
    {u"ip", &TBanListResponse::ip},
    {u"name", &TBanListResponse::name},
    {u"uid", &TBanListResponse::uid},
    {u"created", &TBanListResponse::created},
    {u"duration", &TBanListResponse::duration},
    {u"invokername", &TBanListResponse::invokername},
    {u"invokercldbid", &TBanListResponse::invokercldbid},
    {u"invokeruid", &TBanListResponse::invokeruid},
    {u"reason", &TBanListResponse::reason},
    {u"enforcements", &TBanListResponse::enforcements},
};

}  // namespace

void TQuorvelTS3::PrivilegeKeyList(TPrivelegeKeyListResponse& Response) {
  Execute(u"privilegekeylist");
  // The list is read from the data entries that the privilegekeylist command left.
  quorvel::ReadColumns(*this, DataEntries(), Response, kPrivilegeKeyColumns);
}

void TQuorvelTS3::PrivilegeKeyAdd(bool TokenType, std::int64_t TokenId1, std::int64_t TokenId2,
                                  const std::u16string& Description, const std::u16string& CustomSet,
                                  TPrivilegeKeyAddResponse& Response) {
  // A server group key has no channel: its second id always goes as 0.
  ExecuteCreate(TCommandLine(*this, u"privilegekeyadd")
                    .Param(u"tokentype", TokenType)
                    .Param(u"tokenid1", TokenId1)
                    .Param(u"tokenid2", TokenType ? TokenId2 : std::int64_t{0})
                    .ParamIf(!Description.empty(), u"tokendescription", Description)
                    .ParamIf(!CustomSet.empty(), u"tokencustomset", CustomSet));
  // The token is read only after ExecuteCreate has returned. For example, with TokenType false and
  // TokenId2 55 the line carries tokenid2=0, and with TokenType true it carries 55. An empty
  // Description or CustomSet leaves its key out entirely.
  quorvel::ReadFields(*this, Response, kPrivilegeKeyAddFields);
}

void TQuorvelTS3::PrivilegeKeyAddTypeZero(std::int64_t TokenId1, const std::u16string& Description,
                                          const std::u16string& CustomSet, TPrivilegeKeyAddResponse& Response) {
  // The -1 never reaches the line: with TokenType false, PrivilegeKeyAdd sends tokenid2 as 0. The
  // call is unqualified, so a derived override of PrivilegeKeyAdd is used.
  PrivilegeKeyAdd(false, TokenId1, -1, Description, CustomSet, Response);
}

void TQuorvelTS3::PrivilegeKeyDelete(const std::u16string& Token) {
  // The token string is the only parameter.
  Execute(TCommandLine(*this, u"privilegekeydelete").Param(u"token", Token));
}

void TQuorvelTS3::PrivilegeKeyUse(const std::u16string& Token) {
  // Uses the given token for the current session. Nothing is read back beyond the command's own
  // result.
  Execute(TCommandLine(*this, u"privilegekeyuse").Param(u"token", Token));
}

void TQuorvelTS3::MessageList(TMessageListResponse& Response) {
  // The offline messages are read as a list, one entry each.
  Execute(u"messagelist");
  quorvel::ReadColumns(*this, DataEntries(), Response, kMessageColumns);
}

void TQuorvelTS3::MessageAdd(const std::u16string& ClientUid, const std::u16string& Subject,
                             const std::u16string& Message) {
  // All three parameters are always sent, even when empty.
  Execute(TCommandLine(*this, u"messageadd")
              .Param(u"cluid", ClientUid)
              .Param(u"subject", Subject)
              .Param(u"message", Message));
}

void TQuorvelTS3::MessageDel(std::int64_t MsgID) { Execute(TCommandLine(*this, u"messagedel").Param(u"msgid", MsgID)); }

void TQuorvelTS3::MessageGet(std::int64_t MsgID, TMessageGetResponse& Response) {
  // The message is read as a single record, not a list.
  Execute(TCommandLine(*this, u"messageget").Param(u"msgid", MsgID));
  quorvel::ReadFields(*this, Response, kMessageGetFields);
}

void TQuorvelTS3::MessageUpdateFlag(std::int64_t MsgID, bool Flag) {
  // Flag goes through Param as a bool alongside the message id.
  Execute(TCommandLine(*this, u"messageupdateflag").Param(u"msgid", MsgID).Param(u"flag", Flag));
}

// Passing -1 makes ComplainList omit tcldbid, so the request is not limited to one target.
void TQuorvelTS3::ComplainListAll(TComplainListResponse& Response) { ComplainList(-1, Response); }

void TQuorvelTS3::ComplainList(std::int64_t TargetClientDBID, TComplainListResponse& Response) {
  // Any negative id drops the key. For example, 7 sends tcldbid=7, while -1 sends the bare command
  // word.
  Execute(TCommandLine(*this, u"complainlist").ParamIf(TargetClientDBID >= 0, u"tcldbid", TargetClientDBID));
  quorvel::ReadColumns(*this, DataEntries(), Response, kComplainColumns);
}

void TQuorvelTS3::ComplainAdd(std::int64_t TargetClientDBID, const std::u16string& Message) {
  // Both the target id and the message are always sent.
  Execute(TCommandLine(*this, u"complainadd").Param(u"tcldbid", TargetClientDBID).Param(u"message", Message));
}

void TQuorvelTS3::ComplainDelAll(std::int64_t TargetClientDBID) {
  // Only the target id is sent, not the author.
  Execute(TCommandLine(*this, u"complaindelall").Param(u"tcldbid", TargetClientDBID));
}

void TQuorvelTS3::ComplainDel(std::int64_t TargetClientDBID, std::int64_t FromClientDBID) {
  // The target and the author ids are both required here. Together they select one complaint.
  Execute(TCommandLine(*this, u"complaindel").Param(u"tcldbid", TargetClientDBID).Param(u"fcldbid", FromClientDBID));
}

void TQuorvelTS3::BanClient(std::int64_t Clid, std::int64_t Time, const std::u16string& BanReason,
                            TBanClientResponse& Response) {
  ExecuteCreate(
      TCommandLine(*this, u"banclient").Param(u"clid", Clid).Param(u"time", Time).Param(u"banreason", BanReason));
  // The server answers with one line per rule it made (by address and by
  // identity). The first two of the reply's own lines are read as they stand (a
  // greeting ahead of them is not the reply's); a line the reply does not have
  // reads as a missing key.
  auto BanIdOfLine = [this, Own = FMachinery->FirstOwnLine(FLines)](std::size_t Index) {
    // Own is the index of the reply's first own line. For example, with Own 1 and three lines,
    // index 0 reads FLines[1] and index 1 reads FLines[2]. With only two lines, index 1 reads an
    // empty view.
    return Own + Index < FLines.size() ? ReadInt64(u"banid", FLines[Own + Index])
                                       : ReadInt64(u"banid", std::u16string_view());
  };
  // The first own line fills banid1 and the second fills banid2, in the order the server sent
  // them.
  Response.banid1 = BanIdOfLine(0);
  Response.banid2 = BanIdOfLine(1);
}

void TQuorvelTS3::BanList(TBanListResponse& Response) {
  Execute(u"banlist");
  // The ban list is read from the data entries, one ban per entry.
  quorvel::ReadColumns(*this, DataEntries(), Response, kBanColumns);
}

void TQuorvelTS3::BanAdd(const std::u16string& Ip, const std::u16string& Name, const std::u16string& Uid,
                         std::int64_t Time, const std::u16string& BanReason, std::int64_t& BanID) {
  // An empty ip, name or uid leaves that key out. Time and banreason are always sent.
  ExecuteCreate(TCommandLine(*this, u"banadd")
                    .ParamIf(!Ip.empty(), u"ip", Ip)
                    .ParamIf(!Name.empty(), u"name", Name)
                    .ParamIf(!Uid.empty(), u"uid", Uid)
                    .Param(u"time", Time)
                    .Param(u"banreason", BanReason));
  // The new ban's id is taken from the reply's data through ReadDataInt64 once ExecuteCreate has
  // returned.
  BanID = ReadDataInt64(u"banid");
}

// Only the ban id is sent.
void TQuorvelTS3::BanDel(std::int64_t BanID) { Execute(TCommandLine(*this, u"bandel").Param(u"banid", BanID)); }

// The bare command word is sent, with no parameters.
void TQuorvelTS3::BanDelAll() { Execute(u"bandelall"); }

// ---- The alternative privilege key forms ----
//
// Each does what its namesake does, through this class's own body of it: the two
// groups have separate slots, so a derived class that replaces one form leaves
// the other group as it is. Only the type zero form goes through the virtual
// PrivilegeKeyAdd, like its namesake.

void TQuorvelTS3::PrivilegeKeyListAlt(TPrivelegeKeyListResponse& Response) { TQuorvelTS3::PrivilegeKeyList(Response); }

void TQuorvelTS3::PrivilegeKeyAddAlt(bool TokenType, std::int64_t TokenId1, std::int64_t TokenId2,
                                     const std::u16string& Description, const std::u16string& CustomSet,
                                     TPrivilegeKeyAddResponse& Response) {
  // The qualified call uses this class's body even when PrivilegeKeyAdd is overridden.
  TQuorvelTS3::PrivilegeKeyAdd(TokenType, TokenId1, TokenId2, Description, CustomSet, Response);
}

void TQuorvelTS3::PrivilegeKeyAddTypeZeroAlt(std::int64_t TokenId1, const std::u16string& Description,
                                             const std::u16string& CustomSet, TPrivilegeKeyAddResponse& Response) {
  // Unqualified, so this call goes through the virtual PrivilegeKeyAdd.
  PrivilegeKeyAdd(false, TokenId1, -1, Description, CustomSet, Response);
}

// Qualified, so an override of PrivilegeKeyDelete is not used.
void TQuorvelTS3::PrivilegeKeyDeleteAlt(const std::u16string& Token) { TQuorvelTS3::PrivilegeKeyDelete(Token); }

// Qualified, so an override of PrivilegeKeyUse is not used.
void TQuorvelTS3::PrivilegeKeyUseAlt(const std::u16string& Token) { TQuorvelTS3::PrivilegeKeyUse(Token); }
