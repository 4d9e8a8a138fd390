// A scripted Remote Apps interface on 127.0.0.1 for the tests: a real WebSocket
// server (Boost.Beast) on a port of its own choosing, or a peer that speaks no
// WebSocket. Each connection it
// accepts runs the next script of actions; after the last action it keeps
// reading (answering pings and close frames) until the peer closes. Every text
// message it receives is recorded.
#ifndef QUORVEL_TESTS_FAKEREMOTEAPPSSERVER_H_
#define QUORVEL_TESTS_FAKEREMOTEAPPSSERVER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::testing {

struct RemoteAppsAction {
  enum class Kind {
    Read,        // reads one message
    RequireKey,  // closes the connection (with a close frame) unless the last message's apiKey is Text
    Send,        // Text as one text message
    SendSplit,   // Text as a text message in Number frames (continuation frames after the first)
    SendBinary,  // Text as one binary message
    Ping,        // a ping; its pong is read with the next read
    Pause,       // waits Number milliseconds
    Close,       // a close frame, then reads until the peer closes
    Drop,        // closes the socket without a close frame
    Raw,         // as the first action: no WebSocket; sends the bytes Text, then reads until the peer closes
  };
  Kind What;
  std::string Text{};
  int Number = 0;
  // Send: Filler times Unit and then Tail follow Text in the message, put
  // together only when it is sent (a table of cases holds no large text: every
  // test process builds the whole table).
  std::size_t Filler = 0;
  std::string Tail{};
  std::string Unit = "x";
};

RemoteAppsAction ReadMessage();
RemoteAppsAction RequireKey(std::string Key);
RemoteAppsAction SendText(std::string Text);
RemoteAppsAction SendText(std::string Head, std::size_t Filler, std::string Tail);
// Head, Count times Unit, then Tail, as one text message.
RemoteAppsAction SendRepeated(std::string Head, std::string Unit, std::size_t Count, std::string Tail);
RemoteAppsAction SendSplit(std::string Text, int Frames);
RemoteAppsAction SendBinary(std::string Bytes);
RemoteAppsAction SendPing();
RemoteAppsAction Pause(int Milliseconds);
RemoteAppsAction CloseFrame();
RemoteAppsAction DropSocket();
RemoteAppsAction RawPeer(std::string Bytes);

using RemoteAppsScript = std::vector<RemoteAppsAction>;

// A port on 127.0.0.1 that was free a moment ago: nothing listens there.
std::uint16_t FreePort();

// An "auth" reply with status 0 and Payload (a JSON object's text).
std::string AuthReply(const std::string& Payload);

class FakeRemoteAppsServer {
 public:
  // One script per connection, in the order they come.
  explicit FakeRemoteAppsServer(std::vector<RemoteAppsScript> Connections);
  ~FakeRemoteAppsServer();
  FakeRemoteAppsServer(const FakeRemoteAppsServer&) = delete;
  FakeRemoteAppsServer& operator=(const FakeRemoteAppsServer&) = delete;

  std::uint16_t Port() const;
  // The text messages received so far, on all connections.
  std::vector<std::string> Received() const;
  // The connections accepted so far.
  int Connections() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_FAKEREMOTEAPPSSERVER_H_
