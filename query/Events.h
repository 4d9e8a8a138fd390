// Typed events: the notifications of both query interfaces as records, one per
// entry of a notification line, read through the client's virtual readers.
//
// Field names are the wire keys. A field the server sends only sometimes (the
// invoker, a reason message, a ban time) or only when it changed (the edited and
// updated events) is a std::optional: empty when the key was not sent, holding
// 0 or empty text when it was sent so (a bare key is sent and empty).
// schandlerid is sent by ClientQuery only. The texts that all entries of a
// line share (the invoker's name and unique id, the reason message) are
// TSharedText: held once for the line, however many events it makes.
#ifndef QUORVEL_QUERY_EVENTS_H_
#define QUORVEL_QUERY_EVENTS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Export.h"
#include "query/ClientDeclaration.h"
#include "query/CoreRecords.h"

namespace quorvel {

template <class T>
using TSent = std::optional<T>;

// A text that the events of one notification line share, such as the invoker's
// name of a move of many clients: every event refers to the one copy. It reads
// as the const std::u16string it holds: it converts to that and to
// std::u16string_view, compares with text, and has the string's size, empty,
// data, c_str, begin, end and []; a std::u16string, a view or a literal
// assigns to it.
class TSharedText {
 public:
  TSharedText() = default;
  TSharedText(std::u16string Value) : text_(std::make_shared<const std::u16string>(std::move(Value))) {}
  TSharedText(std::u16string_view Value) : TSharedText(std::u16string(Value)) {}
  TSharedText(const char16_t* Value) : TSharedText(std::u16string(Value)) {}

  const std::u16string& Text() const { return text_ ? *text_ : Empty(); }
  operator const std::u16string&() const { return Text(); }
  operator std::u16string_view() const { return Text(); }

  std::size_t size() const { return Text().size(); }
  bool empty() const { return Text().empty(); }
  const char16_t* data() const { return Text().data(); }
  const char16_t* c_str() const { return Text().c_str(); }
  std::u16string::const_iterator begin() const { return Text().begin(); }
  std::u16string::const_iterator end() const { return Text().end(); }
  char16_t operator[](std::size_t Index) const { return Text()[Index]; }

  friend bool operator==(const TSharedText& A, const TSharedText& B) { return A.Text() == B.Text(); }
  friend bool operator==(const TSharedText& A, const std::u16string& B) { return A.Text() == B; }
  friend bool operator==(const TSharedText& A, std::u16string_view B) { return A.Text() == B; }
  friend bool operator==(const TSharedText& A, const char16_t* B) { return A.Text() == B; }

 private:
  static const std::u16string& Empty() {
    static const std::u16string kEmpty;
    return kEmpty;
  }
  std::shared_ptr<const std::u16string> text_;  // empty for the empty text
};

// "notifycliententerview": a client came into view.
struct TClientEnterViewEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t cfid = 0;
  std::int64_t ctid = 0;
  std::int64_t reasonid = 0;
  TSent<std::int64_t> invokerid{};
  TSent<TSharedText> invokername{};
  TSent<TSharedText> invokeruid{};
  TSent<TSharedText> reasonmsg{};
  std::int64_t clid = 0;
  std::u16string client_unique_identifier{};
  std::u16string client_nickname{};
  std::int64_t client_database_id = 0;
  std::int64_t client_type = 0;
  bool client_input_muted = false;
  bool client_output_muted = false;
  bool client_outputonly_muted = false;
  bool client_input_hardware = false;
  bool client_output_hardware = false;
  bool client_is_recording = false;
  std::int64_t client_talk_power = 0;
  bool client_is_talker = false;
  bool client_is_priority_speaker = false;
  bool client_is_channel_commander = false;
  bool client_away = false;
  std::u16string client_away_message{};
  std::u16string client_country{};
  std::vector<std::int64_t> client_servergroups{};
  std::int64_t client_channel_group_id = 0;
  std::u16string client_description{};
  friend bool operator==(const TClientEnterViewEvent&, const TClientEnterViewEvent&) = default;
};

// "notifyclientleftview": a client left the view (ctid 0: the server).
struct TClientLeftViewEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t cfid = 0;
  std::int64_t ctid = 0;
  std::int64_t reasonid = 0;
  TSent<std::int64_t> invokerid{};
  TSent<TSharedText> invokername{};
  TSent<TSharedText> invokeruid{};
  TSent<TSharedText> reasonmsg{};
  TSent<std::int64_t> bantime{};
  std::int64_t clid = 0;
  friend bool operator==(const TClientLeftViewEvent&, const TClientLeftViewEvent&) = default;
};

// "notifyclientmoved": one event per moved client.
struct TClientMovedEvent {
  TSent<std::int64_t> schandlerid{};
  TSent<std::int64_t> cfid{};
  std::int64_t ctid = 0;
  std::int64_t reasonid = 0;
  TSent<std::int64_t> invokerid{};
  TSent<TSharedText> invokername{};
  TSent<TSharedText> invokeruid{};
  TSent<TSharedText> reasonmsg{};
  std::int64_t clid = 0;
  friend bool operator==(const TClientMovedEvent&, const TClientMovedEvent&) = default;
};

// "notifytextmessage": targetmode 1 private (target set), 2 channel, 3 server.
struct TTextMessageEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t targetmode = 0;
  std::u16string msg{};
  TSent<std::int64_t> target{};
  std::int64_t invokerid = 0;
  TSharedText invokername{};
  TSent<TSharedText> invokeruid{};
  TSent<std::int64_t> timestamp{};
  friend bool operator==(const TTextMessageEvent&, const TTextMessageEvent&) = default;
};

// "notifyserveredited": the changed virtual server settings only.
struct TServerEditedEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t reasonid = 0;
  TSent<std::int64_t> invokerid{};
  TSent<TSharedText> invokername{};
  TSent<TSharedText> invokeruid{};
  TSent<std::u16string> virtualserver_name{};
  TSent<std::u16string> virtualserver_name_phonetic{};
  TSent<std::u16string> virtualserver_welcomemessage{};
  TSent<std::int64_t> virtualserver_maxclients{};
  TSent<std::u16string> virtualserver_hostmessage{};
  TSent<std::int64_t> virtualserver_hostmessage_mode{};
  TSent<std::int64_t> virtualserver_default_server_group{};
  TSent<std::int64_t> virtualserver_default_channel_group{};
  TSent<std::u16string> virtualserver_hostbanner_url{};
  TSent<std::u16string> virtualserver_hostbanner_gfx_url{};
  TSent<std::int64_t> virtualserver_hostbanner_gfx_interval{};
  TSent<std::u16string> virtualserver_hostbutton_tooltip{};
  TSent<std::u16string> virtualserver_hostbutton_url{};
  TSent<std::u16string> virtualserver_hostbutton_gfx_url{};
  TSent<std::int64_t> virtualserver_icon_id{};
  TSent<std::int64_t> virtualserver_codec_encryption_mode{};
  friend bool operator==(const TServerEditedEvent&, const TServerEditedEvent&) = default;
};

// "notifychanneledited": the changed channel settings only.
struct TChannelEditedEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t cid = 0;
  std::int64_t reasonid = 0;
  TSent<std::int64_t> invokerid{};
  TSent<TSharedText> invokername{};
  TSent<TSharedText> invokeruid{};
  TSent<std::u16string> channel_name{};
  TSent<std::u16string> channel_name_phonetic{};
  TSent<std::u16string> channel_topic{};
  TSent<std::u16string> channel_description{};
  TSent<std::int64_t> channel_codec{};
  TSent<std::int64_t> channel_codec_quality{};
  TSent<std::int64_t> channel_maxclients{};
  TSent<std::int64_t> channel_maxfamilyclients{};
  TSent<std::int64_t> channel_order{};
  TSent<bool> channel_flag_permanent{};
  TSent<bool> channel_flag_semi_permanent{};
  TSent<bool> channel_flag_default{};
  TSent<bool> channel_flag_password{};
  TSent<bool> channel_flag_maxclients_unlimited{};
  TSent<bool> channel_flag_maxfamilyclients_unlimited{};
  TSent<bool> channel_flag_maxfamilyclients_inherited{};
  TSent<std::int64_t> channel_codec_latency_factor{};
  TSent<bool> channel_codec_is_unencrypted{};
  TSent<std::int64_t> channel_delete_delay{};
  TSent<std::int64_t> channel_needed_talk_power{};
  TSent<std::int64_t> channel_icon_id{};
  friend bool operator==(const TChannelEditedEvent&, const TChannelEditedEvent&) = default;
};

// "notifychannelcreated".
struct TChannelCreatedEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t cid = 0;
  std::int64_t cpid = 0;
  std::u16string channel_name{};
  std::int64_t channel_order = 0;
  std::int64_t invokerid = 0;
  TSharedText invokername{};
  TSent<TSharedText> invokeruid{};
  TSent<std::u16string> channel_topic{};
  TSent<std::int64_t> channel_codec{};
  TSent<std::int64_t> channel_codec_quality{};
  TSent<std::int64_t> channel_maxclients{};
  TSent<std::int64_t> channel_maxfamilyclients{};
  TSent<bool> channel_flag_permanent{};
  TSent<bool> channel_flag_semi_permanent{};
  TSent<bool> channel_flag_default{};
  TSent<bool> channel_flag_password{};
  TSent<std::int64_t> channel_needed_talk_power{};
  TSent<std::u16string> channel_name_phonetic{};
  friend bool operator==(const TChannelCreatedEvent&, const TChannelCreatedEvent&) = default;
};

// "notifychanneldeleted" (invokerid 0, invokername "Server": a temporary channel
// emptied).
struct TChannelDeletedEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t invokerid = 0;
  TSharedText invokername{};
  TSent<TSharedText> invokeruid{};
  std::int64_t cid = 0;
  friend bool operator==(const TChannelDeletedEvent&, const TChannelDeletedEvent&) = default;
};

// "notifychannelmoved": order is the channel it now sorts after.
struct TChannelMovedEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t cid = 0;
  std::int64_t cpid = 0;
  std::int64_t order = 0;
  std::int64_t reasonid = 0;
  TSent<std::int64_t> invokerid{};
  TSent<TSharedText> invokername{};
  TSent<TSharedText> invokeruid{};
  friend bool operator==(const TChannelMovedEvent&, const TChannelMovedEvent&) = default;
};

// "notifychanneldescriptionchanged".
struct TChannelDescriptionChangedEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t cid = 0;
  friend bool operator==(const TChannelDescriptionChangedEvent&, const TChannelDescriptionChangedEvent&) = default;
};

// "notifychannelpasswordchanged".
struct TChannelPasswordChangedEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t cid = 0;
  friend bool operator==(const TChannelPasswordChangedEvent&, const TChannelPasswordChangedEvent&) = default;
};

// "notifytokenused": token1 is the group, token2 the channel (0 for a server group).
struct TTokenUsedEvent {
  TSent<std::int64_t> schandlerid{};
  std::int64_t clid = 0;
  std::int64_t cldbid = 0;
  std::u16string cluid{};
  std::u16string token{};
  std::u16string tokencustomset{};
  std::int64_t token1 = 0;
  std::int64_t token2 = 0;
  friend bool operator==(const TTokenUsedEvent&, const TTokenUsedEvent&) = default;
};

// "notifytalkstatuschange" (ClientQuery): status 0 silent, 1 talking, 2 talking while muted.
struct TTalkStatusChangeEvent {
  std::int64_t schandlerid = 0;
  std::int64_t status = 0;
  bool isreceivedwhisper = false;
  std::int64_t clid = 0;
  friend bool operator==(const TTalkStatusChangeEvent&, const TTalkStatusChangeEvent&) = default;
};

// "notifyclientupdated" (ClientQuery): the changed client properties only.
struct TClientUpdatedEvent {
  std::int64_t schandlerid = 0;
  std::int64_t clid = 0;
  TSent<std::int64_t> invokerid{};
  TSent<TSharedText> invokername{};
  TSent<TSharedText> invokeruid{};
  TSent<std::u16string> client_nickname{};
  TSent<std::u16string> client_nickname_phonetic{};
  TSent<bool> client_input_muted{};
  TSent<bool> client_output_muted{};
  TSent<bool> client_outputonly_muted{};
  TSent<bool> client_input_hardware{};
  TSent<bool> client_output_hardware{};
  TSent<bool> client_away{};
  TSent<std::u16string> client_away_message{};
  TSent<bool> client_is_recording{};
  TSent<std::int64_t> client_talk_power{};
  TSent<bool> client_is_talker{};
  TSent<bool> client_is_priority_speaker{};
  TSent<bool> client_is_channel_commander{};
  TSent<std::u16string> client_description{};
  TSent<std::vector<std::int64_t>> client_servergroups{};
  TSent<std::int64_t> client_channel_group_id{};
  TSent<std::u16string> client_country{};
  TSent<std::int64_t> client_icon_id{};
  friend bool operator==(const TClientUpdatedEvent&, const TClientUpdatedEvent&) = default;
};

// "notifyconnectstatuschange" (ClientQuery): status as a word ("disconnected",
// "connecting", "connected", "connection_establishing", "connection_established");
// error with "disconnected".
struct TConnectStatusChangeEvent {
  std::int64_t schandlerid = 0;
  std::u16string status{};
  TSent<std::int64_t> error{};
  friend bool operator==(const TConnectStatusChangeEvent&, const TConnectStatusChangeEvent&) = default;
};

// "notifycurrentserverconnectionchanged" (ClientQuery): the tab the user switched to.
struct TCurrentServerConnectionChangedEvent {
  std::int64_t schandlerid = 0;
  friend bool operator==(const TCurrentServerConnectionChangedEvent&,
                         const TCurrentServerConnectionChangedEvent&) = default;
};

// "notifyclientpoke" (ClientQuery).
struct TClientPokeEvent {
  std::int64_t schandlerid = 0;
  std::int64_t invokerid = 0;
  TSharedText invokername{};
  TSharedText invokeruid{};
  std::u16string msg{};
  friend bool operator==(const TClientPokeEvent&, const TClientPokeEvent&) = default;
};

// Any other notification, as it came.
struct TUnknownEvent {
  std::u16string Name{};
  std::u16string Line{};
  friend bool operator==(const TUnknownEvent&, const TUnknownEvent&) = default;
};

// The client's own notice, in order with the server's events: the connection
// was lost and opened again by itself (SetAutoReconnect), and every step of the
// remembered session has been replayed. Events may have been missed meanwhile, so
// a bot reads the state it needs again.
struct TReconnectedEvent {
  // The nickname taken in place of the remembered one, which another client
  // (the old session's ghost) still held after a minute; empty when it was kept.
  std::optional<std::u16string> NicknameTaken{};
  friend bool operator==(const TReconnectedEvent&, const TReconnectedEvent&) = default;
};

using TEvent = std::variant<TClientEnterViewEvent, TClientLeftViewEvent, TClientMovedEvent, TTextMessageEvent,
                            TServerEditedEvent, TChannelEditedEvent, TChannelCreatedEvent, TChannelDeletedEvent,
                            TChannelMovedEvent, TChannelDescriptionChangedEvent, TChannelPasswordChangedEvent,
                            TTokenUsedEvent, TTalkStatusChangeEvent, TClientUpdatedEvent, TConnectStatusChangeEvent,
                            TCurrentServerConnectionChangedEvent, TClientPokeEvent, TReconnectedEvent, TUnknownEvent>;

// What the entries of one line share, read once (Events.cpp).
struct TLineShared;

// The events of one notification line, read one entry at a time, so that a line
// of many entries never costs more than one event at once. Every entry takes
// from the line's first entry the fields a server sends once per line (the
// invoker's, reasonid, reasonmsg, cfid, ctid, schandlerid) when it lacks them,
// and nothing else; the texts among them are read once and shared. An empty entry (between two "|") makes no event; a
// line of the name alone makes one event of empty fields; a notification of another kind makes one TUnknownEvent, and
// the client's reconnect notice one TReconnectedEvent.
class QUORVEL_API TLineEvents {
 public:
  explicit TLineEvents(const TNotification& Notification);
  // Reads the line's next event into Event through Client's virtual readers
  // (nothing from the connection); false when none is left. Throws
  // EConvertError for a group id list that is not one; the line then goes on
  // with its next entry.
  bool Next(TQuorvelTS3& Client, TEvent& Event);

 private:
  TNotification notification_;
  std::size_t kind_ = 0;                 // which kind of event the line holds
  std::size_t itemsStart_ = 0;           // where the entries begin in the line
  std::size_t next_ = 0;                 // where the next entry is looked for, from itemsStart_
  std::shared_ptr<TLineShared> shared_;  // the line's fields of the first entry
  bool first_ = true;                    // the next entry is the line's first
  bool nameAlone_ = false;
  bool done_ = false;
};

// Every event of the notification's line, as TLineEvents reads them.
QUORVEL_API std::vector<TEvent> ReadEvents(TQuorvelTS3& Client, const TNotification& Notification);

}  // namespace quorvel

#endif  // QUORVEL_QUERY_EVENTS_H_
