/*
 * Runs a TCP line server on the loopback address that serves one connection at a time. The
 * constructor binds and listens, then starts a thread whose Run loop accepts connections and hands
 * each one to Serve. Serve sends the greeting, splits incoming bytes into lines at LF CR and
 * passes each line to Answer, which picks a standing answer or the next scripted step and replies,
 * possibly with a fault. The script, standing answers, bytes, lines and connection times are
 * shared with the test thread under mutex_, and changed_ wakes WaitForLines. The destructor ends
 * the thread through stopping_, which both loops check at least every 20 ms.
 */
#include "tests/FakeQueryServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quorvel::testing {

namespace {

// ---- Where Winsock and POSIX sockets differ ----
#ifdef _WIN32
using Native = SOCKET;
using IoLength = int;
constexpr int kSendFlags = 0;
constexpr int kShutdownBoth = SD_BOTH;
int PollOne(pollfd& Fd, int TimeoutMs) { return WSAPoll(&Fd, 1, TimeoutMs); }
void CloseSocket(Native S) { closesocket(S); }
bool Interrupted() { return false; }
void StartSockets() {
  // The lambda runs once per process, so every later server reuses its result, and a failed
  // startup throws on each construction.
  static const bool Started = [] {
    WSADATA Data;
    return WSAStartup(MAKEWORD(2, 2), &Data) == 0;
  }();
  if (!Started) throw std::runtime_error("fake query server: WSAStartup failed");
}
#else
using Native = int;
using IoLength = std::size_t;
// MSG_NOSIGNAL keeps a send to a peer that has closed from raising SIGPIPE, so the send returns an
// error instead.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutdownBoth = SHUT_RDWR;
int PollOne(pollfd& Fd, int TimeoutMs) { return ::poll(&Fd, 1, TimeoutMs); }
void CloseSocket(Native S) { ::close(S); }
// A call cut short by a signal sets EINTR, and SendAll then retries it. The Winsock version has no
// such case and always answers false.
bool Interrupted() { return errno == EINTR; }
void StartSockets() {}
#endif
// One send() moves at most this many bytes: Winsock takes the length as an int.
constexpr std::size_t kMaxSendLength = std::numeric_limits<int>::max();
// ----

}  // namespace

// Example: Reply({"a", "b"}) gives "a\n\rb\n\r", and an empty list gives an empty string.
std::string Reply(std::initializer_list<std::string_view> Lines) {
  std::string Out;
  for (std::string_view Line : Lines) {
    Out += Line;
    Out += kLineEnd;
  }
  return Out;
}

std::string ServerQueryGreeting() {
  return Reply({"TS3",
                "Welcome to the TeamSpeak 3 ServerQuery interface, type \"help\" for a list of commands and \"help "
                "<command>\" for information on a specific command."});
}

std::string ClientQueryGreeting() {
  return Reply({"TS3 Client",
                "Welcome to the TeamSpeak 3 ClientQuery interface, type \"help\" for a list of commands and \"help "
                "<command>\" for information on a specific command.",
                "Use the \"auth\" command to authenticate yourself. See \"help auth\" for details.",
                "selected schandlerid=1"});
}

FakeQueryServer::FakeQueryServer(std::string Greeting, std::uint16_t Port) : greeting_(std::move(Greeting)) {
  StartSockets();
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (listener_ == kNoSocket) throw std::runtime_error("fake query server: no socket");
  int One = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&One), sizeof One);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Address.sin_port = htons(Port);
  // A fixed port that the previous server just closed can take a moment to be
  // free again.
  for (int Attempt = 0; ::bind(listener_, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0; ++Attempt) {
    // A fixed port is retried every 50 ms for 60 attempts, about three seconds. With port 0 the
    // system chose the port, so a failure there is final.
    if (Port == 0 || Attempt == 60) {
      CloseSocket(listener_);
      throw std::runtime_error("fake query server: cannot listen on port " + std::to_string(Port));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (::listen(listener_, 8) != 0) {
    CloseSocket(listener_);
    throw std::runtime_error("fake query server: cannot listen on port " + std::to_string(Port));
  }
  socklen_t Length = sizeof Address;
  // With Port 0 the real port is known only after bind, so it is read back from the socket.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&Address), &Length);
  port_ = ntohs(Address.sin_port);
  // The thread starts last, because Run reads listener_, which must already be listening.
  thread_ = std::thread([this] { Run(); });
}

FakeQueryServer::~FakeQueryServer() {
  // Run and Serve see the flag within one 20 ms poll, so join returns once the current connection
  // ends. The listener is closed only after the thread has stopped using it.
  stopping_ = true;
  thread_.join();
  CloseSocket(listener_);
}

void FakeQueryServer::Expect(std::string Line, std::string Reply, Fault How, std::size_t Cut) {
  std::lock_guard Lock(mutex_);
  script_.push_back({std::move(Line), std::move(Reply), How, Cut});
}

void FakeQueryServer::AnswerAlways(std::string Line, std::string Reply) {
  std::lock_guard Lock(mutex_);
  standing_.emplace_back(std::move(Line), std::move(Reply));
}

bool FakeQueryServer::Push(std::string Bytes) {
  SocketHandle Connection = connection_;
  return Connection != kNoSocket && SendAll(Connection, Bytes);
}

void FakeQueryServer::Drop() {
  // The exchange turns a second Drop into a no-op. Shutdown is used rather than close: recv in
  // Serve then returns 0, Serve returns, and Run closes the handle.
  SocketHandle Connection = connection_.exchange(kNoSocket);
  if (Connection != kNoSocket) ::shutdown(Connection, kShutdownBoth);
}

std::string FakeQueryServer::Received() const {
  std::lock_guard Lock(mutex_);
  return received_;
}

std::vector<std::string> FakeQueryServer::Lines() const {
  std::lock_guard Lock(mutex_);
  return lines_;
}

std::size_t FakeQueryServer::Pending() const {
  std::lock_guard Lock(mutex_);
  return script_.size();
}

bool FakeQueryServer::WaitForLines(std::size_t Count, int TimeoutMs) const {
  std::unique_lock Lock(mutex_);
  // The predicate is checked before waiting and on each wake, so lines that arrived earlier count
  // toward Count.
  return changed_.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), [&] { return lines_.size() >= Count; });
}

std::vector<std::chrono::steady_clock::time_point> FakeQueryServer::ConnectionTimes() const {
  std::lock_guard Lock(mutex_);
  return connectionTimes_;
}

void FakeQueryServer::Run() {
  while (!stopping_) {
    pollfd Fd{listener_, POLLIN, 0};
    // A short poll stands in for a blocking accept, so stopping_ is checked every 20 ms. Timeouts
    // and errors just loop.
    if (PollOne(Fd, 20) <= 0) continue;
    SocketHandle Connection = ::accept(listener_, nullptr, nullptr);
    if (Connection == kNoSocket) continue;
    {
      std::lock_guard Lock(mutex_);
      // The time is recorded before the drop check, so dropped connections still count in
      // ConnectionTimes and Connections.
      connectionTimes_.push_back(std::chrono::steady_clock::now());
    }
    if (dropNext_ > 0) {
      --dropNext_;
      CloseSocket(Connection);
      continue;
    }
    // The handle is published for Push and Drop while Serve runs, and reset before it is closed.
    connection_ = Connection;
    Serve(Connection);
    connection_ = kNoSocket;
    CloseSocket(Connection);
  }
}

void FakeQueryServer::Serve(SocketHandle Connection) {
  SendAll(Connection, greeting_);
  std::string Pending;
  bool Open = true;
  while (Open && !stopping_) {
    pollfd Fd{Connection, POLLIN, 0};
    if (PollOne(Fd, 20) <= 0) continue;
    // Each chunk is copied into received_ as it arrived, so Received also shows partial lines and
    // line ends.
    char Chunk[65536];
    auto Received = ::recv(Connection, Chunk, sizeof Chunk, 0);
    // Zero means the peer closed and a negative value means an error; either one ends this
    // connection.
    if (Received <= 0) return;
    {
      std::lock_guard Lock(mutex_);
      received_.append(Chunk, static_cast<std::size_t>(Received));
    }
    Pending.append(Chunk, static_cast<std::size_t>(Received));
    // A chunk can hold several lines or part of one, and any remainder waits in Pending for the
    // next recv. Once Answer closes the connection, lines still in Pending go unanswered.
    for (auto End = Pending.find(kLineEnd); Open && End != std::string::npos; End = Pending.find(kLineEnd)) {
      std::string Line = Pending.substr(0, End);
      Pending.erase(0, End + kLineEnd.size());
      Answer(Connection, Line, Open);
    }
  }
}

void FakeQueryServer::Answer(SocketHandle Connection, const std::string& Line, bool& Open) {
  Step Next;
  bool Scripted = false;
  std::optional<std::string> Standing;
  {
    std::lock_guard Lock(mutex_);
    lines_.push_back(Line);
    for (const auto& [Asked, Answer] : standing_)
      if (Asked == Line && (script_.empty() || script_.front().Line != Line)) Standing = Answer;
    // A non-empty line always takes the next step, matching or not, so a wrong line fails the test
    // and uses up that step. An empty line takes the step only when the step expects an empty
    // line.
    if (!Standing && !script_.empty() && (script_.front().Line == Line || !Line.empty())) {
      Next = std::move(script_.front());
      script_.pop_front();
      Scripted = true;
    }
  }
  // Notifying after the lock is released, and running OnLine outside it, lets OnLine call the
  // locked accessors.
  changed_.notify_all();
  if (OnLine) OnLine(Line);
  if (Standing) {
    SendAll(Connection, *Standing);
    return;
  }
  // An empty line that nobody asked for is a keep-alive: the interface ignores it.
  if (!Scripted && Line.empty()) return;
  // Example: an expected "use sid=*" accepts "use sid=5", which is compared against "use sid=".
  const bool Prefix = Scripted && Next.Line.ends_with('*');
  if (!Scripted ||
      (Prefix ? !Line.starts_with(std::string_view(Next.Line).substr(0, Next.Line.size() - 1)) : Next.Line != Line)) {
    ADD_FAILURE() << "fake query server received \"" << Line << "\" but expected \""
                  << (Scripted ? Next.Line : "(nothing)") << "\"";
    // The client gets an error reply in the query format, so it is not left waiting.
    SendAll(Connection, "error id=256 msg=command\\snot\\sfound\n\r");
    return;
  }
  const std::string& Bytes = Next.Reply;
  // kHalf rounds down: kOk has 19 bytes, so 9 are sent. A Cut larger than the reply sends all of
  // it.
  const std::size_t Cut = Next.Cut == kHalf ? Bytes.size() / 2 : std::min(Next.Cut, Bytes.size());
  switch (Next.How) {
    case Fault::None: SendAll(Connection, Bytes); break;
    case Fault::ByteByByte:
      for (char Byte : Bytes) SendAll(Connection, std::string_view(&Byte, 1));
      break;
    case Fault::NoReply: break;
    case Fault::StallMidReply: SendAll(Connection, std::string_view(Bytes).substr(0, Cut)); break;
    // The cut part is sent, then control falls through to close the connection as Close does.
    case Fault::CloseMidReply: SendAll(Connection, std::string_view(Bytes).substr(0, Cut)); [[fallthrough]];
    case Fault::Close:
      ::shutdown(Connection, kShutdownBoth);
      Open = false;
      break;
  }
}

bool FakeQueryServer::SendAll(SocketHandle Connection, std::string_view Bytes) {
  while (!Bytes.empty()) {
    auto Sent = ::send(Connection, Bytes.data(), static_cast<IoLength>(std::min(Bytes.size(), kMaxSendLength)),
                       kSendFlags);
    if (Sent < 0 && Interrupted()) continue;
    // A zero or failed send ends the loop, and the caller learns of it only through false.
    if (Sent <= 0) return false;
    Bytes.remove_prefix(static_cast<std::size_t>(Sent));
  }
  return true;
}

}  // namespace quorvel::testing
