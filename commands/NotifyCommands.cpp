// Server notifications and flood pacing: registering for events, and the flood
// limit read from the instance settings.
#include <limits>

#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/Session.h"

void TQuorvelTS3::ServerNotifyRegister(const std::u16string& Event, std::int64_t Id) {
  Execute(quorvel::TCommandLine(*this, u"servernotifyregister")
              .Param(u"event", Event)
              .ParamIf(Event == u"channel", u"id", Id));
  if (quorvel::TSession* Session = SessionToRecord()) Session->ServerEventsRegistered(Event, Id);
}

void TQuorvelTS3::ServerNotifyUnregister() {
  Execute(u"servernotifyunregister");
  if (quorvel::TSession* Session = SessionToRecord()) Session->ServerEventsUnregistered();
}

void TQuorvelTS3::UseServerFloodLimit() {
  TInstanceInfoResponse Instance;
  try {
    InstanceInfo(Instance);
  } catch (const TTS3Error&) {
    // Without the permission to read it, the limit stays as the owner set it.
    return;
  }
  const std::int64_t Commands = Instance.serverinstance_serverquery_flood_commands;
  const std::int64_t Seconds = Instance.serverinstance_serverquery_flood_time;
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
  if (Commands <= 0 || Seconds <= 0 || Commands > kMost || Seconds > kMost / 1000) return;
  SetFloodLimit(static_cast<std::int32_t>(Commands), static_cast<std::int32_t>(Seconds * 1000));
}
