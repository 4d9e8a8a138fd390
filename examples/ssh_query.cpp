// Lists the clients on the first virtual server of a TeamSpeak server, over SSH.
//
//   QUORVEL_QUERY_PASSWORD=<password> example_ssh_query <host> <login name> [port] [SHA256:<fingerprint>]
//
// The password is read from the environment, never from the command line, where
// other users of the machine could see it. Without a fingerprint the server's
// host key must already be in ~/.ssh/known_hosts (check it, then for instance
// `ssh-keyscan -p 10022 <host> >> ~/.ssh/known_hosts`); with one, the key must
// have exactly that fingerprint (`ssh-keygen -l` on the server's key prints it).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Arguments.h"
#include "Report.h"
#include "query/QuorvelTS3A.h"

int main(int argc, char** argv) {
  using quorvel::FromUtf8;
  using quorvel::ToUtf8;
  const char* Password = std::getenv("QUORVEL_QUERY_PASSWORD");
  quorvel::TSshOptions Options;
  // Without a port argument, the port TSshOptions defaults to.
  const std::optional<std::uint16_t> Port = argc >= 4 ? examples::Port(argv[3]) : Options.Port;
  if (argc < 3 || argc > 5 || Password == nullptr || !Port)
    return examples::Usage("QUORVEL_QUERY_PASSWORD=<password>", argv[0],
                           "<host> <login name> [port] [SHA256:<fingerprint>]");
  Options.Host = FromUtf8(argv[1]);
  Options.LoginName = FromUtf8(argv[2]);
  Options.Password = FromUtf8(Password);
  Options.Port = *Port;
  if (argc == 5) {
    Options.HostKeyPolicy = quorvel::THostKeyPolicy::Fingerprint;
    Options.Fingerprint = argv[4];
  }

  try {
    // Over SSH the login is part of connecting: no Login() follows.
    TQuorvelTS3 Query(Options, /*UseLog=*/false);
    Query.Use(1, false);
    TClientListResponse Clients;
    quorvel::ClientList(Query, {}, Clients);
    for (const std::u16string& Nickname : Clients.client_nickname) std::printf("%s\n", ToUtf8(Nickname).c_str());
    Query.Quit();
  } catch (const Exception& Failure) {
    return examples::ReportFailure(Failure);
  }
  return 0;
}
