// The Remote Apps message reader over arbitrary message text: records or
// ERemoteAppsError, nothing else. An "auth" reply with status 0 gives a
// snapshot, a message without a status (but "auth") an event, any other reply
// neither; an unknown event's payload is JSON text that reads back.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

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
  const bool Reply = Message.statusCode.has_value();
  QUORVEL_FUZZ_CHECK(Message.event.has_value() == !Reply);
  QUORVEL_FUZZ_CHECK(Message.snapshot.has_value() == (Message.type == "auth" && Message.statusCode == 0));
  if (Message.event) {
    if (const auto* Unknown = std::get_if<TRemoteAppsUnknownEvent>(&*Message.event)) {
      QUORVEL_FUZZ_CHECK(Unknown->type == Message.type);
      QUORVEL_FUZZ_CHECK(nlohmann::json::accept(Unknown->payload));
    }
  }
  return 0;
}
