// Building a command line: the command word, then key=value items made by the
// client's FormatParam (values escaped, keys not), switches such as " -uid", and
// the other forms a few commands append.
//
//   Execute(TCommandLine(*this, u"use").Param(u"sid", Sid).Append(u" -virtual", Virtual));
//
// A program builds a command that no typed operation covers the same way and
// sends it with TQuorvelTS3::RawCommand.
#ifndef QUORVEL_QUERY_COMMANDLINE_H_
#define QUORVEL_QUERY_COMMANDLINE_H_

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Export.h"
#include "query/ClientDeclaration.h"
#include "query/Codec.h"

namespace quorvel {

class QUORVEL_API TCommandLine {
 public:
  TCommandLine(TQuorvelTS3& Client, std::u16string_view Word) : client_(Client), text_(Word) {}

  // FormatParam of Key and Value.
  TCommandLine& Param(const std::u16string& Key, const std::u16string& Value);
  // A number in decimal; a Boolean as 1 or 0.
  template <std::integral Number>
  TCommandLine& Param(const std::u16string& Key, Number Value) {
    if constexpr (std::is_same_v<Number, bool>)
      return Param(Key, std::u16string(Value ? u"1" : u"0"));
    else if constexpr (std::is_signed_v<Number>)
      return Param(Key, codec::Decimal(static_cast<std::int64_t>(Value)));
    else
      return Param(Key, codec::Decimal(static_cast<std::uint64_t>(Value)));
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

}  // namespace quorvel

#endif  // QUORVEL_QUERY_COMMANDLINE_H_
