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
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/TextEncoding.h"
#include "query/QuorvelTS3A.h"

namespace {

using quorvel::platform::Utf16FromUtf8;
using quorvel::platform::Utf8FromUtf16;

// A whole decimal number from Low to High, or nothing.
std::optional<std::int64_t> Number(std::string_view Text, std::int64_t Low, std::int64_t High) {
  std::int64_t Value = 0;
  auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  if (Error != std::errc() || End != Text.data() + Text.size() || Value < Low || Value > High) return std::nullopt;
  return Value;
}

int Usage(const char* Program) {
  std::cerr << "usage: QUORVEL_PASSWORD=<query password> " << Program << " HOST QUERY-PORT LOGIN VIRTUAL-SERVER-ID\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* Password = std::getenv("QUORVEL_PASSWORD");
  if (argc != 5 || Password == nullptr) return Usage(argv[0]);
  const std::optional<std::int64_t> Port = Number(argv[2], 1, 65535);
  const std::optional<std::int64_t> ServerId = Number(argv[4], 1, INT64_MAX);
  if (!Port || !ServerId) return Usage(argv[0]);

  try {
    // Connects at once; the greeting of the ServerQuery interface is read and
    // dropped. The destructor closes the connection.
    TQuorvelTS3 Query(Utf16FromUtf8(argv[1]), static_cast<std::uint16_t>(*Port), /*UseLog=*/false);
    Query.Login(Utf16FromUtf8(argv[3]), Utf16FromUtf8(Password));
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
      std::cout << Utf8FromUtf16(ChannelNames[Clients.cid[I]]) << ": " << Utf8FromUtf16(Clients.client_nickname[I]);
      if (Clients.client_away[I]) std::cout << " (away: " << Utf8FromUtf16(Clients.client_away_message[I]) << ")";
      std::cout << '\n';
    }

    Query.Quit();
    return 0;
  } catch (const TTS3Error& Refused) {
    // The server answered with an error: Error holds its id and message, and
    // the permission it found missing, if any.
    std::cerr << "the server refused \"" << Utf8FromUtf16(Refused.Error.command) << "\": " << Refused.Error.id << " "
              << Utf8FromUtf16(Refused.Error.msg) << "\n";
    return 1;
  } catch (const Exception& Failure) {
    // No connection, a timeout, a write that failed: ClassName names which.
    std::cerr << Failure.ClassName() << ": " << Failure.what() << "\n";
    return 1;
  }
}
