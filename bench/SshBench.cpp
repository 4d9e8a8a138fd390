// The query over SSH against the same over TCP: "clientlist" with a reply of
// 200,000 clients (about 16 MB) read into its record, once through a real sshd
// whose session is joined to the fake query server, once straight from that
// server. The SSH run pays for encryption on both ends and for the relay.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/ClientListReply.h"
#include "query/QuorvelTS3A.h"
#include "tests/FakeQueryServer.h"
#include "tests/SshServer.h"

namespace {

using quorvel::testing::FakeQueryServer;
using quorvel::testing::SshServer;

void ListClients(benchmark::State& State, FakeQueryServer& Server, TQuorvelTS3& Client, const std::string& Reply) {
  for (auto _ : State) {
    State.PauseTiming();
    Server.Expect("clientlist", Reply);
    State.ResumeTiming();
    TClientListResponse Response;
    Client.ClientList(false, false, false, false, false, false, false, false, false, false, Response);
    if (Response.clid.size() != static_cast<std::size_t>(State.range(0))) State.SkipWithError("clients missing");
  }
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Reply.size()));
  State.counters["reply_MB"] = static_cast<double>(Reply.size()) / 1e6;
}

void BM_ClientListOverTcp(benchmark::State& State) {
  const std::string Reply = quorvel::bench::ClientListReply(State.range(0));
  FakeQueryServer Server;
  TQuorvelTS3 Client(u"127.0.0.1", Server.Port(), false);
  ListClients(State, Server, Client, Reply);
}

void BM_ClientListOverSsh(benchmark::State& State) {
  const std::string Reply = quorvel::bench::ClientListReply(State.range(0));
  FakeQueryServer Server;
  SshServer Sshd(Server.Port());
  if (!Sshd.Running()) {
    State.SkipWithError(Sshd.Failure().c_str());
    return;
  }
  quorvel::TSshOptions Options;
  Options.Host = u"127.0.0.1";
  Options.Port = Sshd.Port();
  Options.LoginName = u"quorvelssh";
  Options.Password = std::u16string(Sshd.Password().begin(), Sshd.Password().end());
  Options.HostKeyPolicy = quorvel::THostKeyPolicy::Fingerprint;
  Options.Fingerprint = Sshd.Fingerprint();
  TQuorvelTS3 Client(Options, false);
  ListClients(State, Server, Client, Reply);
}

BENCHMARK(BM_ClientListOverTcp)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientListOverSsh)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
