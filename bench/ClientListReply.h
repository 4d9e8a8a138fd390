// The "clientlist" reply the client list benchmarks share.
#ifndef QUORVEL_BENCH_CLIENTLISTREPLY_H_
#define QUORVEL_BENCH_CLIENTLISTREPLY_H_

#include <cstdint>
#include <string>

#include "tests/FakeQueryServer.h"

namespace quorvel::bench {

// A "clientlist" reply of Clients clients, about 84 bytes each (16.8 MB for
// 200,000), nicknames with escaped blanks and non-ASCII letters as real ones have.
inline std::string ClientListReply(std::int64_t Clients) {
  std::string Data;
  Data.reserve(static_cast<std::size_t>(Clients) * 84);
  for (std::int64_t I = 0; I < Clients; ++I) {
    if (I > 0) Data += '|';
    std::string Id = std::to_string(I + 1);
    Data += "clid=" + Id + " cid=" + std::to_string(I % 97 + 1) + " client_database_id=" + std::to_string(I + 1000) +
            " client_nickname=J\xC3\xBCrgen\\s#" + Id + " client_type=0";
  }
  return testing::Reply({Data, "error id=0 msg=ok"});
}

}  // namespace quorvel::bench

#endif  // QUORVEL_BENCH_CLIENTLISTREPLY_H_
