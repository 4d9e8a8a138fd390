// The error records and the exception classes of the query client.
//
// An error reply becomes TTS3Error, a reply that does not come TTimeoutError, a
// refused file transfer TTS3FtInitError. Each builds its German message from
// query/Messages.h when it is constructed.
#ifndef QUORVEL_QUERY_ERRORS_H_
#define QUORVEL_QUERY_ERRORS_H_

#include <cstdint>
#include <string>

#include "platform/Export.h"
#include "platform/PlatformError.h"

QUORVEL_NAMES_BEGIN

// What an error line said about a command.
struct TError {
  std::int64_t id = 0;
  std::u16string msg;
  std::u16string command;  // the first word of the failing command line
  std::int64_t failed_permid = 0;
  std::u16string missing_permission;
  std::u16string extra_msg;  // the server's detail of the error, when it sends one

  friend bool operator==(const TError&, const TError&) = default;
};

// The status of a file transfer initialisation.
struct TFtInitError {
  std::int64_t status = 0;
  std::u16string msg;
  std::int64_t size = 0;

  friend bool operator==(const TFtInitError&, const TFtInitError&) = default;
};

class QUORVEL_API TTS3Error : public Exception {
 public:
  explicit TTS3Error(const TError& Error);
  // An error reply whose message is Message rather than one built from Error.
  TTS3Error(const TError& Error, const std::u16string& Message);
  const char* ClassName() const noexcept override { return "TTS3Error"; }
  TError Error;
};

class QUORVEL_API TTimeoutError : public Exception {
 public:
  TTimeoutError();
  // A reply that broke one of the client's limits: Message names the limit.
  explicit TTimeoutError(const std::u16string& Message);
  const char* ClassName() const noexcept override { return "TTimeoutError"; }
};

class QUORVEL_API TTS3FtInitError : public Exception {
 public:
  explicit TTS3FtInitError(const TFtInitError& Error);
  const char* ClassName() const noexcept override { return "TTS3FtInitError"; }
  TFtInitError Error;
};

/// A call the client refuses before sending anything: a command text that would
/// split into several lines, a key that would change the line's items, a value
/// list shorter than its key list.
QUORVEL_EXCEPTION_CLASS(EInvalidCommand, Exception);

/// CheckError called before any reply was received.
QUORVEL_EXCEPTION_CLASS(EStringListError, Exception);

QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::EInvalidCommand;
using quorvel_api::EStringListError;
using quorvel_api::TError;
using quorvel_api::TFtInitError;
using quorvel_api::TTimeoutError;
using quorvel_api::TTS3Error;
using quorvel_api::TTS3FtInitError;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_ERRORS_H_
