// remote_talkers: prints, live, who starts and who stops talking on the server
// tab in front of the local TeamSpeak 5 or 6 client, with their channel, until
// a time limit; the overlay of a streamer, in a few lines. It reads the client
// through its Remote Apps interface (Settings, Remote Apps: the feature must be
// on). The first time, the client asks its user to allow the app; the key it
// then hands out is kept in <key file> for the next run. When the client
// restarts, the program connects again by itself and says so.
//
//   example_remote_talkers <port> <key file> <seconds>
//
// for example "example_remote_talkers 5899 talkers.key 3600".
//
// Exit status: 0 at the time limit, 1 when the client refused the app or could
// not be reached (with a report on standard error), 2 for wrong usage.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "Arguments.h"
#include "RemoteAppsKey.h"
#include "Report.h"
#include "query/Utf8.h"
#include "remoteapps/RemoteApps.h"
#include "remoteapps/RemoteAppsDispatcher.h"

namespace {

// The client's user chose these texts: no control characters reach the
// terminal.
std::string Printable(const std::u16string& Text) { return quorvel::ToUtf8(quorvel::WithoutControls(Text)); }

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::uint16_t> Port = argc == 4 ? examples::Port(argv[1]) : std::nullopt;
  const std::optional<std::int64_t> Seconds = argc == 4 ? examples::Number(argv[3], 1, 24 * 3600) : std::nullopt;
  if (!Port || !Seconds) return examples::Usage("", argv[0], "<port> <key file> <seconds>");
  const std::filesystem::path KeyFile = argv[2];

  try {
    // Who the app is, as the client shows it to its user.
    quorvel::TRemoteApps Client({"quorvel.example.talkers", "1.0.0", "Who talks",
                                 "Shows who starts and stops talking on the server tab in front."},
                                *Port);
    const quorvel::TRemoteAppsSnapshot Snapshot = Client.Authenticate(
        examples::ReadKey(KeyFile), std::chrono::minutes(1),
        [] { std::cerr << "Allow \"Who talks\" in the TeamSpeak client.\n"; });
    examples::KeepKey(KeyFile, Snapshot.apiKey);

    quorvel::TRemoteAppsDispatcher Events(Client, Snapshot);
    Events.On<quorvel::TRemoteAppsTalkStatusChangedEvent>([&](const quorvel::TRemoteAppsTalkStatusChangedEvent& Talk) {
      // The view knows every client and channel of every tab.
      const quorvel::TRemoteAppsView& View = Events.View();
      if (Talk.connectionId != View.CurrentConnectionId()) return;
      const quorvel::TRemoteAppsClient* Speaker = View.Client(Talk.connectionId, Talk.clientId);
      if (Speaker == nullptr) return;
      const quorvel::TRemoteAppsChannel* Channel = View.Channel(Talk.connectionId, Speaker->channelId);
      std::cout << Printable(Speaker->nickname)
                << (Talk.status == quorvel::TRemoteAppsTalkStatus::Silent ? " stops" : " starts") << " talking in "
                << (Channel ? Printable(Channel->name) : "channel " + std::to_string(Speaker->channelId)) << std::endl;
    });
    // The client restarted: the view is rebuilt; a new key is kept.
    Events.OnReconnected([&](const quorvel::TRemoteAppsSnapshot& Fresh) {
      examples::KeepKey(KeyFile, Fresh.apiKey);
      std::cout << "reconnected" << std::endl;
    });
    Events.Run(std::chrono::seconds(*Seconds));
  } catch (const quorvel::Exception& Failure) {
    return examples::ReportFailure(Failure);
  }
  return 0;
}
