// Records of the replies about online clients, channels, the client database and custom properties.
#ifndef QUORVEL_QUERY_CLIENTRECORDS_H_
#define QUORVEL_QUERY_CLIENTRECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "query/FixedText.h"

// QUORVEL_NAMES_BEGIN and QUORVEL_NAMES_END bracket every record type here, which are then named
// quorvel_api::T... and brought into quorvel by the using declarations at the end of the file.
QUORVEL_NAMES_BEGIN

// ---- Online clients ----

// Everything about one online client ("clientinfo").
struct TClientInfoResponse {
  // A record built with no arguments has every number 0, every flag false, every text empty and
  // every list empty, so a default record is a known starting point to compare against.
  std::int64_t cid = 0;
  std::int64_t client_idle_time = 0;
  std::u16string client_unique_identifier;
  std::u16string client_nickname;
  std::u16string client_version;
  std::u16string client_platform;
  bool client_input_muted = false;
  bool client_output_muted = false;
  bool client_outputonly_muted = false;
  bool client_input_hardware = false;
  bool client_output_hardware = false;
  std::int64_t client_default_channel = 0;
  std::u16string client_meta_data;
  bool client_is_recording = false;
  std::u16string client_version_sign;
  std::u16string client_security_hash;
  std::u16string client_login_name;
  std::int64_t client_database_id = 0;
  std::int64_t client_channel_group_id = 0;
  // A list of ids in the order stored; empty by default, and its order matters to operator==.
  std::vector<std::int64_t> client_servergroups;
  std::int64_t client_created = 0;
  std::int64_t client_lastconnected = 0;
  std::int64_t client_totalconnections = 0;
  bool client_away = false;
  std::u16string client_away_message;
  bool client_type = false;
  std::u16string client_flag_avatar;
  std::int64_t client_talk_power = 0;
  bool client_talk_request = false;
  std::u16string client_talk_request_msg;
  std::u16string client_description;
  bool client_is_talker = false;
  std::int64_t client_month_bytes_uploaded = 0;
  std::int64_t client_month_bytes_downloaded = 0;
  std::int64_t client_total_bytes_uploaded = 0;
  std::int64_t client_total_bytes_downloaded = 0;
  bool client_is_priority_speaker = false;
  std::int64_t client_unread_messages = 0;
  std::u16string client_nickname_phonetic;
  std::int64_t client_needed_serverquery_view_power = 0;
  std::u16string client_default_token;
  std::int64_t client_icon_id = 0;
  bool client_is_channel_commander = false;
  // A fixed-size text type rather than std::u16string, so code that copies a client's country
  // between records must go through TFixedText's own interface.
  TFixedText<2> client_country;
  std::int64_t client_channel_group_inherited_channel_id = 0;
  std::uint8_t client_badges = 0;  // 1 when the client shows the Overwolf badge
  // TFixedText<40> here, while TClientDBInfoResponse holds the same-named field as std::u16string,
  // so moving the value from one record to the other needs a conversion.
  TFixedText<40> client_base64HashClientUID;
  std::int64_t connection_filetransfer_bandwidth_sent = 0;
  std::int64_t connection_filetransfer_bandwidth_received = 0;
  std::int64_t connection_packets_sent_total = 0;
  std::int64_t connection_bytes_sent_total = 0;
  std::int64_t connection_packets_received_total = 0;
  std::int64_t connection_bytes_received_total = 0;
  std::int64_t connection_bandwidth_sent_last_second_total = 0;
  std::int64_t connection_bandwidth_sent_last_minute_total = 0;
  std::int64_t connection_bandwidth_received_last_second_total = 0;
  std::int64_t connection_bandwidth_received_last_minute_total = 0;
  std::int64_t connection_connected_time = 0;
  std::u16string connection_client_ip;

  // Defaulted equality compares every member in declaration order, so it needs TFixedText to
  // supply operator== as well; adding a member without one stops this line from compiling.
  friend bool operator==(const TClientInfoResponse&, const TClientInfoResponse&) = default;
};

// The client that "clientfind" matched first.
struct TClientFindResponse {
  std::int64_t clid = 0;
  std::u16string client_nickname;

  // Equal only when both the id and the nickname match exactly.
  friend bool operator==(const TClientFindResponse&, const TClientFindResponse&) = default;
};

// ---- Channels ----

// One element per channel ("channellist"). Arrays of options not asked for are
// left as they were.
struct TChannelListResponse {
  // The vectors are parallel: index i of each one describes the same channel. Vectors for options
  // not asked for keep their earlier contents, so they may be shorter than cid; check a vector's
  // size before indexing it by a position in cid.
  std::vector<std::int64_t> cid;
  std::vector<std::int64_t> pid;
  std::vector<std::int64_t> channel_order;
  std::vector<std::u16string> channel_name;
  std::vector<std::u16string> channel_topic;
  // std::vector<bool> packs its elements, so an element is a proxy: it cannot bind to bool& and
  // the vector has no data() pointer.
  std::vector<bool> channel_flag_default;
  std::vector<bool> channel_flag_password;
  std::vector<bool> channel_flag_permanent;
  std::vector<bool> channel_flag_semi_permanent;
  // std::uint8_t is a character type to iostreams, so cast it to an int before printing it as a
  // number.
  std::vector<std::uint8_t> channel_codec;
  std::vector<std::uint8_t> channel_codec_quality;
  std::vector<std::int64_t> channel_needed_talk_power;
  std::vector<std::int64_t> channel_icon_id;
  std::vector<std::int64_t> seconds_empty;
  std::vector<std::int64_t> total_clients_family;
  std::vector<std::int64_t> channel_maxclients;
  std::vector<std::int64_t> channel_maxfamilyclients;
  std::vector<std::int64_t> total_clients;
  std::vector<std::int64_t> channel_needed_subscribe_power;

  // Equality compares the vectors element by element, so the same channels in a different order
  // make two lists unequal.
  friend bool operator==(const TChannelListResponse&, const TChannelListResponse&) = default;
};

// One element per channel whose name matched ("channelfind").
struct TChannelFindResponse {
  // Parallel to channelname: cid[i] is the id of the channel named channelname[i].
  std::vector<std::int64_t> cid;
  std::vector<std::u16string> channelname;

  friend bool operator==(const TChannelFindResponse&, const TChannelFindResponse&) = default;
};

// Every property of one channel ("channelinfo"); the channel id is the caller's.
struct TChannelInfoResponse {
  // With no channel id in the record, replies for two channels whose properties all match compare
  // equal.
  std::int64_t pid = 0;
  std::u16string channel_name;
  std::u16string channel_topic;
  std::u16string channel_description;
  std::u16string channel_password;
  std::uint8_t channel_codec = 0;
  std::uint8_t channel_codec_quality = 0;
  std::int64_t channel_maxclients = 0;
  std::int64_t channel_maxfamilyclients = 0;
  std::int64_t channel_order = 0;
  bool channel_flag_permanent = false;
  bool channel_flag_semi_permanent = false;
  bool channel_flag_default = false;
  bool channel_flag_password = false;
  // Held in one byte like the codec fields; stream output needs the same cast to int.
  std::uint8_t channel_codec_latency_factor = 0;
  bool channel_codec_is_unencrypted = false;
  std::u16string channel_security_salt;
  std::int64_t channel_delete_delay = 0;
  bool channel_flag_maxclients_unlimited = false;
  bool channel_flag_maxfamilyclients_unlimited = false;
  bool channel_flag_maxfamilyclients_inherited = false;
  std::u16string channel_filepath;
  std::int64_t channel_needed_talk_power = 0;
  bool channel_forced_silence = false;
  std::u16string channel_name_phonetic;
  std::int64_t channel_icon_id = 0;
  bool channel_flag_private = false;
  std::int64_t seconds_empty = 0;

  friend bool operator==(const TChannelInfoResponse&, const TChannelInfoResponse&) = default;
};

// ---- The client database ----

// One page of the client database ("clientdblist"); count is read once from the
// whole reply.
struct TClientDBListResponse {
  // Because count comes from the whole reply rather than from this page, it can exceed the length
  // of the vectors below and is not a bound for indexing them.
  std::int64_t count = 0;
  // The remaining vectors are parallel, one element per stored client on this page, indexed like
  // cldbid.
  std::vector<std::int64_t> cldbid;
  std::vector<std::u16string> client_unique_identifier;
  std::vector<std::u16string> client_nickname;
  std::vector<std::int64_t> client_created;
  std::vector<std::int64_t> client_lastconnected;
  std::vector<std::int64_t> client_totalconnections;
  std::vector<std::u16string> client_description;
  std::vector<std::u16string> client_lastip;

  friend bool operator==(const TClientDBListResponse&, const TClientDBListResponse&) = default;
};

// One stored client ("clientdbinfo").
struct TClientDBInfoResponse {
  std::u16string client_unique_identifier;
  std::u16string client_nickname;
  std::int64_t client_database_id = 0;
  std::int64_t client_created = 0;
  std::int64_t client_lastconnected = 0;
  std::int64_t client_totalconnections = 0;
  std::u16string client_description;
  std::int64_t client_month_bytes_uploaded = 0;
  std::int64_t client_month_bytes_downloaded = 0;
  std::int64_t client_total_bytes_uploaded = 0;
  std::int64_t client_total_bytes_downloaded = 0;
  std::int64_t client_icon_id = 0;
  // Plain std::u16string here, unlike the TFixedText<40> of TClientInfoResponse.
  std::u16string client_base64HashClientUID;
  std::u16string client_lastip;

  friend bool operator==(const TClientDBInfoResponse&, const TClientDBInfoResponse&) = default;
};

// The database ids that matched ("clientdbfind").
struct TClientDBFindResponse {
  // Only ids; the other fields of each match need a further request per id.
  std::vector<std::int64_t> cldbid;

  friend bool operator==(const TClientDBFindResponse&, const TClientDBFindResponse&) = default;
};

// One element per online client with the identity ("clientgetids").
struct TClientGetIDsResponse {
  // Three parallel vectors: cluid[i], cldbid[i] and name[i] belong to one online client.
  std::vector<std::u16string> cluid;
  std::vector<std::int64_t> cldbid;
  std::vector<std::u16string> name;

  friend bool operator==(const TClientGetIDsResponse&, const TClientGetIDsResponse&) = default;
};

// "clientgetdbidfromuid".
struct TClientGetDBIDFromUIDResponse {
  // Holds the identity as well as the id it maps to, so a record is self-describing when several
  // lookups are kept together.
  std::u16string cluid;
  std::int64_t cldbid = 0;

  friend bool operator==(const TClientGetDBIDFromUIDResponse&, const TClientGetDBIDFromUIDResponse&) = default;
};

// "clientgetnamefromuid" and "clientgetnamefromdbid": every field as the server
// reports it.
struct TClientGetNameResponse {
  // Both lookups fill the same three fields, so the record does not show which of the two requests
  // produced it.
  std::u16string cluid;
  std::int64_t cldbid = 0;
  std::u16string name;

  friend bool operator==(const TClientGetNameResponse&, const TClientGetNameResponse&) = default;
};

// ---- Custom properties ----

// One element per matching property ("customsearch").
struct TCustomSearchResponse {
  // Parallel vectors: entry i says that client cldbid[i] has property ident[i] set to value[i],
  // and one client can appear at several indexes.
  std::vector<std::int64_t> cldbid;
  std::vector<std::u16string> ident;
  std::vector<std::u16string> value;

  friend bool operator==(const TCustomSearchResponse&, const TCustomSearchResponse&) = default;
};

// The custom properties of one database client ("custominfo"); cldbid is read
// once from the whole reply.
struct TCustomInfoResponse {
  // A single id for the whole reply, while ident and value are parallel vectors, one pair per
  // property of that client.
  std::int64_t cldbid = 0;
  std::vector<std::u16string> ident;
  std::vector<std::u16string> value;

  // Two replies compare equal only when their properties come in the same order, since the vectors
  // are compared element by element.
  friend bool operator==(const TCustomInfoResponse&, const TCustomInfoResponse&) = default;
};

// Closes the bracket opened by QUORVEL_NAMES_BEGIN; a record type declared after this line falls
// outside it and is not covered by the using declarations that follow.
QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TChannelFindResponse;
using quorvel_api::TChannelInfoResponse;
using quorvel_api::TChannelListResponse;
using quorvel_api::TClientDBFindResponse;
using quorvel_api::TClientDBInfoResponse;
using quorvel_api::TClientDBListResponse;
using quorvel_api::TClientFindResponse;
using quorvel_api::TClientGetDBIDFromUIDResponse;
using quorvel_api::TClientGetIDsResponse;
using quorvel_api::TClientGetNameResponse;
using quorvel_api::TClientInfoResponse;
using quorvel_api::TCustomInfoResponse;
using quorvel_api::TCustomSearchResponse;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_CLIENTRECORDS_H_
