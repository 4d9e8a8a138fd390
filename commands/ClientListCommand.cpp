// The client list.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using R = TClientListResponse;

// One group bit per switch of "clientlist".
constexpr unsigned kUID = 1u << 0;
constexpr unsigned kAway = 1u << 1;
constexpr unsigned kVoice = 1u << 2;
constexpr unsigned kTimes = 1u << 3;
constexpr unsigned kGroups = 1u << 4;
constexpr unsigned kInfo = 1u << 5;
constexpr unsigned kIcon = 1u << 6;
constexpr unsigned kCountry = 1u << 7;
constexpr unsigned kIP = 1u << 8;
// The ten switches use bits 0 to 9: kIP is 256 and kBadges is 512, so all of them together give
// 1023.
constexpr unsigned kBadges = 1u << 9;

// The switches in the order of ClientList's parameters, which is also their
// order on the line.
constexpr quorvel::TSwitch kSwitches[] = {
    {u" -uid", kUID},   {u" -away", kAway}, {u" -voice", kVoice},     {u" -times", kTimes}, {u" -groups", kGroups},
    {u" -info", kInfo}, {u" -icon", kIcon}, {u" -country", kCountry}, {u" -ip", kIP},       {u" -badges", kBadges},
};
// Every array but the badges, which are read out of the "client_badges" text.
const quorvel::TColumn<R> kClientListColumns[] = {
    {u"clid", &R::clid},
    {u"cid", &R::cid},
    {u"client_database_id", &R::client_database_id},
    {u"client_nickname", &R::client_nickname},
    {u"client_type", &R::client_type},
    {u"client_away", &R::client_away, kAway},
    {u"client_away_message", &R::client_away_message, kAway},
    {u"client_flag_talking", &R::client_flag_talking, kVoice},
    {u"client_input_muted", &R::client_input_muted, kVoice},
    {u"client_output_muted", &R::client_output_muted, kVoice},
    {u"client_input_hardware", &R::client_input_hardware, kVoice},
    {u"client_output_hardware", &R::client_output_hardware, kVoice},
    {u"client_talk_power", &R::client_talk_power, kVoice},
    {u"client_is_talker", &R::client_is_talker, kVoice},
    {u"client_is_priority_speaker", &R::client_is_priority_speaker, kVoice},
    {u"client_is_recording", &R::client_is_recording, kVoice},
    {u"client_is_channel_commander", &R::client_is_channel_commander, kVoice},
    {u"client_unique_identifier", &R::client_unique_identifier, kUID},
    {u"client_servergroups", &R::client_servergroups, kGroups},
    {u"client_channel_group_id", &R::client_channel_group_id, kGroups},
    {u"client_channel_group_inherited_channel_id", &R::client_channel_group_inherited_channel_id, kGroups},
    {u"client_version", &R::client_version, kInfo},
    {u"client_platform", &R::client_platform, kInfo},
    {u"client_idle_time", &R::client_idle_time, kTimes},
    {u"client_created", &R::client_created, kTimes},
    {u"client_lastconnected", &R::client_lastconnected, kTimes},
    {u"client_icon_id", &R::client_icon_id, kIcon},
    {u"client_country", &R::client_country, kCountry},
    {u"connection_client_ip", &R::connection_client_ip, kIP},
    {u"client_badges",
     quorvel::TFlagInText<std::vector<std::uint8_t> R::*>{&R::client_badges, quorvel::codec::OverwolfFlag}, kBadges},
};

}  // namespace

// Follows the same steps as ChannelList: add switches from the flags, run the line, then read the
// columns filtered by the mask.
void TQuorvelTS3::ClientList(bool UID, bool Away, bool Voice, bool Times, bool Groups, bool Info, bool Icon,
                             bool Country, bool IP, bool Badges, TClientListResponse& Response) {
  quorvel::TCommandLine Line(*this, u"clientlist");
  // The flags pair with kSwitches by position. UID and IP alone give kUID | kIP = 1 + 256 = 257.
  // The unique identifier and IP address columns are then read next to the five columns that carry
  // no bit.
  const unsigned Wanted = quorvel::AppendSwitches(Line, kSwitches,
                                                  {UID, Away, Voice, Times, Groups, Info, Icon, Country, IP, Badges});
  // This must run before DataEntries is read, because the entries come from this reply.
  Execute(Line);
  // The badges column fills a std::vector<std::uint8_t> through the flag codec rather than reading
  // text.
  quorvel::ReadColumns(*this, DataEntries(), Response, kClientListColumns, Wanted);
}
