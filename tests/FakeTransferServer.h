// A scripted file transfer service for the tests: it listens on a loopback
// address, takes one connection per scripted transfer, checks the key the
// client sends first, and then serves a download's bytes or takes an upload's.
// Faults: the connection closed early, more bytes than announced, silence, a
// wrong key (the service closes at once), a slow reader, bytes after an upload.
#ifndef QUORVEL_TESTS_FAKETRANSFERSERVER_H_
#define QUORVEL_TESTS_FAKETRANSFERSERVER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel::testing {

enum class TransferFault {
  None,        // download: every byte, then close; upload: read to the end, then close
  CloseEarly,  // only the first Cut bytes sent or read, then close
  TooMany,     // download: every byte and some more, then close
  Stall,       // download: the first Cut bytes, then silence; upload: nothing read, silence
  SlowReader,  // upload: Cut bytes read every 10 ms, to the end, then close
  Drip,        // upload: a byte, read to the end, then a byte every 50 ms, never closing
  Flood,       // upload: 4 KiB, read to the end, then 4 KiB as fast as they go, never closing
};

class FakeTransferServer {
 public:
  // Address is an IPv4 literal or "::1"; port 0 picks a free port. Running() is
  // false when the address cannot be listened on (no IPv6, say).
  explicit FakeTransferServer(std::string Address = "127.0.0.1");
  ~FakeTransferServer();
  FakeTransferServer(const FakeTransferServer&) = delete;
  FakeTransferServer& operator=(const FakeTransferServer&) = delete;

  bool Running() const { return thread_.joinable(); }
  std::uint16_t Port() const { return port_; }

  // The next connection must send Key; it then gets Bytes.
  void ServeDownload(std::string Key, std::string Bytes, TransferFault How = TransferFault::None, std::size_t Cut = 0);
  // The next connection must send Key; the bytes after it are kept for Uploaded().
  void TakeUpload(std::string Key, TransferFault How = TransferFault::None, std::size_t Cut = 0);

  // Waits until every scripted connection is over; false on timeout.
  bool WaitUntilDone(int TimeoutMs = 10000) const;
  // The bytes the last upload sent after its key.
  std::string Uploaded() const;
  // Whether each connection sent the key it had to, so far.
  bool KeysRight() const { return keysRight_; }
  // Connections accepted so far.
  int Connections() const { return connections_; }

 private:
#ifdef _WIN32
  using SocketHandle = std::uintptr_t;
#else
  using SocketHandle = int;
#endif
  static constexpr SocketHandle kNoSocket = static_cast<SocketHandle>(-1);

  struct Step {
    std::string Key;
    bool Upload;
    std::string Bytes;
    TransferFault How;
    std::size_t Cut;
  };
  void Run();
  void Serve(SocketHandle Connection, const Step& S);
  // Reads Count bytes (fewer when the peer closes or the server stops); with
  // PerTick, at most that many every 10 ms.
  std::string ReadBytes(SocketHandle Connection, std::size_t Count, std::size_t PerTick = 0);
  // Sends Piece bytes every Pause ms until the peer closes or the server stops.
  void Chatter(SocketHandle Connection, std::size_t Piece, int Pause);
  void Silence(SocketHandle Connection);

  SocketHandle listener_ = kNoSocket;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> keysRight_{true};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<Step> script_;
  bool serving_ = false;
  std::string uploaded_;
  std::thread thread_;
};

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_FAKETRANSFERSERVER_H_
