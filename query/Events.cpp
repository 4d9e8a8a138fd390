// Reading typed events from notification lines, through one table per record
// and the client's virtual readers, as the command records are read.
#include "query/Events.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "query/Codec.h"
#include "query/RecordReader.h"

namespace quorvel {

// The fields of a line's first entry that every entry of the line shares
// (kLineFields), each read once through the client's readers, when an entry
// first asks for it.
struct TLineShared {
  // One line field found in the first entry. Its text and its number are each read at most once
  // and then served from the cache to every entry of the line.
  struct TField {
    std::u16string_view Key;
    std::u16string Item;  // as the first entry holds it: the bare key, or key=value
    std::optional<TSharedText> Text;
    std::optional<std::int64_t> Number;

    // ReadString sees Item, so the value is decoded just as if it stood in the entry itself; later
    // calls return the cached copy.
    const TSharedText& ReadText(TQuorvelTS3& Client) {
      if (!Text) Text = TSharedText(Client.ReadString(Key, Item));
      return *Text;
    }
    // Number cache for std::int64_t members: an entry lacking the key gets the first entry's value
    // without parsing it again.
    std::int64_t ReadNumber(TQuorvelTS3& Client) {
      if (!Number) Number = Client.ReadInt64(Key, Item);
      return *Number;
    }
  };
  // Filled in kLineFields order by the TLineEvents constructor and only read after that.
  std::vector<TField> Fields;

  // Linear search over at most eight fields, one per kLineFields key. It returns nullptr when the
  // first entry did not hold Key, which ReadEntry and Into take as no shared value.
  TField* Find(std::u16string_view Key) {
    for (TField& Field : Fields)
      if (Field.Key == Key) return &Field;
    return nullptr;
  }
};

namespace {

// Strips std::optional so that Into reads the value type of an optional member.
template <class T>
struct TValueOf {
  using Type = T;
};
template <class T>
struct TValueOf<std::optional<T>> {
  using Type = T;
};

// Splits a pointer-to-member type into its record type and member type, for Into's parameter and
// value type.
template <class Member>
struct TMemberOf;
template <class Record, class T>
struct TMemberOf<T Record::*> {
  using RecordType = Record;
  using Type = T;
};

// Where an entry's field is read from: the entry, when it holds the key (Own),
// and the value the line's entries share, when the line has one for the key
// and the entry is the first or lacks the key.
struct TFrom {
  // The entry's own items; an empty view for a name-alone line.
  std::u16string_view Entry;
  bool Own = false;
  // Null for a non-first entry that holds the key itself, so such an entry never takes that value
  // from the first entry.
  TLineShared::TField* Shared = nullptr;
};

// A value of type T read from Text.
template <class T>
T ReadValue(TQuorvelTS3& Client, std::u16string_view Key, std::u16string_view Text) {
  // A shared text is decoded by ReadString and wrapped; every other type goes through its
  // TValueReader.
  if constexpr (std::is_same_v<T, TSharedText>)
    return TSharedText(Client.ReadString(Key, Text));
  else
    return TValueReader<T>::Read(Client, Key, Text);
}

// Reads the value of Key into the member; an optional member is set only when
// the key was sent. A shared text is taken as the line holds it, for the first
// entry too (its text is the same); a shared number only for an entry that
// lacks the key, read as the item of the first entry reads alone.
template <auto Member>
void Into(TQuorvelTS3& Client, std::u16string_view Key, const TFrom& From,
          typename TMemberOf<decltype(Member)>::RecordType& Event) {
  using T = typename TValueOf<typename TMemberOf<decltype(Member)>::Type>::Type;
  // Takes the line's value when the entry lacks the key, and for a TSharedText whenever a shared
  // value exists, since the first entry's own text is that same one. A first entry's own number or
  // other value is read from the entry.
  if (From.Shared && (!From.Own || std::is_same_v<T, TSharedText>)) {
    // Text and int64 come from the cache; any other type is parsed again from the first entry's
    // item on each call.
    if constexpr (std::is_same_v<T, TSharedText>)
      Event.*Member = From.Shared->ReadText(Client);
    else if constexpr (std::is_same_v<T, std::int64_t>)
      Event.*Member = From.Shared->ReadNumber(Client);
    else
      Event.*Member = ReadValue<T>(Client, Key, From.Shared->Item);
    return;
  }
  // Reached only when the entry holds the key itself.
  Event.*Member = ReadValue<T>(Client, Key, From.Entry);
}

// One field of an event record: its key and where its value goes.
template <class Record>
struct TEventField {
  using RecordType = Record;
  // Key is looked up in the entry and matched by name against the line's shared fields.
  std::u16string_view Key;
  // Into instantiated for one member; ReadEntry calls it with the entry and the shared source.
  void (*Read)(TQuorvelTS3&, std::u16string_view, const TFrom&, Record&);
};

// The fields a server sends once per line, in its first entry, for every entry
// of it: the invoker, the reason, the channels a move went from and to, and the
// server tab. A client's or channel's own properties are never taken from
// another entry.
constexpr std::u16string_view kLineFields[] = {u"schandlerid", u"invokerid", u"invokername", u"invokeruid",
                                               u"reasonid",    u"reasonmsg", u"cfid",        u"ctid"};

// Reads every field of Record from Entry; a key Entry lacks is taken from
// Shared, as are the shared texts of the line's First entry.
template <class Record, const auto& Table>
void ReadEntry(TQuorvelTS3& Client, TLineShared& Shared, std::u16string_view Entry, bool First, TEvent& Event) {
  // emplace resets Event to a fresh Record. A key that neither the entry nor the line holds leaves
  // its member at the default, and an optional member empty.
  Record& Read = Event.emplace<Record>();
  for (const TEventField<Record>& Field : Table) {
    // Own tells whether the entry holds the key, bare or with a value.
    TFrom From{Entry, codec::FindItem(Field.Key, Entry).has_value()};
    // Only the first entry, or an entry lacking the key, looks at the line's fields; a later
    // entry's own value always wins.
    if (First || !From.Own) From.Shared = Shared.Find(Field.Key);
    if (From.Own || From.Shared) Field.Read(Client, Field.Key, From, Read);
  }
}

// The first eight keys are all line fields. The client's own properties, from clid on, are read
// from each entry alone.
const TEventField<TClientEnterViewEvent> kClientEnterViewEventFields[] = {
    {u"schandlerid", &Into<&TClientEnterViewEvent::schandlerid>},
    {u"cfid", &Into<&TClientEnterViewEvent::cfid>},
    {u"ctid", &Into<&TClientEnterViewEvent::ctid>},
    {u"reasonid", &Into<&TClientEnterViewEvent::reasonid>},
    {u"invokerid", &Into<&TClientEnterViewEvent::invokerid>},
    {u"invokername", &Into<&TClientEnterViewEvent::invokername>},
    {u"invokeruid", &Into<&TClientEnterViewEvent::invokeruid>},
    {u"reasonmsg", &Into<&TClientEnterViewEvent::reasonmsg>},
    {u"clid", &Into<&TClientEnterViewEvent::clid>},
    {u"client_unique_identifier", &Into<&TClientEnterViewEvent::client_unique_identifier>},
    {u"client_nickname", &Into<&TClientEnterViewEvent::client_nickname>},
    {u"client_database_id", &Into<&TClientEnterViewEvent::client_database_id>},
    {u"client_type", &Into<&TClientEnterViewEvent::client_type>},
    {u"client_input_muted", &Into<&TClientEnterViewEvent::client_input_muted>},
    {u"client_output_muted", &Into<&TClientEnterViewEvent::client_output_muted>},
    {u"client_outputonly_muted", &Into<&TClientEnterViewEvent::client_outputonly_muted>},
    {u"client_input_hardware", &Into<&TClientEnterViewEvent::client_input_hardware>},
    {u"client_output_hardware", &Into<&TClientEnterViewEvent::client_output_hardware>},
    {u"client_is_recording", &Into<&TClientEnterViewEvent::client_is_recording>},
    {u"client_talk_power", &Into<&TClientEnterViewEvent::client_talk_power>},
    {u"client_is_talker", &Into<&TClientEnterViewEvent::client_is_talker>},
    {u"client_is_priority_speaker", &Into<&TClientEnterViewEvent::client_is_priority_speaker>},
    {u"client_is_channel_commander", &Into<&TClientEnterViewEvent::client_is_channel_commander>},
    {u"client_away", &Into<&TClientEnterViewEvent::client_away>},
    {u"client_away_message", &Into<&TClientEnterViewEvent::client_away_message>},
    {u"client_country", &Into<&TClientEnterViewEvent::client_country>},
    {u"client_servergroups", &Into<&TClientEnterViewEvent::client_servergroups>},
    {u"client_channel_group_id", &Into<&TClientEnterViewEvent::client_channel_group_id>},
    {u"client_description", &Into<&TClientEnterViewEvent::client_description>},
};

// As in the enter record, the eight line fields come first; bantime and clid belong to each entry.
const TEventField<TClientLeftViewEvent> kClientLeftViewEventFields[] = {
    {u"schandlerid", &Into<&TClientLeftViewEvent::schandlerid>},
    {u"cfid", &Into<&TClientLeftViewEvent::cfid>},
    {u"ctid", &Into<&TClientLeftViewEvent::ctid>},
    {u"reasonid", &Into<&TClientLeftViewEvent::reasonid>},
    {u"invokerid", &Into<&TClientLeftViewEvent::invokerid>},
    {u"invokername", &Into<&TClientLeftViewEvent::invokername>},
    {u"invokeruid", &Into<&TClientLeftViewEvent::invokeruid>},
    {u"reasonmsg", &Into<&TClientLeftViewEvent::reasonmsg>},
    {u"bantime", &Into<&TClientLeftViewEvent::bantime>},
    {u"clid", &Into<&TClientLeftViewEvent::clid>},
};

// For "notifyclientmoved ctid=5 reasonid=0 clid=3|clid=4" both events get ctid 5 and reasonid 0,
// the second from the first entry's items. They get clid 3 and clid 4 from their own entries.
const TEventField<TClientMovedEvent> kClientMovedEventFields[] = {
    {u"schandlerid", &Into<&TClientMovedEvent::schandlerid>},
    {u"cfid", &Into<&TClientMovedEvent::cfid>},
    {u"ctid", &Into<&TClientMovedEvent::ctid>},
    {u"reasonid", &Into<&TClientMovedEvent::reasonid>},
    {u"invokerid", &Into<&TClientMovedEvent::invokerid>},
    {u"invokername", &Into<&TClientMovedEvent::invokername>},
    {u"invokeruid", &Into<&TClientMovedEvent::invokeruid>},
    {u"reasonmsg", &Into<&TClientMovedEvent::reasonmsg>},
    {u"clid", &Into<&TClientMovedEvent::clid>},
};

// targetmode, msg, target and timestamp are each entry's own; schandlerid and the invoker may come
// from the first entry.
const TEventField<TTextMessageEvent> kTextMessageEventFields[] = {
    {u"schandlerid", &Into<&TTextMessageEvent::schandlerid>},
    {u"targetmode", &Into<&TTextMessageEvent::targetmode>},
    {u"msg", &Into<&TTextMessageEvent::msg>},
    {u"target", &Into<&TTextMessageEvent::target>},
    {u"invokerid", &Into<&TTextMessageEvent::invokerid>},
    {u"invokername", &Into<&TTextMessageEvent::invokername>},
    {u"invokeruid", &Into<&TTextMessageEvent::invokeruid>},
    {u"timestamp", &Into<&TTextMessageEvent::timestamp>},
};

// The virtualserver_ properties are never line fields, so a later entry without them leaves them
// at their defaults.
const TEventField<TServerEditedEvent> kServerEditedEventFields[] = {
    {u"schandlerid", &Into<&TServerEditedEvent::schandlerid>},
    {u"reasonid", &Into<&TServerEditedEvent::reasonid>},
    {u"invokerid", &Into<&TServerEditedEvent::invokerid>},
    {u"invokername", &Into<&TServerEditedEvent::invokername>},
    {u"invokeruid", &Into<&TServerEditedEvent::invokeruid>},
    {u"virtualserver_name", &Into<&TServerEditedEvent::virtualserver_name>},
    {u"virtualserver_name_phonetic", &Into<&TServerEditedEvent::virtualserver_name_phonetic>},
    {u"virtualserver_welcomemessage", &Into<&TServerEditedEvent::virtualserver_welcomemessage>},
    {u"virtualserver_maxclients", &Into<&TServerEditedEvent::virtualserver_maxclients>},
    {u"virtualserver_hostmessage", &Into<&TServerEditedEvent::virtualserver_hostmessage>},
    {u"virtualserver_hostmessage_mode", &Into<&TServerEditedEvent::virtualserver_hostmessage_mode>},
    {u"virtualserver_default_server_group", &Into<&TServerEditedEvent::virtualserver_default_server_group>},
    {u"virtualserver_default_channel_group", &Into<&TServerEditedEvent::virtualserver_default_channel_group>},
    {u"virtualserver_hostbanner_url", &Into<&TServerEditedEvent::virtualserver_hostbanner_url>},
    {u"virtualserver_hostbanner_gfx_url", &Into<&TServerEditedEvent::virtualserver_hostbanner_gfx_url>},
    {u"virtualserver_hostbanner_gfx_interval", &Into<&TServerEditedEvent::virtualserver_hostbanner_gfx_interval>},
    {u"virtualserver_hostbutton_tooltip", &Into<&TServerEditedEvent::virtualserver_hostbutton_tooltip>},
    {u"virtualserver_hostbutton_url", &Into<&TServerEditedEvent::virtualserver_hostbutton_url>},
    {u"virtualserver_hostbutton_gfx_url", &Into<&TServerEditedEvent::virtualserver_hostbutton_gfx_url>},
    {u"virtualserver_icon_id", &Into<&TServerEditedEvent::virtualserver_icon_id>},
    {u"virtualserver_codec_encryption_mode", &Into<&TServerEditedEvent::virtualserver_codec_encryption_mode>},
};

// cid and every channel_ property belong to each entry; the reason and the invoker may be shared.
const TEventField<TChannelEditedEvent> kChannelEditedEventFields[] = {
    {u"schandlerid", &Into<&TChannelEditedEvent::schandlerid>},
    {u"cid", &Into<&TChannelEditedEvent::cid>},
    {u"reasonid", &Into<&TChannelEditedEvent::reasonid>},
    {u"invokerid", &Into<&TChannelEditedEvent::invokerid>},
    {u"invokername", &Into<&TChannelEditedEvent::invokername>},
    {u"invokeruid", &Into<&TChannelEditedEvent::invokeruid>},
    {u"channel_name", &Into<&TChannelEditedEvent::channel_name>},
    {u"channel_name_phonetic", &Into<&TChannelEditedEvent::channel_name_phonetic>},
    {u"channel_topic", &Into<&TChannelEditedEvent::channel_topic>},
    {u"channel_description", &Into<&TChannelEditedEvent::channel_description>},
    {u"channel_codec", &Into<&TChannelEditedEvent::channel_codec>},
    {u"channel_codec_quality", &Into<&TChannelEditedEvent::channel_codec_quality>},
    {u"channel_maxclients", &Into<&TChannelEditedEvent::channel_maxclients>},
    {u"channel_maxfamilyclients", &Into<&TChannelEditedEvent::channel_maxfamilyclients>},
    {u"channel_order", &Into<&TChannelEditedEvent::channel_order>},
    {u"channel_flag_permanent", &Into<&TChannelEditedEvent::channel_flag_permanent>},
    {u"channel_flag_semi_permanent", &Into<&TChannelEditedEvent::channel_flag_semi_permanent>},
    {u"channel_flag_default", &Into<&TChannelEditedEvent::channel_flag_default>},
    {u"channel_flag_password", &Into<&TChannelEditedEvent::channel_flag_password>},
    {u"channel_flag_maxclients_unlimited", &Into<&TChannelEditedEvent::channel_flag_maxclients_unlimited>},
    {u"channel_flag_maxfamilyclients_unlimited", &Into<&TChannelEditedEvent::channel_flag_maxfamilyclients_unlimited>},
    {u"channel_flag_maxfamilyclients_inherited", &Into<&TChannelEditedEvent::channel_flag_maxfamilyclients_inherited>},
    {u"channel_codec_latency_factor", &Into<&TChannelEditedEvent::channel_codec_latency_factor>},
    {u"channel_codec_is_unencrypted", &Into<&TChannelEditedEvent::channel_codec_is_unencrypted>},
    {u"channel_delete_delay", &Into<&TChannelEditedEvent::channel_delete_delay>},
    {u"channel_needed_talk_power", &Into<&TChannelEditedEvent::channel_needed_talk_power>},
    {u"channel_icon_id", &Into<&TChannelEditedEvent::channel_icon_id>},
};

// There is no cfid, ctid or reason here: of the line fields, only schandlerid and the invoker are
// read.
const TEventField<TChannelCreatedEvent> kChannelCreatedEventFields[] = {
    {u"schandlerid", &Into<&TChannelCreatedEvent::schandlerid>},
    {u"cid", &Into<&TChannelCreatedEvent::cid>},
    {u"cpid", &Into<&TChannelCreatedEvent::cpid>},
    {u"channel_name", &Into<&TChannelCreatedEvent::channel_name>},
    {u"channel_order", &Into<&TChannelCreatedEvent::channel_order>},
    {u"invokerid", &Into<&TChannelCreatedEvent::invokerid>},
    {u"invokername", &Into<&TChannelCreatedEvent::invokername>},
    {u"invokeruid", &Into<&TChannelCreatedEvent::invokeruid>},
    {u"channel_topic", &Into<&TChannelCreatedEvent::channel_topic>},
    {u"channel_codec", &Into<&TChannelCreatedEvent::channel_codec>},
    {u"channel_codec_quality", &Into<&TChannelCreatedEvent::channel_codec_quality>},
    {u"channel_maxclients", &Into<&TChannelCreatedEvent::channel_maxclients>},
    {u"channel_maxfamilyclients", &Into<&TChannelCreatedEvent::channel_maxfamilyclients>},
    {u"channel_flag_permanent", &Into<&TChannelCreatedEvent::channel_flag_permanent>},
    {u"channel_flag_semi_permanent", &Into<&TChannelCreatedEvent::channel_flag_semi_permanent>},
    {u"channel_flag_default", &Into<&TChannelCreatedEvent::channel_flag_default>},
    {u"channel_flag_password", &Into<&TChannelCreatedEvent::channel_flag_password>},
    {u"channel_needed_talk_power", &Into<&TChannelCreatedEvent::channel_needed_talk_power>},
    {u"channel_name_phonetic", &Into<&TChannelCreatedEvent::channel_name_phonetic>},
};

// The invoker may be shared; cid belongs to each entry.
const TEventField<TChannelDeletedEvent> kChannelDeletedEventFields[] = {
    {u"schandlerid", &Into<&TChannelDeletedEvent::schandlerid>},
    {u"invokerid", &Into<&TChannelDeletedEvent::invokerid>},
    {u"invokername", &Into<&TChannelDeletedEvent::invokername>},
    {u"invokeruid", &Into<&TChannelDeletedEvent::invokeruid>},
    {u"cid", &Into<&TChannelDeletedEvent::cid>},
};

// order and cpid belong to each entry; the reason and the invoker may be shared.
const TEventField<TChannelMovedEvent> kChannelMovedEventFields[] = {
    {u"schandlerid", &Into<&TChannelMovedEvent::schandlerid>},
    {u"cid", &Into<&TChannelMovedEvent::cid>},
    {u"cpid", &Into<&TChannelMovedEvent::cpid>},
    {u"order", &Into<&TChannelMovedEvent::order>},
    {u"reasonid", &Into<&TChannelMovedEvent::reasonid>},
    {u"invokerid", &Into<&TChannelMovedEvent::invokerid>},
    {u"invokername", &Into<&TChannelMovedEvent::invokername>},
    {u"invokeruid", &Into<&TChannelMovedEvent::invokeruid>},
};

// These two records, like the token, talk, connect and connection records below, share at most
// schandlerid with the first entry.
const TEventField<TChannelDescriptionChangedEvent> kChannelDescriptionChangedEventFields[] = {
    {u"schandlerid", &Into<&TChannelDescriptionChangedEvent::schandlerid>},
    {u"cid", &Into<&TChannelDescriptionChangedEvent::cid>},
};

const TEventField<TChannelPasswordChangedEvent> kChannelPasswordChangedEventFields[] = {
    {u"schandlerid", &Into<&TChannelPasswordChangedEvent::schandlerid>},
    {u"cid", &Into<&TChannelPasswordChangedEvent::cid>},
};

const TEventField<TTokenUsedEvent> kTokenUsedEventFields[] = {
    {u"schandlerid", &Into<&TTokenUsedEvent::schandlerid>},
    {u"clid", &Into<&TTokenUsedEvent::clid>},
    {u"cldbid", &Into<&TTokenUsedEvent::cldbid>},
    {u"cluid", &Into<&TTokenUsedEvent::cluid>},
    {u"token", &Into<&TTokenUsedEvent::token>},
    {u"tokencustomset", &Into<&TTokenUsedEvent::tokencustomset>},
    {u"token1", &Into<&TTokenUsedEvent::token1>},
    {u"token2", &Into<&TTokenUsedEvent::token2>},
};

const TEventField<TTalkStatusChangeEvent> kTalkStatusChangeEventFields[] = {
    {u"schandlerid", &Into<&TTalkStatusChangeEvent::schandlerid>},
    {u"status", &Into<&TTalkStatusChangeEvent::status>},
    {u"isreceivedwhisper", &Into<&TTalkStatusChangeEvent::isreceivedwhisper>},
    {u"clid", &Into<&TTalkStatusChangeEvent::clid>},
};

// schandlerid and the invoker may be shared; clid and the client_ properties belong to each entry.
const TEventField<TClientUpdatedEvent> kClientUpdatedEventFields[] = {
    {u"schandlerid", &Into<&TClientUpdatedEvent::schandlerid>},
    {u"clid", &Into<&TClientUpdatedEvent::clid>},
    {u"invokerid", &Into<&TClientUpdatedEvent::invokerid>},
    {u"invokername", &Into<&TClientUpdatedEvent::invokername>},
    {u"invokeruid", &Into<&TClientUpdatedEvent::invokeruid>},
    {u"client_nickname", &Into<&TClientUpdatedEvent::client_nickname>},
    {u"client_nickname_phonetic", &Into<&TClientUpdatedEvent::client_nickname_phonetic>},
    {u"client_input_muted", &Into<&TClientUpdatedEvent::client_input_muted>},
    {u"client_output_muted", &Into<&TClientUpdatedEvent::client_output_muted>},
    {u"client_outputonly_muted", &Into<&TClientUpdatedEvent::client_outputonly_muted>},
    {u"client_input_hardware", &Into<&TClientUpdatedEvent::client_input_hardware>},
    {u"client_output_hardware", &Into<&TClientUpdatedEvent::client_output_hardware>},
    {u"client_away", &Into<&TClientUpdatedEvent::client_away>},
    {u"client_away_message", &Into<&TClientUpdatedEvent::client_away_message>},
    {u"client_is_recording", &Into<&TClientUpdatedEvent::client_is_recording>},
    {u"client_talk_power", &Into<&TClientUpdatedEvent::client_talk_power>},
    {u"client_is_talker", &Into<&TClientUpdatedEvent::client_is_talker>},
    {u"client_is_priority_speaker", &Into<&TClientUpdatedEvent::client_is_priority_speaker>},
    {u"client_is_channel_commander", &Into<&TClientUpdatedEvent::client_is_channel_commander>},
    {u"client_description", &Into<&TClientUpdatedEvent::client_description>},
    {u"client_servergroups", &Into<&TClientUpdatedEvent::client_servergroups>},
    {u"client_channel_group_id", &Into<&TClientUpdatedEvent::client_channel_group_id>},
    {u"client_country", &Into<&TClientUpdatedEvent::client_country>},
    {u"client_icon_id", &Into<&TClientUpdatedEvent::client_icon_id>},
};

const TEventField<TConnectStatusChangeEvent> kConnectStatusChangeEventFields[] = {
    {u"schandlerid", &Into<&TConnectStatusChangeEvent::schandlerid>},
    {u"status", &Into<&TConnectStatusChangeEvent::status>},
    {u"error", &Into<&TConnectStatusChangeEvent::error>},
};

const TEventField<TCurrentServerConnectionChangedEvent> kCurrentServerConnectionChangedEventFields[] = {
    {u"schandlerid", &Into<&TCurrentServerConnectionChangedEvent::schandlerid>},
};

// A poke's msg belongs to each entry, unlike reasonmsg, which a line shares.
const TEventField<TClientPokeEvent> kClientPokeEventFields[] = {
    {u"schandlerid", &Into<&TClientPokeEvent::schandlerid>},
    {u"invokerid", &Into<&TClientPokeEvent::invokerid>},
    {u"invokername", &Into<&TClientPokeEvent::invokername>},
    {u"invokeruid", &Into<&TClientPokeEvent::invokeruid>},
    {u"msg", &Into<&TClientPokeEvent::msg>},
};

using TReadEntry = void (*)(TQuorvelTS3&, TLineShared&, std::u16string_view, bool, TEvent&);

// Pairs a notification name with the reader instantiated for its record and table.
struct TEventKind {
  std::u16string_view Name;
  TReadEntry Read;
};

// Searched by name, in order; a name not listed gives the index std::size(kEventKinds), which
// TLineEvents treats as unknown. A new kind's record must be one of TEvent's types, since
// ReadEntry emplaces it.
constexpr TEventKind kEventKinds[] = {
    {u"notifycliententerview", &ReadEntry<TClientEnterViewEvent, kClientEnterViewEventFields>},
    {u"notifyclientleftview", &ReadEntry<TClientLeftViewEvent, kClientLeftViewEventFields>},
    {u"notifyclientmoved", &ReadEntry<TClientMovedEvent, kClientMovedEventFields>},
    {u"notifytextmessage", &ReadEntry<TTextMessageEvent, kTextMessageEventFields>},
    {u"notifyserveredited", &ReadEntry<TServerEditedEvent, kServerEditedEventFields>},
    {u"notifychanneledited", &ReadEntry<TChannelEditedEvent, kChannelEditedEventFields>},
    {u"notifychannelcreated", &ReadEntry<TChannelCreatedEvent, kChannelCreatedEventFields>},
    {u"notifychanneldeleted", &ReadEntry<TChannelDeletedEvent, kChannelDeletedEventFields>},
    {u"notifychannelmoved", &ReadEntry<TChannelMovedEvent, kChannelMovedEventFields>},
    {u"notifychanneldescriptionchanged",
     &ReadEntry<TChannelDescriptionChangedEvent, kChannelDescriptionChangedEventFields>},
    {u"notifychannelpasswordchanged", &ReadEntry<TChannelPasswordChangedEvent, kChannelPasswordChangedEventFields>},
    {u"notifytokenused", &ReadEntry<TTokenUsedEvent, kTokenUsedEventFields>},
    {u"notifytalkstatuschange", &ReadEntry<TTalkStatusChangeEvent, kTalkStatusChangeEventFields>},
    {u"notifyclientupdated", &ReadEntry<TClientUpdatedEvent, kClientUpdatedEventFields>},
    {u"notifyconnectstatuschange", &ReadEntry<TConnectStatusChangeEvent, kConnectStatusChangeEventFields>},
    {u"notifycurrentserverconnectionchanged",
     &ReadEntry<TCurrentServerConnectionChangedEvent, kCurrentServerConnectionChangedEventFields>},
    {u"notifyclientpoke", &ReadEntry<TClientPokeEvent, kClientPokeEventFields>},
};

}  // namespace

// Finds the kind and copies the first entry's line fields into shared_ once; Next then reads the
// entries one by one from the stored notification.
TLineEvents::TLineEvents(const TNotification& Notification) : notification_(Notification) {
  // A reconnect notice has no kind or items; Next reports it from Reconnected alone.
  if (notification_.Reconnected) return;
  const auto Kind = std::find_if(std::begin(kEventKinds), std::end(kEventKinds),
                                 [&](const TEventKind& K) { return K.Name == notification_.Name; });
  // An unknown name gives the end index, kept as the marker that Next checks.
  kind_ = static_cast<std::size_t>(Kind - std::begin(kEventKinds));
  if (Kind == std::end(kEventKinds)) return;
  std::u16string_view Items = notification_.Line;
  // Drops the name and the one character after it. For "notifyclientmoved clid=3", 17 + 1 = 18
  // characters go, leaving "clid=3". The min keeps a line that is only the name from underflowing:
  // it becomes empty.
  Items.remove_prefix(std::min(Items.size(), notification_.Name.size() + 1));
  // An offset, not a view, stays valid when this object and its notification_ copy are moved or
  // copied.
  itemsStart_ = notification_.Line.size() - Items.size();
  // A line of the name alone is one event of empty fields.
  nameAlone_ = Items.empty();
  // Created for every known kind, a name-alone line included, so Next can always dereference it;
  // copies of this object share it.
  shared_ = std::make_shared<TLineShared>();
  std::size_t From = 0;
  // From is local, so the scan here leaves next_ untouched.
  const std::size_t Start = codec::NextEntry(Items, From);
  // No entry: shared_ keeps no fields.
  if (Start == Items.size()) return;
  // The first entry, cut out of Items as far as the character before From.
  const std::u16string_view First = Items.substr(Start, From - 1 - Start);
  // Each key is searched for in the first entry only; a key that only later entries hold is never
  // shared.
  for (std::u16string_view Key : kLineFields) {
    const auto Value = codec::FindItem(Key, First);
    if (!Value) continue;
    // Item is an owned string in the form that ReadString later reads: the key, or key=value.
    std::u16string& Item = shared_->Fields.emplace_back(TLineShared::TField{Key, std::u16string(Key), {}, {}}).Item;
    // A bare key stays bare: sent, and empty.
    if (codec::FindValue(Key, First)) Item.append(u"=").append(*Value);
  }
}

bool TLineEvents::Next(TQuorvelTS3& Client, TEvent& Event) {
  // After the last event, every call returns false.
  if (done_) return false;
  // A reconnect is a single event; NicknameTaken stays unset when the nickname was kept (Line
  // empty).
  if (notification_.Reconnected) {
    done_ = true;
    TReconnectedEvent Reconnected;
    if (!notification_.Line.empty()) Reconnected.NicknameTaken = notification_.Line;
    Event = std::move(Reconnected);
    return true;
  }
  // An unknown kind is a single TUnknownEvent carrying the name and the whole line.
  if (kind_ == std::size(kEventKinds)) {
    done_ = true;
    Event = TUnknownEvent{notification_.Name, notification_.Line};
    return true;
  }
  // A name-alone line yields one record. With an empty entry and no shared fields, ReadEntry reads
  // nothing, and every member keeps its default.
  if (nameAlone_) {
    done_ = true;
    kEventKinds[kind_].Read(Client, *shared_, {}, false, Event);
    return true;
  }
  const std::u16string_view Items = std::u16string_view(notification_.Line).substr(itemsStart_);
  // next_ moves past this entry here, before Read runs, so if Read throws, the next call goes on
  // with the following entry.
  const std::size_t Start = codec::NextEntry(Items, next_);
  // No entry left: the line is done, and this call yields nothing.
  if (Start == Items.size()) {
    done_ = true;
    return false;
  }
  // Only the first entry read gets First, which lets its own texts come from the shared cache.
  // first_ is cleared before Read, so it stays cleared even if Read throws.
  const bool First = std::exchange(first_, false);
  // The entry is cut as in the constructor, ending before next_.
  kEventKinds[kind_].Read(Client, *shared_, Items.substr(Start, next_ - 1 - Start), First, Event);
  return true;
}

// Collects every event that TLineEvents yields for one notification; an exception from a reader
// ends the call and drops the events read so far.
std::vector<TEvent> ReadEvents(TQuorvelTS3& Client, const TNotification& Notification) {
  std::vector<TEvent> Events;
  // The storage is taken once: a known kind makes at most one event per filled
  // entry (the first holds the name), any other line one.
  const bool Known = !Notification.Reconnected &&
                     std::any_of(std::begin(kEventKinds), std::end(kEventKinds),
                                 [&](const TEventKind& K) { return K.Name == Notification.Name; });
  Events.reserve(Known ? codec::CountEntries(Notification.Line) : 1);
  // The same reader the dispatcher keeps in hand, here driven to the end in one go.
  TLineEvents Line(Notification);
  // Next assigns or emplaces Event anew on each call, so the moved-from variable is overwritten
  // before it is used again.
  for (TEvent Event; Line.Next(Client, Event);) Events.push_back(std::move(Event));
  return Events;
}

}  // namespace quorvel
