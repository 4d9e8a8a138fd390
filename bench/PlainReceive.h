// The yardstick of the benchmarks: a plain socket that sends "clientlist" to the
// fake query server and only receives the reply's bytes, nothing else.
#ifndef QUORVEL_BENCH_PLAINRECEIVE_H_
#define QUORVEL_BENCH_PLAINRECEIVE_H_

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/FakeQueryServer.h"

namespace quorvel::bench {

inline void MeasurePlainReceive(benchmark::State& State, const std::string& Reply) {
  testing::FakeQueryServer Server;
  int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Address.sin_port = htons(Server.Port());
  if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
    State.SkipWithError("cannot connect to the fake query server");
    ::close(Socket);
    return;
  }
  std::string Buffer(256 * 1024, '\0');
  auto ReceiveReply = [&] {
    ::send(Socket, "clientlist\n\r", 12, MSG_NOSIGNAL);
    std::size_t Received = 0;
    while (Received < Reply.size()) {
      ssize_t Got = ::recv(Socket, Buffer.data(), Buffer.size(), 0);
      if (Got <= 0) return false;
      Received += static_cast<std::size_t>(Got);
    }
    benchmark::DoNotOptimize(Buffer.data());
    return true;
  };
  // Warm, as the query client is in the benchmarks it is compared with.
  Server.Expect("clientlist", Reply);
  bool Open = ReceiveReply();
  for (auto _ : State) {
    State.PauseTiming();
    Server.Expect("clientlist", Reply);
    State.ResumeTiming();
    if (!Open || !(Open = ReceiveReply())) {
      State.SkipWithError("the connection closed");
      break;
    }
  }
  ::close(Socket);
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(Reply.size()));
}

}  // namespace quorvel::bench

#endif  // QUORVEL_BENCH_PLAINRECEIVE_H_
