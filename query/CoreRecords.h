// Records that the core reads: one permission ("permget"), the permission list
// shared by every holder kind, and a server notification.
#ifndef QUORVEL_QUERY_CORERECORDS_H_
#define QUORVEL_QUERY_CORERECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

QUORVEL_NAMES_BEGIN

struct TPermGetResponse {
  std::u16string permsid;
  std::int64_t permid = 0;
  std::int64_t permvalue = 0;

  friend bool operator==(const TPermGetResponse&, const TPermGetResponse&) = default;
};

// One element per permission entry. Of permid and permsid only the one the
// reader was asked for is sized and filled.
struct TGenericPermListResponse {
  std::vector<std::int64_t> permid;
  std::vector<std::u16string> permsid;
  std::vector<std::int64_t> permvalue;
  std::vector<bool> permnegated;
  std::vector<bool> permskip;

  friend bool operator==(const TGenericPermListResponse&, const TGenericPermListResponse&) = default;
};

// A notification the server sent unasked: Name is its first word
// ("notifycliententerview"), Line the whole line, decoded, so that the readers
// (ReadString(Key, Line) and the rest) read its items. Reconnected marks the
// client's own notice that it connected again by itself and restored the
// session (Name empty, Line the nickname taken in place of the remembered one, or
// empty when it was kept).
struct TNotification {
  std::u16string Name;
  std::u16string Line;
  bool Reconnected = false;
  friend bool operator==(const TNotification&, const TNotification&) = default;
};

QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TGenericPermListResponse;
using quorvel_api::TNotification;
using quorvel_api::TPermGetResponse;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_CORERECORDS_H_
