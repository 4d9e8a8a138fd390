// The machinery behind TQuorvelTS3's exchange, kept out of the installed header:
// a change here changes no program's view of the class.
#ifndef QUORVEL_QUERY_MACHINERY_H_
#define QUORVEL_QUERY_MACHINERY_H_

#include <algorithm>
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
#include "query/Session.h"
#include "query/TrafficLog.h"
#include "webquery/Session.h"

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
  // The greeting lines that lead FLines (a connection's first reply), ahead of
  // the reply's own.
  std::size_t GreetingLines = 0;
  // Where the last reply's own lines begin in Lines (its FLines).
  std::size_t FirstOwnLine(const std::vector<std::u16string>& Lines) const {
    return std::min(GreetingLines, Lines.size());
  }
  std::unique_ptr<quorvel::TTrafficLog> Log;
  std::u16string QueryHost;                          // what QueryHost gives
  std::unique_ptr<quorvel::webquery::TSession> Web;  // over WebQuery: the key and the selected server

  quorvel::TSession Session;
  bool Replaying = false;         // the session is being replayed: nothing is recorded anew
  std::size_t RepliesToDrop = 0;  // replies still to come to lines sent without waiting
  bool Quit = false;              // Quit closed the connection: no reconnecting by itself
  bool MoreBuffered = false;      // the stream held bytes behind the piece fed last

  // Reconnecting by itself (query/Reconnect.cpp).
  std::int32_t ReconnectAttempts = 0;
  std::chrono::milliseconds ReconnectFirstDelay{0};
  std::chrono::milliseconds ReconnectMaxDelay{0};
  // The back-off: the delay before the next try and the tries made since a
  // session last survived (its replay done and kSurvival passed).
  std::chrono::milliseconds Delay{0};
  std::int32_t Tries = 0;
  std::chrono::steady_clock::time_point Restored = std::chrono::steady_clock::now();
  // A reconnect under way: the lost connection noticed, the session not yet restored.
  bool Reconnecting = false;
  bool Opened = false;               // its connection is open and the replay runs on it
  std::size_t QueuedBeforeOpen = 0;  // notifications queued before it opened: the old connection's
  std::size_t NextStep = 0;
  std::chrono::steady_clock::time_point NextTry{};
  std::optional<std::chrono::steady_clock::time_point> NicknameRefusedSince;
  std::u16string NicknameTaken;
};

QUORVEL_NAMES_END

#endif  // QUORVEL_QUERY_MACHINERY_H_
