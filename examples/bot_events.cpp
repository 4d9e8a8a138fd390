// bot_events: a ServerQuery bot that registers for the events of one virtual
// server and prints who joins and who leaves, until a time limit.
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
#include <string>

#include "platform/TextEncoding.h"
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
  const std::int64_t Seconds = argc >= 5 ? Number(argv[4], 1, 31 * 24 * 3600) : -1;
  const std::int64_t ServerId = argc == 6 ? Number(argv[5], 1, INT32_MAX) : 1;
  if (argc < 5 || argc > 6 || Password == nullptr || Port < 0 || Seconds < 0 || ServerId < 0) {
    std::cerr << "usage: QUORVEL_QUERY_PASSWORD=<password> " << argv[0]
              << " <host> <port> <login name> <seconds> [<server id>]\n";
    return 2;
  }

  try {
    TQuorvelTS3 Query(Utf16FromUtf8(argv[1]), static_cast<std::uint16_t>(Port), /*UseLog=*/false);
    Query.Login(Utf16FromUtf8(argv[3]), Utf16FromUtf8(Password));
    Query.Use(ServerId, false);
    // Joins and leaves of the whole virtual server.
    Query.ServerNotifyRegister(u"server", 0);

    // A leave names only the client id: remember the nickname from the join.
    std::map<std::int64_t, std::u16string> Nicknames;
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    for (;;) {
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(End - std::chrono::steady_clock::now()).count();
      TNotification Event;
      if (Left <= 0 || !Query.WaitForNotification(static_cast<std::int32_t>(Left), Event)) break;
      const std::int64_t Clid = Query.ReadInt64(u"clid", Event.Line);
      if (Event.Name == u"notifycliententerview") {
        const std::u16string Nickname = Query.ReadString(u"client_nickname", Event.Line);
        Nicknames[Clid] = Nickname;
        std::cout << "joined: " << Utf8FromUtf16(Nickname) << std::endl;
      } else if (Event.Name == u"notifyclientleftview") {
        auto Known = Nicknames.find(Clid);
        std::cout << "left: "
                  << (Known != Nicknames.end() ? Utf8FromUtf16(Known->second) : "client " + std::to_string(Clid))
                  << std::endl;
        if (Known != Nicknames.end()) Nicknames.erase(Known);
      }
    }
    Query.Quit();
  } catch (const Exception& Error) {
    std::cerr << Error.ClassName() << ": " << Error.what() << "\n";
    return 1;
  }
  return 0;
}
