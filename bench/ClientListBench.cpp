// The client list: reading and copying the nicknames of many clients.
//
// BM_CopyNicknames runs what quorvel-nicks does up to the clipboard: "clientlist"
// against the fake query server, then the nicknames joined by CR LF.
// BM_ReceiveReply only receives the same reply bytes from the same server with a
// plain socket. Both run on loopback with the server in another thread, so both
// are measured in real time, warm: one untimed round comes first.
#include <benchmark/benchmark.h>

#include <string>

#include "app/NicknameText.h"
#include "bench/ClientListReply.h"
#include "bench/PlainReceive.h"
#include "query/QuorvelTS3A.h"
#include "tests/FakeQueryServer.h"

namespace {

using quorvel::testing::FakeQueryServer;

using quorvel::bench::ClientListReply;

void BM_CopyNicknames(benchmark::State& State) {
  const std::string Reply = ClientListReply(State.range(0));
  FakeQueryServer Server;
  TQuorvelTS3 Client(u"127.0.0.1", Server.Port(), false);
  std::size_t Length = 0;
  auto CopyNicknames = [&] {
    TClientListResponse Response;
    Client.ClientList(false, false, false, false, false, false, false, false, false, false, Response);
    std::u16string Text = quorvel::app::JoinNicknames(Response.client_nickname);
    Length = Text.size();
    benchmark::DoNotOptimize(Text.data());
  };
  // Warm: the client has listed these clients before.
  Server.Expect("clientlist", Reply);
  CopyNicknames();
  for (auto _ : State) {
    State.PauseTiming();
    Server.Expect("clientlist", Reply);
    State.ResumeTiming();
    CopyNicknames();
  }
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Reply.size()));
  State.counters["reply_MB"] = static_cast<double>(Reply.size()) / 1e6;
  State.counters["text_chars"] = static_cast<double>(Length);
}

void BM_ReceiveReply(benchmark::State& State) {
  const std::string Reply = ClientListReply(State.range(0));
  quorvel::bench::MeasurePlainReceive(State, Reply);
  State.counters["reply_MB"] = static_cast<double>(Reply.size()) / 1e6;
}

#define QUORVEL_CLIENT_COUNTS ->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)
BENCHMARK(BM_ReceiveReply) QUORVEL_CLIENT_COUNTS->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyNicknames) QUORVEL_CLIENT_COUNTS->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
