// remote_button: presses and releases a named button of the local TeamSpeak 5
// or 6 client, through its Remote Apps interface, as a stream-deck key does.
// The name is free: the client's user binds it to an action of the client
// (Settings, Key Bindings), for example "mute" to toggling the microphone. The
// first time, the client asks its user to allow the app; the key it then hands
// out is kept in <key file> for the next run.
//
//   example_remote_button <port> <key file> <button>
//
// for example "example_remote_button 5899 button.key mute".
//
// Exit status: 0 when the client took the press and the release, 1 when it
// refused the app or the button or could not be reached (with a report on
// standard error), 2 for wrong usage.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>

#include "Arguments.h"
#include "RemoteAppsKey.h"
#include "Report.h"
#include "query/Utf8.h"
#include "remoteapps/RemoteApps.h"

int main(int argc, char** argv) {
  const std::optional<std::uint16_t> Port = argc == 4 ? examples::Port(argv[1]) : std::nullopt;
  if (!Port) return examples::Usage("", argv[0], "<port> <key file> <button>");
  const std::filesystem::path KeyFile = argv[2];
  const std::u16string Button = quorvel::FromUtf8(argv[3]);

  try {
    quorvel::TRemoteApps Client(
        {"quorvel.example.button", "1.0.0", "Button", "Presses a button that you bind under Key Bindings."}, *Port);
    const quorvel::TRemoteAppsSnapshot Snapshot = Client.Authenticate(
        examples::ReadKey(KeyFile), std::chrono::minutes(1),
        [] { std::cerr << "Allow \"Button\" in the TeamSpeak client.\n"; });
    examples::KeepKey(KeyFile, Snapshot.apiKey);
    // A toggle is a press and a release.
    Client.ButtonPress(Button, true);
    Client.ButtonPress(Button, false);
    std::cout << "pressed and released " << argv[3] << std::endl;
  } catch (const quorvel::Exception& Failure) {
    return examples::ReportFailure(Failure);
  }
  return 0;
}
