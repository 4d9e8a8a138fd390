// The library's base exception class and the errors the platform stand-ins raise.
//
// Every exception the library throws derives from Exception: it carries its
// message as UTF-16 text, gives it as UTF-8 through what(), and names its own
// class, which the console tool prints in its failure report.
#ifndef QUORVEL_PLATFORM_PLATFORMERROR_H_
#define QUORVEL_PLATFORM_PLATFORMERROR_H_

#include <exception>
#include <string>

#include "platform/Export.h"

QUORVEL_NAMES_BEGIN

class QUORVEL_API Exception : public std::exception {
 public:
  explicit Exception(std::u16string Message);

  const std::u16string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::u16string message_;
  std::string utf8_;
};

#define QUORVEL_EXCEPTION_CLASS(Name, Base)                           \
  class QUORVEL_API Name : public Base {                              \
   public:                                                            \
    using Base::Base;                                                 \
    const char* ClassName() const noexcept override { return #Name; } \
  }

/// A connect that failed: no listener, a host that does not resolve, a timeout.
QUORVEL_EXCEPTION_CLASS(EConnectError, Exception);
/// A write to the connection that failed.
QUORVEL_EXCEPTION_CLASS(EWriteError, Exception);
/// A write that the peer did not take within the write timeout.
QUORVEL_EXCEPTION_CLASS(EWriteTimeout, EWriteError);
/// No byte arrived within the read timeout.
QUORVEL_EXCEPTION_CLASS(EReadTimeout, Exception);
/// The peer closed the connection, or it failed, while a read waited.
QUORVEL_EXCEPTION_CLASS(EConnectionClosed, Exception);
/// The traffic log could not be created or written.
QUORVEL_EXCEPTION_CLASS(ELogFileError, Exception);
/// The clipboard could not be set.
QUORVEL_EXCEPTION_CLASS(EClipboardError, Exception);
/// A local file that could not be created, written or put in place.
QUORVEL_EXCEPTION_CLASS(EFileError, Exception);
/// A text that is not a valid number where one is required.
QUORVEL_EXCEPTION_CLASS(EConvertError, Exception);

QUORVEL_NAMES_END

namespace quorvel::platform {

// The operating system's text for its last error (errno or GetLastError).
QUORVEL_API std::u16string LastErrorText();
QUORVEL_API std::u16string ErrorText(int Code);

}  // namespace quorvel::platform

namespace quorvel {
using quorvel_api::EClipboardError;
using quorvel_api::EConnectError;
using quorvel_api::EConnectionClosed;
using quorvel_api::EConvertError;
using quorvel_api::EFileError;
using quorvel_api::ELogFileError;
using quorvel_api::EReadTimeout;
using quorvel_api::EWriteError;
using quorvel_api::EWriteTimeout;
using quorvel_api::Exception;
}  // namespace quorvel

#endif  // QUORVEL_PLATFORM_PLATFORMERROR_H_
