// Downloads a file of a channel of a TeamSpeak 3 server, with its progress on
// the terminal.
//
//   QUORVEL_PASSWORD=<query password> [QUORVEL_CHANNEL_PASSWORD=<channel password>]
//   download_file HOST QUERY-PORT LOGIN VIRTUAL-SERVER-ID CHANNEL-ID REMOTE-NAME LOCAL-FILE
//
// for example "download_file 127.0.0.1 10011 serveradmin 1 5 /manual.pdf manual.pdf".
// LOCAL-FILE appears only once the whole file arrived; a download that stops
// keeps its bytes in LOCAL-FILE.part, and running the program again continues
// from there. Passwords come from the environment, not the command line, where
// any user of the machine could read them.
//
// Exit status: 0 when the file was downloaded, 1 when the server refused or the
// transfer failed (with a report on standard error), 2 for wrong usage.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "Arguments.h"
#include "Report.h"
#include "query/QuorvelTS3A.h"
#include "transfer/FileTransfer.h"

namespace {

using quorvel::FromUtf8;
using quorvel::ToUtf8;

int Usage(const char* Program) {
  return examples::Usage("QUORVEL_PASSWORD=<query password> [QUORVEL_CHANNEL_PASSWORD=<channel password>]", Program,
                         "HOST QUERY-PORT LOGIN VIRTUAL-SERVER-ID CHANNEL-ID REMOTE-NAME LOCAL-FILE");
}

}  // namespace

int main(int argc, char** argv) {
  const char* Password = std::getenv("QUORVEL_PASSWORD");
  const char* ChannelPassword = std::getenv("QUORVEL_CHANNEL_PASSWORD");
  if (argc != 8 || Password == nullptr) return Usage(argv[0]);
  const std::optional<std::uint16_t> Port = examples::Port(argv[2]);
  const std::optional<std::int64_t> ServerId = examples::Number(argv[4], 1, INT64_MAX);
  const std::optional<std::int64_t> ChannelId = examples::Number(argv[5], 0, INT64_MAX);
  if (!Port || !ServerId || !ChannelId) return Usage(argv[0]);

  try {
    TQuorvelTS3 Query(FromUtf8(argv[1]), *Port, /*UseLog=*/false);
    Query.Login(FromUtf8(argv[3]), FromUtf8(Password));
    Query.Use(*ServerId, /*Virtual=*/false);

    quorvel::TDownloadOptions Options;
    Options.Overwrite = true;
    Options.Resume = true;
    // One line on the terminal, rewritten whenever another percent arrived.
    int Shown = -1;
    Options.Progress = [&Shown](std::int64_t Done, std::int64_t Total) {
      const int Percent = Total > 0 ? static_cast<int>(Done * 100 / Total) : 100;
      if (Percent != Shown) {
        Shown = Percent;
        std::cout << '\r' << Percent << "% (" << Done << " of " << Total << " bytes)" << std::flush;
      }
      return true;  // false would cancel the download
    };
    quorvel::TFileTransfer(Query).Download(*ChannelId, FromUtf8(ChannelPassword ? ChannelPassword : ""),
                                           FromUtf8(argv[6]), std::filesystem::path(argv[7]), Options);
    std::cout << "\ndone: " << argv[7] << '\n';
    Query.Quit();
    return 0;
  } catch (const TTS3FtInitError& Refused) {
    return examples::ReportRefused(Refused, "download", "\n");
  } catch (const TTS3Error& Refused) {
    return examples::ReportRefused(Refused, "\n");
  } catch (const Exception& Failure) {
    return examples::ReportFailure(Failure, "\n");
  }
}
