// The clipboard text of quorvel-nicks: the nicknames joined by CR LF, each
// without control characters (an ESC sequence or a line break inside a
// nickname would run as input in a terminal it is pasted into), and which
// nicknames a Remote Apps snapshot gives.
#ifndef QUORVEL_APP_NICKNAMETEXT_H_
#define QUORVEL_APP_NICKNAMETEXT_H_

#include <string>
#include <vector>

#include "platform/LargeBuffers.h"
#include "platform/TextEncoding.h"
#include "remoteapps/RemoteAppsRecords.h"

namespace quorvel::app {

// The nicknames in their order, joined by CR LF, with no line end after the
// last; no nicknames give empty text.
inline std::u16string JoinNicknames(const std::vector<std::u16string>& Nicknames) {
  std::size_t Length = 0;
  for (const std::u16string& Nickname : Nicknames) Length += Nickname.size() + 2;
  std::u16string Text;
  platform::ReserveLarge(Text, Length, false);
  for (std::size_t I = 0; I < Nicknames.size(); ++I) {
    if (I > 0) Text += u"\r\n";
    platform::AppendWithoutControls(Text, Nicknames[I]);
  }
  return Text;
}

// The nicknames of the server tab the client shows (currentConnectionId) when
// it is established; otherwise those of every established tab, in the order
// listed. Within a tab, in the order listed.
inline std::vector<std::u16string> SnapshotNicknames(const TRemoteAppsSnapshot& Snapshot) {
  auto Established = [](const TRemoteAppsConnection& C) { return C.status == TRemoteAppsStatus::Established; };
  std::vector<std::u16string> Nicknames;
  auto Take = [&Nicknames](const TRemoteAppsConnection& C) {
    for (const TRemoteAppsClient& Client : C.clients) Nicknames.push_back(Client.nickname);
  };
  for (const TRemoteAppsConnection& C : Snapshot.connections) {
    if (C.id == Snapshot.currentConnectionId && Established(C)) {
      Take(C);
      return Nicknames;
    }
  }
  for (const TRemoteAppsConnection& C : Snapshot.connections)
    if (Established(C)) Take(C);
  return Nicknames;
}

}  // namespace quorvel::app

#endif  // QUORVEL_APP_NICKNAMETEXT_H_
