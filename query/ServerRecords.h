// Records of the replies about login, the server instance, virtual servers and
// their info. Each field is named after the reply key it carries; list records
// hold parallel arrays, element i of each describing entry i of the reply.
// Records compare equal field by field.
#ifndef QUORVEL_QUERY_SERVERRECORDS_H_
#define QUORVEL_QUERY_SERVERRECORDS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

// Opens the scope the records are declared in. The using-declarations after QUORVEL_NAMES_END name
// each record as a quorvel_api member, so code in namespace quorvel reaches it unqualified. A
// record added between these two macros needs its own using-declaration there to be reached that
// way.
QUORVEL_NAMES_BEGIN

// ---- Login and server selection ----

// "version"
struct TVersionResponse {
  // Held as UTF-16 code units. Equality compares the strings unit by unit, so two texts that
  // differ only in Unicode normalization compare unequal.
  std::u16string version;
  // A signed 64-bit number. Only == is defaulted for this record and no ordering is declared, so
  // code that sorts or picks records by build must compare this field directly.
  std::int64_t build = 0;
  std::u16string platform;

  // Defaulted, so it compares version, build and platform in declaration order and is false at the
  // first one that differs. C++20 rewrites a != b from it. Because each record is its own type
  // with no conversions, == between two different record types does not compile.
  friend bool operator==(const TVersionResponse&, const TVersionResponse&) = default;
};

// "whoami"
struct TWhoAmIResponse {
  // Kept as the reply's text rather than an enumeration, so any status compares by its exact
  // characters, case included.
  std::u16string virtualserver_status;
  std::u16string virtualserver_unique_identifier;
  // Signed 64-bit, like every number in this record. The same key in TServerCreateResponse is held
  // in only 32 bits.
  std::int64_t virtualserver_port = 0;
  std::int64_t virtualserver_id = 0;
  // A default-constructed record holds 0 here and in every other number field, the same as a reply
  // that sends 0 for them.
  std::int64_t client_id = 0;
  std::int64_t client_channel_id = 0;
  std::u16string client_nickname;
  std::int64_t client_database_id = 0;
  std::u16string client_login_name;
  std::u16string client_unique_identifier;
  // Last of the eleven fields that equality compares.
  std::int64_t client_origin_server_id = 0;

  // All eleven fields take part, so records that differ only in client_channel_id, say 1 against
  // 2, compare unequal.
  friend bool operator==(const TWhoAmIResponse&, const TWhoAmIResponse&) = default;
};

// ---- The server instance ----

// "hostinfo"
struct THostInfoResponse {
  // Each of the eighteen counters in this record starts at 0.
  std::int64_t instance_uptime = 0;
  std::int64_t host_timestamp_utc = 0;
  std::int64_t virtualservers_running_total = 0;
  std::int64_t virtualservers_total_maxclients = 0;
  std::int64_t virtualservers_total_clients_online = 0;
  std::int64_t virtualservers_total_channels_online = 0;
  // These twelve connection_ fields carry the same keys, in the same order, as the first twelve
  // fields of TServerRequestConnectionInfoResponse. The two records are still distinct types and
  // cannot be compared with each other.
  std::int64_t connection_filetransfer_bandwidth_sent = 0;
  std::int64_t connection_filetransfer_bandwidth_received = 0;
  std::int64_t connection_filetransfer_bytes_sent_total = 0;
  std::int64_t connection_filetransfer_bytes_received_total = 0;
  std::int64_t connection_packets_sent_total = 0;
  std::int64_t connection_bytes_sent_total = 0;
  std::int64_t connection_packets_received_total = 0;
  std::int64_t connection_bytes_received_total = 0;
  std::int64_t connection_bandwidth_sent_last_second_total = 0;
  std::int64_t connection_bandwidth_sent_last_minute_total = 0;
  std::int64_t connection_bandwidth_received_last_second_total = 0;
  std::int64_t connection_bandwidth_received_last_minute_total = 0;

  // A default-constructed record holds 0 in all eighteen counters. It therefore compares equal to
  // a reply whose every counter is 0, and equality alone cannot tell the two apart.
  friend bool operator==(const THostInfoResponse&, const THostInfoResponse&) = default;
};

// "instanceinfo". The instance bandwidth limits are signed, unlike those of a
// virtual server.
struct TInstanceInfoResponse {
  // All fourteen fields are int64 and start at 0.
  std::int64_t serverinstance_database_version = 0;
  std::int64_t serverinstance_filetransfer_port = 0;
  // Signed, so a negative limit such as -1 is held as given. Compared without a cast to the
  // unsigned virtualserver_max_download_total_bandwidth of a server info record, -1 converts to
  // 18446744073709551615 and counts as the largest possible limit.
  std::int64_t serverinstance_max_download_total_bandwidth = 0;
  // The same signed-to-unsigned conversion applies when this field is compared with
  // virtualserver_max_upload_total_bandwidth.
  std::int64_t serverinstance_max_upload_total_bandwidth = 0;
  std::int64_t serverinstance_guest_serverquery_group = 0;
  std::int64_t serverinstance_serverquery_flood_commands = 0;
  std::int64_t serverinstance_serverquery_flood_time = 0;
  std::int64_t serverinstance_serverquery_ban_time = 0;
  std::int64_t serverinstance_template_serveradmin_group = 0;
  std::int64_t serverinstance_template_serverdefault_group = 0;
  std::int64_t serverinstance_template_channeladmin_group = 0;
  std::int64_t serverinstance_template_channeldefault_group = 0;
  std::int64_t serverinstance_permissions_version = 0;
  std::int64_t serverinstance_pending_connections_per_ip = 0;

  // Compares all fourteen numbers in declaration order.
  friend bool operator==(const TInstanceInfoResponse&, const TInstanceInfoResponse&) = default;
};

// "bindinglist": one address per entry.
struct TBindingListResponse {
  // Entries keep the order in which they were stored, and vector equality is order-sensitive. The
  // same entries in another order compare unequal, and an empty list equals only another empty
  // list.
  std::vector<std::u16string> ip;

  friend bool operator==(const TBindingListResponse&, const TBindingListResponse&) = default;
};

// ---- Virtual servers ----

// "serverlist". The first three arrays are always filled; the next seven
// unless the short form was asked for; virtualserver_unique_identifier only
// for the long form with unique ids.
struct TServerListResponse {
  // Its size is the entry count. Every filled array in this record has that same size, and element
  // i of each describes the entry whose id is virtualserver_id[i].
  std::vector<std::int64_t> virtualserver_id;
  std::vector<std::int64_t> virtualserver_port;
  std::vector<std::u16string> virtualserver_status;
  // With the short form, this array and the six after it stay empty. Indexing them with a position
  // that is valid for virtualserver_id needs a size check first. For example, a list of 3 servers
  // gives size 3 here only in the long form, and size 0 otherwise.
  std::vector<std::int64_t> virtualserver_clientsonline;
  std::vector<std::int64_t> virtualserver_queryclientsonline;
  std::vector<std::int64_t> virtualserver_maxclients;
  std::vector<std::int64_t> virtualserver_uptime;
  std::vector<std::u16string> virtualserver_name;
  // std::vector<bool> packs its elements, so element access yields a proxy object, not a bool&.
  // Code that needs a reference or a pointer to an element must first copy it into a bool.
  std::vector<bool> virtualserver_autostart;
  std::vector<std::u16string> virtualserver_machine_id;
  // For a non-empty list, the size of this array alone tells whether unique ids came: it is 0
  // unless the long form with unique ids was asked for.
  std::vector<std::u16string> virtualserver_unique_identifier;

  // Equality compares the arrays one by one, sizes included. A short-form read and a long-form
  // read of the same servers therefore compare unequal unless the list is empty, because the seven
  // middle arrays differ in size.
  friend bool operator==(const TServerListResponse&, const TServerListResponse&) = default;
};

// "serveridgetbyport": the server ids as the reply gives them, as text.
struct TServerIDGetByPortResponse {
  // Text, so ids compare by their characters: "8" and "08" are unequal. A caller that needs the
  // number must parse it.
  std::vector<std::u16string> server_id;

  friend bool operator==(const TServerIDGetByPortResponse&, const TServerIDGetByPortResponse&) = default;
};

// "servertemppasswordlist"
struct TServerTempPasswordListResponse {
  // One of seven parallel arrays. Element i of each, from nickname through tcid, belongs to the
  // same entry.
  std::vector<std::u16string> nickname;
  std::vector<std::u16string> uid;
  std::vector<std::u16string> desc;
  std::vector<std::u16string> pw_clear;
  // Signed 64-bit numbers, as is end. Element i of start and element i of end belong to the same
  // entry as nickname[i].
  std::vector<std::int64_t> start;
  std::vector<std::int64_t> end;
  // Last of the parallel arrays. Its size matches that of nickname.
  std::vector<std::int64_t> tcid;

  // Compares the seven arrays in order. A reply with no entries equals a default-constructed
  // record.
  friend bool operator==(const TServerTempPasswordListResponse&, const TServerTempPasswordListResponse&) = default;
};

// "servercreate": the new server's id and port (low 32 bits of the numbers in
// the reply) and its first privilege key.
struct TServerCreateResponse {
  // Keeping the low 32 bits means a reply number 4294967297 gives 1 here, and 2147483648 gives
  // -2147483648.
  std::int32_t sid = 0;
  // Compared with the int64 virtualserver_port of the other records, this value widens to int64
  // first. A port that fits in 32 bits, such as 9987, holds the same value on both sides.
  std::int32_t virtualserver_port = 0;
  std::u16string token;

  // Compares sid, virtualserver_port and token in that order.
  friend bool operator==(const TServerCreateResponse&, const TServerCreateResponse&) = default;
};

// "serverrequestconnectioninfo"
struct TServerRequestConnectionInfoResponse {
  std::int64_t connection_filetransfer_bandwidth_sent = 0;
  std::int64_t connection_filetransfer_bandwidth_received = 0;
  std::int64_t connection_filetransfer_bytes_sent_total = 0;
  std::int64_t connection_filetransfer_bytes_received_total = 0;
  std::int64_t connection_packets_sent_total = 0;
  std::int64_t connection_bytes_sent_total = 0;
  std::int64_t connection_packets_received_total = 0;
  std::int64_t connection_bytes_received_total = 0;
  std::int64_t connection_bandwidth_sent_last_second_total = 0;
  std::int64_t connection_bandwidth_sent_last_minute_total = 0;
  std::int64_t connection_bandwidth_received_last_second_total = 0;
  std::int64_t connection_bandwidth_received_last_minute_total = 0;
  // The last integer field. Only the two doubles after it differ in kind from the counters of
  // THostInfoResponse.
  std::int64_t connection_connected_time = 0;
  // A double compared by the defaulted ==, so a record holding NaN here never equals itself or a
  // copy of itself, while 0.0 and -0.0 compare equal.
  double connection_packetloss_total = 0.0;
  double connection_ping = 0.0;

  // Compares all thirteen integers and both doubles. Per the note on connection_packetloss_total,
  // a NaN in either double makes the record unequal to itself.
  friend bool operator==(const TServerRequestConnectionInfoResponse&,
                         const TServerRequestConnectionInfoResponse&) = default;
};

// ---- Virtual server info ----
//
// "serverinfo" read four ways. TServerInfoResponse holds every key; the other
// three hold one of the three sets of anti-flood settings that servers of
// different versions send, and all but TServerInfoCommandBlockResponse lack
// virtualserver_channel_temp_delete_delay_default. The bandwidth limits and
// quotas are the only unsigned fields; virtualserver_flag_password is a number.

struct TServerInfoResponse {
  // Holds the union of the three anti-flood sets plus
  // virtualserver_channel_temp_delete_delay_default, 100 fields in all. Every field that a variant
  // below also holds sits in the same relative order there.
  std::u16string virtualserver_unique_identifier;
  std::u16string virtualserver_name;
  std::u16string virtualserver_welcomemessage;
  std::u16string virtualserver_platform;
  std::u16string virtualserver_version;
  std::int64_t virtualserver_maxclients = 0;
  std::u16string virtualserver_password;
  std::int64_t virtualserver_clientsonline = 0;
  std::int64_t virtualserver_channelsonline = 0;
  std::int64_t virtualserver_created = 0;
  std::int64_t virtualserver_uptime = 0;
  std::int64_t virtualserver_codec_encryption_mode = 0;
  std::u16string virtualserver_hostmessage;
  std::int64_t virtualserver_hostmessage_mode = 0;
  std::u16string virtualserver_filebase;
  std::int64_t virtualserver_default_server_group = 0;
  std::int64_t virtualserver_default_channel_group = 0;
  // An int64, not a bool like virtualserver_autostart. A value such as 2 is kept as is and
  // compares unequal to 1.
  std::int64_t virtualserver_flag_password = 0;
  std::int64_t virtualserver_default_channel_admin_group = 0;
  // Unsigned, like the two quotas and the upload limit. Values up to 18446744073709551615 fit
  // here, above the int64 range of the instance limits. Arithmetic that mixes this field with a
  // signed field converts the signed side to unsigned.
  std::uint64_t virtualserver_max_download_total_bandwidth = 0;
  std::uint64_t virtualserver_max_upload_total_bandwidth = 0;
  std::u16string virtualserver_hostbanner_url;
  std::u16string virtualserver_hostbanner_gfx_url;
  std::int64_t virtualserver_hostbanner_gfx_interval = 0;
  std::int64_t virtualserver_complain_autoban_count = 0;
  std::int64_t virtualserver_complain_autoban_time = 0;
  std::int64_t virtualserver_complain_remove_time = 0;
  std::int64_t virtualserver_min_clients_in_channel_before_forced_silence = 0;
  // One of six doubles in this record. A NaN in any of them makes the record compare unequal to
  // itself.
  double virtualserver_priority_speaker_dimm_modificator = 0.0;
  std::int64_t virtualserver_id = 0;
  // The anti-flood block runs from here through virtualserver_antiflood_points_needed_ip_block and
  // holds all nine keys. Each variant keeps tick_reduce plus one subset: warning, kick, ban and
  // ban_time; or command_stop and ip_ban; or command_block and ip_block.
  std::int64_t virtualserver_antiflood_points_tick_reduce = 0;
  std::int64_t virtualserver_antiflood_points_needed_warning = 0;
  std::int64_t virtualserver_antiflood_points_needed_kick = 0;
  std::int64_t virtualserver_antiflood_points_needed_ban = 0;
  std::int64_t virtualserver_antiflood_ban_time = 0;
  std::int64_t virtualserver_antiflood_points_needed_command_stop = 0;
  std::int64_t virtualserver_antiflood_points_needed_ip_ban = 0;
  std::int64_t virtualserver_antiflood_points_needed_command_block = 0;
  std::int64_t virtualserver_antiflood_points_needed_ip_block = 0;
  std::int64_t virtualserver_client_connections = 0;
  std::int64_t virtualserver_query_client_connections = 0;
  std::u16string virtualserver_hostbutton_tooltip;
  std::u16string virtualserver_hostbutton_url;
  std::u16string virtualserver_hostbutton_gfx_url;
  std::int64_t virtualserver_queryclientsonline = 0;
  // Unsigned like the bandwidth limits, so subtracting a larger value from it wraps around instead
  // of going negative.
  std::uint64_t virtualserver_download_quota = 0;
  std::uint64_t virtualserver_upload_quota = 0;
  std::int64_t virtualserver_month_bytes_downloaded = 0;
  std::int64_t virtualserver_month_bytes_uploaded = 0;
  std::int64_t virtualserver_total_bytes_downloaded = 0;
  std::int64_t virtualserver_total_bytes_uploaded = 0;
  std::int64_t virtualserver_port = 0;
  // A single bool here, whereas TServerListResponse keeps the same key in a packed
  // std::vector<bool>.
  bool virtualserver_autostart = false;
  std::u16string virtualserver_machine_id;
  std::int64_t virtualserver_needed_identity_security_level = 0;
  std::int64_t virtualserver_log_client = 0;
  std::int64_t virtualserver_log_query = 0;
  std::int64_t virtualserver_log_channel = 0;
  std::int64_t virtualserver_log_permissions = 0;
  std::int64_t virtualserver_log_server = 0;
  std::int64_t virtualserver_log_filetransfer = 0;
  std::int64_t virtualserver_min_client_version = 0;
  std::u16string virtualserver_name_phonetic;
  std::int64_t virtualserver_icon_id = 0;
  std::int64_t virtualserver_reserved_slots = 0;
  // Four packet-loss doubles and virtualserver_total_ping follow. Equality compares them with ==,
  // so values computed by different routes can differ in the last bit and make two records
  // unequal.
  double virtualserver_total_packetloss_speech = 0.0;
  double virtualserver_total_packetloss_keepalive = 0.0;
  double virtualserver_total_packetloss_control = 0.0;
  double virtualserver_total_packetloss_total = 0.0;
  double virtualserver_total_ping = 0.0;
  std::u16string virtualserver_ip;
  bool virtualserver_weblist_enabled = false;
  bool virtualserver_ask_for_privilegekey = false;
  std::int64_t virtualserver_hostbanner_mode = 0;
  // Only this record and TServerInfoCommandBlockResponse carry this field. Code that copies fields
  // into TServerInfoKickBanResponse or TServerInfoCommandStopResponse has nowhere to put it.
  std::int64_t virtualserver_channel_temp_delete_delay_default = 0;
  std::u16string virtualserver_status;
  // Twenty-four connection_ fields. Besides the twelve keys shared with THostInfoResponse, they
  // include speech, keepalive and control counters that the host record lacks.
  std::int64_t connection_filetransfer_bandwidth_sent = 0;
  std::int64_t connection_filetransfer_bandwidth_received = 0;
  std::int64_t connection_filetransfer_bytes_sent_total = 0;
  std::int64_t connection_filetransfer_bytes_received_total = 0;
  std::int64_t connection_packets_sent_speech = 0;
  std::int64_t connection_bytes_sent_speech = 0;
  std::int64_t connection_packets_received_speech = 0;
  std::int64_t connection_bytes_received_speech = 0;
  std::int64_t connection_packets_sent_keepalive = 0;
  std::int64_t connection_bytes_sent_keepalive = 0;
  std::int64_t connection_packets_received_keepalive = 0;
  std::int64_t connection_bytes_received_keepalive = 0;
  std::int64_t connection_packets_sent_control = 0;
  std::int64_t connection_bytes_sent_control = 0;
  std::int64_t connection_packets_received_control = 0;
  std::int64_t connection_bytes_received_control = 0;
  std::int64_t connection_packets_sent_total = 0;
  std::int64_t connection_bytes_sent_total = 0;
  std::int64_t connection_packets_received_total = 0;
  std::int64_t connection_bytes_received_total = 0;
  std::int64_t connection_bandwidth_sent_last_second_total = 0;
  std::int64_t connection_bandwidth_sent_last_minute_total = 0;
  std::int64_t connection_bandwidth_received_last_second_total = 0;
  std::int64_t connection_bandwidth_received_last_minute_total = 0;

  // Compares all 100 fields in declaration order and stops at the first one that differs.
  friend bool operator==(const TServerInfoResponse&, const TServerInfoResponse&) = default;
};

// The same fields as TServerInfoResponse, minus five: command_stop, ip_ban, command_block,
// ip_block and virtualserver_channel_temp_delete_delay_default. That leaves 95 fields.
struct TServerInfoKickBanResponse {
  std::u16string virtualserver_unique_identifier;
  std::u16string virtualserver_name;
  std::u16string virtualserver_welcomemessage;
  std::u16string virtualserver_platform;
  std::u16string virtualserver_version;
  std::int64_t virtualserver_maxclients = 0;
  std::u16string virtualserver_password;
  std::int64_t virtualserver_clientsonline = 0;
  std::int64_t virtualserver_channelsonline = 0;
  std::int64_t virtualserver_created = 0;
  std::int64_t virtualserver_uptime = 0;
  std::int64_t virtualserver_codec_encryption_mode = 0;
  std::u16string virtualserver_hostmessage;
  std::int64_t virtualserver_hostmessage_mode = 0;
  std::u16string virtualserver_filebase;
  std::int64_t virtualserver_default_server_group = 0;
  std::int64_t virtualserver_default_channel_group = 0;
  std::int64_t virtualserver_flag_password = 0;
  std::int64_t virtualserver_default_channel_admin_group = 0;
  std::uint64_t virtualserver_max_download_total_bandwidth = 0;
  std::uint64_t virtualserver_max_upload_total_bandwidth = 0;
  std::u16string virtualserver_hostbanner_url;
  std::u16string virtualserver_hostbanner_gfx_url;
  std::int64_t virtualserver_hostbanner_gfx_interval = 0;
  std::int64_t virtualserver_complain_autoban_count = 0;
  std::int64_t virtualserver_complain_autoban_time = 0;
  std::int64_t virtualserver_complain_remove_time = 0;
  std::int64_t virtualserver_min_clients_in_channel_before_forced_silence = 0;
  double virtualserver_priority_speaker_dimm_modificator = 0.0;
  std::int64_t virtualserver_id = 0;
  // The first of the four keys that only this variant and TServerInfoResponse hold.
  std::int64_t virtualserver_antiflood_points_tick_reduce = 0;
  std::int64_t virtualserver_antiflood_points_needed_warning = 0;
  std::int64_t virtualserver_antiflood_points_needed_kick = 0;
  std::int64_t virtualserver_antiflood_points_needed_ban = 0;
  // Ends this variant's anti-flood set. Client connections follow directly, without the command or
  // ip keys.
  std::int64_t virtualserver_antiflood_ban_time = 0;
  std::int64_t virtualserver_client_connections = 0;
  std::int64_t virtualserver_query_client_connections = 0;
  std::u16string virtualserver_hostbutton_tooltip;
  std::u16string virtualserver_hostbutton_url;
  std::u16string virtualserver_hostbutton_gfx_url;
  std::int64_t virtualserver_queryclientsonline = 0;
  std::uint64_t virtualserver_download_quota = 0;
  std::uint64_t virtualserver_upload_quota = 0;
  std::int64_t virtualserver_month_bytes_downloaded = 0;
  std::int64_t virtualserver_month_bytes_uploaded = 0;
  std::int64_t virtualserver_total_bytes_downloaded = 0;
  std::int64_t virtualserver_total_bytes_uploaded = 0;
  std::int64_t virtualserver_port = 0;
  bool virtualserver_autostart = false;
  std::u16string virtualserver_machine_id;
  std::int64_t virtualserver_needed_identity_security_level = 0;
  std::int64_t virtualserver_log_client = 0;
  std::int64_t virtualserver_log_query = 0;
  std::int64_t virtualserver_log_channel = 0;
  std::int64_t virtualserver_log_permissions = 0;
  std::int64_t virtualserver_log_server = 0;
  std::int64_t virtualserver_log_filetransfer = 0;
  std::int64_t virtualserver_min_client_version = 0;
  std::u16string virtualserver_name_phonetic;
  std::int64_t virtualserver_icon_id = 0;
  std::int64_t virtualserver_reserved_slots = 0;
  double virtualserver_total_packetloss_speech = 0.0;
  double virtualserver_total_packetloss_keepalive = 0.0;
  double virtualserver_total_packetloss_control = 0.0;
  double virtualserver_total_packetloss_total = 0.0;
  double virtualserver_total_ping = 0.0;
  std::u16string virtualserver_ip;
  bool virtualserver_weblist_enabled = false;
  bool virtualserver_ask_for_privilegekey = false;
  // virtualserver_status follows directly, because this variant has no temporary-channel delete
  // delay.
  std::int64_t virtualserver_hostbanner_mode = 0;
  std::u16string virtualserver_status;
  std::int64_t connection_filetransfer_bandwidth_sent = 0;
  std::int64_t connection_filetransfer_bandwidth_received = 0;
  std::int64_t connection_filetransfer_bytes_sent_total = 0;
  std::int64_t connection_filetransfer_bytes_received_total = 0;
  std::int64_t connection_packets_sent_speech = 0;
  std::int64_t connection_bytes_sent_speech = 0;
  std::int64_t connection_packets_received_speech = 0;
  std::int64_t connection_bytes_received_speech = 0;
  std::int64_t connection_packets_sent_keepalive = 0;
  std::int64_t connection_bytes_sent_keepalive = 0;
  std::int64_t connection_packets_received_keepalive = 0;
  std::int64_t connection_bytes_received_keepalive = 0;
  std::int64_t connection_packets_sent_control = 0;
  std::int64_t connection_bytes_sent_control = 0;
  std::int64_t connection_packets_received_control = 0;
  std::int64_t connection_bytes_received_control = 0;
  std::int64_t connection_packets_sent_total = 0;
  std::int64_t connection_bytes_sent_total = 0;
  std::int64_t connection_packets_received_total = 0;
  std::int64_t connection_bytes_received_total = 0;
  std::int64_t connection_bandwidth_sent_last_second_total = 0;
  std::int64_t connection_bandwidth_sent_last_minute_total = 0;
  std::int64_t connection_bandwidth_received_last_second_total = 0;
  std::int64_t connection_bandwidth_received_last_minute_total = 0;

  // Compares all 95 fields. A field that exists only in TServerInfoResponse cannot make two of
  // these records differ.
  friend bool operator==(const TServerInfoKickBanResponse&, const TServerInfoKickBanResponse&) = default;
};

// TServerInfoResponse minus seven fields: warning, kick, ban, ban_time, command_block, ip_block
// and the temporary-channel delete delay. That leaves 93 fields.
struct TServerInfoCommandStopResponse {
  std::u16string virtualserver_unique_identifier;
  std::u16string virtualserver_name;
  std::u16string virtualserver_welcomemessage;
  std::u16string virtualserver_platform;
  std::u16string virtualserver_version;
  std::int64_t virtualserver_maxclients = 0;
  std::u16string virtualserver_password;
  std::int64_t virtualserver_clientsonline = 0;
  std::int64_t virtualserver_channelsonline = 0;
  std::int64_t virtualserver_created = 0;
  std::int64_t virtualserver_uptime = 0;
  std::int64_t virtualserver_codec_encryption_mode = 0;
  std::u16string virtualserver_hostmessage;
  std::int64_t virtualserver_hostmessage_mode = 0;
  std::u16string virtualserver_filebase;
  std::int64_t virtualserver_default_server_group = 0;
  std::int64_t virtualserver_default_channel_group = 0;
  std::int64_t virtualserver_flag_password = 0;
  std::int64_t virtualserver_default_channel_admin_group = 0;
  std::uint64_t virtualserver_max_download_total_bandwidth = 0;
  std::uint64_t virtualserver_max_upload_total_bandwidth = 0;
  std::u16string virtualserver_hostbanner_url;
  std::u16string virtualserver_hostbanner_gfx_url;
  std::int64_t virtualserver_hostbanner_gfx_interval = 0;
  std::int64_t virtualserver_complain_autoban_count = 0;
  std::int64_t virtualserver_complain_autoban_time = 0;
  std::int64_t virtualserver_complain_remove_time = 0;
  std::int64_t virtualserver_min_clients_in_channel_before_forced_silence = 0;
  double virtualserver_priority_speaker_dimm_modificator = 0.0;
  std::int64_t virtualserver_id = 0;
  std::int64_t virtualserver_antiflood_points_tick_reduce = 0;
  // This variant's anti-flood set is just this key and the one after it, after tick_reduce.
  std::int64_t virtualserver_antiflood_points_needed_command_stop = 0;
  std::int64_t virtualserver_antiflood_points_needed_ip_ban = 0;
  std::int64_t virtualserver_client_connections = 0;
  std::int64_t virtualserver_query_client_connections = 0;
  std::u16string virtualserver_hostbutton_tooltip;
  std::u16string virtualserver_hostbutton_url;
  std::u16string virtualserver_hostbutton_gfx_url;
  std::int64_t virtualserver_queryclientsonline = 0;
  std::uint64_t virtualserver_download_quota = 0;
  std::uint64_t virtualserver_upload_quota = 0;
  std::int64_t virtualserver_month_bytes_downloaded = 0;
  std::int64_t virtualserver_month_bytes_uploaded = 0;
  std::int64_t virtualserver_total_bytes_downloaded = 0;
  std::int64_t virtualserver_total_bytes_uploaded = 0;
  std::int64_t virtualserver_port = 0;
  bool virtualserver_autostart = false;
  std::u16string virtualserver_machine_id;
  std::int64_t virtualserver_needed_identity_security_level = 0;
  std::int64_t virtualserver_log_client = 0;
  std::int64_t virtualserver_log_query = 0;
  std::int64_t virtualserver_log_channel = 0;
  std::int64_t virtualserver_log_permissions = 0;
  std::int64_t virtualserver_log_server = 0;
  std::int64_t virtualserver_log_filetransfer = 0;
  std::int64_t virtualserver_min_client_version = 0;
  std::u16string virtualserver_name_phonetic;
  std::int64_t virtualserver_icon_id = 0;
  std::int64_t virtualserver_reserved_slots = 0;
  double virtualserver_total_packetloss_speech = 0.0;
  double virtualserver_total_packetloss_keepalive = 0.0;
  double virtualserver_total_packetloss_control = 0.0;
  double virtualserver_total_packetloss_total = 0.0;
  double virtualserver_total_ping = 0.0;
  std::u16string virtualserver_ip;
  bool virtualserver_weblist_enabled = false;
  bool virtualserver_ask_for_privilegekey = false;
  // Like the kick and ban variant, this one goes straight to virtualserver_status without the
  // delete delay.
  std::int64_t virtualserver_hostbanner_mode = 0;
  std::u16string virtualserver_status;
  std::int64_t connection_filetransfer_bandwidth_sent = 0;
  std::int64_t connection_filetransfer_bandwidth_received = 0;
  std::int64_t connection_filetransfer_bytes_sent_total = 0;
  std::int64_t connection_filetransfer_bytes_received_total = 0;
  std::int64_t connection_packets_sent_speech = 0;
  std::int64_t connection_bytes_sent_speech = 0;
  std::int64_t connection_packets_received_speech = 0;
  std::int64_t connection_bytes_received_speech = 0;
  std::int64_t connection_packets_sent_keepalive = 0;
  std::int64_t connection_bytes_sent_keepalive = 0;
  std::int64_t connection_packets_received_keepalive = 0;
  std::int64_t connection_bytes_received_keepalive = 0;
  std::int64_t connection_packets_sent_control = 0;
  std::int64_t connection_bytes_sent_control = 0;
  std::int64_t connection_packets_received_control = 0;
  std::int64_t connection_bytes_received_control = 0;
  std::int64_t connection_packets_sent_total = 0;
  std::int64_t connection_bytes_sent_total = 0;
  std::int64_t connection_packets_received_total = 0;
  std::int64_t connection_bytes_received_total = 0;
  std::int64_t connection_bandwidth_sent_last_second_total = 0;
  std::int64_t connection_bandwidth_sent_last_minute_total = 0;
  std::int64_t connection_bandwidth_received_last_second_total = 0;
  std::int64_t connection_bandwidth_received_last_minute_total = 0;

  // Compares all 93 fields in declaration order.
  friend bool operator==(const TServerInfoCommandStopResponse&, const TServerInfoCommandStopResponse&) = default;
};

// TServerInfoResponse minus six fields: warning, kick, ban, ban_time, command_stop and ip_ban.
// That leaves 94 fields. It is the only variant that keeps the temporary-channel delete delay.
struct TServerInfoCommandBlockResponse {
  std::u16string virtualserver_unique_identifier;
  std::u16string virtualserver_name;
  std::u16string virtualserver_welcomemessage;
  std::u16string virtualserver_platform;
  std::u16string virtualserver_version;
  std::int64_t virtualserver_maxclients = 0;
  std::u16string virtualserver_password;
  std::int64_t virtualserver_clientsonline = 0;
  std::int64_t virtualserver_channelsonline = 0;
  std::int64_t virtualserver_created = 0;
  std::int64_t virtualserver_uptime = 0;
  std::int64_t virtualserver_codec_encryption_mode = 0;
  std::u16string virtualserver_hostmessage;
  std::int64_t virtualserver_hostmessage_mode = 0;
  std::u16string virtualserver_filebase;
  std::int64_t virtualserver_default_server_group = 0;
  std::int64_t virtualserver_default_channel_group = 0;
  std::int64_t virtualserver_flag_password = 0;
  std::int64_t virtualserver_default_channel_admin_group = 0;
  std::uint64_t virtualserver_max_download_total_bandwidth = 0;
  std::uint64_t virtualserver_max_upload_total_bandwidth = 0;
  std::u16string virtualserver_hostbanner_url;
  std::u16string virtualserver_hostbanner_gfx_url;
  std::int64_t virtualserver_hostbanner_gfx_interval = 0;
  std::int64_t virtualserver_complain_autoban_count = 0;
  std::int64_t virtualserver_complain_autoban_time = 0;
  std::int64_t virtualserver_complain_remove_time = 0;
  std::int64_t virtualserver_min_clients_in_channel_before_forced_silence = 0;
  double virtualserver_priority_speaker_dimm_modificator = 0.0;
  std::int64_t virtualserver_id = 0;
  std::int64_t virtualserver_antiflood_points_tick_reduce = 0;
  // This variant's anti-flood set is just this key and
  // virtualserver_antiflood_points_needed_ip_block, after tick_reduce.
  std::int64_t virtualserver_antiflood_points_needed_command_block = 0;
  std::int64_t virtualserver_antiflood_points_needed_ip_block = 0;
  std::int64_t virtualserver_client_connections = 0;
  std::int64_t virtualserver_query_client_connections = 0;
  std::u16string virtualserver_hostbutton_tooltip;
  std::u16string virtualserver_hostbutton_url;
  std::u16string virtualserver_hostbutton_gfx_url;
  std::int64_t virtualserver_queryclientsonline = 0;
  std::uint64_t virtualserver_download_quota = 0;
  std::uint64_t virtualserver_upload_quota = 0;
  std::int64_t virtualserver_month_bytes_downloaded = 0;
  std::int64_t virtualserver_month_bytes_uploaded = 0;
  std::int64_t virtualserver_total_bytes_downloaded = 0;
  std::int64_t virtualserver_total_bytes_uploaded = 0;
  std::int64_t virtualserver_port = 0;
  bool virtualserver_autostart = false;
  std::u16string virtualserver_machine_id;
  std::int64_t virtualserver_needed_identity_security_level = 0;
  std::int64_t virtualserver_log_client = 0;
  std::int64_t virtualserver_log_query = 0;
  std::int64_t virtualserver_log_channel = 0;
  std::int64_t virtualserver_log_permissions = 0;
  std::int64_t virtualserver_log_server = 0;
  std::int64_t virtualserver_log_filetransfer = 0;
  std::int64_t virtualserver_min_client_version = 0;
  std::u16string virtualserver_name_phonetic;
  std::int64_t virtualserver_icon_id = 0;
  std::int64_t virtualserver_reserved_slots = 0;
  double virtualserver_total_packetloss_speech = 0.0;
  double virtualserver_total_packetloss_keepalive = 0.0;
  double virtualserver_total_packetloss_control = 0.0;
  double virtualserver_total_packetloss_total = 0.0;
  double virtualserver_total_ping = 0.0;
  std::u16string virtualserver_ip;
  bool virtualserver_weblist_enabled = false;
  bool virtualserver_ask_for_privilegekey = false;
  std::int64_t virtualserver_hostbanner_mode = 0;
  // Present here, unlike in the other two variants, at the same place as in TServerInfoResponse.
  std::int64_t virtualserver_channel_temp_delete_delay_default = 0;
  std::u16string virtualserver_status;
  std::int64_t connection_filetransfer_bandwidth_sent = 0;
  std::int64_t connection_filetransfer_bandwidth_received = 0;
  std::int64_t connection_filetransfer_bytes_sent_total = 0;
  std::int64_t connection_filetransfer_bytes_received_total = 0;
  std::int64_t connection_packets_sent_speech = 0;
  std::int64_t connection_bytes_sent_speech = 0;
  std::int64_t connection_packets_received_speech = 0;
  std::int64_t connection_bytes_received_speech = 0;
  std::int64_t connection_packets_sent_keepalive = 0;
  std::int64_t connection_bytes_sent_keepalive = 0;
  std::int64_t connection_packets_received_keepalive = 0;
  std::int64_t connection_bytes_received_keepalive = 0;
  std::int64_t connection_packets_sent_control = 0;
  std::int64_t connection_bytes_sent_control = 0;
  std::int64_t connection_packets_received_control = 0;
  std::int64_t connection_bytes_received_control = 0;
  std::int64_t connection_packets_sent_total = 0;
  std::int64_t connection_bytes_sent_total = 0;
  std::int64_t connection_packets_received_total = 0;
  std::int64_t connection_bytes_received_total = 0;
  std::int64_t connection_bandwidth_sent_last_second_total = 0;
  std::int64_t connection_bandwidth_sent_last_minute_total = 0;
  std::int64_t connection_bandwidth_received_last_second_total = 0;
  std::int64_t connection_bandwidth_received_last_minute_total = 0;

  // Compares all 94 fields in declaration order.
  friend bool operator==(const TServerInfoCommandBlockResponse&, const TServerInfoCommandBlockResponse&) = default;
};

// Closes the scope opened by QUORVEL_NAMES_BEGIN. Each of the fourteen records above has its own
// using-declaration below.
QUORVEL_NAMES_END

namespace quorvel {
using quorvel_api::TBindingListResponse;
using quorvel_api::THostInfoResponse;
using quorvel_api::TInstanceInfoResponse;
using quorvel_api::TServerCreateResponse;
using quorvel_api::TServerIDGetByPortResponse;
using quorvel_api::TServerInfoCommandBlockResponse;
using quorvel_api::TServerInfoCommandStopResponse;
using quorvel_api::TServerInfoKickBanResponse;
using quorvel_api::TServerInfoResponse;
using quorvel_api::TServerListResponse;
using quorvel_api::TServerRequestConnectionInfoResponse;
using quorvel_api::TServerTempPasswordListResponse;
using quorvel_api::TVersionResponse;
using quorvel_api::TWhoAmIResponse;
}  // namespace quorvel

#endif  // QUORVEL_QUERY_SERVERRECORDS_H_
