// Lists the clients connected to one virtual server of a TeamSpeak 3 server,
// through the server's ServerQuery interface: one line per client, its channel,
// its nickname and, when it is away, its away message.
//
//   QUORVEL_PASSWORD=<query password> list_clients HOST QUERY-PORT LOGIN VIRTUAL-SERVER-ID
//
// for example "list_clients 127.0.0.1 10011 serveradmin 1". The password comes
// from the environment, not the command line, where any user of the machine
// could read it in the process list.
//
// Exit status: 0 when the list was printed, 1 when the server refused a command
// or could not be reached (with a report on standard error), 2 for wrong usage.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "Arguments.h"
#include "Report.h"
#include "query/QuorvelTS3A.h"

namespace {

using quorvel::FromUtf8;
using quorvel::ToUtf8;

int Usage(const char* Program) {
  return examples::Usage("QUORVEL_PASSWORD=<query password>", Program, "HOST QUERY-PORT LOGIN VIRTUAL-SERVER-ID");
}

}  // namespace

int main(int argc, char** argv) {
  const char* Password = std::getenv("QUORVEL_PASSWORD");
  if (argc != 5 || Password == nullptr) return Usage(argv[0]);
  const std::optional<std::uint16_t> Port = examples::Port(argv[2]);
  const std::optional<std::int64_t> ServerId = examples::Number(argv[4], 1, INT64_MAX);
  if (!Port || !ServerId) return Usage(argv[0]);

  try {
    // Connects at once; the greeting of the ServerQuery interface is read and
    // dropped. The destructor closes the connection.
    TQuorvelTS3 Query(FromUtf8(argv[1]), *Port, /*UseLog=*/false);
    Query.Login(FromUtf8(argv[3]), FromUtf8(Password));
    Query.Use(*ServerId, /*Virtual=*/false);

    // The channel names, by channel id, for the lines below.
    TChannelListResponse Channels;
    Query.ChannelList(false, false, false, false, false, false, Channels);
    std::map<std::int64_t, std::u16string> ChannelNames;
    for (std::size_t I = 0; I < Channels.cid.size(); ++I) ChannelNames[Channels.cid[I]] = Channels.channel_name[I];

    // Every record array is parallel: entry I of each describes client I. Only
    // the arrays of the switches asked for (here " -away") are filled.
    TClientListResponse Clients;
    Query.ClientList(/*UID=*/false, /*Away=*/true, false, false, false, false, false, false, false, false, Clients);
    for (std::size_t I = 0; I < Clients.clid.size(); ++I) {
      // client_type is true for query connections such as this one: not people.
      if (Clients.client_type[I]) continue;
      std::cout << ToUtf8(ChannelNames[Clients.cid[I]]) << ": " << ToUtf8(Clients.client_nickname[I]);
      if (Clients.client_away[I]) std::cout << " (away: " << ToUtf8(Clients.client_away_message[I]) << ")";
      std::cout << '\n';
    }

    Query.Quit();
    return 0;
  } catch (const TTS3Error& Refused) {
    // The server answered with an error: Error holds its id and message, and
    // the permission it found missing, if any.
    return examples::ReportRefused(Refused);
  } catch (const Exception& Failure) {
    // No connection, a timeout, a write that failed: ClassName names which.
    return examples::ReportFailure(Failure);
  }
}
