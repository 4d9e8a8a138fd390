// Building a command line: the command word, then key=value items made by the
// client's FormatParam (values escaped, keys not), switches such as " -uid", and
// the other forms a few commands append.
//
//   Execute(TCommandLine(*this, u"use").Param(u"sid", Sid).Append(u" -virtual", Virtual));
//
// A list command whose switches choose the columns of its reply describes them in
// a TSwitch table; AppendSwitches puts the asked ones on the line and gives the
// column groups to read.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "query/Codec.h"
#include "query/QuorvelTS3A.h"

namespace quorvel {

class TCommandLine {
 public:
  TCommandLine(TQuorvelTS3& Client, std::u16string_view Word) : client_(Client), text_(Word) {}

  // FormatParam of Key and Value.
  TCommandLine& Param(const std::u16string& Key, const std::u16string& Value) {
    text_ += client_.FormatParam(Key, Value);
    return *this;
  }
  // A number in decimal; a Boolean as 1 or 0.
  template <std::integral Number>
  TCommandLine& Param(const std::u16string& Key, Number Value) {
    if constexpr (std::is_same_v<Number, bool>) return Param(Key, std::u16string(Value ? u"1" : u"0"));
    else if constexpr (std::is_signed_v<Number>) return Param(Key, codec::Decimal(static_cast<std::int64_t>(Value)));
    else return Param(Key, codec::Decimal(static_cast<std::uint64_t>(Value)));
  }
  // The item only when When is true (optional arguments are left out, never sent empty).
  template <class Value>
  TCommandLine& ParamIf(bool When, const std::u16string& Key, const Value& V) {
    return When ? Param(Key, V) : *this;
  }
  // Text as it stands, such as a switch (" -uid") or a joined list; only when
  // When is true.
  TCommandLine& Append(std::u16string_view Text, bool When = true) {
    if (When) text_ += Text;
    return *this;
  }
  // One FormatParam item per key, Keys[i] with Values[i]; surplus values are
  // ignored. Throws EInvalidCommand, before anything is appended, for fewer
  // values than keys or for a key holding a blank, "|", "=", LF or CR.
  TCommandLine& Pairs(const std::vector<std::u16string>& Keys, const std::vector<std::u16string>& Values);

  const std::u16string& Text() const { return text_; }
  operator const std::u16string&() const { return text_; }

 private:
  TQuorvelTS3& client_;
  std::u16string text_;
};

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
