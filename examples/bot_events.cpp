// bot_events: a ServerQuery bot that registers for the events of one virtual
// server and prints who joins and who leaves, until a time limit. When the server
// restarts, it connects again by itself, logs in, selects the server and
// registers again, and says so.
//
//   QUORVEL_QUERY_PASSWORD=<password> example_bot_events <host> <port> <login name> <seconds> [<server id>]
//
// The password is read from the environment, not from the command line, where
// every user of the machine could see it. The server id defaults to 1.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "platform/TextEncoding.h"
#include "query/EventDispatcher.h"
#include "query/QuorvelTS3A.h"

namespace {

using quorvel::platform::Utf16FromUtf8;
using quorvel::platform::Utf8FromUtf16;

// A whole number from Low to High, or -1.
std::int64_t Number(const char* Text, std::int64_t Low, std::int64_t High) {
  char* End = nullptr;
  long long Value = std::strtoll(Text, &End, 10);
  return End != Text && *End == '\0' && Value >= Low && Value <= High ? Value : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* Password = std::getenv("QUORVEL_QUERY_PASSWORD");
  const std::int64_t Port = argc >= 5 ? Number(argv[2], 1, 65535) : -1;
  const std::int64_t Seconds = argc >= 5 ? Number(argv[4], 1, 24 * 3600) : -1;
  const std::int64_t ServerId = argc == 6 ? Number(argv[5], 1, INT32_MAX) : 1;
  if (argc < 5 || argc > 6 || Password == nullptr || Port < 0 || Seconds < 0 || ServerId < 0) {
    std::cerr << "usage: QUORVEL_QUERY_PASSWORD=<password> " << argv[0]
              << " <host> <port> <login name> <seconds> [<server id>]\n";
    return 2;
  }

  try {
    TQuorvelTS3 Query(Utf16FromUtf8(argv[1]), static_cast<std::uint16_t>(Port), /*UseLog=*/false);
    // Up to 10 tries after a lost connection, 0.2 s apart at first, then up to 5 s.
    Query.SetAutoReconnect(10, 200, 5000);
    Query.Login(Utf16FromUtf8(argv[3]), Utf16FromUtf8(Password));
    Query.Use(ServerId, false);
    // Joins and leaves of the whole virtual server.
    Query.ServerNotifyRegister(u"server", 0);

    // A leave names only the client id: remember the nickname from the join.
    std::map<std::int64_t, std::u16string> Nicknames;
    quorvel::TEventDispatcher Events(Query);
    Events.On<quorvel::TClientEnterViewEvent>([&](const quorvel::TClientEnterViewEvent& Joined) {
      Nicknames[Joined.clid] = Joined.client_nickname;
      std::cout << "joined: " << Utf8FromUtf16(Joined.client_nickname) << std::endl;
    });
    Events.On<quorvel::TClientLeftViewEvent>([&](const quorvel::TClientLeftViewEvent& Left) {
      auto Known = Nicknames.find(Left.clid);
      std::cout << "left: "
                << (Known != Nicknames.end() ? Utf8FromUtf16(Known->second) : "client " + std::to_string(Left.clid))
                << std::endl;
      if (Known != Nicknames.end()) Nicknames.erase(Known);
    });
    // The session is back; joins and leaves while it was gone were missed.
    Events.OnReconnected([] { std::cout << "reconnected" << std::endl; });
    Events.Run(static_cast<std::int32_t>(Seconds * 1000));
    Query.Quit();
  } catch (const Exception& Error) {
    std::cerr << Error.ClassName() << ": " << Error.what() << "\n";
    return 1;
  }
  return 0;
}
