// Prints the nickname and unique id of each client on a virtual server of a
// TeamSpeak 3 server, through its ServerQuery interface.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/TextEncoding.h"
#include "query/QuorvelTS3A.h"

using quorvel::platform::Utf16FromUtf8;
using quorvel::platform::Utf8FromUtf16;

int main(int argc, char** argv) {
  // The password comes from the environment: on the command line, any user of
  // the machine could read it in the process list.
  const char* Password = std::getenv("QUORVEL_PASSWORD");
  if (argc != 5 || Password == nullptr) {
    std::cerr << "usage: QUORVEL_PASSWORD=<password> " << argv[0] << " HOST QUERY-PORT LOGIN SERVER-ID\n";
    return 2;
  }
  try {
    const unsigned long Port = std::stoul(argv[2]);
    if (Port == 0 || Port > 65535) throw std::out_of_range("no port: " + std::string(argv[2]));
    TQuorvelTS3 Query(Utf16FromUtf8(argv[1]), static_cast<std::uint16_t>(Port), /*UseLog=*/false);
    Query.Login(Utf16FromUtf8(argv[3]), Utf16FromUtf8(Password));
    Query.Use(std::stoll(argv[4]), /*Virtual=*/false);
    TClientListResponse Clients;  // one array per reply key, entry I of each for client I
    Query.ClientList(/*UID=*/true, false, false, false, false, false, false, false, false, false, Clients);
    for (std::size_t I = 0; I < Clients.clid.size(); ++I)
      std::cout << Utf8FromUtf16(Clients.client_nickname[I]) << " "
                << Utf8FromUtf16(Clients.client_unique_identifier[I]) << "\n";
    Query.Quit();
    return 0;
  } catch (const std::exception& Failure) {  // the library's exceptions derive from it, through Exception
    std::cerr << Failure.what() << "\n";
    return 1;
  }
}
