// Channels: listing, reading, finding, moving, creating, deleting and editing.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

// The options of "channellist", one bit each.
constexpr unsigned kTopic = 1u << 0;
constexpr unsigned kFlags = 1u << 1;
constexpr unsigned kVoice = 1u << 2;
constexpr unsigned kLimits = 1u << 3;
constexpr unsigned kIcon = 1u << 4;
// Bit 5 is 32, so all six options together give the mask 63.
constexpr unsigned kSecondsEmpty = 1u << 5;

// The switches in the order of ChannelList's parameters, which is also their
// order on the line.
constexpr quorvel::TSwitch kChannelListSwitches[] = {
    {u" -topic", kTopic},   {u" -flags", kFlags}, {u" -voice", kVoice},
    {u" -limits", kLimits}, {u" -icon", kIcon},   {u" -secondsempty", kSecondsEmpty},
};

using L = TChannelListResponse;
// A column without a third value has no option bit. The others name the switch they belong to, and
// one bit can cover several columns: kFlags covers the four channel_flag_* columns and kLimits
// covers three. ReadColumns gets this table together with the mask from AppendSwitches.
const quorvel::TColumn<L> kChannelListColumns[] = {
    {u"cid", &L::cid},
    {u"pid", &L::pid},
    {u"channel_order", &L::channel_order},
    {u"channel_name", &L::channel_name},
    {u"channel_topic", &L::channel_topic, kTopic},
    {u"channel_flag_default", &L::channel_flag_default, kFlags},
    {u"channel_flag_password", &L::channel_flag_password, kFlags},
    {u"channel_flag_permanent", &L::channel_flag_permanent, kFlags},
    {u"channel_flag_semi_permanent", &L::channel_flag_semi_permanent, kFlags},
    {u"channel_codec", &L::channel_codec, kVoice},
    {u"channel_codec_quality", &L::channel_codec_quality, kVoice},
    {u"channel_needed_talk_power", &L::channel_needed_talk_power, kVoice},
    {u"channel_icon_id", &L::channel_icon_id, kIcon},
    {u"seconds_empty", &L::seconds_empty, kSecondsEmpty},
    {u"total_clients_family", &L::total_clients_family, kLimits},
    {u"channel_maxclients", &L::channel_maxclients, kLimits},
    {u"channel_maxfamilyclients", &L::channel_maxfamilyclients, kLimits},
    {u"total_clients", &L::total_clients},
    {u"channel_needed_subscribe_power", &L::channel_needed_subscribe_power},
};

// These columns carry no option bits, so ChannelFind passes no mask to ReadColumns.
const quorvel::TColumn<TChannelFindResponse> kChannelFindColumns[] = {
    {u"cid", &TChannelFindResponse::cid},
    {u"channelname", &TChannelFindResponse::channelname},
};

using I = TChannelInfoResponse;
// ReadFields reads these from one reply record, not per entry. The table starts at pid, so the cid
// that ChannelInfo sends is not read back.
const quorvel::TField<I> kChannelInfoFields[] = {
    {u"pid", &I::pid},
    {u"channel_name", &I::channel_name},
    {u"channel_topic", &I::channel_topic},
    {u"channel_description", &I::channel_description},
    {u"channel_password", &I::channel_password},
    {u"channel_codec", &I::channel_codec},
    {u"channel_codec_quality", &I::channel_codec_quality},
    {u"channel_maxclients", &I::channel_maxclients},
    {u"channel_maxfamilyclients", &I::channel_maxfamilyclients},
    {u"channel_order", &I::channel_order},
    {u"channel_flag_permanent", &I::channel_flag_permanent},
    {u"channel_flag_semi_permanent", &I::channel_flag_semi_permanent},
    {u"channel_flag_default", &I::channel_flag_default},
    {u"channel_flag_password", &I::channel_flag_password},
    {u"channel_codec_latency_factor", &I::channel_codec_latency_factor},
    {u"channel_codec_is_unencrypted", &I::channel_codec_is_unencrypted},
    {u"channel_security_salt", &I::channel_security_salt},
    {u"channel_delete_delay", &I::channel_delete_delay},
    {u"channel_flag_maxclients_unlimited", &I::channel_flag_maxclients_unlimited},
    {u"channel_flag_maxfamilyclients_unlimited", &I::channel_flag_maxfamilyclients_unlimited},
    {u"channel_flag_maxfamilyclients_inherited", &I::channel_flag_maxfamilyclients_inherited},
    {u"channel_filepath", &I::channel_filepath},
    {u"channel_needed_talk_power", &I::channel_needed_talk_power},
    {u"channel_forced_silence", &I::channel_forced_silence},
    {u"channel_name_phonetic", &I::channel_name_phonetic},
    {u"channel_icon_id", &I::channel_icon_id},
    {u"channel_flag_private", &I::channel_flag_private},
    {u"seconds_empty", &I::seconds_empty},
};

// "channeledit cid=...", the start of both edit forms.
std::u16string ChannelEditCommand(TQuorvelTS3& Client, std::int64_t Cid) {
  // Only the text is kept, because EditProperty and EditProperties take the start of the line as a
  // string and add the key and value pairs after it.
  return quorvel::TCommandLine(Client, u"channeledit").Param(u"cid", Cid).Text();
}

}  // namespace

// Builds the line from the six flags and runs it. It then reads one row per data entry, limited to
// the columns that the chosen switches bring.
void TQuorvelTS3::ChannelList(bool Topic, bool Flags, bool Voice, bool Limits, bool Icon, bool SecondsEmpty,
                              TChannelListResponse& Response) {
  quorvel::TCommandLine Line(*this, u"channellist");
  // The flags pair with kChannelListSwitches by position, so their order must match the table. The
  // result holds the bits of the switches that were added: Topic and Icon alone give kTopic |
  // kIcon = 1 + 16 = 17.
  const unsigned Wanted = quorvel::AppendSwitches(Line, kChannelListSwitches,
                                                  {Topic, Flags, Voice, Limits, Icon, SecondsEmpty});
  // DataEntries is taken from the client after Execute, so the command has to run before any
  // reading.
  Execute(Line);
  // With Wanted 17, the topic and icon columns are read along with the columns that carry no bit.
  // The flag, voice, limit and seconds_empty columns are skipped.
  quorvel::ReadColumns(*this, DataEntries(), Response, kChannelListColumns, Wanted);
}

void TQuorvelTS3::ChannelInfo(std::int64_t Cid, TChannelInfoResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"channelinfo").Param(u"cid", Cid));
  // ReadFields takes no entries; it reads the reply the client holds from the Execute just before.
  quorvel::ReadFields(*this, Response, kChannelInfoFields);
}

void TQuorvelTS3::ChannelFind(const std::u16string& Pattern, TChannelFindResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"channelfind").Param(u"pattern", Pattern));
  quorvel::ReadColumns(*this, DataEntries(), Response, kChannelFindColumns);
}

void TQuorvelTS3::ChannelMove(std::int64_t Cid, std::int64_t Cpid, std::int64_t Order) {
  // cid and cpid are always sent. order is sent only when it is above zero, so an Order of 0 or
  // below leaves the key off the line.
  Execute(quorvel::TCommandLine(*this, u"channelmove")
              .Param(u"cid", Cid)
              .Param(u"cpid", Cpid)
              .ParamIf(Order > 0, u"order", Order));
}

void TQuorvelTS3::ChannelCreate(const std::u16string& Name) {
  // The new channel's id is read into this local and then dropped; ChannelCreateProperties returns
  // it to the caller.
  std::int64_t Cid = 0;
  ChannelCreateProperties(Name, {}, {}, Cid);
}

void TQuorvelTS3::ChannelCreateProperty(const std::u16string& Name, const std::u16string& Key,
                                        const std::u16string& Value) {
  std::int64_t Cid = 0;
  // The one key and value are sent as single-item lists after the name.
  ChannelCreateProperties(Name, {Key}, {Value}, Cid);
}

void TQuorvelTS3::ChannelCreateProperties(const std::u16string& Name, const std::vector<std::u16string>& Keys,
                                          const std::vector<std::u16string>& Values, std::int64_t& Cid) {
  // channel_name always comes first, then Keys and Values paired by index.
  ExecuteCreate(quorvel::TCommandLine(*this, u"channelcreate").Param(u"channel_name", Name).Pairs(Keys, Values));
  // The created channel's id comes from the reply data, read under the key cid.
  Cid = ReadDataInt64(u"cid");
}

void TQuorvelTS3::ChannelDelete(std::int64_t Cid, bool Force) {
  // force is sent for both values of Force, not only when it is true.
  Execute(quorvel::TCommandLine(*this, u"channeldelete").Param(u"cid", Cid).Param(u"force", Force));
}

void TQuorvelTS3::ChannelEdit(std::int64_t Cid, const std::u16string& Key, const std::u16string& Value) {
  // Sends a single key and value behind the shared channeledit prefix; ChannelEditProperties sends
  // several.
  EditProperty(ChannelEditCommand(*this, Cid), Key, Value);
}

void TQuorvelTS3::ChannelEditProperties(std::int64_t Cid, const std::vector<std::u16string>& Keys,
                                        const std::vector<std::u16string>& Values) {
  EditProperties(ChannelEditCommand(*this, Cid), Keys, Values);
}
