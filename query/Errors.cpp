#include "query/Errors.h"

#include <initializer_list>
#include <span>

#include "platform/TextEncoding.h"
#include "query/Messages.h"

namespace {

// Joins the lines with CR LF, filling each line's one %s or %d mark with the next
// argument.
std::u16string Compose(std::span<const std::u16string_view> Lines, std::initializer_list<std::u16string> Args) {
  std::u16string Out;
  auto Arg = Args.begin();
  for (std::size_t L = 0; L < Lines.size(); ++L) {
    if (L > 0) Out += u"\r\n";
    std::u16string_view Line = Lines[L];
    auto Mark = Line.find(u'%');
    if (Mark == std::u16string_view::npos || Arg == Args.end()) {
      Out += Line;
      continue;
    }
    Out += Line.substr(0, Mark);
    Out += *Arg++;
    Out += Line.substr(Mark + 2);
  }
  return Out;
}

std::u16string Decimal(std::int64_t Value) { return quorvel::platform::Utf16FromAscii(std::to_string(Value)); }

std::u16string ErrorMessage(const TError& E) {
  namespace msg = quorvel::messages;
  if (E.failed_permid < 0) return Compose(msg::kQueryFailed, {E.command, E.msg, Decimal(E.id)});
  return Compose(msg::kPermissionMissing, {E.command, E.msg, Decimal(E.id), E.missing_permission});
}

}  // namespace

TTS3Error::TTS3Error(const TError& E) : Exception(ErrorMessage(E)), Error(E) {}

TTimeoutError::TTimeoutError() : Exception(Compose(quorvel::messages::kTimeout, {})) {}

TTS3FtInitError::TTS3FtInitError(const TFtInitError& E)
    : Exception(Compose(quorvel::messages::kFtInitFailed, {Decimal(E.status), E.msg, Decimal(E.size)})),
      Error(E) {}
