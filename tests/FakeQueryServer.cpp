#include "tests/FakeQueryServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace quorvel::testing {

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
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int One = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Address.sin_port = htons(Port);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 || ::listen(listener_, 8) != 0)
    throw std::runtime_error("fake query server: cannot listen on port " + std::to_string(Port));
  socklen_t Length = sizeof Address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&Address), &Length);
  port_ = ntohs(Address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

FakeQueryServer::~FakeQueryServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void FakeQueryServer::Expect(std::string Line, std::string Reply, Fault How, std::size_t Cut) {
  std::lock_guard Lock(mutex_);
  script_.push_back({std::move(Line), std::move(Reply), How, Cut});
}

void FakeQueryServer::Push(std::string Bytes) {
  int Connection = connection_;
  if (Connection >= 0) SendAll(Connection, Bytes);
}

void FakeQueryServer::Drop() {
  int Connection = connection_.exchange(-1);
  if (Connection >= 0) ::shutdown(Connection, SHUT_RDWR);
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
  return changed_.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), [&] { return lines_.size() >= Count; });
}

void FakeQueryServer::Run() {
  while (!stopping_) {
    pollfd Fd{listener_, POLLIN, 0};
    if (::poll(&Fd, 1, 20) <= 0) continue;
    int Connection = ::accept(listener_, nullptr, nullptr);
    if (Connection < 0) continue;
    connection_ = Connection;
    Serve(Connection);
    connection_ = -1;
    ::close(Connection);
  }
}

void FakeQueryServer::Serve(int Connection) {
  SendAll(Connection, greeting_);
  std::string Pending;
  bool Open = true;
  while (Open && !stopping_) {
    pollfd Fd{Connection, POLLIN, 0};
    if (::poll(&Fd, 1, 20) <= 0) continue;
    char Chunk[65536];
    ssize_t Received = ::recv(Connection, Chunk, sizeof Chunk, 0);
    if (Received <= 0) return;
    {
      std::lock_guard Lock(mutex_);
      received_.append(Chunk, static_cast<std::size_t>(Received));
    }
    Pending.append(Chunk, static_cast<std::size_t>(Received));
    for (auto End = Pending.find(kLineEnd); Open && End != std::string::npos; End = Pending.find(kLineEnd)) {
      std::string Line = Pending.substr(0, End);
      Pending.erase(0, End + kLineEnd.size());
      Answer(Connection, Line, Open);
    }
  }
}

void FakeQueryServer::Answer(int Connection, const std::string& Line, bool& Open) {
  Step Next;
  bool Scripted = false;
  {
    std::lock_guard Lock(mutex_);
    lines_.push_back(Line);
    if (!script_.empty() && (script_.front().Line == Line || !Line.empty())) {
      Next = std::move(script_.front());
      script_.pop_front();
      Scripted = true;
    }
  }
  changed_.notify_all();
  if (OnLine) OnLine(Line);
  // An empty line that nobody asked for is a keep-alive: the interface ignores it.
  if (!Scripted && Line.empty()) return;
  if (!Scripted || Next.Line != Line) {
    ADD_FAILURE() << "fake query server received \"" << Line << "\" but expected \""
                  << (Scripted ? Next.Line : "(nothing)") << "\"";
    SendAll(Connection, "error id=256 msg=command\\snot\\sfound\n\r");
    return;
  }
  const std::string& Bytes = Next.Reply;
  const std::size_t Cut = Next.Cut == kHalf ? Bytes.size() / 2 : std::min(Next.Cut, Bytes.size());
  switch (Next.How) {
    case Fault::None:
      SendAll(Connection, Bytes);
      break;
    case Fault::ByteByByte:
      for (char Byte : Bytes) SendAll(Connection, std::string_view(&Byte, 1));
      break;
    case Fault::NoReply:
      break;
    case Fault::StallMidReply:
      SendAll(Connection, std::string_view(Bytes).substr(0, Cut));
      break;
    case Fault::CloseMidReply:
      SendAll(Connection, std::string_view(Bytes).substr(0, Cut));
      [[fallthrough]];
    case Fault::Close:
      ::shutdown(Connection, SHUT_RDWR);
      Open = false;
      break;
  }
}

void FakeQueryServer::SendAll(int Connection, std::string_view Bytes) {
  while (!Bytes.empty()) {
    ssize_t Sent = ::send(Connection, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
    if (Sent < 0 && errno == EINTR) continue;
    if (Sent <= 0) return;
    Bytes.remove_prefix(static_cast<std::size_t>(Sent));
  }
}

}  // namespace quorvel::testing
