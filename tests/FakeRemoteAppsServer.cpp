/*
 * Runs a WebSocket test server on the loopback address in its own thread, with every socket
 * operation asynchronous on one io_context. Run accepts one connection per script, in order. Serve
 * either plays the script through Act or, when the first action is Raw, hands the bare socket to
 * ServeRaw. Every wait goes through Await, which drives handlers in 20 ms slices. Once the
 * destructor sets Stopping, Await closes the acceptor, the connection and the pause timer so the
 * pending handler completes. Received text messages and the accepted count are shared with the
 * test thread under Mutex.
 */
#include "tests/FakeRemoteAppsServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <utility>

namespace quorvel::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Tcp = asio::ip::tcp;

RemoteAppsAction ReadMessage() { return {RemoteAppsAction::Kind::Read}; }
RemoteAppsAction RequireKey(std::string Key) { return {RemoteAppsAction::Kind::RequireKey, std::move(Key)}; }
RemoteAppsAction SendText(std::string Text) { return {RemoteAppsAction::Kind::Send, std::move(Text)}; }
RemoteAppsAction SendText(std::string Head, std::size_t Filler, std::string Tail) {
  return {RemoteAppsAction::Kind::Send, std::move(Head), 0, Filler, std::move(Tail)};
}
RemoteAppsAction SendRepeated(std::string Head, std::string Unit, std::size_t Count, std::string Tail) {
  return {RemoteAppsAction::Kind::Send, std::move(Head), 0, Count, std::move(Tail), std::move(Unit)};
}
RemoteAppsAction SendSplit(std::string Text, int Frames) {
  return {RemoteAppsAction::Kind::SendSplit, std::move(Text), Frames};
}
RemoteAppsAction SendBinary(std::string Bytes) { return {RemoteAppsAction::Kind::SendBinary, std::move(Bytes)}; }
RemoteAppsAction SendPing() { return {RemoteAppsAction::Kind::Ping}; }
RemoteAppsAction Pause(int Milliseconds) { return {RemoteAppsAction::Kind::Pause, {}, Milliseconds}; }
RemoteAppsAction CloseFrame() { return {RemoteAppsAction::Kind::Close}; }
RemoteAppsAction DropSocket() { return {RemoteAppsAction::Kind::Drop}; }
RemoteAppsAction RawPeer(std::string Bytes) { return {RemoteAppsAction::Kind::Raw, std::move(Bytes)}; }

std::uint16_t FreePort() {
  asio::io_context Io;
  // Binding port 0 lets the system pick a port. The acceptor closes when Probe goes out of scope,
  // so the port is free again but not reserved.
  Tcp::acceptor Probe(Io, Tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  return Probe.local_endpoint().port();
}

std::string AuthReply(const std::string& Payload) {
  // Example: Payload "{}" gives {"type":"auth","status":{"code":0,"message":"ok"},"payload":{}}.
  return R"({"type":"auth","status":{"code":0,"message":"ok"},"payload":)" + Payload + "}";
}

// The server runs every operation asynchronously in its own thread and checks
// between handlers whether it is told to stop, so that no blocking call can
// outlive the test.
struct FakeRemoteAppsServer::State {
  asio::io_context Io;
  // The acceptor is bound to port 0 as State is built, so the constructor can read the chosen port
  // before the thread starts.
  Tcp::acceptor Acceptor{Io, Tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
  std::atomic<bool> Stopping{false};
  std::vector<RemoteAppsScript> Scripts;
  mutable std::mutex Mutex;
  std::vector<std::string> Received;
  int Accepted = 0;

  // What a stop must end: the listener, the connection being served, a pause.
  Tcp::socket* Connection = nullptr;
  asio::steady_timer* Timer = nullptr;

  // Runs handlers until Done; false when told to stop. Then the waiting
  // operation is ended and its handler has run before this returns, since it
  // refers to the caller's variables.
  bool Await(const bool& Done) {
    // run_one_for returns after at most 20 ms even when nothing is ready, so Stopping is seen
    // promptly.
    while (!Done) {
      if (Stopping) {
        beast::error_code Ignored;
        // Closing and cancelling make the pending operation finish with an error, so its handler
        // sets Done and the inner loop can end.
        Acceptor.close(Ignored);
        if (Connection) Connection->close(Ignored);
        if (Timer) Timer->cancel();
        while (!Done) {
          // The context stops when it runs out of work, and restart lets it run again.
          if (Io.stopped()) Io.restart();
          Io.run_one();
        }
        return false;
      }
      if (Io.stopped()) Io.restart();
      Io.run_one_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Reads one message; false when the connection ended.
  bool Read(websocket::stream<Tcp::socket>& Socket, std::string& Text) {
    beast::flat_buffer Buffer;
    bool Done = false;
    beast::error_code Error;
    Socket.async_read(Buffer, [&](const beast::error_code& E, std::size_t) {
      Error = E;
      Done = true;
    });
    // A stop or any read error, including the peer's close, counts as the end of the connection.
    if (!Await(Done) || Error) return false;
    Text = beast::buffers_to_string(Buffer.data());
    // Binary messages are read but not recorded.
    if (Socket.got_text()) {
      std::lock_guard Lock(Mutex);
      Received.push_back(Text);
    }
    return true;
  }

  bool Write(websocket::stream<Tcp::socket>& Socket, const std::string& Bytes, bool Text, bool Last) {
    bool Done = false;
    beast::error_code Error;
    Socket.text(Text);
    // With auto_fragment off, each call writes exactly one frame, and Last marks whether that
    // frame ends the message.
    Socket.async_write_some(Last, asio::buffer(Bytes), [&](const beast::error_code& E, std::size_t) {
      Error = E;
      Done = true;
    });
    return Await(Done) && !Error;
  }

  // One action; false when the connection ended.
  bool Act(websocket::stream<Tcp::socket>& Socket, const RemoteAppsAction& Action, std::string& Last) {
    using Kind = RemoteAppsAction::Kind;
    switch (Action.What) {
      case Kind::Read: return Read(Socket, Last);
      case Kind::RequireKey: {
        // The message is parsed without exceptions, so invalid JSON gives a discarded value and
        // the connection is closed with a close frame.
        nlohmann::json Message = nlohmann::json::parse(Last, nullptr, false);
        if (!Message.is_discarded() && Message["payload"]["content"]["apiKey"] == Action.Text) return true;
        return Act(Socket, CloseFrame(), Last);
      }
      case Kind::Send: {
        std::string Text = Action.Text;
        // Example: Text "a", Filler 3, Unit "x" and Tail "b" give "axxxb". A one-character Unit is
        // appended in a single call.
        Text.reserve(Text.size() + Action.Filler * Action.Unit.size() + Action.Tail.size());
        if (Action.Unit.size() == 1) {
          Text.append(Action.Filler, Action.Unit[0]);
        } else {
          for (std::size_t I = 0; I < Action.Filler; ++I) Text += Action.Unit;
        }
        Text += Action.Tail;
        return Write(Socket, Text, true, true);
      }
      case Kind::SendSplit: {
        // Example: 10 bytes in 3 frames gives Piece 4, so frames of 4, 4 and 2 bytes, and only the
        // last carries the final flag. An empty Text sends no frame.
        const std::size_t Piece = Action.Text.size() / static_cast<std::size_t>(Action.Number) + 1;
        for (std::size_t At = 0; At < Action.Text.size(); At += Piece) {
          // Each piece is one frame: the stream must not merge or split them.
          if (!Write(Socket, Action.Text.substr(At, Piece), true, At + Piece >= Action.Text.size())) return false;
        }
        return true;
      }
      case Kind::SendBinary: return Write(Socket, Action.Text, false, true);
      case Kind::Ping: {
        bool Done = false;
        Socket.async_ping({}, [&](const beast::error_code&) { Done = true; });
        return Await(Done);
      }
      case Kind::Pause: {
        asio::steady_timer Pausing(Io, std::chrono::milliseconds(Action.Number));
        bool Done = false;
        Pausing.async_wait([&](const beast::error_code&) { Done = true; });
        // The timer is published so a stop can cancel it, and it is cleared before the local timer
        // is destroyed.
        Timer = &Pausing;
        const bool Served = Await(Done);
        Timer = nullptr;
        return Served;
      }
      case Kind::Close: {
        bool Done = false;
        Socket.async_close(websocket::close_code::normal, [&](const beast::error_code&) { Done = true; });
        Await(Done);
        // This always returns false, so the script stops and Serve skips its trailing reads.
        return false;
      }
      case Kind::Drop:
      // The script ends without a close frame, and Serve then closes the TCP socket. Raw anywhere
      // but first acts like Drop.
      case Kind::Raw: return false;
    }
    return false;
  }

  void ServeRaw(Tcp::socket& Peer, const std::string& Bytes) {
    Connection = &Peer;
    bool Open = true;
    if (!Bytes.empty()) {
      bool Done = false;
      beast::error_code Error;
      asio::async_write(Peer, asio::buffer(Bytes), [&](const beast::error_code& E, std::size_t) {
        Error = E;
        Done = true;
      });
      Open = Await(Done) && !Error;
    }
    char Chunk[4096];
    while (Open) {
      bool Done = false;
      beast::error_code Error;
      Peer.async_read_some(asio::buffer(Chunk), [&](const beast::error_code& E, std::size_t) {
        Error = E;
        Done = true;
      });
      Open = Await(Done) && !Error;
    }
    beast::error_code Ignored;
    Peer.close(Ignored);
    Connection = nullptr;
  }

  void Serve(Tcp::socket Peer, const RemoteAppsScript& Script) {
    // Raw counts only as the first action, and the connection then never gets a WebSocket
    // handshake.
    if (!Script.empty() && Script.front().What == RemoteAppsAction::Kind::Raw)
      return ServeRaw(Peer, Script.front().Text);
    websocket::stream<Tcp::socket> Socket(std::move(Peer));
    Connection = &beast::get_lowest_layer(Socket);
    Socket.auto_fragment(false);
    // Messages of up to 64 MiB are accepted, since 64 shifted left by 20 bits is 64 times
    // 1,048,576.
    Socket.read_message_max(std::size_t{64} << 20);
    bool Done = false;
    beast::error_code Error;
    // The client's upgrade request is answered before any action runs, and a failed handshake ends
    // the connection.
    Socket.async_accept([&](const beast::error_code& E) {
      Error = E;
      Done = true;
    });
    if (!Await(Done) || Error) return;
    std::string Last;
    bool Open = true;
    for (const RemoteAppsAction& Action : Script) {
      Open = Act(Socket, Action, Last);
      if (!Open) break;
    }
    // Until the peer closes; its pings and close frame are answered.
    while (Open && Read(Socket, Last)) {
    }
    beast::error_code Ignored;
    beast::get_lowest_layer(Socket).close(Ignored);
    Connection = nullptr;
  }

  void Run() {
    for (const RemoteAppsScript& Script : Scripts) {
      Tcp::socket Incoming(Io);
      bool Done = false;
      beast::error_code Error;
      Acceptor.async_accept(Incoming, [&](const beast::error_code& E) {
        Error = E;
        Done = true;
      });
      // A stop or an accept error leaves the remaining scripts unused.
      if (!Await(Done) || Error) break;
      {
        std::lock_guard Lock(Mutex);
        ++Accepted;
      }
      Serve(std::move(Incoming), Script);
    }
    beast::error_code Ignored;
    // Once the scripts run out, no further connections are accepted.
    Acceptor.close(Ignored);
  }
};

FakeRemoteAppsServer::FakeRemoteAppsServer(std::vector<RemoteAppsScript> Connections)
    : state_(std::make_unique<State>()) {
  state_->Scripts = std::move(Connections);
  port_ = state_->Acceptor.local_endpoint().port();
  // Scripts is filled before the thread starts, and after that only the thread reads it.
  thread_ = std::thread([this] { state_->Run(); });
}

FakeRemoteAppsServer::~FakeRemoteAppsServer() {
  // Await notices the flag within 20 ms and ends what is pending, so join returns before State is
  // destroyed.
  state_->Stopping = true;
  thread_.join();
}

std::uint16_t FakeRemoteAppsServer::Port() const { return port_; }

std::vector<std::string> FakeRemoteAppsServer::Received() const {
  std::lock_guard Lock(state_->Mutex);
  return state_->Received;
}

int FakeRemoteAppsServer::Connections() const {
  std::lock_guard Lock(state_->Mutex);
  return state_->Accepted;
}

}  // namespace quorvel::testing
