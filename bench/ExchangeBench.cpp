// One exchange of a large reply against merely receiving the same bytes.
//
// Exchange/N: the query client sends a line and collects an N-byte reply over
// loopback from the fake query server: read, completion test, decoding, lines.
// Receive/N: a plain socket loop that sends the same line and only receives the
// same reply bytes. Both report bytes per second; the exchange should cost the
// same per byte at 1 MiB and at 16 MiB, and stay within a small factor of the
// plain receive. Both are warm: one untimed exchange comes first.
//
// ReplyReader/N: the reply reader alone, fed the reply as ReadResponse feeds it
// (reads of 256 KiB, cut after each CR): completion test, the test of each line
// for a notification (there is none), decoding, lines. DecodeAndSplit/N: only the
// decoding and the splitting into lines that any reader of the reply must do.
// Their difference is the whole cost of framing and of taking notifications out.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PlainReceive.h"
#include "query/Codec.h"
#include "query/QuorvelTS3A.h"
#include "query/ReplyReader.h"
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
  // Warm: the client has held such a reply before.
  Server.Expect("clientlist", Reply);
  Client.SendCommand(u"clientlist", true, true);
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

void ReplyReader(benchmark::State& State) {
  const std::string Reply = ListReply(static_cast<std::size_t>(State.range(0)));
  constexpr std::size_t kRead = 256 * 1024;
  quorvel::TReplyReader Reader;
  std::string Raw;
  std::vector<std::u16string> Lines;
  for (auto _ : State) {
    for (std::size_t From = 0; From < Reply.size();) {
      std::string_view Available = std::string_view(Reply).substr(From, kRead);
      std::size_t Cr = Available.find('\r');
      std::string_view Piece = Available.substr(0, Cr == std::string_view::npos ? Available.size() : Cr + 1);
      Reader.Feed(Piece);
      From += Piece.size();
    }
    if (!Reader.Next(Raw, Lines)) State.SkipWithError("the reply did not complete");
    benchmark::DoNotOptimize(Lines.data());
  }
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Reply.size()));
}

void DecodeAndSplit(benchmark::State& State) {
  const std::string Reply = ListReply(static_cast<std::size_t>(State.range(0)));
  for (auto _ : State) {
    std::vector<std::u16string> Lines = quorvel::codec::ReplyLines(quorvel::codec::DecodeUtf8(Reply));
    benchmark::DoNotOptimize(Lines.data());
  }
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Reply.size()));
}

BENCHMARK(ReplyReader)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeAndSplit)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Exchange)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Receive)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
