// quorvel_transfer_memory MIB: downloads MIB MiB through loopback into a file
// (the temporary file beside the target, renamed at the end) and prints the
// process's peak resident set in KiB. Run with two sizes: the peak does not
// grow with the file.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/TransferSender.h"
#include "tests/FakeQueryServer.h"
#include "transfer/FileTransfer.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::uint64_t Size = std::strtoull(argv[1], nullptr, 10) << 20;
  quorvel::bench::TransferSender Sender(Size);
  quorvel::testing::FakeQueryServer Query;
  TQuorvelTS3 Client(u"127.0.0.1", Query.Port(), false);
  const std::string Key(quorvel::bench::TransferSender::kKeyLength, 'k');
  Query.Expect("ftinitdownload clientftfid=*",
               quorvel::testing::Reply({"clientftfid=1 serverftfid=1 ftkey=" + Key +
                                            " port=" + std::to_string(Sender.Port()) + " size=" + std::to_string(Size),
                                        "error id=0 msg=ok"}));
  const auto Target = std::filesystem::temp_directory_path() /
                      ("quorvel-transfer-memory-" + std::to_string(::getpid()));
  quorvel::TFileTransfer(Client).Download(1, u"", u"/big", Target);
  const auto Written = std::filesystem::file_size(Target);
  std::filesystem::remove(Target);
  rusage Usage{};
  ::getrusage(RUSAGE_SELF, &Usage);
  std::printf("%llu bytes, peak %ld KiB\n", static_cast<unsigned long long>(Written),
              static_cast<long>(Usage.ru_maxrss));
  return Written == Size ? 0 : 1;
}
