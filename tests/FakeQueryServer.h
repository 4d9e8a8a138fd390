// A scripted query interface on 127.0.0.1 for the tests: it accepts connections,
// sends an optional greeting, answers each received line with the next scripted
// reply, and records every byte it receives. A line that differs from the script
// fails the running test. Faults: no reply, a reply cut off by a close or by
// silence, a reply sent a byte at a time.
#ifndef QUORVEL_TESTS_FAKEQUERYSERVER_H_
#define QUORVEL_TESTS_FAKEQUERYSERVER_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::testing {

enum class Fault {
  None,           // the whole reply at once
  ByteByByte,     // one byte per send
  NoReply,        // nothing; the connection stays open
  StallMidReply,  // the first half of the reply (or its first Cut bytes), then nothing
  CloseMidReply,  // the first half of the reply (or its first Cut bytes), then the connection closes
  Close,          // no reply; the connection closes
};

// Query lines end with LF CR.
inline constexpr std::string_view kLineEnd = "\n\r";
inline const std::string kOk = "error id=0 msg=ok\n\r";

// The lines, each followed by LF CR.
std::string Reply(std::initializer_list<std::string_view> Lines);

// The greeting of a TeamSpeak 3 server's ServerQuery and of a client's ClientQuery.
std::string ServerQueryGreeting();
std::string ClientQueryGreeting();

class FakeQueryServer {
 public:
  // Port 0 picks a free port.
  explicit FakeQueryServer(std::string Greeting = {}, std::uint16_t Port = 0);
  ~FakeQueryServer();
  FakeQueryServer(const FakeQueryServer&) = delete;
  FakeQueryServer& operator=(const FakeQueryServer&) = delete;

  std::uint16_t Port() const { return port_; }

  // The next line expected (without its LF CR, as UTF-8) and what to answer.
  // A Line that ends in "*" expects any line that begins with the text before
  // it (for a value the client picks itself). Cut, when given, is where
  // StallMidReply and CloseMidReply cut the reply.
  static constexpr std::size_t kHalf = static_cast<std::size_t>(-1);
  void Expect(std::string Line, std::string Reply, Fault How = Fault::None, std::size_t Cut = kHalf);
  // Answers Line with Reply whenever it arrives while the script's next step is
  // another line, as often as it comes (a keep-alive command, say).
  void AnswerAlways(std::string Line, std::string Reply);
  // Sends bytes on the open connection now, unasked; false when there is none or
  // the bytes could not all be sent.
  bool Push(std::string Bytes);
  // Closes the open connection.
  void Drop();
  // Closes each of the next Count connections as soon as it is taken, before
  // the greeting: a server that takes connections and drops them at once.
  void DropNextConnections(int Count) { dropNext_ = Count; }
  // When each connection so far was taken.
  std::vector<std::chrono::steady_clock::time_point> ConnectionTimes() const;
  int Connections() const { return static_cast<int>(ConnectionTimes().size()); }

  // Every byte received so far, on all connections.
  std::string Received() const;
  // The lines received so far, without line ends.
  std::vector<std::string> Lines() const;
  // Script steps not yet used.
  std::size_t Pending() const;
  // Waits until at least Count lines have arrived; false on timeout.
  bool WaitForLines(std::size_t Count, int TimeoutMs = 5000) const;

  // Called in the server thread with each line as it arrives.
  std::function<void(const std::string&)> OnLine;

 private:
  // A native socket: SOCKET (an unsigned pointer-sized handle) on Windows, a
  // file descriptor elsewhere.
#ifdef _WIN32
  using SocketHandle = std::uintptr_t;
#else
  using SocketHandle = int;
#endif
  static constexpr SocketHandle kNoSocket = static_cast<SocketHandle>(-1);

  struct Step {
    std::string Line;
    std::string Reply;
    Fault How;
    std::size_t Cut;
  };
  void Run();
  void Serve(SocketHandle Connection);
  void Answer(SocketHandle Connection, const std::string& Line, bool& Open);
  bool SendAll(SocketHandle Connection, std::string_view Bytes);

  std::string greeting_;
  SocketHandle listener_ = kNoSocket;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<SocketHandle> connection_{kNoSocket};
  std::atomic<int> dropNext_{0};
  std::vector<std::chrono::steady_clock::time_point> connectionTimes_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Step> script_;
  std::vector<std::pair<std::string, std::string>> standing_;
  std::string received_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_FAKEQUERYSERVER_H_
