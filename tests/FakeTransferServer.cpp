/*
 * Runs a loopback TCP listener on its own thread and serves scripted transfers, one accepted
 * connection per scripted step. Tests queue steps with ServeDownload or TakeUpload under mutex_.
 * Run accepts a connection, pops the front step and hands it to Serve, which checks the key and
 * then sends bytes or reads an upload as the step's fault says. Each wait polls in 20 ms slices
 * and rechecks stopping_, so the destructor can set it and join. An empty script_ with serving_
 * false is what WaitUntilDone waits for, and changed_ wakes it.
 */
#include "tests/FakeTransferServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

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
using IoLength = int;
// Winsock has no MSG_NOSIGNAL, so no flags are passed there.
constexpr int kSendFlags = 0;
constexpr int kShutdownBoth = SD_BOTH;
int PollOne(pollfd& Fd, int TimeoutMs) { return WSAPoll(&Fd, 1, TimeoutMs); }
void CloseSocket(SOCKET S) { closesocket(S); }
void StartSockets() {
  // A function-local static, so WSAStartup runs once per process, for whichever server is built
  // first.
  static const bool Started = [] {
    WSADATA Data;
    return WSAStartup(MAKEWORD(2, 2), &Data) == 0;
  }();
  if (!Started) throw std::runtime_error("fake transfer server: WSAStartup failed");
}
#else
using IoLength = std::size_t;
// MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutdownBoth = SHUT_RDWR;
int PollOne(pollfd& Fd, int TimeoutMs) { return ::poll(&Fd, 1, TimeoutMs); }
void CloseSocket(int S) { ::close(S); }
void StartSockets() {}
#endif
// Caps each send or recv at 1 MiB, which also keeps the length within the int that Winsock takes.
constexpr std::size_t kMaxIo = 1 << 20;
// ----

}  // namespace

FakeTransferServer::FakeTransferServer(std::string Address) {
  StartSockets();
  sockaddr_storage Storage{};
  socklen_t Length = 0;
  // A colon marks an IPv6 literal. The port in Storage stays zero from value-initialisation, so
  // bind picks a free port.
  const bool Six = Address.find(':') != std::string::npos;
  if (Six) {
    auto* A = reinterpret_cast<sockaddr_in6*>(&Storage);
    A->sin6_family = AF_INET6;
    inet_pton(AF_INET6, Address.c_str(), &A->sin6_addr);
    Length = sizeof(sockaddr_in6);
  } else {
    auto* A = reinterpret_cast<sockaddr_in*>(&Storage);
    A->sin_family = AF_INET;
    inet_pton(AF_INET, Address.c_str(), &A->sin_addr);
    Length = sizeof(sockaddr_in);
  }
  listener_ = ::socket(Six ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  // On any failure here thread_ is never started, so Running() reports false.
  if (listener_ == kNoSocket) return;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&Storage), Length) != 0 || ::listen(listener_, 8) != 0) {
    CloseSocket(listener_);
    listener_ = kNoSocket;
    return;
  }
  // Reads back the port the system chose for port 0.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&Storage), &Length);
  port_ = ntohs(Six ? reinterpret_cast<sockaddr_in6*>(&Storage)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&Storage)->sin_port);
  // Started last, because Run reads listener_, which must already be listening.
  thread_ = std::thread([this] { Run(); });
}

FakeTransferServer::~FakeTransferServer() {
  // Set before the join: every loop in Run and its helpers rechecks it within about 20 ms, so the
  // join returns even during a Stall or Chatter.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != kNoSocket) CloseSocket(listener_);
}

void FakeTransferServer::ServeDownload(std::string Key, std::string Bytes, TransferFault How, std::size_t Cut) {
  std::lock_guard Lock(mutex_);
  script_.push_back({std::move(Key), false, std::move(Bytes), How, Cut});
}

void FakeTransferServer::TakeUpload(std::string Key, TransferFault How, std::size_t Cut) {
  std::lock_guard Lock(mutex_);
  script_.push_back({std::move(Key), true, {}, How, Cut});
}

bool FakeTransferServer::WaitUntilDone(int TimeoutMs) const {
  std::unique_lock Lock(mutex_);
  // Checking serving_ as well covers the time after Run pops the last step but before Serve
  // finishes.
  return changed_.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), [&] { return script_.empty() && !serving_; });
}

std::string FakeTransferServer::Uploaded() const {
  std::lock_guard Lock(mutex_);
  return uploaded_;
}

void FakeTransferServer::Run() {
  while (!stopping_) {
    pollfd Fd{listener_, POLLIN, 0};
    if (PollOne(Fd, 20) <= 0) continue;
    SocketHandle Connection = ::accept(listener_, nullptr, nullptr);
    if (Connection == kNoSocket) continue;
    ++connections_;
    Step S;
    {
      std::lock_guard Lock(mutex_);
      // A connection that comes with no step left is closed unserved and counts as a wrong key.
      if (script_.empty()) {
        CloseSocket(Connection);
        keysRight_ = false;
        continue;
      }
      S = std::move(script_.front());
      script_.pop_front();
      // Set under the same lock as the pop, so WaitUntilDone never sees an empty script and an
      // idle server while a step is under way.
      serving_ = true;
    }
    Serve(Connection, S);
    CloseSocket(Connection);
    {
      std::lock_guard Lock(mutex_);
      serving_ = false;
    }
    changed_.notify_all();
  }
}

void FakeTransferServer::Serve(SocketHandle Connection, const Step& S) {
  // A wrong key ends the connection at once, with whatever follows it unread.
  if (ReadBytes(Connection, S.Key.size()) != S.Key) {
    keysRight_ = false;
    return;
  }
  // Sends in pieces of at most kMaxIo and gives up silently on an error or a closed peer.
  auto SendAll = [&](std::string_view Bytes) {
    while (!Bytes.empty() && !stopping_) {
      auto Sent = ::send(Connection, Bytes.data(), static_cast<IoLength>(std::min(Bytes.size(), kMaxIo)), kSendFlags);
      if (Sent <= 0) return;
      Bytes.remove_prefix(static_cast<std::size_t>(Sent));
    }
  };
  if (S.Upload) {
    // The first of the bytes a server has no business sending comes at once, so
    // that the client finds it after its last byte however slowly this side reads.
    if (S.How == TransferFault::Drip || S.How == TransferFault::Flood)
      SendAll(std::string(S.How == TransferFault::Drip ? 1 : 4096, 'x'));
    // Stays empty for Stall, so uploaded_ is cleared.
    std::string Got;
    switch (S.How) {
      case TransferFault::Stall: Silence(Connection); break;
      case TransferFault::CloseEarly: Got = ReadBytes(Connection, S.Cut); break;
      case TransferFault::SlowReader:
        // At most Cut bytes per recv and a 10 ms sleep after each, so Cut 100 reads no more than
        // 10,000 bytes a second. Cut 0 means no limit and no sleep.
        Got = ReadBytes(Connection, std::numeric_limits<std::size_t>::max(), S.Cut);
        break;
      // A count of max reads until the peer closes its side or an error occurs.
      default: Got = ReadBytes(Connection, std::numeric_limits<std::size_t>::max()); break;
    }
    if (S.How == TransferFault::Drip) Chatter(Connection, 1, 50);
    if (S.How == TransferFault::Flood) Chatter(Connection, 4096, 0);
    std::lock_guard Lock(mutex_);
    // Only the last upload's bytes are kept.
    uploaded_ = std::move(Got);
    return;
  }
  switch (S.How) {
    // substr clamps, so a Cut past the end sends every byte.
    case TransferFault::CloseEarly: SendAll(std::string_view(S.Bytes).substr(0, S.Cut)); break;
    // Seven bytes more than the scripted ones.
    case TransferFault::TooMany: SendAll(S.Bytes + "surplus"); break;
    case TransferFault::Stall:
      SendAll(std::string_view(S.Bytes).substr(0, S.Cut));
      Silence(Connection);
      break;
    // None, and the faults of uploads.
    default: SendAll(S.Bytes); break;
  }
  ::shutdown(Connection, kShutdownBoth);
}

std::string FakeTransferServer::ReadBytes(SocketHandle Connection, std::size_t Count, std::size_t PerTick) {
  std::string Got;
  std::string Piece(kMaxIo, '\0');
  // PerTick 0 leaves only the kMaxIo cap.
  const std::size_t Most = PerTick ? std::min(PerTick, kMaxIo) : kMaxIo;
  while (Got.size() < Count && !stopping_) {
    pollfd Fd{Connection, POLLIN, 0};
    if (PollOne(Fd, 20) <= 0) continue;
    // Asks for no more than what is still missing, so reading the key leaves the upload's bytes
    // unread in the socket.
    auto Received = ::recv(Connection, Piece.data(), static_cast<IoLength>(std::min(Count - Got.size(), Most)), 0);
    // 0 means the peer closed and a negative value is an error. Either way, what was gathered so
    // far is returned.
    if (Received <= 0) break;
    Got.append(Piece.data(), static_cast<std::size_t>(Received));
    if (PerTick) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Got;
}

void FakeTransferServer::Chatter(SocketHandle Connection, std::size_t Piece, int Pause) {
  const std::string Bytes(Piece, 'x');
  while (!stopping_) {
    // Only when there is room, so that a peer that does not read never blocks the send.
    pollfd Fd{Connection, POLLOUT, 0};
    if (PollOne(Fd, 20) <= 0) continue;
    // POLLERR or POLLHUP means the peer has gone.
    if ((Fd.revents & (POLLERR | POLLHUP)) != 0) return;
    if (::send(Connection, Bytes.data(), static_cast<IoLength>(Bytes.size()), kSendFlags) <= 0) return;
    if (Pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Pause));
  }
}

void FakeTransferServer::Silence(SocketHandle Connection) {
  // Until the client gives up and closes, reading nothing meanwhile.
  while (!stopping_) {
    pollfd Fd{Connection, POLLIN, 0};
    if (PollOne(Fd, 20) > 0) {
      char Byte;
      // MSG_PEEK leaves the byte queued. Only a closed peer with nothing left unread returns 0
      // here.
      auto Peeked = ::recv(Connection, &Byte, 1, MSG_PEEK);
      if (Peeked <= 0) return;
      // Bytes wait unread; a closed connection shows only once they are read.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

}  // namespace quorvel::testing
