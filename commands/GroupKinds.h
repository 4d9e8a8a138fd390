// What server groups and channel groups have in common: the same list record
// and the same add, delete, copy and rename commands, told apart by their
// command words and id keys.
#ifndef QUORVEL_COMMANDS_GROUPKINDS_H_
#define QUORVEL_COMMANDS_GROUPKINDS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace quorvel::groups {

struct TGroupKind {
  std::u16string_view Prefix;  // command words are the prefix and the action ("servergroup" + "add")
  std::u16string_view Id;      // the group's id key
  std::u16string_view Source;  // the copy command's key of the group copied from
  std::u16string_view Target;  // and of the group copied onto
};

inline constexpr TGroupKind kServerGroups{u"servergroup", u"sgid", u"ssgid", u"tsgid"};
inline constexpr TGroupKind kChannelGroups{u"channelgroup", u"cgid", u"scgid", u"tcgid"};

inline TCommandLine Command(TQuorvelTS3& Client, const TGroupKind& Kind, std::u16string_view Action) {
  return TCommandLine(Client, std::u16string(Kind.Prefix).append(Action));
}

inline std::u16string AddLine(TQuorvelTS3& Client, const TGroupKind& Kind, const std::u16string& Name,
                              std::uint8_t GroupType) {
  return Command(Client, Kind, u"add").Param(u"name", Name).Param(u"type", GroupType);
}

inline std::u16string DelLine(TQuorvelTS3& Client, const TGroupKind& Kind, std::int64_t Id, bool Force) {
  return Command(Client, Kind, u"del").Param(std::u16string(Kind.Id), Id).Param(u"force", Force);
}

inline std::u16string CopyLine(TQuorvelTS3& Client, const TGroupKind& Kind, std::int64_t Source, std::int64_t Target,
                               const std::u16string& Name, std::uint8_t GroupType) {
  return Command(Client, Kind, u"copy")
      .Param(std::u16string(Kind.Source), Source)
      .Param(std::u16string(Kind.Target), Target)
      .Param(u"name", Name)
      .Param(u"type", GroupType);
}

inline std::u16string RenameLine(TQuorvelTS3& Client, const TGroupKind& Kind, std::int64_t Id,
                                 const std::u16string& Name) {
  return Command(Client, Kind, u"rename").Param(std::u16string(Kind.Id), Id).Param(u"name", Name);
}

// The columns of a group list record; only the id column differs between the kinds.
template <class Record>
std::array<TColumn<Record>, 10> ListColumns(const TGroupKind& Kind, std::vector<std::int64_t> Record::*Id) {
  return {{
      {std::u16string(Kind.Id), Id},
      {u"name", &Record::name},
      {u"type", &Record::type},
      {u"iconid", &Record::iconid},
      {u"savedb", &Record::savedb},
      {u"sortid", &Record::sortid},
      {u"namemode", &Record::namemode},
      {u"n_modifyp", &Record::n_modifyp},
      {u"n_member_addp", &Record::n_member_addp},
      {u"n_member_removep", &Record::n_member_removep},
  }};
}

}  // namespace quorvel::groups

#endif  // QUORVEL_COMMANDS_GROUPKINDS_H_
