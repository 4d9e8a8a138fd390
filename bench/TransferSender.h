// A file transfer service for the benchmarks: on 127.0.0.1, each connection
// sends a key, then gets Size bytes made from one 1 MiB pattern, so no file of
// that size exists anywhere, and the connection is closed.
#ifndef QUORVEL_BENCH_TRANSFERSENDER_H_
#define QUORVEL_BENCH_TRANSFERSENDER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace quorvel::bench {

// Owns a loopback listener and one thread that serves connections one at a time; the constructor
// starts the thread and the destructor stops it, so Port stays valid for the object's whole life.
class TransferSender {
 public:
  // Bytes read from each connection before sending starts; their content is never checked.
  static constexpr std::size_t kKeyLength = 32;

  explicit TransferSender(std::uint64_t Size) : size_(Size), pattern_(1 << 20, '\0') {
    for (std::size_t I = 0; I < pattern_.size(); ++I) pattern_[I] = static_cast<char>(I * 31 + 7);
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
    ::listen(listener_, 8);
    socklen_t Length = sizeof Address;
    // Binding left the port at zero, so the system picked a free one, and getsockname reads it
    // back.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&Address), &Length);
    port_ = ntohs(Address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~TransferSender() {
    // Run sees this within one 20 ms poll, or once the current send returns; join comes before
    // close so the thread never polls a closed listener.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }
  TransferSender(const TransferSender&) = delete;
  TransferSender& operator=(const TransferSender&) = delete;

  std::uint16_t Port() const { return port_; }

 private:
  void Run() {
    while (!stopping_) {
      pollfd Fd{listener_, POLLIN, 0};
      if (::poll(&Fd, 1, 20) <= 0) continue;
      int Connection = ::accept(listener_, nullptr, nullptr);
      if (Connection < 0) continue;
      char Key[kKeyLength];
      std::size_t Got = 0;
      while (Got < kKeyLength) {
        auto N = ::recv(Connection, Key + Got, kKeyLength - Got, 0);
        // A closed or failed connection ends the key read early, and sending is still tried.
        if (N <= 0) break;
        Got += static_cast<std::size_t>(N);
      }
      for (std::uint64_t Left = size_; Left > 0 && !stopping_;) {
        // MSG_NOSIGNAL makes a reader that left early an error return, which ends the loop,
        // instead of a SIGPIPE.
        auto N = ::send(Connection, pattern_.data(), std::min<std::uint64_t>(Left, pattern_.size()), MSG_NOSIGNAL);
        if (N <= 0) break;
        Left -= static_cast<std::uint64_t>(N);
      }
      ::close(Connection);
    }
  }

  std::uint64_t size_;
  std::string pattern_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace quorvel::bench

#endif  // QUORVEL_BENCH_TRANSFERSENDER_H_
