// WebQuery against the line protocol over TCP, each against its fake server on
// loopback, through the typed operation ClientList (request, reply, translation,
// records).
//
// RoundTrips/Tcp and RoundTrips/Http: 1000 "clientlist" round trips of a
// five-client reply; over HTTP all on one kept-alive connection.
// ClientList20k/Tcp and ClientList20k/Http: one "clientlist" of 20,000 clients.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ClientListReply.h"
#include "query/QuorvelTS3A.h"
#include "tests/FakeQueryServer.h"
#include "tests/FakeWebQueryServer.h"

namespace {

using quorvel::testing::FakeQueryServer;
using quorvel::testing::FakeWebQueryServer;

constexpr int kRoundTrips = 1000;

// The same clients as bench::ClientListReply, as WebQuery's JSON.
std::string ClientListJson(std::int64_t Clients) {
  std::string Rows;
  for (std::int64_t I = 0; I < Clients; ++I) {
    if (I > 0) Rows += ',';
    const std::string Id = std::to_string(I + 1);
    Rows += R"({"clid":")" + Id + R"(","cid":")" + std::to_string(I % 97 + 1) + R"(","client_database_id":")" +
            std::to_string(I + 1000) + R"(","client_nickname":"J\u00fcrgen #)" + Id + R"(","client_type":"0"})";
  }
  return FakeWebQueryServer::Json(Rows);
}

void Lists(benchmark::State& State, TQuorvelTS3& Client, int Times, std::int64_t Clients) {
  TClientListResponse Response;
  for (auto _ : State) {
    for (int I = 0; I < Times; ++I) quorvel::ClientList(Client, {}, Response);
    if (static_cast<std::int64_t>(Response.clid.size()) != Clients) State.SkipWithError("wrong number of clients");
  }
}

void Tcp(benchmark::State& State, int Times, std::int64_t Clients) {
  FakeQueryServer Server;
  Server.AnswerAlways("clientlist", quorvel::bench::ClientListReply(Clients));
  TQuorvelTS3 Client(u"127.0.0.1", Server.Port(), false);
  Lists(State, Client, Times, Clients);
}

void Http(benchmark::State& State, int Times, std::int64_t Clients) {
  FakeWebQueryServer Server;
  Server.AnswerAlways({.Body = ClientListJson(Clients)});
  quorvel::TWebQueryOptions Options;
  Options.Host = u"127.0.0.1";
  Options.Port = Server.Port();
  Options.ApiKey = u"bench";
  TQuorvelTS3 Client(Options, false);
  Lists(State, Client, Times, Clients);
  if (Server.Connections() != 1) State.SkipWithError("the connection was not kept alive");
}

void RoundTripsTcp(benchmark::State& State) { Tcp(State, kRoundTrips, 5); }
void RoundTripsHttp(benchmark::State& State) { Http(State, kRoundTrips, 5); }
void ClientList20kTcp(benchmark::State& State) { Tcp(State, 1, 20000); }
void ClientList20kHttp(benchmark::State& State) { Http(State, 1, 20000); }

}  // namespace

BENCHMARK(RoundTripsTcp)->Name("RoundTrips/Tcp")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RoundTripsHttp)->Name("RoundTrips/Http")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ClientList20kTcp)->Name("ClientList20k/Tcp")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ClientList20kHttp)->Name("ClientList20k/Http")->Unit(benchmark::kMillisecond)->Iterations(20);
