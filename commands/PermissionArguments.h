// The arguments that every permission command shares: the holder arguments of
// the six holder kinds, and the permission argument list, whose entries are
// joined by "|" ("permid=5|permid=9", or with values: "permid=5 permvalue=1").
#ifndef QUORVEL_COMMANDS_PERMISSIONARGUMENTS_H_
#define QUORVEL_COMMANDS_PERMISSIONARGUMENTS_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Messages.h"
#include "query/CommandLine.h"
#include "query/Messages.h"
#include "query/QuorvelTS3A.h"

namespace quorvel::permissions {

// What a grant sends per permission besides its id or name.
enum TGrantPieces : unsigned { kValue = 1u << 0, kNegated = 1u << 1, kSkip = 1u << 2 };

// One kind of permission holder: its command words, its holder keys (in order;
// the second is empty for a kind with one holder value), and what its grant sends.
struct THolderKind {
  std::u16string_view ListWord;  // empty: the kind has no list command
  std::u16string_view GrantWord;
  std::u16string_view RevokeWord;
  std::array<std::u16string_view, 2> Keys;
  unsigned Grants;
};

inline constexpr THolderKind kServerGroup{
    u"servergrouppermlist", u"servergroupaddperm", u"servergroupdelperm", {u"sgid"}, kValue | kNegated | kSkip};
inline constexpr THolderKind kServerGroupType{
    u"", u"servergroupautoaddperm", u"servergroupautodelperm", {u"sgtype"}, kValue | kNegated | kSkip};
inline constexpr THolderKind kChannelGroup{
    u"channelgrouppermlist", u"channelgroupaddperm", u"channelgroupdelperm", {u"cgid"}, kValue};
inline constexpr THolderKind kChannel{u"channelpermlist", u"channeladdperm", u"channeldelperm", {u"cid"}, kValue};
inline constexpr THolderKind kClient{
    u"clientpermlist", u"clientaddperm", u"clientdelperm", {u"cldbid"}, kValue | kSkip};
inline constexpr THolderKind kChannelClient{
    u"channelclientpermlist", u"channelclientaddperm", u"channelclientdelperm", {u"cid", u"cldbid"}, kValue};

// The companion sequences of a grant, parallel to its ids or names; a kind
// reads only those its grant sends.
struct TGrant {
  const std::vector<std::int64_t>* Values = nullptr;
  const std::vector<bool>* Negated = nullptr;
  const std::vector<bool>* Skip = nullptr;
};

// Permissions are named by id or by name; the key follows from the sequence.
inline std::u16string_view PermKey(const std::vector<std::int64_t>&) { return u"permid"; }
inline std::u16string_view PermKey(const std::vector<std::u16string>&) { return u"permsid"; }
inline std::u16string PermText(std::int64_t PermID) { return codec::Decimal(PermID); }
inline const std::u16string& PermText(const std::u16string& PermSid) { return PermSid; }

// Refuses a companion sequence shorter than the permission sequence before
// anything is built or sent: its missing entries cannot be made up.
template <class Sequence>
void RequireEntries(const Sequence* Companion, std::size_t Entries) {
  const std::size_t Given = Companion ? Companion->size() : 0;
  if (Given < Entries)
    throw EInvalidCommand(platform::messages::Format(
        messages::kTooFewValues, {codec::Decimal(std::uint64_t{Entries}), codec::Decimal(std::uint64_t{Given})}));
}

// The permission argument list: per entry "permid=" or "permsid=" and the
// escaped id or name, then for the pieces asked for " permvalue=",
// " permnegated=" and " permskip=" with their escaped values; entries joined by
// "|". No entries give empty text. Companion elements past the last entry are
// not read.
template <class Perm>
std::u16string PermArguments(TQuorvelTS3& Client, const std::vector<Perm>& Perms, unsigned Pieces = 0,
                             const TGrant& Grant = {}) {
  if (Pieces & kValue) RequireEntries(Grant.Values, Perms.size());
  if (Pieces & kNegated) RequireEntries(Grant.Negated, Perms.size());
  if (Pieces & kSkip) RequireEntries(Grant.Skip, Perms.size());
  auto Flag = [&Client](bool Value) { return Client.Escape(Value ? u"1" : u"0"); };
  std::u16string Text;
  for (std::size_t I = 0; I < Perms.size(); ++I) {
    Text += u'|';
    Text += PermKey(Perms);
    Text += u'=';
    Text += Client.Escape(PermText(Perms[I]));
    if (Pieces & kValue) Text += u" permvalue=" + Client.Escape(codec::Decimal((*Grant.Values)[I]));
    if (Pieces & kNegated) Text += u" permnegated=" + Flag((*Grant.Negated)[I]);
    if (Pieces & kSkip) Text += u" permskip=" + Flag((*Grant.Skip)[I]);
  }
  return Text.empty() ? Text : Text.substr(1);
}

// The command word and the holder arguments, one value per holder key.
inline TCommandLine HolderCommand(TQuorvelTS3& Client, std::u16string_view Word, const THolderKind& Kind,
                                  std::initializer_list<std::int64_t> Holder) {
  TCommandLine Line(Client, Word);
  auto Key = Kind.Keys.begin();
  for (std::int64_t Value : Holder) Line.Param(std::u16string(*Key++), Value);
  return Line;
}

// "...permlist <holder>[ -permsid]".
inline std::u16string ListLine(TQuorvelTS3& Client, const THolderKind& Kind, std::initializer_list<std::int64_t> Holder,
                               bool UsePermSid) {
  return HolderCommand(Client, Kind.ListWord, Kind, Holder).Append(u" -permsid", UsePermSid);
}

// "...addperm <holder> <entries>" with the pieces the kind grants.
template <class Perm>
std::u16string GrantLine(TQuorvelTS3& Client, const THolderKind& Kind, std::initializer_list<std::int64_t> Holder,
                         const std::vector<Perm>& Perms, const TGrant& Grant) {
  TCommandLine Line = HolderCommand(Client, Kind.GrantWord, Kind, Holder);
  return Line.Append(u" ").Append(PermArguments(Client, Perms, Kind.Grants, Grant));
}

// "...delperm <holder> <entries>".
template <class Perm>
std::u16string RevokeLine(TQuorvelTS3& Client, const THolderKind& Kind, std::initializer_list<std::int64_t> Holder,
                          const std::vector<Perm>& Perms) {
  TCommandLine Line = HolderCommand(Client, Kind.RevokeWord, Kind, Holder);
  return Line.Append(u" ").Append(PermArguments(Client, Perms));
}

}  // namespace quorvel::permissions

#endif  // QUORVEL_COMMANDS_PERMISSIONARGUMENTS_H_
