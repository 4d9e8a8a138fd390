/*
 * Builds the text of each query exception when it is constructed. TTS3Error formats the failing
 * command, the server's message and the id, adds the missing permission when failed_permid is not
 * negative, and appends the meaning of a known id. Its second constructor takes a finished
 * message. TTimeoutError uses a fixed or a given text, and TTS3FtInitError formats the status,
 * message and size.
 */
#include "query/Errors.h"

#include "platform/Messages.h"
#include "platform/TextEncoding.h"
#include "query/Codec.h"
#include "query/Messages.h"

namespace {

namespace msg = quorvel::platform::messages;
using quorvel::codec::Decimal;

// The peer's texts show without their control characters: a message is shown
// to a user, and an escape sequence in it would steer the terminal.
std::u16string ErrorMessage(const TError& E) {
  using quorvel::platform::WithoutControls;
  std::u16string Text = E.failed_permid < 0
                            ? msg::Format(quorvel::messages::kQueryFailed,
                                          {WithoutControls(E.command), WithoutControls(E.msg), Decimal(E.id)})
                            : msg::Format(quorvel::messages::kPermissionMissing,
                                          {WithoutControls(E.command), WithoutControls(E.msg), Decimal(E.id),
                                           WithoutControls(E.missing_permission)});
  // Every table entry whose Id matches adds its text, so an id missing from the table adds none.
  for (const quorvel::messages::TErrorIdText& Known : quorvel::messages::kErrorIdTexts)
    if (Known.Id == E.id) Text += msg::Format(quorvel::messages::kErrorMeaning, {Known.Text});
  return Text;
}

}  // namespace

TTS3Error::TTS3Error(const TError& E) : Exception(ErrorMessage(E)), Error(E) {}

TTS3Error::TTS3Error(const TError& E, const std::u16string& Message) : Exception(Message), Error(E) {}

TTimeoutError::TTimeoutError() : Exception(std::u16string(quorvel::messages::kTimeout)) {}

TTimeoutError::TTimeoutError(const std::u16string& Message) : Exception(Message) {}

TTS3FtInitError::TTS3FtInitError(const TFtInitError& E)
    : Exception(msg::Format(quorvel::messages::kFtInitFailed, {Decimal(E.status), E.msg, Decimal(E.size)})), Error(E) {}
