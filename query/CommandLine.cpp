#include "query/CommandLine.h"

#include "platform/Messages.h"
#include "query/Messages.h"
#include "query/QuorvelTS3A.h"

namespace quorvel {

TCommandLine& TCommandLine::Param(const std::u16string& Key, const std::u16string& Value) {
  text_ += client_.FormatParam(Key, Value);
  return *this;
}

TCommandLine& TCommandLine::Pairs(const std::vector<std::u16string>& Keys, const std::vector<std::u16string>& Values) {
  namespace msg = platform::messages;
  if (Values.size() < Keys.size())
    throw EInvalidCommand(msg::Format(messages::kTooFewValues, {codec::Decimal(std::uint64_t{Keys.size()}),
                                                                codec::Decimal(std::uint64_t{Values.size()})}));
  // Keys go on the wire unescaped: one of these characters would change the
  // line's items or split it into a second command.
  for (const std::u16string& Key : Keys)
    if (Key.find_first_of(u" |=\r\n") != std::u16string::npos)
      throw EInvalidCommand(msg::Format(messages::kBadKey, {Key}));
  for (std::size_t I = 0; I < Keys.size(); ++I) Param(Keys[I], Values[I]);
  return *this;
}

}  // namespace quorvel
