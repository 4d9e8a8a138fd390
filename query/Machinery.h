// The machinery behind TQuorvelTS3's exchange, kept out of the installed header:
// a change here changes no program's view of the class.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ByteStream.h"
#include "query/FloodPacing.h"
#include "query/QuorvelTS3A.h"
#include "query/ReplyReader.h"
#include "query/TrafficLog.h"
#include "webquery/Session.h"

namespace quorvel {

// The session steps that succeeded, replayed by Reconnect.
struct TSession {
  std::optional<std::u16string> ApiKey;
  std::optional<std::u16string> LoginName;
  std::u16string Password;
  std::optional<std::int64_t> Sid;
  std::optional<std::uint16_t> Port;
  bool Virtual = false;
  std::optional<std::int64_t> Schandlerid;
  std::optional<std::u16string> Nickname;
  std::vector<std::pair<std::u16string, std::int64_t>> ServerEvents;
  std::vector<std::pair<std::int64_t, std::u16string>> ClientEvents;
};

}  // namespace quorvel

QUORVEL_NAMES_BEGIN

struct TQuorvelTS3::TMachinery {
  explicit TMachinery(quorvel::TReplyReader::Decoder Decode) : Reader(std::move(Decode)) {}

  quorvel::TReplyReader Reader;  // bytes received and not yet taken as a reply, and the notifications
  quorvel::TFloodPacer Pacer;
  quorvel::platform::ByteStreamOpener OpenClient;  // opens a new FClient of the same kind to the same peer
  std::chrono::steady_clock::time_point LastSent = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point LastRelease;  // when an empty line last went out to release a held reply
  // Storage taken from the previous reply's longest line when the next reply is
  // decoded: a large reply after a large reply needs no fresh memory.
  std::u16string Spare;
  std::vector<std::u16string_view> Entries;  // what DataEntries gave last, storage kept
  std::unique_ptr<quorvel::TTrafficLog> Log;
  std::u16string QueryHost;                          // what QueryHost gives
  std::unique_ptr<quorvel::webquery::TSession> Web;  // over WebQuery: the key and the selected server

  quorvel::TSession Session;
  bool Replaying = false;         // the session is being replayed: nothing is remembered anew
  std::size_t RepliesToDrop = 0;  // replies still to come to lines sent without waiting
  bool Quit = false;              // Quit closed the connection: no reconnecting by itself
  std::int32_t ReconnectAttempts = 0;
  std::int32_t ReconnectFirstDelayMs = 0;
  std::int32_t ReconnectMaxDelayMs = 0;
};

QUORVEL_NAMES_END
