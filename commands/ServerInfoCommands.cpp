// Virtual server info: "serverinfo" read into one of four records. The records
// differ only in the anti-flood settings and in the default delete delay of
// temporary channels; one table, written once in reply order, serves all four,
// taking each of those optional fields only where the record has it.
#include "commands/TrafficFields.h"
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using quorvel::traffic::TFields;

// Assembles the field table for one record type from fixed groups and optional groups. Each
// optional group is filled only when the record declares the first member of that group.
template <class Record>
TFields<Record> BuildServerInfoFields() {
  // Fields every record must have: a record that lacks any of these members makes the
  // instantiation fail to compile.
  TFields<Record> Head = {
      {u"virtualserver_unique_identifier", &Record::virtualserver_unique_identifier},
      {u"virtualserver_name", &Record::virtualserver_name},
      {u"virtualserver_welcomemessage", &Record::virtualserver_welcomemessage},
      {u"virtualserver_platform", &Record::virtualserver_platform},
      {u"virtualserver_version", &Record::virtualserver_version},
      {u"virtualserver_maxclients", &Record::virtualserver_maxclients},
      {u"virtualserver_password", &Record::virtualserver_password},
      {u"virtualserver_clientsonline", &Record::virtualserver_clientsonline},
      {u"virtualserver_channelsonline", &Record::virtualserver_channelsonline},
      {u"virtualserver_created", &Record::virtualserver_created},
      {u"virtualserver_uptime", &Record::virtualserver_uptime},
      {u"virtualserver_codec_encryption_mode", &Record::virtualserver_codec_encryption_mode},
      {u"virtualserver_hostmessage", &Record::virtualserver_hostmessage},
      {u"virtualserver_hostmessage_mode", &Record::virtualserver_hostmessage_mode},
      {u"virtualserver_filebase", &Record::virtualserver_filebase},
      {u"virtualserver_default_server_group", &Record::virtualserver_default_server_group},
      {u"virtualserver_default_channel_group", &Record::virtualserver_default_channel_group},
      {u"virtualserver_flag_password", &Record::virtualserver_flag_password},
      {u"virtualserver_default_channel_admin_group", &Record::virtualserver_default_channel_admin_group},
      {u"virtualserver_max_download_total_bandwidth", &Record::virtualserver_max_download_total_bandwidth},
      {u"virtualserver_max_upload_total_bandwidth", &Record::virtualserver_max_upload_total_bandwidth},
      {u"virtualserver_hostbanner_url", &Record::virtualserver_hostbanner_url},
      {u"virtualserver_hostbanner_gfx_url", &Record::virtualserver_hostbanner_gfx_url},
      {u"virtualserver_hostbanner_gfx_interval", &Record::virtualserver_hostbanner_gfx_interval},
      {u"virtualserver_complain_autoban_count", &Record::virtualserver_complain_autoban_count},
      {u"virtualserver_complain_autoban_time", &Record::virtualserver_complain_autoban_time},
      {u"virtualserver_complain_remove_time", &Record::virtualserver_complain_remove_time},
      {u"virtualserver_min_clients_in_channel_before_forced_silence",
       &Record::virtualserver_min_clients_in_channel_before_forced_silence},
      {u"virtualserver_priority_speaker_dimm_modificator", &Record::virtualserver_priority_speaker_dimm_modificator},
      {u"virtualserver_id", &Record::virtualserver_id},
      {u"virtualserver_antiflood_points_tick_reduce", &Record::virtualserver_antiflood_points_tick_reduce},
  };
  // The optional groups stay empty for a record without them.
  TFields<Record> KickBan, CommandStop, CommandBlock, TempDelete;
  // The requires expression is true only when taking the member's address is valid, that is, when
  // the record declares it. Inside a template the discarded branch is not instantiated, so naming
  // a missing member there is no error. Only the first member is tested, so a record with it must
  // also declare the other three.
  if constexpr (requires { &Record::virtualserver_antiflood_points_needed_warning; }) {
    KickBan = {
        {u"virtualserver_antiflood_points_needed_warning", &Record::virtualserver_antiflood_points_needed_warning},
        {u"virtualserver_antiflood_points_needed_kick", &Record::virtualserver_antiflood_points_needed_kick},
        {u"virtualserver_antiflood_points_needed_ban", &Record::virtualserver_antiflood_points_needed_ban},
        {u"virtualserver_antiflood_ban_time", &Record::virtualserver_antiflood_ban_time},
    };
  }
  // Tested on the command stop member alone; the ip ban member must come with it.
  if constexpr (requires { &Record::virtualserver_antiflood_points_needed_command_stop; }) {
    CommandStop = {
        {u"virtualserver_antiflood_points_needed_command_stop",
         &Record::virtualserver_antiflood_points_needed_command_stop},
        {u"virtualserver_antiflood_points_needed_ip_ban", &Record::virtualserver_antiflood_points_needed_ip_ban},
    };
  }
  // Same pattern for the command block pair: the ip block member must accompany the tested one.
  if constexpr (requires { &Record::virtualserver_antiflood_points_needed_command_block; }) {
    CommandBlock = {
        {u"virtualserver_antiflood_points_needed_command_block",
         &Record::virtualserver_antiflood_points_needed_command_block},
        {u"virtualserver_antiflood_points_needed_ip_block", &Record::virtualserver_antiflood_points_needed_ip_block},
    };
  }
  // Fields common to all four records, placed after the optional anti-flood groups.
  const TFields<Record> Middle = {
      {u"virtualserver_client_connections", &Record::virtualserver_client_connections},
      {u"virtualserver_query_client_connections", &Record::virtualserver_query_client_connections},
      {u"virtualserver_hostbutton_tooltip", &Record::virtualserver_hostbutton_tooltip},
      {u"virtualserver_hostbutton_url", &Record::virtualserver_hostbutton_url},
      {u"virtualserver_hostbutton_gfx_url", &Record::virtualserver_hostbutton_gfx_url},
      {u"virtualserver_queryclientsonline", &Record::virtualserver_queryclientsonline},
      {u"virtualserver_download_quota", &Record::virtualserver_download_quota},
      {u"virtualserver_upload_quota", &Record::virtualserver_upload_quota},
      {u"virtualserver_month_bytes_downloaded", &Record::virtualserver_month_bytes_downloaded},
      {u"virtualserver_month_bytes_uploaded", &Record::virtualserver_month_bytes_uploaded},
      {u"virtualserver_total_bytes_downloaded", &Record::virtualserver_total_bytes_downloaded},
      {u"virtualserver_total_bytes_uploaded", &Record::virtualserver_total_bytes_uploaded},
      {u"virtualserver_port", &Record::virtualserver_port},
      {u"virtualserver_autostart", &Record::virtualserver_autostart},
      {u"virtualserver_machine_id", &Record::virtualserver_machine_id},
      {u"virtualserver_needed_identity_security_level", &Record::virtualserver_needed_identity_security_level},
      {u"virtualserver_log_client", &Record::virtualserver_log_client},
      {u"virtualserver_log_query", &Record::virtualserver_log_query},
      {u"virtualserver_log_channel", &Record::virtualserver_log_channel},
      {u"virtualserver_log_permissions", &Record::virtualserver_log_permissions},
      {u"virtualserver_log_server", &Record::virtualserver_log_server},
      {u"virtualserver_log_filetransfer", &Record::virtualserver_log_filetransfer},
      {u"virtualserver_min_client_version", &Record::virtualserver_min_client_version},
      {u"virtualserver_name_phonetic", &Record::virtualserver_name_phonetic},
      {u"virtualserver_icon_id", &Record::virtualserver_icon_id},
      {u"virtualserver_reserved_slots", &Record::virtualserver_reserved_slots},
      {u"virtualserver_total_packetloss_speech", &Record::virtualserver_total_packetloss_speech},
      {u"virtualserver_total_packetloss_keepalive", &Record::virtualserver_total_packetloss_keepalive},
      {u"virtualserver_total_packetloss_control", &Record::virtualserver_total_packetloss_control},
      {u"virtualserver_total_packetloss_total", &Record::virtualserver_total_packetloss_total},
      {u"virtualserver_total_ping", &Record::virtualserver_total_ping},
      {u"virtualserver_ip", &Record::virtualserver_ip},
      {u"virtualserver_weblist_enabled", &Record::virtualserver_weblist_enabled},
      {u"virtualserver_ask_for_privilegekey", &Record::virtualserver_ask_for_privilegekey},
      {u"virtualserver_hostbanner_mode", &Record::virtualserver_hostbanner_mode},
  };
  // The default delete delay sits between Middle and the status field; a record without it leaves
  // TempDelete empty.
  if constexpr (requires { &Record::virtualserver_channel_temp_delete_delay_default; }) {
    TempDelete = {
        {u"virtualserver_channel_temp_delete_delay_default", &Record::virtualserver_channel_temp_delete_delay_default},
    };
  }
  // Per-kind connection counters for speech, keepalive and control, each with packets and bytes,
  // sent and received.
  const TFields<Record> ByKind = {
      {u"connection_packets_sent_speech", &Record::connection_packets_sent_speech},
      {u"connection_bytes_sent_speech", &Record::connection_bytes_sent_speech},
      {u"connection_packets_received_speech", &Record::connection_packets_received_speech},
      {u"connection_bytes_received_speech", &Record::connection_bytes_received_speech},
      {u"connection_packets_sent_keepalive", &Record::connection_packets_sent_keepalive},
      {u"connection_bytes_sent_keepalive", &Record::connection_bytes_sent_keepalive},
      {u"connection_packets_received_keepalive", &Record::connection_packets_received_keepalive},
      {u"connection_bytes_received_keepalive", &Record::connection_bytes_received_keepalive},
      {u"connection_packets_sent_control", &Record::connection_packets_sent_control},
      {u"connection_bytes_sent_control", &Record::connection_bytes_sent_control},
      {u"connection_packets_received_control", &Record::connection_packets_received_control},
      {u"connection_bytes_received_control", &Record::connection_bytes_received_control},
  };
  // Groups are joined in the order listed, and that order is what the reader receives. The status
  // field is a one-entry group written in place. The file transfer and total counters come from
  // the traffic helpers for the same Record.
  return quorvel::traffic::Join<Record>({
      Head,
      KickBan,
      CommandStop,
      CommandBlock,
      Middle,
      TempDelete,
      {{u"virtualserver_status", &Record::virtualserver_status}},
      quorvel::traffic::FileTransfer<Record>(),
      ByKind,
      quorvel::traffic::Totals<Record>(),
  });
}

// The table for the kind of record given, built on first use, once per record.
template <class Record>
const TFields<Record>& ServerInfoFields(const Record&) {
  // A function-local static exists once per instantiation, so each record type gets its own table,
  // built on its first call. The language guarantees that this initialization runs once, even with
  // concurrent callers.
  static const TFields<Record> Fields = BuildServerInfoFields<Record>();
  // Returned by reference; the table lives until the program ends.
  return Fields;
}

}  // namespace

// Each of the four methods sends the same "serverinfo" command. Only the type of Response differs,
// and that type alone selects the table through deduction.
void TQuorvelTS3::ServerInfo(TServerInfoResponse& Response) {
  Execute(u"serverinfo");
  quorvel::ReadFields(*this, Response, ServerInfoFields(Response));
}

// Same reply and reader as ServerInfo; this record's own members decide which optional groups its
// table holds.
void TQuorvelTS3::ServerInfoKickBan(TServerInfoKickBanResponse& Response) {
  Execute(u"serverinfo");
  quorvel::ReadFields(*this, Response, ServerInfoFields(Response));
}

// The table chosen here includes an optional group only if this record declares that group's first
// member.
void TQuorvelTS3::ServerInfoCommandStop(TServerInfoCommandStopResponse& Response) {
  Execute(u"serverinfo");
  quorvel::ReadFields(*this, Response, ServerInfoFields(Response));
}

// Like the others, this reads the one "serverinfo" reply into the table deduced from its record
// type.
void TQuorvelTS3::ServerInfoCommandBlock(TServerInfoCommandBlockResponse& Response) {
  Execute(u"serverinfo");
  quorvel::ReadFields(*this, Response, ServerInfoFields(Response));
}
