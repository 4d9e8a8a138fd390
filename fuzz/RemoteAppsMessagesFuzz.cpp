// The Remote Apps message reader over arbitrary message text: records or
// ERemoteAppsError, nothing else. An "auth" reply with status 0 gives a
// snapshot and keeps no payload; every other message keeps its payload as JSON
// text, which reads back as JSON, and the typed readers take it or refuse it
// with ERemoteAppsError too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzClient.h"
#include "remoteapps/MessageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  std::string_view Text = fuzz::Bytes(Data, Size);
  remoteapps::TMessage Message;
  try {
    Message = remoteapps::ReadMessage(Text);
  } catch (const ERemoteAppsError&) {
    return 0;
  }
  const bool Granted = Message.type == "auth" && Message.statusCode.value_or(0) == 0;
  QUORVEL_FUZZ_CHECK(Message.snapshot.has_value() == Granted);
  if (Message.type == "auth") {
    QUORVEL_FUZZ_CHECK(Message.payload.empty());
    return 0;
  }
  QUORVEL_FUZZ_CHECK(!Message.payload.empty());
  for (auto Read : {+[](std::string_view P) { remoteapps::ReadClientMoved(P); },
                    +[](std::string_view P) { remoteapps::ReadClientUpdated(P); },
                    +[](std::string_view P) { remoteapps::ReadConnectStatus(P); }}) {
    try {
      Read(Message.payload);
    } catch (const ERemoteAppsError&) {
    }
  }
  return 0;
}
