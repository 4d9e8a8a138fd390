// The client list: reading and copying the nicknames of many clients.
//
// BM_CopyNicknames runs what quorvel-nicks does up to the clipboard: "clientlist"
// against the fake query server, then the nicknames joined by CR LF.
// BM_ReceiveReply only receives the same reply bytes from the same server with a
// plain socket. Both run on loopback with the server in another thread, so both
// are measured in real time.
#include <benchmark/benchmark.h>


#include <string>

#include "app/NicknameText.h"
#include "query/QuorvelTS3A.h"
#include "bench/PlainReceive.h"
#include "tests/FakeQueryServer.h"

namespace {

using quorvel::testing::FakeQueryServer;

// A "clientlist" reply of Clients clients, about 80 bytes each (16 MB for 200,000), nicknames with
// escaped blanks and non-ASCII letters as real ones have.
std::string ClientListReply(std::int64_t Clients) {
  std::string Data;
  Data.reserve(static_cast<std::size_t>(Clients) * 84);
  for (std::int64_t I = 0; I < Clients; ++I) {
    if (I > 0) Data += '|';
    std::string Id = std::to_string(I + 1);
    Data += "clid=" + Id + " cid=" + std::to_string(I % 97 + 1) + " client_database_id=" + std::to_string(I + 1000) +
            " client_nickname=J\xC3\xBCrgen\\s#" + Id + " client_type=0";
  }
  return quorvel::testing::Reply({Data, "error id=0 msg=ok"});
}

void BM_CopyNicknames(benchmark::State& State) {
  const std::string Reply = ClientListReply(State.range(0));
  FakeQueryServer Server;
  TQuorvelTS3 Client(u"127.0.0.1", Server.Port(), false);
  std::size_t Length = 0;
  for (auto _ : State) {
    State.PauseTiming();
    Server.Expect("clientlist", Reply);
    State.ResumeTiming();
    TClientListResponse Response;
    Client.ClientList(false, false, false, false, false, false, false, false, false, false, Response);
    std::u16string Text = quorvel::app::JoinNicknames(Response.client_nickname);
    Length = Text.size();
    benchmark::DoNotOptimize(Text.data());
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
