#include "remoteapps/RemoteApps.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>

#include "platform/LogFile.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"
#include "remoteapps/Messages.h"

namespace quorvel {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace msg = remoteapps::messages;
using platform::SecondsText;
using platform::messages::Format;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxMessage = std::size_t{16} << 20;
constexpr char16_t kHost[] = u"127.0.0.1";

// The system's text for an error of the operating system, Asio's otherwise.
std::u16string ErrorDetail(const beast::error_code& Error) {
  if (Error.category() == boost::system::system_category()) return platform::ErrorText(Error.value());
  return platform::Utf16FromUtf8(Error.message());
}

// The peer ended the connection: with a close frame, or by closing the socket.
bool Closed(const beast::error_code& Error) {
  return Error == websocket::error::closed || Error == asio::error::eof || Error == asio::error::connection_reset ||
         Error == asio::error::connection_aborted || Error == asio::error::broken_pipe;
}

// Thrown by a read when the peer ended the connection; each caller reports it
// in its own terms.
struct TPeerClosed {};

}  // namespace

struct TRemoteApps::TImpl {
  TImpl(TRemoteAppsIdentity Who, std::uint16_t PortNumber, std::chrono::milliseconds Limit, bool UseLog,
        bool OwnerCheck)
      : Identity(std::move(Who)),
        ListenPort(PortNumber),
        CheckOwner(OwnerCheck),
        Timeout(Limit),
        Port(platform::DecimalText(PortNumber)) {
    if (UseLog) Log = std::make_unique<platform::TLogFile>(platform::ProgramDirectory() / "QuorvelRemoteApps.log");
    Connect(PortNumber);
    Upgrade();
  }

  ~TImpl() {
    if (Open) {
      // A close frame, and the client's answer to it, within a short time.
      bool Done = false;
      Socket->async_close(websocket::close_code::normal, [&Done](const beast::error_code&) { Done = true; });
      RunUntil(Done, Clock::now() + std::min(Timeout, std::chrono::milliseconds(1000)));
    }
    Abort();
  }

  // Runs handlers until Done is set; false when Deadline came first.
  bool RunUntil(const bool& Done, Clock::time_point Deadline) {
    while (!Done) {
      if (Io.stopped()) Io.restart();
      if (Io.run_one_until(Deadline) == 0 && !Done) return false;
    }
    return true;
  }

  // Closes the socket and lets every operation still waiting end.
  void Abort() {
    beast::error_code Ignored;
    if (Socket) beast::get_lowest_layer(*Socket).close(Ignored);
    Open = false;
    Io.restart();
    Io.run();
  }

  void Connect(std::uint16_t PortNumber) {
    // Checked before every connect: after a restart another account may hold the port.
    if (CheckOwner) RefuseForeignListener(PortNumber);
    Socket.emplace(Io);
    bool Done = false;
    beast::error_code Error;
    beast::get_lowest_layer(*Socket).async_connect(
        asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), PortNumber), [&](const beast::error_code& E) {
          Error = E;
          Done = true;
        });
    if (!RunUntil(Done, Clock::now() + Timeout)) {
      Abort();
      throw EConnectError(
          Format(platform::messages::kConnectFailed, {kHost, Port, platform::messages::kConnectTimeout}));
    }
    if (Error) throw EConnectError(Format(platform::messages::kConnectFailed, {kHost, Port, ErrorDetail(Error)}));
  }

  void Upgrade() {
    Socket->read_message_max(kMaxMessage);
    Socket->auto_fragment(false);
    bool Done = false;
    beast::error_code Error;
    Socket->async_handshake(platform::Utf8FromUtf16(kHost) + ":" + platform::Utf8FromUtf16(Port), "/",
                            [&](const beast::error_code& E) {
                              Error = E;
                              Done = true;
                            });
    if (!RunUntil(Done, Clock::now() + Timeout)) {
      Abort();
      throw ERemoteAppsError(
          Format(msg::kNoWebSocket, {kHost, Port, Format(msg::kNoUpgradeReply, {SecondsText(Timeout)})}));
    }
    if (Error) {
      Abort();
      throw ERemoteAppsError(
          Format(msg::kNoWebSocket, {kHost, Port, Closed(Error) ? msg::kUpgradeClosed : msg::kNotUpgraded}));
    }
    Open = true;
  }

  void Send(const std::string& Text, std::string_view Type) {
    bool Done = false;
    beast::error_code Error;
    Socket->text(true);
    Socket->async_write(asio::buffer(Text), [&](const beast::error_code& E, std::size_t) {
      Error = E;
      Done = true;
    });
    if (!RunUntil(Done, Clock::now() + Timeout)) {
      Abort();
      throw ERemoteAppsTimeout(Format(msg::kWriteTimeout, {SecondsText(Timeout)}));
    }
    if (Error) {
      Abort();
      throw EWriteError(Format(platform::messages::kWriteFailed, {ErrorDetail(Error)}));
    }
    Record("sent", Type, Text.size());
  }

  // The next text message, waiting until Deadline; none when it has not come
  // by then, and the read goes on at the next call. Binary messages are
  // skipped. Throws TPeerClosed when the peer ended the connection.
  std::optional<std::string> Receive(Clock::time_point Deadline) {
    for (;;) {
      if (!Reading) {
        Reading = true;
        Received = false;
        Buffer.clear();
        Socket->async_read(Buffer, [this](const beast::error_code& E, std::size_t) {
          ReadError = E;
          Received = true;
        });
      }
      if (!RunUntil(Received, Deadline)) return std::nullopt;
      Reading = false;
      if (ReadError) {
        const beast::error_code Error = ReadError;
        Abort();
        if (Closed(Error)) throw TPeerClosed();
        if (Error == websocket::error::message_too_big) throw ERemoteAppsError(std::u16string(msg::kMessageTooLarge));
        if (Error == websocket::error::bad_frame_payload) throw ERemoteAppsError(std::u16string(msg::kNotUtf8));
        throw ERemoteAppsError(Format(msg::kConnectionFailed, {ErrorDetail(Error)}));
      }
      if (Socket->got_text()) return beast::buffers_to_string(Buffer.data());
      Record("received binary", "", Buffer.size());
    }
  }

  // The next message read into records, logged by type and size; none when
  // Deadline came first. With Only, a message of another type is skipped
  // without being built. A message whose parse the deadline cut short is kept
  // and read again at the next call. Throws TPeerClosed as Receive.
  std::optional<remoteapps::TMessage> Next(Clock::time_point Deadline, std::string_view Only = {}) {
    for (;;) {
      if (!Kept) {
        Kept = Receive(Deadline);
        if (!Kept) return std::nullopt;
      }
      if (Only.empty()) break;
      const std::optional<std::string> Type = remoteapps::MessageType(*Kept);
      // One whose type cannot be read is read in full, for the error that says why.
      if (!Type || *Type == Only) break;
      Record("received", *Type, Kept->size());
      Kept.reset();
    }
    try {
      remoteapps::TMessage Message = remoteapps::ReadMessage(*Kept, Deadline);
      Record("received", Message.type, Kept->size());
      Kept.reset();
      return Message;
    } catch (const ERemoteAppsTimeout&) {
      return std::nullopt;
    } catch (const ERemoteAppsError&) {
      Record("received unreadable", "", Kept->size());
      Kept.reset();
      throw;
    }
  }

  // The same once the session runs: a closed connection is the caller's
  // EConnectionClosed.
  std::optional<remoteapps::TMessage> NextOnSession(Clock::time_point Deadline) {
    try {
      return Next(Deadline);
    } catch (const TPeerClosed&) {
      throw EConnectionClosed(std::u16string(platform::messages::kConnectionClosed));
    }
  }

  // Closes the connection and opens a new one, as the constructor does.
  void Restart() {
    Abort();
    Kept.reset();
    Events.clear();
    Reading = false;
    Connect(ListenPort);
    Upgrade();
  }

  // One line in the traffic log: the direction, the message type, the size.
  void Record(std::string_view What, std::string_view Type, std::size_t Size) {
    if (!Log) return;
    std::string Line(What);
    // The type is the peer's text: only plain characters of it are written.
    if (!Type.empty()) Line += " ";
    for (char C : Type.substr(0, 64)) Line += (C > ' ' && C < 0x7f) ? C : '?';
    Line += " " + platform::DecimalText<char>(Size) + " bytes\n";
    Log->Write(Line);
  }

  TRemoteAppsIdentity Identity;
  std::uint16_t ListenPort;
  bool CheckOwner;
  // The key of the last "auth" reply, else the one sent last: a secret, sent
  // again only by Reconnect.
  std::u16string ApiKey;
  asio::io_context Io;
  // Made anew by each connect: a stream cannot be opened again.
  std::optional<websocket::stream<asio::ip::tcp::socket>> Socket;
  beast::flat_buffer Buffer;
  std::chrono::milliseconds Timeout;
  std::u16string Port;
  std::unique_ptr<platform::TLogFile> Log;
  bool Open = false;
  // The read in flight, which a wait that ends early leaves running.
  bool Reading = false;
  bool Received = false;
  beast::error_code ReadError;
  // A message received but not yet read into records.
  std::optional<std::string> Kept;
  // Events that came while ButtonPress waited for its reply.
  std::deque<TRemoteAppsEvent> Events;
};

TRemoteApps::TRemoteApps(TRemoteAppsIdentity Identity, std::uint16_t Port, std::chrono::milliseconds Timeout,
                         bool UseLog, bool CheckOwner)
    : impl_(std::make_unique<TImpl>(std::move(Identity), Port, Timeout, UseLog, CheckOwner)) {}

TRemoteApps::~TRemoteApps() = default;

TRemoteAppsSnapshot TRemoteApps::Authenticate(const std::u16string& ApiKey, std::chrono::milliseconds Wait,
                                              const std::function<void()>& Pending,
                                              std::chrono::milliseconds PendingAfter) {
  impl_->Send(remoteapps::AuthMessage(impl_->Identity, ApiKey), "auth");
  impl_->ApiKey = ApiKey;
  const Clock::time_point Start = Clock::now();
  const Clock::time_point Deadline = Start + Wait;
  bool Told = !Pending;
  for (;;) {
    const Clock::time_point Until = Told ? Deadline : std::min(Deadline, Start + PendingAfter);
    std::optional<remoteapps::TMessage> Message;
    try {
      Message = impl_->Next(Until, "auth");
    } catch (const TPeerClosed&) {
      throw ERemoteAppsRefused(std::u16string(msg::kClosedBeforeReply));
    }
    if (!Message) {
      if (Clock::now() >= Deadline) throw ERemoteAppsTimeout(Format(msg::kAuthTimeout, {SecondsText(Wait)}));
      if (!Told) Pending();
      Told = true;
      continue;
    }
    if (Message->type != "auth") continue;
    if (*Message->statusCode != 0)
      throw ERemoteAppsRefused(
          Format(msg::kAuthRefused, {platform::DecimalText(*Message->statusCode), Message->statusMessage}));
    if (!Message->snapshot->apiKey.empty()) impl_->ApiKey = Message->snapshot->apiKey;
    return std::move(*Message->snapshot);
  }
}

std::optional<TRemoteAppsEvent> TRemoteApps::WaitForEvent(std::chrono::milliseconds Wait) {
  if (!impl_->Events.empty()) {
    TRemoteAppsEvent Event = std::move(impl_->Events.front());
    impl_->Events.pop_front();
    return Event;
  }
  const Clock::time_point Deadline = Clock::now() + Wait;
  for (;;) {
    std::optional<remoteapps::TMessage> Message = impl_->NextOnSession(Deadline);
    if (!Message) return std::nullopt;
    // A reply that nothing waits for (to a request that timed out) is skipped.
    if (Message->event) return std::move(*Message->event);
  }
}

void TRemoteApps::ButtonPress(const std::u16string& Button, bool Pressed) {
  impl_->Send(remoteapps::ButtonPressMessage(Button, Pressed), "buttonPress");
  const Clock::time_point Deadline = Clock::now() + impl_->Timeout;
  for (;;) {
    std::optional<remoteapps::TMessage> Message = impl_->NextOnSession(Deadline);
    if (!Message) throw ERemoteAppsTimeout(Format(msg::kReadTimeout, {SecondsText(impl_->Timeout)}));
    if (Message->event) {
      impl_->Events.push_back(std::move(*Message->event));
      continue;
    }
    // The reply is the first message with a status; the client names no
    // request in it.
    if (Message->type == "auth") continue;
    if (*Message->statusCode != 0)
      throw ERemoteAppsRefused(Format(
          msg::kButtonRefused,
          {platform::WithoutControls(Button), platform::DecimalText(*Message->statusCode), Message->statusMessage}));
    return;
  }
}

TRemoteAppsSnapshot TRemoteApps::Reconnect(std::chrono::milliseconds Wait) {
  impl_->Restart();
  return Authenticate(impl_->ApiKey, Wait);
}

}  // namespace quorvel
