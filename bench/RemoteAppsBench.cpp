// Reading Remote Apps messages of 1, 4 and 16 MiB (the largest the connection
// takes): BM_ReadArrayMessage holds an array of small objects, as the snapshot
// of a crowded client does; BM_ReadDeepMessage holds objects nested 60 levels
// deep, just under the reader's limit, side by side. The time per MiB should
// stay the same from 1 to 16 MiB: the parse is linear.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "remoteapps/MessageReader.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A pushed message of about Bytes (never more) whose payload list repeats Item.
std::string Message(std::size_t Bytes, const std::string& Item) {
  const std::string Head = R"({"type":"channelsSubscribed","payload":{"connectionId":1,"items":[)";
  const std::string Tail = "]}}";
  std::string Text = Head;
  Text.reserve(Bytes);
  while (Text.size() + Item.size() + 1 + Tail.size() <= Bytes) {
    if (Text.size() > Head.size()) Text += ',';
    Text += Item;
  }
  return Text + Tail;
}

std::string Nested(int Depth) {
  std::string Item;
  for (int I = 0; I < Depth; ++I) Item += R"({"a":)";
  Item += "1";
  for (int I = 0; I < Depth; ++I) Item += "}";
  return Item;
}

void Read(benchmark::State& State, const std::string& Item) {
  const std::string Text = Message(static_cast<std::size_t>(State.range(0)) * kMiB, Item);
  for (auto _ : State) {
    quorvel::remoteapps::TMessage Read = quorvel::remoteapps::ReadMessage(Text);
    benchmark::DoNotOptimize(Read.event);
  }
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Text.size()));
}

void BM_ReadArrayMessage(benchmark::State& State) {
  Read(State, R"({"id":1234,"order":"0","parentId":"17","properties":{"name":"Talk"}})");
}

// 60 levels inside the list, which is itself 3 deep: 63 of the 64 allowed.
void BM_ReadDeepMessage(benchmark::State& State) { Read(State, Nested(60)); }

BENCHMARK(BM_ReadArrayMessage)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadDeepMessage)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
