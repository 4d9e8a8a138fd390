// Reconnecting: opening the connection again (Reconnect, or by itself after it
// was lost), the back-off between tries, and the replay of the session with the
// waits and retries its steps need.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/Messages.h"
#include "query/Machinery.h"
#include "query/QuorvelTS3A.h"

namespace {

using Clock = std::chrono::steady_clock;

// A session that has lived this long after its replay has survived: the
// back-off starts over.
constexpr auto kSurvival = std::chrono::seconds(30);
// How long a nickname another client holds (the old session's ghost, which the
// server drops after its own timeout) is asked for again before another is taken.
constexpr auto kNicknameWait = std::chrono::seconds(60);
// The numbers appended to the nickname, one after the other, until one is free.
constexpr int kNicknameNumbers = 99;

constexpr std::int64_t kFlooding = 524;
constexpr std::int64_t kNicknameInUse = 513;

// Refusals that mean "not yet": the virtual server is not running yet (1033), the
// client's tab is not connected yet (1796, currently not possible).
bool NotYet(std::int64_t Id) { return Id == 1033 || Id == 1796; }

// Sleeps until Then; false, after sleeping until Deadline, when that comes first.
bool SleepUntil(Clock::time_point Then, Clock::time_point Deadline) {
  if (Deadline < Then) {
    std::this_thread::sleep_until(Deadline);
    return false;
  }
  std::this_thread::sleep_until(Then);
  return true;
}

}  // namespace

quorvel::TSession* TQuorvelTS3::SessionToRecord() {
  if (!FRestoreSession) FMachinery->Session.Forget();
  return FRestoreSession && !FMachinery->Replaying ? &FMachinery->Session : nullptr;
}

void TQuorvelTS3::OpenAgain() {
  const int Timeout = FClient->ReadTimeout();
  CloseConnection();
  FLines.clear();
  FBuffer.clear();
  FBusy = false;
  if (!FMachinery->OpenClient) throw EConnectError(std::u16string(quorvel::platform::messages::kNotConnected));
  FClient = FMachinery->OpenClient();
  FClient->SetReadTimeout(Timeout);
  FMachinery->Quit = false;
}

void TQuorvelTS3::Reconnect() {
  TMachinery& M = *FMachinery;
  M.Reader.ClearNotifications();
  M.Reconnecting = false;
  OpenAgain();
  M.Opened = false;
  M.Tries = 0;
  M.NextStep = 0;
  M.NextTry = Clock::time_point();
  M.NicknameRefusedSince.reset();
  M.NicknameTaken.clear();
  ReplaySteps(Clock::time_point::max(), false);
}

void TQuorvelTS3::CloseForGood() {
  CloseConnection();
  FMachinery->Quit = true;
  FMachinery->Reconnecting = false;
}

bool TQuorvelTS3::ReplaySteps(Clock::time_point Deadline, bool ByItself) {
  TMachinery& M = *FMachinery;
  if (!SessionToRecord()) return true;
  // Nothing a step does is recorded anew, whatever it raises.
  struct TReplaying {
    bool& Flag;
    explicit TReplaying(bool& F) : Flag(F) { Flag = true; }
    ~TReplaying() { Flag = false; }
  } Replaying(M.Replaying);
  const bool Retrying = M.ReconnectAttempts > 0;
  const std::vector<quorvel::TReplayStep> Steps = M.Session.Steps();
  while (M.NextStep < Steps.size()) {
    if (!SleepUntil(M.NextTry, Deadline)) return false;
    const quorvel::TReplayStep& Step = Steps[M.NextStep];
    const bool OtherNickname = M.NicknameRefusedSince && Clock::now() - *M.NicknameRefusedSince >= kNicknameWait;
    try {
      if (OtherNickname) {
        // Another number on each refusal; the last refusal raises.
        for (int Number = 1;; ++Number) {
          M.NicknameTaken = Step.Nickname + quorvel::codec::Decimal(Number);
          try {
            ClientUpdate(u"client_nickname", M.NicknameTaken);
            break;
          } catch (const TTS3Error& Error) {
            if (Error.Error.id != kNicknameInUse || Number >= kNicknameNumbers) throw;
          }
        }
      } else {
        Step.Run(*this);
      }
      ++M.NextStep;
      M.NicknameRefusedSince.reset();
      continue;
    } catch (const TTS3Error& Error) {
      const std::int64_t Id = Error.Error.id;
      const Clock::time_point Now = Clock::now();
      const bool Waited = Id == kFlooding || (Retrying && NotYet(Id));
      if (Waited && ++M.Tries >= std::max(M.ReconnectAttempts, 1)) {
        // Refused for now as often as a connection may fail: the caller learns of
        // it, and the session stays for the next try.
        CloseConnection();
        M.Reconnecting = false;
        throw;
      }
      if (Id == kFlooding) {
        M.NextTry = Now + std::chrono::seconds(std::max(FloodWaitSeconds(), 1));
      } else if (Retrying && NotYet(Id)) {
        M.NextTry = Now + M.Delay;
        M.Delay = std::min(M.Delay * 2, M.ReconnectMaxDelay);
      } else if (Retrying && Id == kNicknameInUse && !Step.Nickname.empty() && !OtherNickname) {
        if (!M.NicknameRefusedSince) M.NicknameRefusedSince = Now;
        M.NextTry = std::min(Now + M.Delay, *M.NicknameRefusedSince + kNicknameWait);
        M.Delay = std::min(M.Delay * 2, M.ReconnectMaxDelay);
      } else {
        // Refused for good (a changed password, a server gone): every later
        // connection would be refused too. Nothing is left half restored.
        CloseConnection();
        M.Session.Forget();
        M.Reconnecting = false;
        M.Quit = ByItself;
        throw;
      }
    }
  }
  return true;
}

bool TQuorvelTS3::ReconnectsByItself() const {
  return FMachinery->ReconnectAttempts > 0 && !FMachinery->Quit && !FMachinery->Replaying && FMachinery->OpenClient;
}

bool TQuorvelTS3::ReconnectByItself(Clock::time_point Deadline) {
  TMachinery& M = *FMachinery;
  const auto Grow = [&M] { M.Delay = std::min(M.Delay * 2, M.ReconnectMaxDelay); };
  if (!M.Reconnecting) {
    // The connection was just found lost. Only a session that survived starts
    // the back-off over: one dropped at once keeps it growing.
    CloseConnection();
    M.Reconnecting = true;
    M.Opened = false;
    if (Clock::now() - M.Restored >= kSurvival) {
      M.Delay = M.ReconnectFirstDelay;
      M.Tries = 0;
    }
    M.NextTry = Clock::now() + M.Delay;
    Grow();
  }
  for (;;) {
    if (!M.Opened) {
      if (!SleepUntil(M.NextTry, Deadline)) return false;
      ++M.Tries;
      try {
        OpenAgain();
      } catch (const EConnectError&) {
        if (M.Tries >= M.ReconnectAttempts) {
          M.Reconnecting = false;
          throw;
        }
        M.NextTry = Clock::now() + M.Delay;
        Grow();
        continue;
      }
      M.Opened = true;
      M.QueuedBeforeOpen = M.Reader.PendingNotifications();
      M.NextStep = 0;
      M.NicknameRefusedSince.reset();
      M.NicknameTaken.clear();
    }
    try {
      if (!ReplaySteps(Deadline, true)) return false;
      break;
    } catch (const TTS3Error&) {
      throw;
    } catch (const Exception&) {
      // The connection was lost during the replay (a dropped greeting, a server
      // stopping again): a try that failed.
      CloseConnection();
      M.Opened = false;
      if (M.Tries >= M.ReconnectAttempts) {
        M.Reconnecting = false;
        throw;
      }
      M.NextTry = Clock::now() + M.Delay;
      Grow();
    }
  }
  M.Reconnecting = false;
  M.Opened = false;
  M.Restored = Clock::now();
  // In order: after what the old connection brought, before what the new one has.
  SyncNotificationQueue();
  M.Reader.QueueReconnected(std::move(M.NicknameTaken), M.QueuedBeforeOpen);
  M.NicknameTaken.clear();
  SyncNotificationQueue();
  return true;
}

void TQuorvelTS3::SetAutoReconnect(std::int32_t Attempts, std::int32_t FirstDelayMs, std::int32_t MaxDelayMs) {
  TMachinery& M = *FMachinery;
  M.ReconnectAttempts = std::max(Attempts, 0);
  M.ReconnectFirstDelay = std::chrono::milliseconds(std::max(FirstDelayMs, 0));
  M.ReconnectMaxDelay = std::max(std::chrono::milliseconds(MaxDelayMs), M.ReconnectFirstDelay);
  M.Delay = M.ReconnectFirstDelay;
  M.Tries = 0;
}
