// One exchange of a large reply against merely receiving the same bytes.
//
// Exchange/N: the query client sends a line and collects an N-byte reply over
// loopback from the fake query server: read, completion test, decoding, lines.
// Receive/N: a plain socket loop that sends the same line and only receives the
// same reply bytes. Both report bytes per second; the exchange should cost the
// same per byte at 1 MiB and at 16 MiB, and stay within a small factor of the
// plain receive.
#include <benchmark/benchmark.h>


#include <string>

#include "query/QuorvelTS3A.h"
#include "bench/PlainReceive.h"
#include "tests/FakeQueryServer.h"

namespace {

using quorvel::testing::FakeQueryServer;

// A client list reply of about Size bytes: entries joined by "|", then the error line.
std::string ListReply(std::size_t Size) {
  std::string Data;
  for (int Id = 1; Data.size() < Size; ++Id) {
    if (Id > 1) Data += '|';
    Data.append("clid=").append(std::to_string(Id)).append(" cid=1 client_database_id=");
    Data.append(std::to_string(Id + 100)).append(" client_nickname=M\xC3\xBCller\\s");
    Data.append(std::to_string(Id)).append(" client_type=0");
  }
  return Data.append("\n\rerror id=0 msg=ok\n\r");
}

void Exchange(benchmark::State& State) {
  const std::string Reply = ListReply(static_cast<std::size_t>(State.range(0)));
  FakeQueryServer Server;
  TQuorvelTS3 Client(u"127.0.0.1", Server.Port(), false);
  for (auto _ : State) {
    State.PauseTiming();
    Server.Expect("clientlist", Reply);
    State.ResumeTiming();
    Client.SendCommand(u"clientlist", true, true);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Reply.size()));
}

void Receive(benchmark::State& State) {
  const std::string Reply = ListReply(static_cast<std::size_t>(State.range(0)));
  quorvel::bench::MeasurePlainReceive(State, Reply);
}

BENCHMARK(Exchange)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Receive)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
