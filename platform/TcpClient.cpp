/*
 * Connects a TCP socket to a host and port and moves bytes over it with timeouts. Open resolves
 * the host and tries each address in turn with a non-blocking connect bounded by
 * kConnectTimeoutMs, then leaves the connected socket blocking. Writes go through SendSome, and
 * reads go through Receive, which throws when the peer closes, or ReceiveSome, which returns 0
 * instead. peerClosed_ records a close seen by any of them, so later calls need not ask the socket
 * again. Small helpers hide the differences between Winsock and POSIX sockets.
 */
#include "platform/TcpClient.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <cerrno>
#endif

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"

namespace quorvel::platform {

namespace {

// Bounds the connect to each address, so a host that resolves to several addresses may take this
// long for each one.
constexpr int kConnectTimeoutMs = 10000;
// How often a write that waits for space in the send buffer tries again.
constexpr long long kWriteRetryMs = 50;
// One send() or recv() moves at most this many bytes: Winsock takes the length as an int.
constexpr std::size_t kMaxIoLength = std::numeric_limits<int>::max();

#ifdef _WIN32
using NativeSocket = SOCKET;
using IoLength = int;
using AddressLength = int;
constexpr NativeSocket kNoSocket = INVALID_SOCKET;
int LastSocketError() { return WSAGetLastError(); }
// Winsock errors never count as interrupted, so the retry loops retry only on POSIX EINTR.
bool Interrupted(int) { return false; }
// Either code sends a connect into its wait and a send into its retry.
bool WouldBlock(int Code) { return Code == WSAEWOULDBLOCK || Code == WSAEINPROGRESS; }
int PollSockets(pollfd* Fds, int Timeout) { return WSAPoll(Fds, 1, Timeout); }
void CloseSocket(NativeSocket S) { closesocket(S); }
void SetNonBlocking(NativeSocket S, bool On) {
  u_long Mode = On ? 1 : 0;
  // FIONBIO has its top bit set; ioctlsocket takes the code as a long with the same bits.
  ioctlsocket(S, static_cast<long>(FIONBIO), &Mode);
}
// Windows raises no signal on a broken connection, so sends need no flag.
constexpr int kSendFlags = 0;
constexpr int kShutdownSend = SD_SEND;

struct TWinsockStartup {
  TWinsockStartup() {
    WSADATA Data;
    WSAStartup(MAKEWORD(2, 2), &Data);
  }
};
// The function-local static runs WSAStartup once, on the first Connect, however many connects
// follow.
void EnsureSocketsReady() { static TWinsockStartup Startup; }
#else
using NativeSocket = int;
using IoLength = std::size_t;
using AddressLength = socklen_t;
constexpr NativeSocket kNoSocket = -1;
int LastSocketError() { return errno; }
bool Interrupted(int Code) { return Code == EINTR; }
// EINPROGRESS is what a non-blocking connect reports; EWOULDBLOCK and EAGAIN come from send and
// recv and may be the same value.
bool WouldBlock(int Code) { return Code == EINPROGRESS || Code == EWOULDBLOCK || Code == EAGAIN; }
int PollSockets(pollfd* Fds, int Timeout) { return ::poll(Fds, 1, Timeout); }
void CloseSocket(NativeSocket S) { ::close(S); }
void SetNonBlocking(NativeSocket S, bool On) {
  int Flags = fcntl(S, F_GETFL, 0);
  fcntl(S, F_SETFL, On ? (Flags | O_NONBLOCK) : (Flags & ~O_NONBLOCK));
}
constexpr int kShutdownSend = SHUT_WR;
#ifdef MSG_NOSIGNAL
// Without it, a send to a closed peer raises SIGPIPE, which ends the process by default; with it,
// the send fails with EPIPE, which SendSome reports as EWriteError.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif
void EnsureSocketsReady() {}
#endif

// Waits for Events on the socket; retries when a signal interrupts the wait.
// A negative timeout waits forever. Returns the events seen, 0 on timeout, -1 on
// failure.
int WaitFor(NativeSocket S, short Events, int TimeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    int Remaining = -1;
    if (TimeoutMs >= 0) {
      // The time left is recomputed after each interruption, so signals cannot stretch the wait:
      // with 10000 ms asked and a signal after 4000, the next poll gets about 6000.
      auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
      Remaining = Left > 0 ? static_cast<int>(Left) : 0;
    }
    pollfd Fd{};
    Fd.fd = S;
    Fd.events = Events;
    int Result = PollSockets(&Fd, Remaining);
    if (Result < 0 && Interrupted(LastSocketError())) continue;
    if (Result <= 0) return Result;
    // The events may be POLLERR or POLLHUP rather than the ones asked for; callers learn the
    // outcome from SO_ERROR or from recv.
    return Fd.revents;
  }
}

}  // namespace

// Closes its socket on destruction, so each candidate that Connect gives up on is closed when the
// loop replaces it.
struct TTcpClient::TSocket {
  NativeSocket Handle = kNoSocket;
  ~TSocket() {
    if (Handle != kNoSocket) CloseSocket(Handle);
  }
};

TTcpClient::TTcpClient() = default;
TTcpClient::~TTcpClient() = default;

std::unique_ptr<TTcpClient> TTcpClient::Open(const std::u16string& Host, std::uint16_t Port) {
  auto Client = std::make_unique<TTcpClient>();
  Client->Host = Host;
  Client->Port = Port;
  // Only a bracketed host such as [::1] selects IPv6; any other name resolves to IPv4 addresses
  // only.
  Client->IPv6 = Host.starts_with(u"[");
  Client->Connect();
  return Client;
}

void TTcpClient::Connect() {
  namespace msg = messages;
  EnsureSocketsReady();
  // A reconnect first drops the previous socket and its buffered input.
  Close();
  std::string Name = Utf8FromUtf16(Host);
  // getaddrinfo takes the address without brackets, so "[::1]" becomes "::1".
  if (Name.size() >= 2 && Name.front() == '[' && Name.back() == ']') Name = Name.substr(1, Name.size() - 2);

  addrinfo Hints{};
  Hints.ai_family = IPv6 ? AF_INET6 : AF_INET;
  Hints.ai_socktype = SOCK_STREAM;
  Hints.ai_protocol = IPPROTO_TCP;
  addrinfo* Found = nullptr;
  const std::string Service = DecimalText<char>(Port);
  if (int Code = getaddrinfo(Name.c_str(), Service.c_str(), &Hints, &Found); Code != 0) {
#ifdef _WIN32
    // On Windows the code is a Winsock error that ErrorText can describe; elsewhere only
    // gai_strerror knows it.
    std::u16string Reason = ErrorText(Code);
#else
    std::u16string Reason = Utf16FromUtf8(gai_strerror(Code));
#endif
    throw EConnectError(msg::Format(msg::kHostNotFound, {Host, Reason}));
  }

  // Keeps the failure of the last address tried, which the message reports when no address
  // connects.
  std::u16string Reason;
  for (addrinfo* Address = Found; Address != nullptr; Address = Address->ai_next) {
    auto Candidate = std::make_unique<TSocket>();
    Candidate->Handle = ::socket(Address->ai_family, Address->ai_socktype, Address->ai_protocol);
    if (Candidate->Handle == kNoSocket) {
      Reason = ErrorText(LastSocketError());
      continue;
    }
#ifndef _WIN32
    // A program started later (a clipboard helper, say) must not inherit the connection.
    fcntl(Candidate->Handle, F_SETFD, FD_CLOEXEC);
#endif
#ifdef SO_NOSIGPIPE
    int One = 1;
    setsockopt(Candidate->Handle, SOL_SOCKET, SO_NOSIGPIPE, &One, sizeof One);
#endif
    // Non-blocking only while connecting, so that the connect can be bounded by a timeout.
    SetNonBlocking(Candidate->Handle, true);
    int Result = ::connect(Candidate->Handle, Address->ai_addr, static_cast<AddressLength>(Address->ai_addrlen));
    // A connect that succeeds or fails at once skips the wait.
    if (Result != 0 && WouldBlock(LastSocketError())) {
      int Events = WaitFor(Candidate->Handle, POLLOUT, kConnectTimeoutMs);
      if (Events == 0) {
        Reason = std::u16string(msg::kConnectTimeout);
        continue;
      }
      int SocketError = 0;
      socklen_t Length = sizeof SocketError;
      // Once the socket is writable, SO_ERROR holds the outcome of the connect, and 0 means it is
      // connected.
      getsockopt(Candidate->Handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&SocketError), &Length);
      // A negative Events means poll itself failed, so LastSocketError describes that failure.
      Result = (Events < 0 || SocketError != 0) ? -1 : 0;
      if (Result != 0) Reason = ErrorText(SocketError != 0 ? SocketError : LastSocketError());
    } else if (Result != 0) {
      Reason = ErrorText(LastSocketError());
    }
    if (Result != 0) continue;
    SetNonBlocking(Candidate->Handle, false);
    socket_ = std::move(Candidate);
    break;
  }
  freeaddrinfo(Found);
  if (!socket_) throw EConnectError(msg::Format(msg::kConnectFailed, {Host, DecimalText(Port), Reason}));
  // Input buffered from an earlier connection must not be read as this one's.
  DropInput();
  peerClosed_ = false;
}

bool TTcpClient::PeerOpen() {
  if (!socket_ || peerClosed_) return false;
  // A readable socket with nothing to read is one the peer has closed.
  int Events = WaitFor(socket_->Handle, POLLIN, 0);
  if (Events > 0) {
    char Byte;
    // MSG_PEEK leaves the byte for the next read. Zero bytes means an orderly close, and any error
    // other than would-block or an interrupt means a failed connection.
    auto Received = ::recv(socket_->Handle, &Byte, 1, MSG_PEEK);
    if (Received == 0 || (Received < 0 && !WouldBlock(LastSocketError()) && !Interrupted(LastSocketError()))) {
      peerClosed_ = true;
      return false;
    }
  }
  // No event, or data waiting to be read, both count as open.
  return true;
}

void TTcpClient::Write(std::string_view Bytes) {
  while (!Bytes.empty()) Bytes.remove_prefix(SendSome(Bytes));
}

// May send only part of Bytes and returns how much it sent; Write calls it again for the rest.
std::size_t TTcpClient::SendSome(std::string_view Bytes) {
  namespace msg = messages;
  using Clock = std::chrono::steady_clock;
  if (!socket_) throw EWriteError(msg::Format(msg::kWriteFailed, {msg::kNotConnected}));
  // One deadline covers all the retries of this send. It is read only after a would-block, which
  // happens only on a socket that SetWriteTimeout made non-blocking.
  const auto Deadline = Clock::now() + std::chrono::milliseconds(writeTimeout_);
  for (;;) {
    auto Sent = ::send(socket_->Handle, Bytes.data(), static_cast<IoLength>(std::min(Bytes.size(), kMaxIoLength)),
                       kSendFlags);
    if (Sent >= 0) return static_cast<std::size_t>(Sent);
    const int Code = LastSocketError();
    if (Interrupted(Code)) continue;
    // Only a socket with a write timeout does not block.
    if (!WouldBlock(Code)) throw EWriteError(msg::Format(msg::kWriteFailed, {ErrorText(Code)}));
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
    if (Left <= 0) throw EWriteTimeout(std::u16string(msg::kWriteTimeout));
    // The system reports the socket writable only once much of its buffer is
    // free, while a slow reader frees a little at a time: try again now and then.
    WaitFor(socket_->Handle, POLLOUT, static_cast<int>(std::min<long long>(Left, kWriteRetryMs)));
  }
}

std::size_t TTcpClient::Receive(char* Into, std::size_t Size) {
  namespace msg = messages;
  if (!socket_ || peerClosed_) throw EConnectionClosed(std::u16string(msg::kConnectionClosed));
  for (;;) {
    // If poll fails (-1), the code goes on to recv, which reports the error.
    int Events = WaitFor(socket_->Handle, POLLIN, ReadTimeout());
    if (Events == 0) throw EReadTimeout(std::u16string(msg::kReadTimeout));
    auto Received = ::recv(socket_->Handle, Into, static_cast<IoLength>(std::min(Size, kMaxIoLength)), 0);
    // A would-block after a readable poll, possible on a socket made non-blocking for a write
    // timeout, just polls again.
    if (Received < 0 && (Interrupted(LastSocketError()) || WouldBlock(LastSocketError()))) continue;
    if (Received <= 0) {
      // Unlike ReceiveSome, an orderly close here throws rather than returning 0.
      std::u16string Reason = Received == 0 ? std::u16string(msg::kConnectionClosed)
                                            : msg::Format(msg::kReadFailed, {ErrorText(LastSocketError())});
      peerClosed_ = true;
      throw EConnectionClosed(Reason);
    }
    return static_cast<std::size_t>(Received);
  }
}

void TTcpClient::SetWriteTimeout(int Milliseconds) {
  // Zero or a negative value means no timeout and is stored as -1.
  writeTimeout_ = Milliseconds > 0 ? Milliseconds : -1;
  // Only a positive timeout makes sends non-blocking, which SendSome needs in order to notice a
  // full buffer; this affects only the current socket.
  if (socket_) SetNonBlocking(socket_->Handle, writeTimeout_ > 0);
}

std::size_t TTcpClient::ReceiveSome(char* Into, std::size_t Size) {
  namespace msg = messages;
  if (!socket_) throw EConnectionClosed(std::u16string(msg::kConnectionClosed));
  // After the peer has closed, each further call returns 0 as end of input instead of throwing.
  if (peerClosed_) return 0;
  for (;;) {
    if (WaitFor(socket_->Handle, POLLIN, ReadTimeout()) == 0) throw EReadTimeout(std::u16string(msg::kReadTimeout));
    auto Received = ::recv(socket_->Handle, Into, static_cast<IoLength>(std::min(Size, kMaxIoLength)), 0);
    if (Received < 0 && (Interrupted(LastSocketError()) || WouldBlock(LastSocketError()))) continue;
    if (Received < 0) {
      peerClosed_ = true;
      throw EConnectionClosed(msg::Format(msg::kReadFailed, {ErrorText(LastSocketError())}));
    }
    // The first 0 is returned as end of input and also marks the peer closed for later calls.
    if (Received == 0) peerClosed_ = true;
    return static_cast<std::size_t>(Received);
  }
}

void TTcpClient::ShutdownSend() {
  // A half-close: the peer sees end of input, while its replies can still be read.
  if (socket_) ::shutdown(socket_->Handle, kShutdownSend);
}

void TTcpClient::Close() {
  socket_.reset();
  DropInput();
}

std::uintptr_t TTcpClient::ReleaseSocket() {
  // Requires a connected socket. The handle is cleared before Close so that TSocket does not close
  // it; the caller, such as OpenSsh, owns it from here.
  auto Handle = static_cast<std::uintptr_t>(socket_->Handle);
  socket_->Handle = kNoSocket;
  Close();
  return Handle;
}

}  // namespace quorvel::platform
