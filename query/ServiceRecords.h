// Records of the replies about privilege keys, offline messages, complaints, bans, file transfers and logs.
#ifndef QUORVEL_QUERY_SERVICERECORDS_H_
#define QUORVEL_QUERY_SERVICERECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "query/FixedText.h"

QUORVEL_NAMES_BEGIN

// ---- Privilege keys ----

// One element per privilege key.
struct TPrivelegeKeyListResponse {
  std::vector<std::u16string> token;
  std::vector<bool> token_type;
  std::vector<std::int64_t> token_id1;
  std::vector<std::int64_t> token_id2;
  std::vector<std::int64_t> token_created;
  std::vector<std::u16string> token_description;

  friend bool operator==(const TPrivelegeKeyListResponse&, const TPrivelegeKeyListResponse&) = default;
};

// The key the server created.
struct TPrivilegeKeyAddResponse {
  std::u16string token;

  friend bool operator==(const TPrivilegeKeyAddResponse&, const TPrivilegeKeyAddResponse&) = default;
};

// ---- Offline messages ----

// One element per offline message.
struct TMessageListResponse {
  std::vector<std::int64_t> msgid;
  std::vector<std::u16string> cluid;
  std::vector<std::u16string> subject;
  std::vector<std::int64_t> timestamp;
  std::vector<bool> flag_read;

  friend bool operator==(const TMessageListResponse&, const TMessageListResponse&) = default;
};

struct TMessageGetResponse {
  std::int64_t msgid = 0;
  std::u16string cluid;
  std::u16string subject;
  std::u16string message;
  std::int64_t timestamp = 0;

  friend bool operator==(const TMessageGetResponse&, const TMessageGetResponse&) = default;
};

// ---- Complaints ----

// One element per complaint.
struct TComplainListResponse {
  std::vector<std::int64_t> tcldbid;
  std::vector<std::u16string> tname;
  std::vector<std::int64_t> fcldbid;
  std::vector<std::u16string> fname;
  std::vector<std::u16string> message;
  std::vector<std::int64_t> timestamp;

  friend bool operator==(const TComplainListResponse&, const TComplainListResponse&) = default;
};

// ---- Bans ----

// The "banid" of the reply's first and of its second line.
struct TBanClientResponse {
  std::int64_t banid1 = 0;
  std::int64_t banid2 = 0;

  friend bool operator==(const TBanClientResponse&, const TBanClientResponse&) = default;
};

// One element per ban rule.
struct TBanListResponse {
  std::vector<std::int64_t> banid;
  std::vector<std::u16string> ip;
  std::vector<std::u16string> name;
  std::vector<std::u16string> uid;
  std::vector<std::int64_t> created;
  std::vector<std::int64_t> duration;
  std::vector<std::u16string> invokername;
  std::vector<std::int64_t> invokercldbid;
  std::vector<std::u16string> invokeruid;
  std::vector<std::u16string> reason;
  std::vector<std::int64_t> enforcements;

  friend bool operator==(const TBanListResponse&, const TBanListResponse&) = default;
};

// ---- File transfers ----

// What an upload needs: the server's transfer id, the transfer key, the port and
// address of the file transfer service, and the position to resume at.
struct TFtInitUploadResponse {
  std::int64_t clientftfid = 0;
  std::int64_t serverftfid = 0;
  std::u16string ftkey;
  std::uint16_t port = 0;
  std::u16string ip;
  std::int64_t seekpos = 0;

  friend bool operator==(const TFtInitUploadResponse&, const TFtInitUploadResponse&) = default;
};

// What a download needs; size is the number of bytes it delivers.
struct TFtInitDownloadResponse {
  std::int64_t clientftfid = 0;
  std::int64_t serverftfid = 0;
  std::u16string ftkey;
  std::uint16_t port = 0;
  std::u16string ip;
  std::int64_t size = 0;

  friend bool operator==(const TFtInitDownloadResponse&, const TFtInitDownloadResponse&) = default;
};

// One element per running transfer.
struct TFtListResponse {
  std::vector<std::int64_t> clid;
  std::vector<std::int64_t> cldbid;
  std::vector<std::u16string> path;
  std::vector<std::u16string> name;
  std::vector<std::int64_t> size;
  std::vector<std::int64_t> sizedone;
  std::vector<std::int64_t> clientftfid;
  std::vector<std::int64_t> serverftfid;
  std::vector<bool> sender;
  std::vector<std::uint8_t> status;
  std::vector<double> current_speed;
  std::vector<double> average_speed;
  std::vector<std::int64_t> runtime;

  friend bool operator==(const TFtListResponse&, const TFtListResponse&) = default;
};

// The channel and path listed (read once from the whole reply), then one element
// per directory entry.
struct TFtGetFileListResponse {
  std::int64_t cid = 0;
  std::u16string path;
  std::vector<std::u16string> name;
  std::vector<std::int64_t> size;
  std::vector<std::int64_t> datetime;
  std::vector<bool> type;
  std::vector<std::int64_t> incompletesize;

  friend bool operator==(const TFtGetFileListResponse&, const TFtGetFileListResponse&) = default;
};

// One element per file.
struct TFtGetFileInfoResponse {
  std::vector<std::int64_t> cid;
  std::vector<std::u16string> name;
  std::vector<std::int64_t> size;
  std::vector<std::int64_t> datetime;

  friend bool operator==(const TFtGetFileInfoResponse&, const TFtGetFileInfoResponse&) = default;
};

// ---- Server logs ----

// One element per log entry.
struct TLogViewResponse {
  std::vector<std::int64_t> timestamp;
  std::vector<std::uint8_t> level;
  std::vector<std::u16string> channel;
  std::vector<std::u16string> msg;

  friend bool operator==(const TLogViewResponse&, const TLogViewResponse&) = default;
};

// Where the next page begins and the log's size (read once from the whole
// reply), then one element per log line.
struct TLogView301Response {
  std::int64_t last_pos = 0;
  std::int64_t file_size = 0;
  std::vector<std::u16string> l;

  friend bool operator==(const TLogView301Response&, const TLogView301Response&) = default;
};

QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TBanClientResponse;
using quorvel_api::TBanListResponse;
using quorvel_api::TComplainListResponse;
using quorvel_api::TFtGetFileInfoResponse;
using quorvel_api::TFtGetFileListResponse;
using quorvel_api::TFtInitDownloadResponse;
using quorvel_api::TFtInitUploadResponse;
using quorvel_api::TFtListResponse;
using quorvel_api::TLogView301Response;
using quorvel_api::TLogViewResponse;
using quorvel_api::TMessageGetResponse;
using quorvel_api::TMessageListResponse;
using quorvel_api::TPrivelegeKeyListResponse;
using quorvel_api::TPrivilegeKeyAddResponse;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_SERVICERECORDS_H_
