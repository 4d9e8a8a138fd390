// Table-driven reading of reply records.
//
// A record is described once as a table of { "key", &Record::field } rows; one
// generic reader fills it, choosing the reader for each field by the field's C++
// type. Single-entry replies use TField tables read from the data line; list
// replies use TColumn tables whose fields are parallel arrays, one element per
// entry, and a list command's switches (a TSwitch table) choose the column groups
// to read. Reading goes through the client's virtual readers, so a derived class
// that replaces a reader changes every record.
#ifndef QUORVEL_QUERY_RECORDREADER_H_
#define QUORVEL_QUERY_RECORDREADER_H_

#include <concepts>
#include <cstdint>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/LargeBuffers.h"
#include "query/QuorvelTS3A.h"

namespace quorvel {

// How one value type is read: from an entry, and from the data line.
template <class T>
struct TValueReader;

template <>
struct TValueReader<std::u16string> {
  static std::u16string Read(TQuorvelTS3& C, std::u16string_view K, std::u16string_view L) {
    return C.ReadString(K, L);
  }
  static std::u16string ReadData(TQuorvelTS3& C, std::u16string_view K) { return C.ReadDataString(K); }
};

template <>
struct TValueReader<std::int64_t> {
  static std::int64_t Read(TQuorvelTS3& C, std::u16string_view K, std::u16string_view L) { return C.ReadInt64(K, L); }
  static std::int64_t ReadData(TQuorvelTS3& C, std::u16string_view K) { return C.ReadDataInt64(K); }
};

template <>
struct TValueReader<std::uint64_t> {
  static std::uint64_t Read(TQuorvelTS3& C, std::u16string_view K, std::u16string_view L) { return C.ReadUInt64(K, L); }
  static std::uint64_t ReadData(TQuorvelTS3& C, std::u16string_view K) { return C.ReadDataUInt64(K); }
};

template <>
struct TValueReader<double> {
  static double Read(TQuorvelTS3& C, std::u16string_view K, std::u16string_view L) { return C.ReadFloat(K, L); }
  static double ReadData(TQuorvelTS3& C, std::u16string_view K) { return C.ReadDataFloat(K); }
};

// Booleans are true exactly for the integer 1; narrower integers keep the low bits.
template <class T>
struct TNarrowedReader {
  static T From(std::int64_t V) {
    if constexpr (std::is_same_v<T, bool>)
      return V == 1;
    else
      return static_cast<T>(V);
  }
  static T Read(TQuorvelTS3& C, std::u16string_view K, std::u16string_view L) { return From(C.ReadInt64(K, L)); }
  static T ReadData(TQuorvelTS3& C, std::u16string_view K) { return From(C.ReadDataInt64(K)); }
};
template <>
struct TValueReader<bool> : TNarrowedReader<bool> {};
template <>
struct TValueReader<std::uint8_t> : TNarrowedReader<std::uint8_t> {};
template <>
struct TValueReader<std::uint16_t> : TNarrowedReader<std::uint16_t> {};
template <>
struct TValueReader<std::int32_t> : TNarrowedReader<std::int32_t> {};

// Short fixed texts keep their first N characters.
template <std::size_t N>
struct TValueReader<TFixedText<N>> {
  static TFixedText<N> Read(TQuorvelTS3& C, std::u16string_view K, std::u16string_view L) {
    return TFixedText<N>::FromText(C.ReadString(K, L));
  }
  static TFixedText<N> ReadData(TQuorvelTS3& C, std::u16string_view K) {
    return TFixedText<N>::FromText(C.ReadDataString(K));
  }
};

// Group id lists: ids joined by ",", each strictly a 32-bit integer
// (EConvertError otherwise).
template <>
struct TValueReader<std::vector<std::int64_t>> {
  static std::vector<std::int64_t> Read(TQuorvelTS3& C, std::u16string_view K, std::u16string_view L) {
    return codec::ReadIdList(C.ReadString(K, L));
  }
  static std::vector<std::int64_t> ReadData(TQuorvelTS3& C, std::u16string_view K) {
    return codec::ReadIdList(C.ReadDataString(K));
  }
};

// A one-byte flag read from inside a text value, such as the Overwolf flag of
// "client_badges": the text is read as usual and FromText gives the flag.
template <class Member>
struct TFlagInText {
  Member Target;
  std::uint8_t (*FromText)(std::u16string_view);
};

template <class T>
inline constexpr bool kIsFlagInText = false;
template <class Member>
inline constexpr bool kIsFlagInText<TFlagInText<Member>> = true;

// One plain field of a single-entry record.
template <class Record>
struct TField {
  using Target = std::variant<std::u16string Record::*, std::int64_t Record::*, std::uint64_t Record::*,
                              double Record::*, bool Record::*, std::uint8_t Record::*, std::uint16_t Record::*,
                              std::int32_t Record::*, TFixedText<2> Record::*, TFixedText<40> Record::*,
                              std::vector<std::int64_t> Record::*, TFlagInText<std::uint8_t Record::*>>;
  using RecordType = Record;
  std::u16string Key;
  Target Member;
};

// One array of a list record. A column with Group 0 is always read; any other
// is read only when the caller asks for one of its group bits.
template <class Record>
struct TColumn {
  using Target = std::variant<
      std::vector<std::u16string> Record::*, std::vector<std::int64_t> Record::*, std::vector<std::uint64_t> Record::*,
      std::vector<double> Record::*, std::vector<bool> Record::*, std::vector<std::uint8_t> Record::*,
      std::vector<std::uint16_t> Record::*, std::vector<std::int32_t> Record::*, std::vector<TFixedText<2>> Record::*,
      std::vector<TFixedText<40>> Record::*, std::vector<std::vector<std::int64_t>> Record::*,
      TFlagInText<std::vector<std::uint8_t> Record::*>>;
  using RecordType = Record;
  std::u16string Key;
  Target Member;
  unsigned Group = 0;

  bool WantedFor(unsigned Groups) const { return Group == 0 || (Group & Groups) != 0; }
};

// The record member a table row names, plain or inside a TFlagInText.
template <class Record, class Member>
auto& MemberOf(Record& R, Member M) {
  if constexpr (kIsFlagInText<Member>)
    return R.*(M.Target);
  else
    return R.*M;
}

// The record a table of TField or TColumn rows (an array, a vector or a span)
// describes; the readers take it from the table, so a call names no type.
template <class Rows>
using TTableRecord = typename std::ranges::range_value_t<Rows>::RecordType;

// Fills every field of the table from the data line of the last reply, in the
// order of the table. A value that cannot be read (EConvertError) leaves the
// caller's record as it was.
template <class Rows, class Record = TTableRecord<Rows>>
requires std::same_as<std::ranges::range_value_t<Rows>, TField<Record>>
void ReadFields(TQuorvelTS3& Client, std::type_identity_t<Record>& Response, const Rows& Table) {
  Record Read(Response);
  for (const TField<Record>& Field : Table) {
    std::visit(
        [&](auto Member) {
          auto& Value = MemberOf(Read, Member);
          if constexpr (kIsFlagInText<decltype(Member)>) {
            Value = Member.FromText(Client.ReadDataString(Field.Key));
          } else {
            Value = TValueReader<std::remove_reference_t<decltype(Value)>>::ReadData(Client, Field.Key);
          }
        },
        Field.Member);
  }
  Response = std::move(Read);
}

// Fills element i of each requested column from entry i, one entry after the
// other; the columns take their storage once and are not cleared first. Columns
// of groups not asked for are left untouched, and a value that cannot be read
// (EConvertError) leaves the caller's record as it was.
template <class Rows, class Record = TTableRecord<Rows>>
requires std::same_as<std::ranges::range_value_t<Rows>, TColumn<Record>>
void ReadColumns(TQuorvelTS3& Client, const std::vector<std::u16string_view>& Entries,
                 std::type_identity_t<Record>& Response, const Rows& Table, unsigned Groups = 0) {
  Record Read;
  for (const TColumn<Record>& Column : Table) {
    if (Column.WantedFor(Groups))
      std::visit([&](auto Member) { platform::ReserveLarge(MemberOf(Read, Member), Entries.size(), false); },
                 Column.Member);
  }
  // Each entry visits only the columns asked for.
  std::vector<const TColumn<Record>*> Wanted;
  for (const TColumn<Record>& Column : Table) {
    if (Column.WantedFor(Groups)) Wanted.push_back(&Column);
  }
  for (std::size_t I = 0; I < Entries.size(); ++I) {
    for (const TColumn<Record>* Column : Wanted) {
      std::visit(
          [&](auto Member) {
            auto& Values = MemberOf(Read, Member);
            if constexpr (kIsFlagInText<decltype(Member)>) {
              Values.push_back(Member.FromText(Client.ReadString(Column->Key, Entries[I])));
            } else {
              using T = typename std::remove_reference_t<decltype(Values)>::value_type;
              Values.push_back(TValueReader<T>::Read(Client, Column->Key, Entries[I]));
            }
          },
          Column->Member);
    }
  }
  for (const TColumn<Record>& Column : Table) {
    if (Column.WantedFor(Groups))
      std::visit([&](auto Member) { MemberOf(Response, Member) = std::move(MemberOf(Read, Member)); }, Column.Member);
  }
}

// A switch of a list command, such as " -uid", and the column groups it asks for.
struct TSwitch {
  std::u16string_view Text;
  unsigned Groups = 0;
};

// Appends the switches of Table whose entry in Asked is true (both in the order
// of the line) and gives the union of their column groups.
template <std::size_t N>
unsigned AppendSwitches(TCommandLine& Line, const TSwitch (&Table)[N], const bool (&Asked)[N]) {
  unsigned Groups = 0;
  for (std::size_t I = 0; I < N; ++I) {
    if (!Asked[I]) continue;
    Line.Append(Table[I].Text);
    Groups |= Table[I].Groups;
  }
  return Groups;
}

}  // namespace quorvel

#endif  // QUORVEL_QUERY_RECORDREADER_H_
