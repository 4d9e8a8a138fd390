// bot_events: a ServerQuery bot that registers for the events of one virtual
// server and prints who joins and who leaves, until a time limit. When the server
// restarts, it connects again by itself, logs in, selects the server and
// registers again, and says so.
//
//   QUORVEL_QUERY_PASSWORD=<password> example_bot_events <host> <port> <login name> <seconds> [<server id>]
//
// The password is read from the environment, not from the command line, where
// every user of the machine could see it. The server id defaults to 1.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "Arguments.h"
#include "Report.h"
#include "query/EventDispatcher.h"
#include "query/QuorvelTS3A.h"

using quorvel::FromUtf8;
using quorvel::ToUtf8;

int main(int argc, char** argv) {
  const char* Password = std::getenv("QUORVEL_QUERY_PASSWORD");
  const bool Counted = argc == 5 || argc == 6;
  const std::optional<std::uint16_t> Port = Counted ? examples::Port(argv[2]) : std::nullopt;
  const std::optional<std::int64_t> Seconds = Counted ? examples::Number(argv[4], 1, 24 * 3600) : std::nullopt;
  const std::optional<std::int64_t> ServerId = argc == 6 ? examples::Number(argv[5], 1, INT32_MAX) : 1;
  if (!Counted || Password == nullptr || !Port || !Seconds || !ServerId)
    return examples::Usage("QUORVEL_QUERY_PASSWORD=<password>", argv[0],
                           "<host> <port> <login name> <seconds> [<server id>]");

  try {
    TQuorvelTS3 Query(FromUtf8(argv[1]), *Port, /*UseLog=*/false);
    // Up to 10 tries after a lost connection, 0.2 s apart at first, then up to 5 s.
    Query.SetAutoReconnect(10, std::chrono::milliseconds(200), std::chrono::seconds(5));
    Query.Login(FromUtf8(argv[3]), FromUtf8(Password));
    Query.Use(*ServerId, false);
    // Joins and leaves of the whole virtual server.
    quorvel::Register(Query, quorvel::TNotifyCategory::Server);

    // A leave names only the client id: remember the nickname from the join.
    std::map<std::int64_t, std::u16string> Nicknames;
    quorvel::TEventDispatcher Events(Query);
    Events.On<quorvel::TClientEnterViewEvent>([&](const quorvel::TClientEnterViewEvent& Joined) {
      Nicknames[Joined.clid] = Joined.client_nickname;
      std::cout << "joined: " << ToUtf8(Joined.client_nickname) << std::endl;
    });
    Events.On<quorvel::TClientLeftViewEvent>([&](const quorvel::TClientLeftViewEvent& Left) {
      auto Known = Nicknames.find(Left.clid);
      std::cout << "left: "
                << (Known != Nicknames.end() ? ToUtf8(Known->second) : "client " + std::to_string(Left.clid))
                << std::endl;
      if (Known != Nicknames.end()) Nicknames.erase(Known);
    });
    // The session is back; joins and leaves while it was gone were missed.
    Events.On<quorvel::TReconnectedEvent>([](const quorvel::TReconnectedEvent& Back) {
      std::cout << "reconnected" << std::endl;
      if (Back.NicknameTaken) std::cout << "nickname now " << ToUtf8(*Back.NicknameTaken) << std::endl;
    });
    Events.Run(std::chrono::seconds(*Seconds));
    Query.Quit();
  } catch (const Exception& Failure) {
    return examples::ReportFailure(Failure);
  }
  return 0;
}
