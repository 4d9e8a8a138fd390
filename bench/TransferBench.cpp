// A 1 GiB download through loopback: TFileTransfer into a stream that keeps
// nothing, against a bare socket that receives the same bytes into one 1 MiB
// buffer. Both connect, send the key and read to the last byte; the transfer
// also asks for it on the query connection. Medians of five runs each.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ostream>
#include <streambuf>
#include <string>

#include "bench/TransferSender.h"
#include "tests/FakeQueryServer.h"
#include "transfer/FileTransfer.h"

namespace quorvel::bench {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
const std::string kKey(TransferSender::kKeyLength, 'k');

// Takes every byte and keeps none.
struct Discard : std::streambuf {
  std::streamsize xsputn(const char*, std::streamsize Count) override { return Count; }
  int_type overflow(int_type C) override { return traits_type::not_eof(C); }
};

void TransferDownload(benchmark::State& State) {
  TransferSender Sender(kGiB);
  testing::FakeQueryServer Query;
  TQuorvelTS3 Client(u"127.0.0.1", Query.Port(), false);
  Discard Sink;
  std::ostream Out(&Sink);
  for (auto _ : State) {
    Query.Expect("ftinitdownload clientftfid=*",
                 testing::Reply({"clientftfid=1 serverftfid=1 ftkey=" + kKey +
                                     " port=" + std::to_string(Sender.Port()) + " size=" + std::to_string(kGiB),
                                 "error id=0 msg=ok"}));
    TFileTransfer(Client).Download(1, u"", u"/big", Out);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(kGiB));
}

void BareSocketCopy(benchmark::State& State) {
  TransferSender Sender(kGiB);
  std::string Buffer(1 << 20, '\0');
  for (auto _ : State) {
    int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Address.sin_port = htons(Sender.Port());
    if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        ::send(Socket, kKey.data(), kKey.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kKey.size())) {
      State.SkipWithError("cannot reach the sender");
      ::close(Socket);
      break;
    }
    std::uint64_t Received = 0;
    while (Received < kGiB) {
      ssize_t Got = ::recv(Socket, Buffer.data(), Buffer.size(), 0);
      if (Got <= 0) break;
      Received += static_cast<std::uint64_t>(Got);
    }
    benchmark::DoNotOptimize(Buffer.data());
    ::close(Socket);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(kGiB));
}

BENCHMARK(TransferDownload)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BareSocketCopy)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel::bench
