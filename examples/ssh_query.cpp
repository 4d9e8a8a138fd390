// Lists the clients on the first virtual server of a TeamSpeak server, over SSH.
//
//   QUORVEL_QUERY_PASSWORD=<password> example_ssh_query <host> <login name> [port] [SHA256:<fingerprint>]
//
// The password is read from the environment, never from the command line, where
// other users of the machine could see it. Without a fingerprint the server's
// host key must already be in ~/.ssh/known_hosts (check it, then for instance
// `ssh-keyscan -p 10022 <host> >> ~/.ssh/known_hosts`); with one, the key must
// have exactly that fingerprint (`ssh-keygen -l` on the server's key prints it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/TextEncoding.h"
#include "query/QuorvelTS3A.h"

int main(int argc, char** argv) {
  using quorvel::platform::Utf16FromUtf8;
  using quorvel::platform::Utf8FromUtf16;
  const char* Password = std::getenv("QUORVEL_QUERY_PASSWORD");
  if (argc < 3 || argc > 5 || Password == nullptr) {
    std::fprintf(stderr, "usage: QUORVEL_QUERY_PASSWORD=<password> %s <host> <login name> [port] [SHA256:<fingerprint>]\n",
                 argv[0]);
    return 2;
  }
  quorvel::TSshOptions Options;
  Options.Host = Utf16FromUtf8(argv[1]);
  Options.LoginName = Utf16FromUtf8(argv[2]);
  Options.Password = Utf16FromUtf8(Password);
  if (argc >= 4) Options.Port = static_cast<std::uint16_t>(std::atoi(argv[3]));
  if (argc == 5) {
    Options.HostKeyPolicy = quorvel::THostKeyPolicy::Fingerprint;
    Options.Fingerprint = argv[4];
  }

  try {
    // Over SSH the login is part of connecting: no Login() follows.
    TQuorvelTS3 Query(Options, /*UseLog=*/false);
    Query.Use(1, false);
    TClientListResponse Clients;
    Query.ClientList(false, false, false, false, false, false, false, false, false, false, Clients);
    for (const std::u16string& Nickname : Clients.client_nickname) std::printf("%s\n", Utf8FromUtf16(Nickname).c_str());
    Query.Quit();
  } catch (const Exception& Error) {
    std::fprintf(stderr, "%s: %s\n", Error.ClassName(), Error.what());
    return 1;
  }
  return 0;
}
