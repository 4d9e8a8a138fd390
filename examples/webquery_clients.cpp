// Lists the clients on a virtual server over WebQuery (HTTP or HTTPS), the way
// to reach a TeamSpeak 6 server without SSH.
//
//   QUORVEL_API_KEY=<key> example_webquery_clients <host> [port] [sid] [SHA-256 fingerprint]
//
// The key (made over SSH with "apikeyadd scope=read") is read from the
// environment, never from the command line, where other users of the machine
// could see it. Port 10443 or a fingerprint means HTTPS: the certificate must
// then be trusted by the system or have exactly that fingerprint (on the server,
// `openssl x509 -noout -fingerprint -sha256 -in <certificate>` prints it).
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
  const char* Key = std::getenv("QUORVEL_API_KEY");
  quorvel::TWebQueryOptions Options;
  const std::optional<std::uint16_t> Port = argc >= 3 ? examples::Port(argv[2]) : Options.Port;
  const std::optional<std::int64_t> Sid = argc >= 4 ? examples::Number(argv[3], 1, 1 << 30) : 1;
  if (argc < 2 || argc > 5 || Key == nullptr || !Port || !Sid)
    return examples::Usage("QUORVEL_API_KEY=<key>", argv[0], "<host> [port] [sid] [SHA-256 fingerprint]");
  Options.Host = FromUtf8(argv[1]);
  Options.Port = *Port;
  Options.ApiKey = FromUtf8(Key);
  Options.Https = Options.Port == 10443 || argc == 5;
  if (argc == 5) Options.Fingerprint = argv[4];

  try {
    TQuorvelTS3 Query(Options, /*UseLog=*/false);
    // Over HTTP, Use sends nothing: it names the server in every later request.
    Query.Use(*Sid, false);
    TClientListResponse Clients;
    quorvel::ClientList(Query, {}, Clients);
    for (const std::u16string& Nickname : Clients.client_nickname) std::printf("%s\n", ToUtf8(Nickname).c_str());
  } catch (const Exception& Failure) {
    return examples::ReportFailure(Failure);
  }
  return 0;
}
