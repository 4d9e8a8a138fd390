// Prints the nickname and unique id of each client on a virtual server of a
// TeamSpeak 3 server, through its ServerQuery interface.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>

#include "Arguments.h"
#include "query/QuorvelTS3A.h"

using quorvel::FromUtf8;
using quorvel::ToUtf8;

int main(int argc, char** argv) {
  // The password comes from the environment: on the command line, any user of
  // the machine could read it in the process list.
  const char* Password = std::getenv("QUORVEL_PASSWORD");
  const std::optional<std::uint16_t> Port = argc == 5 ? examples::Port(argv[2]) : std::nullopt;
  const std::optional<std::int64_t> ServerId = argc == 5 ? examples::Number(argv[4], 1, INT64_MAX) : std::nullopt;
  if (Password == nullptr || !Port || !ServerId)
    return examples::Usage("QUORVEL_PASSWORD=<password>", argv[0], "HOST QUERY-PORT LOGIN SERVER-ID");
  try {
    TQuorvelTS3 Query(FromUtf8(argv[1]), *Port, /*UseLog=*/false);
    Query.Login(FromUtf8(argv[3]), FromUtf8(Password));
    Query.Use(*ServerId, /*Virtual=*/false);
    TClientListResponse Clients;  // one array per reply key, entry I of each for client I
    Query.ClientList(/*UID=*/true, false, false, false, false, false, false, false, false, false, Clients);
    for (std::size_t I = 0; I < Clients.clid.size(); ++I)
      std::cout << ToUtf8(Clients.client_nickname[I]) << " " << ToUtf8(Clients.client_unique_identifier[I]) << "\n";
    Query.Quit();
    return 0;
  } catch (const std::exception& Failure) {  // the library's exceptions derive from it, through Exception
    std::cerr << Failure.what() << "\n";
    return 1;
  }
}
