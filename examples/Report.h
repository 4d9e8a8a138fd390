// How the examples report a failure on standard error. Each function gives
// kFailureStatus, for main to return; Before goes first (a line end after
// progress output, say).
#ifndef QUORVEL_EXAMPLES_REPORT_H_
#define QUORVEL_EXAMPLES_REPORT_H_

#include <iostream>
#include <string_view>

#include "query/QuorvelTS3A.h"

namespace examples {

// The exit status of a program that failed after its arguments were accepted.
inline constexpr int kFailureStatus = 1;

// The server answered a command with an error: its id and message (and the
// permission it found missing, if any, in the exception's message).
inline int ReportRefused(const quorvel::TTS3Error& Refused, std::string_view Before = {}) {
  std::cerr << Before << "the server refused \"" << quorvel::ToUtf8(Refused.Error.command) << "\": " << Refused.Error.id
            << " " << quorvel::ToUtf8(Refused.Error.msg) << "\n";
  return kFailureStatus;
}

// The server refused a file transfer (What: "upload", "download") in its reply's
// data: a status and a text.
inline int ReportRefused(const quorvel::TTS3FtInitError& Refused, std::string_view What, std::string_view Before = {}) {
  std::cerr << Before << "the server refused the " << What << ": " << Refused.Error.status << " "
            << quorvel::ToUtf8(Refused.Error.msg) << "\n";
  return kFailureStatus;
}

// Any other failure (no connection, a timeout, a transfer cut short):
// ClassName names which.
inline int ReportFailure(const quorvel::Exception& Failure, std::string_view Before = {}) {
  std::cerr << Before << Failure.ClassName() << ": " << Failure.what() << "\n";
  return kFailureStatus;
}

}  // namespace examples

#endif  // QUORVEL_EXAMPLES_REPORT_H_
