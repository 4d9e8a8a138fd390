// Prints the nickname and unique id of each client on a virtual server of a
// TeamSpeak 3 server, through its ServerQuery interface.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string_view>

#include "query/QuorvelTS3A.h"

// A whole decimal number from 1 to Max, or 0 for any other text.
std::int64_t Number(std::string_view Text, std::int64_t Max) {
  std::int64_t Value = 0;
  auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return Error == std::errc() && End == Text.data() + Text.size() && Value >= 1 && Value <= Max ? Value : 0;
}

int main(int argc, char** argv) {
  // The password comes from the environment: on the command line, any user of
  // the machine could read it in the process list.
  const char* Password = std::getenv("QUORVEL_PASSWORD");
  const std::int64_t Port = argc == 5 ? Number(argv[2], 65535) : 0;
  const std::int64_t ServerId = argc == 5 ? Number(argv[4], INT64_MAX) : 0;
  if (Password == nullptr || Port == 0 || ServerId == 0) {
    std::cerr << "usage: QUORVEL_PASSWORD=<password> " << argv[0] << " HOST QUERY-PORT LOGIN SERVER-ID\n";
    return 2;
  }
  try {
    quorvel::TQuorvelTS3 Query(quorvel::FromUtf8(argv[1]), static_cast<std::uint16_t>(Port), /*UseLog=*/false);
    Query.Login(quorvel::FromUtf8(argv[3]), quorvel::FromUtf8(Password));
    Query.Use(ServerId, /*Virtual=*/false);
    quorvel::TClientListResponse Clients;  // one array per reply key, entry I of each for client I
    quorvel::ClientList(Query, {.UID = true}, Clients);
    for (std::size_t I = 0; I < Clients.clid.size(); ++I)
      std::cout << quorvel::ToUtf8(Clients.client_nickname[I]) << " "
                << quorvel::ToUtf8(Clients.client_unique_identifier[I]) << "\n";
    Query.Quit();
    return 0;
  } catch (const std::exception& Failure) {  // the library's exceptions derive from it, through quorvel::Exception
    std::cerr << Failure.what() << "\n";
    return 1;
  }
}
