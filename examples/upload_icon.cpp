// Uploads an icon to one virtual server of a TeamSpeak 3 server and prints the
// icon id, which a channel, group or server then takes as its icon (for
// example "channeledit cid=5 channel_icon_id=<id>").
//
//   QUORVEL_PASSWORD=<query password> upload_icon HOST QUERY-PORT LOGIN VIRTUAL-SERVER-ID ICON-FILE
//
// for example "upload_icon 127.0.0.1 10011 serveradmin 1 star.png". A server
// keeps its icons as the files "/icon_<id>" of channel 0, where the id is the
// CRC-32 of the icon's bytes. The password comes from the environment, not the
// command line, where any user of the machine could read it.
//
// Exit status: 0 when the icon was uploaded, 1 when the server refused or the
// transfer failed (with a report on standard error), 2 for wrong usage.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "Arguments.h"
#include "Report.h"
#include "query/QuorvelTS3A.h"
#include "transfer/FileTransfer.h"

namespace {

using quorvel::FromUtf8;
using quorvel::ToUtf8;

// The CRC-32 of zip and PNG, which names an icon.
std::uint32_t Crc32(std::string_view Bytes) {
  std::uint32_t Crc = 0xFFFFFFFFu;
  for (char Byte : Bytes) {
    Crc ^= static_cast<unsigned char>(Byte);
    for (int Bit = 0; Bit < 8; ++Bit) Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u)));
  }
  return ~Crc;
}

int Usage(const char* Program) {
  return examples::Usage("QUORVEL_PASSWORD=<query password>", Program,
                         "HOST QUERY-PORT LOGIN VIRTUAL-SERVER-ID ICON-FILE");
}

}  // namespace

int main(int argc, char** argv) {
  const char* Password = std::getenv("QUORVEL_PASSWORD");
  if (argc != 6 || Password == nullptr) return Usage(argv[0]);
  const std::optional<std::uint16_t> Port = examples::Port(argv[2]);
  const std::optional<std::int64_t> ServerId = examples::Number(argv[4], 1, INT64_MAX);
  if (!Port || !ServerId) return Usage(argv[0]);

  std::ifstream File(argv[5], std::ios::binary);
  const std::string Icon((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  if (!File.good() && !File.eof()) {
    std::cerr << "cannot read " << argv[5] << "\n";
    return 1;
  }
  const std::string Id = std::to_string(Crc32(Icon));

  try {
    TQuorvelTS3 Query(FromUtf8(argv[1]), *Port, /*UseLog=*/false);
    Query.Login(FromUtf8(argv[3]), FromUtf8(Password));
    Query.Use(*ServerId, /*Virtual=*/false);

    // The same icon has the same name: replacing it changes nothing.
    quorvel::TUploadOptions Options;
    Options.Overwrite = true;
    quorvel::TFileTransfer(Query).Upload(0, u"", FromUtf8("/icon_" + Id), std::filesystem::path(argv[5]), Options);
    std::cout << Id << '\n';
    Query.Quit();
    return 0;
  } catch (const TTS3FtInitError& Refused) {
    // The server refused the transfer in its reply's data: a status and a text.
    return examples::ReportRefused(Refused, "upload");
  } catch (const TTS3Error& Refused) {
    return examples::ReportRefused(Refused);
  } catch (const Exception& Failure) {
    // No connection, a transfer cut short or stalled: ClassName names which.
    return examples::ReportFailure(Failure);
  }
}
