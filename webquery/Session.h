// What a client talking WebQuery keeps besides its connection: the key every
// request carries, and the path of the virtual server that Use chose.
#ifndef QUORVEL_WEBQUERY_SESSION_H_
#define QUORVEL_WEBQUERY_SESSION_H_

#include <string>

#include "platform/TextEncoding.h"
#include "platform/Wipe.h"

namespace quorvel::webquery {

struct TSession {
  explicit TSession(const std::u16string& Key) : ApiKey(platform::Utf8FromUtf16(Key)) {}
  ~TSession() { platform::Wipe(ApiKey); }
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  std::string ApiKey;  // UTF-8, as the header carries it
  std::string Prefix;  // "", "/<sid>" or "/byport/<port>"
};

}  // namespace quorvel::webquery

#endif  // QUORVEL_WEBQUERY_SESSION_H_
