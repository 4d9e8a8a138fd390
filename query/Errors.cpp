#include "query/Errors.h"

#include "platform/Messages.h"
#include "query/Codec.h"
#include "query/Messages.h"

namespace {

namespace msg = quorvel::platform::messages;
using quorvel::codec::Decimal;

std::u16string ErrorMessage(const TError& E) {
  if (E.failed_permid < 0) return msg::Format(quorvel::messages::kQueryFailed, {E.command, E.msg, Decimal(E.id)});
  return msg::Format(quorvel::messages::kPermissionMissing, {E.command, E.msg, Decimal(E.id), E.missing_permission});
}

}  // namespace

TTS3Error::TTS3Error(const TError& E) : Exception(ErrorMessage(E)), Error(E) {}

TTimeoutError::TTimeoutError() : Exception(std::u16string(quorvel::messages::kTimeout)) {}

TTS3FtInitError::TTS3FtInitError(const TFtInitError& E)
    : Exception(msg::Format(quorvel::messages::kFtInitFailed, {Decimal(E.status), E.msg, Decimal(E.size)})),
      Error(E) {}
