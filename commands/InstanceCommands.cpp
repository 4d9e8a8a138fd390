// The server instance: host and instance info, instance settings, bindings.
#include "commands/TrafficFields.h"
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using quorvel::traffic::TFields;

// The host info table is assembled from three parts passed together to Join: the six instance
// counters listed here, the group that FileTransfer returns and the group that Totals returns.
// HostInfo reads it in one ReadFields pass.
const TFields<THostInfoResponse> kHostInfoFields = quorvel::traffic::Join<THostInfoResponse>({
    {
        {u"instance_uptime", &THostInfoResponse::instance_uptime},
        {u"host_timestamp_utc", &THostInfoResponse::host_timestamp_utc},
        {u"virtualservers_running_total", &THostInfoResponse::virtualservers_running_total},
        {u"virtualservers_total_maxclients", &THostInfoResponse::virtualservers_total_maxclients},
        {u"virtualservers_total_clients_online", &THostInfoResponse::virtualservers_total_clients_online},
        {u"virtualservers_total_channels_online", &THostInfoResponse::virtualservers_total_channels_online},
    },
    quorvel::traffic::FileTransfer<THostInfoResponse>(),
    quorvel::traffic::Totals<THostInfoResponse>(),
});

// Each entry pairs a key of the instanceinfo reply with the TInstanceInfoResponse member that
// receives its value. ReadFields reads these from the single reply record, not from a list of
// entries.
const quorvel::TField<TInstanceInfoResponse> kInstanceInfoFields[] = {
    {u"serverinstance_database_version", &TInstanceInfoResponse::serverinstance_database_version},
    {u"serverinstance_filetransfer_port", &TInstanceInfoResponse::serverinstance_filetransfer_port},
    {u"serverinstance_max_download_total_bandwidth",
     &TInstanceInfoResponse::serverinstance_max_download_total_bandwidth},
    {u"serverinstance_max_upload_total_bandwidth", &TInstanceInfoResponse::serverinstance_max_upload_total_bandwidth},
    {u"serverinstance_guest_serverquery_group", &TInstanceInfoResponse::serverinstance_guest_serverquery_group},
    {u"serverinstance_serverquery_flood_commands", &TInstanceInfoResponse::serverinstance_serverquery_flood_commands},
    {u"serverinstance_serverquery_flood_time", &TInstanceInfoResponse::serverinstance_serverquery_flood_time},
    {u"serverinstance_serverquery_ban_time", &TInstanceInfoResponse::serverinstance_serverquery_ban_time},
    {u"serverinstance_template_serveradmin_group", &TInstanceInfoResponse::serverinstance_template_serveradmin_group},
    {u"serverinstance_template_serverdefault_group",
     &TInstanceInfoResponse::serverinstance_template_serverdefault_group},
    {u"serverinstance_template_channeladmin_group", &TInstanceInfoResponse::serverinstance_template_channeladmin_group},
    {u"serverinstance_template_channeldefault_group",
     &TInstanceInfoResponse::serverinstance_template_channeldefault_group},
    {u"serverinstance_permissions_version", &TInstanceInfoResponse::serverinstance_permissions_version},
    {u"serverinstance_pending_connections_per_ip", &TInstanceInfoResponse::serverinstance_pending_connections_per_ip},
};

// The binding list has one column. Each data entry of the bindinglist reply contributes its "ip"
// value to Response.ip.
const quorvel::TColumn<TBindingListResponse> kBindingColumns[] = {
    {u"ip", &TBindingListResponse::ip},
};

}  // namespace

// The command runs first. ReadFields then takes its values from *this, so the two calls cannot be
// swapped.
void TQuorvelTS3::HostInfo(THostInfoResponse& Response) {
  Execute(u"hostinfo");
  quorvel::ReadFields(*this, Response, kHostInfoFields);
}

void TQuorvelTS3::InstanceInfo(TInstanceInfoResponse& Response) {
  Execute(u"instanceinfo");
  quorvel::ReadFields(*this, Response, kInstanceInfoFields);
}

// Sends a single key and value through EditProperty under the "instanceedit" command word.
void TQuorvelTS3::InstanceEdit(const std::u16string& Key, const std::u16string& Value) {
  EditProperty(u"instanceedit", Key, Value);
}

// Both lists go unchanged to EditProperties, which builds the instanceedit command from them. This
// method does not compare their sizes.
void TQuorvelTS3::InstanceEditProperties(const std::vector<std::u16string>& Keys,
                                         const std::vector<std::u16string>& Values) {
  EditProperties(u"instanceedit", Keys, Values);
}

// The reply is read as a list: ReadColumns walks DataEntries() and fills Response column by
// column, as kBindingColumns describes.
void TQuorvelTS3::BindingList(TBindingListResponse& Response) {
  Execute(u"bindinglist");
  quorvel::ReadColumns(*this, DataEntries(), Response, kBindingColumns);
}
