// Permissions granted to and revoked from every kind of holder: server groups,
// server group types, channel groups, channels, clients and clients in a
// channel. Each kind is a row of the holder table; every operation is one line
// over the shared holder and permission argument builders, and each
// one-permission form calls its several-permission form.
#include "commands/PermissionArguments.h"
#include "query/QuorvelTS3A.h"

using namespace quorvel::permissions;

// ---- ServerGroup ----

void TQuorvelTS3::ServerGroupPermList(std::int64_t SGID, bool UsePermSid, TGenericPermListResponse& Response) {
  // ListLine writes "servergrouppermlist" with "sgid" and the group id, and appends " -permsid"
  // only when UsePermSid is true.
  Execute(ListLine(*this, kServerGroup, {SGID}, UsePermSid));
  // The same flag is passed on, so the reply is read in the form the line asked for.
  ReadPermList(UsePermSid, Response);
}

void TQuorvelTS3::ServerGroupAddPerms(std::int64_t SGID, const std::vector<std::int64_t>& PermIDs,
                                      const std::vector<std::int64_t>& PermValues, const std::vector<bool>& PermNegated,
                                      const std::vector<bool>& PermSkip) {
  // The TGrant holds pointers to the caller's vectors, which are read only while GrantLine builds
  // the text, before Execute runs.
  Execute(GrantLine(*this, kServerGroup, {SGID}, PermIDs,
                    {.Values = &PermValues, .Negated = &PermNegated, .Skip = &PermSkip}));
}

// The vector of names makes PermKey choose "permsid", and each name is escaped before it is
// written.
void TQuorvelTS3::ServerGroupAddPermsBySid(std::int64_t SGID, const std::vector<std::u16string>& PermSids,
                                           const std::vector<std::int64_t>& PermValues,
                                           const std::vector<bool>& PermNegated, const std::vector<bool>& PermSkip) {
  // Apart from the element type of PermSids, which selects "permsid" entries, this is identical to
  // the id form.
  Execute(GrantLine(*this, kServerGroup, {SGID}, PermSids,
                    {.Values = &PermValues, .Negated = &PermNegated, .Skip = &PermSkip}));
}

// The braces build one-element vectors, so every companion has exactly as many entries as the ids
// and the length check always passes.
void TQuorvelTS3::ServerGroupAddPerm(std::int64_t SGID, std::int64_t PermID, std::int64_t PermValue, bool PermNegated,
                                     bool PermSkip) {
  ServerGroupAddPerms(SGID, {PermID}, {PermValue}, {PermNegated}, {PermSkip});
}

// Passes a one-element vector of names together with one value, one negated flag and one skip
// flag.
void TQuorvelTS3::ServerGroupAddPermBySid(std::int64_t SGID, const std::u16string& PermSid, std::int64_t PermValue,
                                          bool PermNegated, bool PermSkip) {
  ServerGroupAddPermsBySid(SGID, {PermSid}, {PermValue}, {PermNegated}, {PermSkip});
}

// A revoke asks PermArguments for no pieces, so only "permid" entries are written, e.g.
// "permid=5|permid=9"; no companion is read or checked.
void TQuorvelTS3::ServerGroupDelPerms(std::int64_t SGID, const std::vector<std::int64_t>& PermIDs) {
  Execute(RevokeLine(*this, kServerGroup, {SGID}, PermIDs));
}

void TQuorvelTS3::ServerGroupDelPermsBySid(std::int64_t SGID, const std::vector<std::u16string>& PermSids) {
  Execute(RevokeLine(*this, kServerGroup, {SGID}, PermSids));
}

void TQuorvelTS3::ServerGroupDelPerm(std::int64_t SGID, std::int64_t PermID) { ServerGroupDelPerms(SGID, {PermID}); }

void TQuorvelTS3::ServerGroupDelPermBySid(std::int64_t SGID, const std::u16string& PermSid) {
  ServerGroupDelPermsBySid(SGID, {PermSid});
}

// ---- ServerGroupAuto ----

void TQuorvelTS3::ServerGroupAutoAddPerms(std::uint8_t SGType, const std::vector<std::int64_t>& PermIDs,
                                          const std::vector<std::int64_t>& PermValues,
                                          const std::vector<bool>& PermNegated, const std::vector<bool>& PermSkip) {
  // SGType widens into the int64 holder list and is written under the key "sgtype". This kind has
  // an empty list word, so this section has no list method.
  Execute(GrantLine(*this, kServerGroupType, {SGType}, PermIDs,
                    {.Values = &PermValues, .Negated = &PermNegated, .Skip = &PermSkip}));
}

void TQuorvelTS3::ServerGroupAutoAddPermsBySid(std::uint8_t SGType, const std::vector<std::u16string>& PermSids,
                                               const std::vector<std::int64_t>& PermValues,
                                               const std::vector<bool>& PermNegated,
                                               const std::vector<bool>& PermSkip) {
  // The pieces match a server group's: value, negated and skip must each have at least as many
  // entries as the names.
  Execute(GrantLine(*this, kServerGroupType, {SGType}, PermSids,
                    {.Values = &PermValues, .Negated = &PermNegated, .Skip = &PermSkip}));
}

// Each flag is written as an escaped "1" or "0".
void TQuorvelTS3::ServerGroupAutoAddPerm(std::uint8_t SGType, std::int64_t PermID, std::int64_t PermValue,
                                         bool PermNegated, bool PermSkip) {
  ServerGroupAutoAddPerms(SGType, {PermID}, {PermValue}, {PermNegated}, {PermSkip});
}

void TQuorvelTS3::ServerGroupAutoAddPermBySid(std::uint8_t SGType, const std::u16string& PermSid,
                                              std::int64_t PermValue, bool PermNegated, bool PermSkip) {
  ServerGroupAutoAddPermsBySid(SGType, {PermSid}, {PermValue}, {PermNegated}, {PermSkip});
}

// Writes "servergroupautodelperm" with "sgtype" and id entries only.
void TQuorvelTS3::ServerGroupAutoDelPerms(std::uint8_t SGType, const std::vector<std::int64_t>& PermIDs) {
  Execute(RevokeLine(*this, kServerGroupType, {SGType}, PermIDs));
}

// The names are written as escaped "permsid" entries, with no value or flags.
void TQuorvelTS3::ServerGroupAutoDelPermsBySid(std::uint8_t SGType, const std::vector<std::u16string>& PermSids) {
  Execute(RevokeLine(*this, kServerGroupType, {SGType}, PermSids));
}

void TQuorvelTS3::ServerGroupAutoDelPerm(std::uint8_t SGType, std::int64_t PermID) {
  ServerGroupAutoDelPerms(SGType, {PermID});
}

void TQuorvelTS3::ServerGroupAutoDelPermBySid(std::uint8_t SGType, const std::u16string& PermSid) {
  ServerGroupAutoDelPermsBySid(SGType, {PermSid});
}

// ---- ChannelGroup ----

void TQuorvelTS3::ChannelGroupPermList(std::int64_t CGID, bool UsePermSid, TGenericPermListResponse& Response) {
  // Same list form as a server group, under the holder key "cgid".
  Execute(ListLine(*this, kChannelGroup, {CGID}, UsePermSid));
  ReadPermList(UsePermSid, Response);
}

// A channel group grants only a value, so Negated and Skip stay null in the TGrant and are never
// read. Only PermValues is checked against PermIDs.
void TQuorvelTS3::ChannelGroupAddPerms(std::int64_t CGID, const std::vector<std::int64_t>& PermIDs,
                                       const std::vector<std::int64_t>& PermValues) {
  Execute(GrantLine(*this, kChannelGroup, {CGID}, PermIDs, {.Values = &PermValues}));
}

void TQuorvelTS3::ChannelGroupAddPermsBySid(std::int64_t CGID, const std::vector<std::u16string>& PermSids,
                                            const std::vector<std::int64_t>& PermValues) {
  // A missing value for any name throws before the line is sent, as for ids.
  Execute(GrantLine(*this, kChannelGroup, {CGID}, PermSids, {.Values = &PermValues}));
}

void TQuorvelTS3::ChannelGroupAddPerm(std::int64_t CGID, std::int64_t PermID, std::int64_t PermValue) {
  ChannelGroupAddPerms(CGID, {PermID}, {PermValue});
}

void TQuorvelTS3::ChannelGroupAddPermBySid(std::int64_t CGID, const std::u16string& PermSid, std::int64_t PermValue) {
  ChannelGroupAddPermsBySid(CGID, {PermSid}, {PermValue});
}

void TQuorvelTS3::ChannelGroupDelPerms(std::int64_t CGID, const std::vector<std::int64_t>& PermIDs) {
  Execute(RevokeLine(*this, kChannelGroup, {CGID}, PermIDs));
}

void TQuorvelTS3::ChannelGroupDelPermsBySid(std::int64_t CGID, const std::vector<std::u16string>& PermSids) {
  Execute(RevokeLine(*this, kChannelGroup, {CGID}, PermSids));
}

void TQuorvelTS3::ChannelGroupDelPerm(std::int64_t CGID, std::int64_t PermID) { ChannelGroupDelPerms(CGID, {PermID}); }

void TQuorvelTS3::ChannelGroupDelPermBySid(std::int64_t CGID, const std::u16string& PermSid) {
  ChannelGroupDelPermsBySid(CGID, {PermSid});
}

// ---- Channel ----

void TQuorvelTS3::ChannelPermList(std::int64_t Cid, bool UsePermSid, TGenericPermListResponse& Response) {
  // The channel holder key is "cid"; " -permsid" follows it only when asked for.
  Execute(ListLine(*this, kChannel, {Cid}, UsePermSid));
  ReadPermList(UsePermSid, Response);
}

// As for a channel group, only values are granted: ids {5} with values {75} write "permid=5
// permvalue=75".
void TQuorvelTS3::ChannelAddPerms(std::int64_t Cid, const std::vector<std::int64_t>& PermIDs,
                                  const std::vector<std::int64_t>& PermValues) {
  Execute(GrantLine(*this, kChannel, {Cid}, PermIDs, {.Values = &PermValues}));
}

void TQuorvelTS3::ChannelAddPermsBySid(std::int64_t Cid, const std::vector<std::u16string>& PermSids,
                                       const std::vector<std::int64_t>& PermValues) {
  Execute(GrantLine(*this, kChannel, {Cid}, PermSids, {.Values = &PermValues}));
}

// The one-element value vector pairs PermValue with PermID.
void TQuorvelTS3::ChannelAddPerm(std::int64_t Cid, std::int64_t PermID, std::int64_t PermValue) {
  ChannelAddPerms(Cid, {PermID}, {PermValue});
}

void TQuorvelTS3::ChannelAddPermBySid(std::int64_t Cid, const std::u16string& PermSid, std::int64_t PermValue) {
  ChannelAddPermsBySid(Cid, {PermSid}, {PermValue});
}

void TQuorvelTS3::ChannelDelPerms(std::int64_t Cid, const std::vector<std::int64_t>& PermIDs) {
  Execute(RevokeLine(*this, kChannel, {Cid}, PermIDs));
}

void TQuorvelTS3::ChannelDelPermsBySid(std::int64_t Cid, const std::vector<std::u16string>& PermSids) {
  Execute(RevokeLine(*this, kChannel, {Cid}, PermSids));
}

void TQuorvelTS3::ChannelDelPerm(std::int64_t Cid, std::int64_t PermID) { ChannelDelPerms(Cid, {PermID}); }

void TQuorvelTS3::ChannelDelPermBySid(std::int64_t Cid, const std::u16string& PermSid) {
  ChannelDelPermsBySid(Cid, {PermSid});
}

// ---- Client ----

void TQuorvelTS3::ClientPermList(std::int64_t ClDBID, bool UsePermSid, TGenericPermListResponse& Response) {
  // The client holder key is "cldbid".
  Execute(ListLine(*this, kClient, {ClDBID}, UsePermSid));
  ReadPermList(UsePermSid, Response);
}

// A client grants a value and skip but no negated flag: Negated stays null, and PermValues and
// PermSkip must each cover PermIDs. Ids {5} with value {10} and skip {true} write "permid=5
// permvalue=10 permskip=1".
void TQuorvelTS3::ClientAddPerms(std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs,
                                 const std::vector<std::int64_t>& PermValues, const std::vector<bool>& PermSkip) {
  Execute(GrantLine(*this, kClient, {ClDBID}, PermIDs, {.Values = &PermValues, .Skip = &PermSkip}));
}

void TQuorvelTS3::ClientAddPermsBySid(std::int64_t ClDBID, const std::vector<std::u16string>& PermSids,
                                      const std::vector<std::int64_t>& PermValues, const std::vector<bool>& PermSkip) {
  // Same pieces as the id form, written as "permsid" entries.
  Execute(GrantLine(*this, kClient, {ClDBID}, PermSids, {.Values = &PermValues, .Skip = &PermSkip}));
}

// This single form takes no negated argument, matching the pieces the client kind grants.
void TQuorvelTS3::ClientAddPerm(std::int64_t ClDBID, std::int64_t PermID, std::int64_t PermValue, bool PermSkip) {
  ClientAddPerms(ClDBID, {PermID}, {PermValue}, {PermSkip});
}

void TQuorvelTS3::ClientAddPermBySid(std::int64_t ClDBID, const std::u16string& PermSid, std::int64_t PermValue,
                                     bool PermSkip) {
  ClientAddPermsBySid(ClDBID, {PermSid}, {PermValue}, {PermSkip});
}

// The revoke writes only the ids, with no value or skip flag.
void TQuorvelTS3::ClientDelPerms(std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs) {
  Execute(RevokeLine(*this, kClient, {ClDBID}, PermIDs));
}

void TQuorvelTS3::ClientDelPermsBySid(std::int64_t ClDBID, const std::vector<std::u16string>& PermSids) {
  Execute(RevokeLine(*this, kClient, {ClDBID}, PermSids));
}

void TQuorvelTS3::ClientDelPerm(std::int64_t ClDBID, std::int64_t PermID) { ClientDelPerms(ClDBID, {PermID}); }

void TQuorvelTS3::ClientDelPermBySid(std::int64_t ClDBID, const std::u16string& PermSid) {
  ClientDelPermsBySid(ClDBID, {PermSid});
}

// ---- ChannelClient ----

void TQuorvelTS3::ChannelClientPermList(std::int64_t Cid, std::int64_t ClDBID, bool UsePermSid,
                                        TGenericPermListResponse& Response) {
  // The two holder values fill the kind's two keys in order, so Cid goes under "cid" and ClDBID
  // under "cldbid". Swapping them in the braces would swap the values between the keys.
  Execute(ListLine(*this, kChannelClient, {Cid, ClDBID}, UsePermSid));
  ReadPermList(UsePermSid, Response);
}

void TQuorvelTS3::ChannelClientAddPerms(std::int64_t Cid, std::int64_t ClDBID, const std::vector<std::int64_t>& PermIDs,
                                        const std::vector<std::int64_t>& PermValues) {
  // Only values are granted to a client in a channel; the other companions stay null.
  Execute(GrantLine(*this, kChannelClient, {Cid, ClDBID}, PermIDs, {.Values = &PermValues}));
}

void TQuorvelTS3::ChannelClientAddPermsBySid(std::int64_t Cid, std::int64_t ClDBID,
                                             const std::vector<std::u16string>& PermSids,
                                             const std::vector<std::int64_t>& PermValues) {
  Execute(GrantLine(*this, kChannelClient, {Cid, ClDBID}, PermSids, {.Values = &PermValues}));
}

void TQuorvelTS3::ChannelClientAddPerm(std::int64_t Cid, std::int64_t ClDBID, std::int64_t PermID,
                                       std::int64_t PermValue) {
  ChannelClientAddPerms(Cid, ClDBID, {PermID}, {PermValue});
}

void TQuorvelTS3::ChannelClientAddPermBySid(std::int64_t Cid, std::int64_t ClDBID, const std::u16string& PermSid,
                                            std::int64_t PermValue) {
  ChannelClientAddPermsBySid(Cid, ClDBID, {PermSid}, {PermValue});
}

void TQuorvelTS3::ChannelClientDelPerms(std::int64_t Cid, std::int64_t ClDBID,
                                        const std::vector<std::int64_t>& PermIDs) {
  // Both holder values are written before the id entries.
  Execute(RevokeLine(*this, kChannelClient, {Cid, ClDBID}, PermIDs));
}

void TQuorvelTS3::ChannelClientDelPermsBySid(std::int64_t Cid, std::int64_t ClDBID,
                                             const std::vector<std::u16string>& PermSids) {
  Execute(RevokeLine(*this, kChannelClient, {Cid, ClDBID}, PermSids));
}

void TQuorvelTS3::ChannelClientDelPerm(std::int64_t Cid, std::int64_t ClDBID, std::int64_t PermID) {
  ChannelClientDelPerms(Cid, ClDBID, {PermID});
}

// Wraps the name in a one-element vector for the several-name revoke.
void TQuorvelTS3::ChannelClientDelPermBySid(std::int64_t Cid, std::int64_t ClDBID, const std::u16string& PermSid) {
  ChannelClientDelPermsBySid(Cid, ClDBID, {PermSid});
}
