// Records of the replies about the client list.
#ifndef QUORVEL_QUERY_CLIENTLISTRECORDS_H_
#define QUORVEL_QUERY_CLIENTLISTRECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "query/FixedText.h"

QUORVEL_NAMES_BEGIN

// The reply to "clientlist": parallel arrays, element i of each describes
// client i. The first five arrays are always filled; every other array only
// when its switch was asked for, and is otherwise left as the caller passed it.
struct TClientListResponse {
  std::vector<std::int64_t> clid{};
  std::vector<std::int64_t> cid{};
  std::vector<std::int64_t> client_database_id{};
  std::vector<std::u16string> client_nickname{};
  std::vector<bool> client_type{};
  // Away
  std::vector<bool> client_away{};
  std::vector<std::u16string> client_away_message{};
  // Voice
  std::vector<bool> client_flag_talking{};
  std::vector<bool> client_input_muted{};
  std::vector<bool> client_output_muted{};
  std::vector<bool> client_input_hardware{};
  std::vector<bool> client_output_hardware{};
  std::vector<std::int64_t> client_talk_power{};
  std::vector<bool> client_is_talker{};
  std::vector<bool> client_is_priority_speaker{};
  std::vector<bool> client_is_recording{};
  std::vector<bool> client_is_channel_commander{};
  // UID
  std::vector<std::u16string> client_unique_identifier{};
  // Groups: the server group ids of each client
  std::vector<std::vector<std::int64_t>> client_servergroups{};
  std::vector<std::int64_t> client_channel_group_id{};
  std::vector<std::int64_t> client_channel_group_inherited_channel_id{};
  // Info
  std::vector<std::u16string> client_version{};
  std::vector<std::u16string> client_platform{};
  // Times
  std::vector<std::int64_t> client_idle_time{};
  std::vector<std::int64_t> client_created{};
  std::vector<std::int64_t> client_lastconnected{};
  // Icon
  std::vector<std::int64_t> client_icon_id{};
  // Country: the first two characters of the country code
  std::vector<TFixedText<2>> client_country{};
  // IP
  std::vector<std::u16string> connection_client_ip{};
  // Badges: 1 for a client that uses Overwolf, else 0
  std::vector<std::uint8_t> client_badges{};

  friend bool operator==(const TClientListResponse&, const TClientListResponse&) = default;
};

QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TClientListResponse;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_CLIENTLISTRECORDS_H_
