/*
 * Turns the Remote Apps client's JSON text into message records and builds the "auth" and
 * "buttonPress" texts the app sends. ReadMessage parses through the SAX handler TDomBuilder, which
 * stops at 64 open levels or once the deadline has passed (checked every 4096 values). The field
 * readers Member, Number, Flag and Text then take only the named fields, and a field of the wrong
 * kind reads as missing. An "auth" reply becomes a snapshot (ReadSnapshot, ReadConnection,
 * ReadChannelTree, ReadClient), and a pushed message becomes an event chosen by type in
 * kEventReaders. MessageType runs the lighter TTypeFinder, which keeps only the top-level "type"
 * string, so a caller can skip a message without building it.
 */
#include "remoteapps/MessageReader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <map>
#include <utility>
#include <vector>

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"
#include "remoteapps/Messages.h"

namespace quorvel::remoteapps {

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace msg = messages;

// Far deeper than any message of the client; the parse stops at the first
// level beyond it.
constexpr std::size_t kMaxDepth = 64;
// How many values are parsed between two looks at the clock.
constexpr unsigned kValuesPerClockCheck = 4096;

// Builds the value of a message from nlohmann-json's SAX events: the parse is
// linear, and it is stopped at the first level too deep and when the deadline
// passes (looked at every few thousand values).
class TDomBuilder {
 public:
  // Why the parse ended early: None while it runs or after success, Syntax from parse_error, and
  // TooDeep and Late from the depth and clock checks. Parse turns each into its exception.
  enum class TStop { None, TooDeep, Late, Syntax };

  // The builder fills Root in place through a reference, so Root must outlive it.
  TDomBuilder(Json& Root, Clock::time_point Deadline) : root_(Root), deadline_(Deadline) {}

  bool null() { return Value(nullptr); }
  bool boolean(bool V) { return Value(V); }
  bool number_integer(Json::number_integer_t V) { return Value(V); }
  bool number_unsigned(Json::number_unsigned_t V) { return Value(V); }
  bool number_float(Json::number_float_t V, const Json::string_t&) { return Value(V); }
  bool string(Json::string_t& V) { return Value(std::move(V)); }
  bool binary(Json::binary_t& V) { return Value(std::move(V)); }
  bool start_object(std::size_t) { return Open(Json::value_t::object); }
  bool key(Json::string_t& Key) {
    // operator[] creates a null member that Place fills next. A duplicate key yields the same
    // member, so its later value replaces the earlier one.
    member_ = &(*open_.back())[std::move(Key)];
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::value_t::array); }
  bool end_array() { return Close(); }
  // Returning false ends sax_parse. Position is the byte offset that Parse puts into the error
  // text.
  bool parse_error(std::size_t Position, const std::string&, const nlohmann::detail::exception&) {
    stop_ = TStop::Syntax;
    errorAt_ = Position;
    return false;
  }

  TStop Stop() const { return stop_; }
  std::size_t ErrorAt() const { return errorAt_; }

 private:
  // Puts V where the parse stands: the root, the next element of an array, or
  // the member whose key came last.
  template <class T>
  Json* Place(T&& V) {
    // With no container open, the value is the whole message.
    if (open_.empty()) {
      root_ = Json(std::forward<T>(V));
      return &root_;
    }
    Json& Parent = *open_.back();
    // Appending may move Parent's earlier elements, but Parent is innermost, so they are all
    // closed and open_ holds no pointer to them. The returned pointer lets Open record the new
    // container.
    if (Parent.is_array()) {
      Parent.push_back(Json(std::forward<T>(V)));
      return &Parent.back();
    }
    *member_ = Json(std::forward<T>(V));
    return member_;
  }

  template <class T>
  bool Value(T&& V) {
    Place(std::forward<T>(V));
    return Counted();
  }

  // The depth is checked before placing. With 64 containers open, the 65th start_object or
  // start_array stops the parse with TooDeep.
  bool Open(Json::value_t Kind) {
    if (open_.size() >= kMaxDepth) {
      stop_ = TStop::TooDeep;
      return false;
    }
    // Json built from a value_t is an empty object or array, which then becomes the innermost open
    // container.
    open_.push_back(Place(Kind));
    return Counted();
  }

  bool Close() {
    // sax_parse sends an end event only after its matching start, so open_ is not empty here.
    open_.pop_back();
    return true;
  }

  // Values and containers both count. The clock is read only at counts 4096, 8192 and so on, so up
  // to 4095 values may be parsed after the deadline has passed.
  bool Counted() {
    if (++count_ % kValuesPerClockCheck != 0 || Clock::now() < deadline_) return true;
    stop_ = TStop::Late;
    return false;
  }

  Json& root_;
  Clock::time_point deadline_;
  std::vector<Json*> open_;  // the objects and arrays not yet closed, innermost last
  Json* member_ = nullptr;
  unsigned count_ = 0;
  TStop stop_ = TStop::None;
  std::size_t errorAt_ = 0;
};

// sax_parse in its default strict mode also reports bytes after the value as a syntax error. Every
// failure not marked TooDeep or Late falls to the default branch.
Json Parse(std::string_view Text, Clock::time_point Deadline) {
  Json Value;
  TDomBuilder Builder(Value, Deadline);
  if (Json::sax_parse(Text.begin(), Text.end(), &Builder)) return Value;
  switch (Builder.Stop()) {
    case TDomBuilder::TStop::TooDeep: throw ERemoteAppsError(std::u16string(msg::kTooDeep));
    case TDomBuilder::TStop::Late: throw ERemoteAppsTimeout(std::u16string(msg::kParseTimeout));
    default:
      // Only the offset: the bytes there may be another user's private data.
      throw ERemoteAppsError(platform::messages::Format(msg::kNotJson, {platform::DecimalText(Builder.ErrorAt())}));
  }
}

// ---- Fields: each reader gives nothing for a value of another kind ----

// The member Key of Object; null when it is missing or Object is none.
const Json& Member(const Json& Object, const char* Key) {
  // A shared static null lets calls chain as Member(Member(V, "a"), "b") without copies: a missing
  // level keeps returning kNull.
  static const Json kNull;
  if (!Object.is_object()) return kNull;
  auto Found = Object.find(Key);
  return Found == Object.end() ? kNull : *Found;
}

// A number, or a string of decimal digits with an optional sign.
std::optional<std::int64_t> Number(const Json& Value) {
  // An unsigned value above INT64_MAX gives none instead of wrapping. For example,
  // 9223372036854775808 gives none.
  if (Value.is_number_unsigned()) {
    const std::uint64_t Unsigned = Value.get<std::uint64_t>();
    if (Unsigned > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(Unsigned);
  }
  if (Value.is_number_integer()) return Value.get<std::int64_t>();
  // A float is neither integer nor unsigned, so 1.5 reaches this line and gives none.
  if (!Value.is_string()) return std::nullopt;
  const std::string& Text = Value.get_ref<const std::string&>();
  std::int64_t Result = 0;
  const char* End = Text.data() + Text.size();
  // from_chars must consume the whole text: "42" gives 42, while "42x" or a value out of the int64
  // range gives none.
  auto [At, Error] = std::from_chars(Text.data(), End, Result);
  if (Error != std::errc() || At != End || Text.empty()) return std::nullopt;
  return Result;
}

// A boolean, or a number (0 false, anything else true).
std::optional<bool> Flag(const Json& Value) {
  if (Value.is_boolean()) return Value.get<bool>();
  // A digit string counts as a number here, so "0" is false and "2" is true.
  if (std::optional<std::int64_t> N = Number(Value)) return *N != 0;
  return std::nullopt;
}

// Any kind other than a JSON string gives none.
std::optional<std::u16string> Text(const Json& Value) {
  if (!Value.is_string()) return std::nullopt;
  return platform::Utf16FromUtf8(Value.get_ref<const std::string&>());
}

// Defaults for fields that a record can do without.
std::int64_t NumberOr0(const Json& Value) { return Number(Value).value_or(0); }
std::u16string TextOrEmpty(const Json& Value) { return Text(Value).value_or(std::u16string()); }

// The elements of an array; none for anything else.
const Json::array_t& Elements(const Json& Value) {
  // A shared empty array makes a range-for over a non-array run zero times.
  static const Json::array_t kNone;
  return Value.is_array() ? Value.get_ref<const Json::array_t&>() : kNone;
}

// A missing or unreadable status reads as 0. Any number is cast to the enum as it stands.
TRemoteAppsStatus Status(const Json& Value) { return static_cast<TRemoteAppsStatus>(NumberOr0(Value)); }

// ---- Records ----

std::optional<TRemoteAppsChannel> ReadChannel(const Json& Value, std::int64_t ListedUnder) {
  // Without a readable id the channel is dropped. Its parent comes from "parentId", else from
  // ListedUnder, which is the subChannels key or 0 for roots.
  std::optional<std::int64_t> Id = Number(Member(Value, "id"));
  if (!Id) return std::nullopt;
  return TRemoteAppsChannel{*Id, Number(Member(Value, "parentId")).value_or(ListedUnder),
                            TextOrEmpty(Member(Member(Value, "properties"), "name"))};
}

// The channels of "rootChannels" and "subChannels" (an object of lists by
// parent id, or one list) in tree order. A channel whose parent is not listed
// follows the tree, as does a cycle of parents.
std::vector<TRemoteAppsChannel> ReadChannelTree(const Json& Infos) {
  // Listed and Root run in parallel: Root[I] tells whether Listed[I] came from "rootChannels".
  std::vector<TRemoteAppsChannel> Listed;
  std::vector<bool> Root;
  for (const Json& Item : Elements(Member(Infos, "rootChannels"))) {
    if (std::optional<TRemoteAppsChannel> Channel = ReadChannel(Item, 0)) {
      Listed.push_back(std::move(*Channel));
      Root.push_back(true);
    }
  }
  auto AddSubs = [&](const Json& List, std::int64_t Parent) {
    for (const Json& Item : Elements(List)) {
      if (std::optional<TRemoteAppsChannel> Channel = ReadChannel(Item, Parent)) {
        Listed.push_back(std::move(*Channel));
        Root.push_back(false);
      }
    }
  };
  const Json& Subs = Member(Infos, "subChannels");
  if (Subs.is_object()) {
    // Object keys are strings, and Json(Parent) lets Number read their digits. A key such as "12"
    // becomes parent 12, while a non-numeric key becomes 0.
    for (const auto& [Parent, List] : Subs.items()) AddSubs(List, NumberOr0(Json(Parent)));
  } else {
    // With one list, each item's "parentId" decides its parent, else 0. A value that is not an
    // array adds nothing.
    AddSubs(Subs, 0);
  }

  // Children of each parent id, in listed order. Roots are left out, so a root cannot also be
  // placed as someone's child.
  std::map<std::int64_t, std::vector<std::size_t>> Children;
  for (std::size_t I = 0; I < Listed.size(); ++I)
    if (!Root[I]) Children[Listed[I].parentId].push_back(I);
  std::vector<TRemoteAppsChannel> Tree;
  Tree.reserve(Listed.size());
  std::vector<bool> Placed(Listed.size(), false);
  std::vector<std::size_t> Pending;
  // Depth-first preorder with an explicit stack. Children are pushed in reverse so they pop in
  // listed order: with root A and children B, C, Pending becomes [C, B], and the tree is A, B, B's
  // subtree, then C. Placed keeps cycles and repeats from being emitted twice.
  auto Walk = [&](std::size_t From) {
    Pending.push_back(From);
    while (!Pending.empty()) {
      const std::size_t I = Pending.back();
      Pending.pop_back();
      if (Placed[I]) continue;
      Placed[I] = true;
      Tree.push_back(Listed[I]);
      auto Found = Children.find(Listed[I].id);
      if (Found == Children.end()) continue;
      Pending.insert(Pending.end(), Found->second.rbegin(), Found->second.rend());
    }
  };
  // Root channels first, each with its subtree, in the order listed.
  for (std::size_t I = 0; I < Listed.size(); ++I)
    if (Root[I]) Walk(I);
  // Whatever no root reached follows. A channel whose parent 5 is not listed, or a set of channels
  // that are each other's parents, comes here with its unplaced descendants.
  for (std::size_t I = 0; I < Listed.size(); ++I)
    if (!Placed[I]) Walk(I);
  return Tree;
}

TRemoteAppsClientProperties ReadProperties(const Json& Properties) {
  // Each property stays optional, so an update event can tell a missing property from a false or
  // empty one. ReadClient fills in the defaults.
  return {Text(Member(Properties, "nickname")),   Text(Member(Properties, "uniqueIdentifier")),
          Number(Member(Properties, "type")),     Flag(Member(Properties, "away")),
          Flag(Member(Properties, "inputMuted")), Flag(Member(Properties, "outputMuted"))};
}

std::optional<TRemoteAppsClient> ReadClient(const Json& Value) {
  std::optional<std::int64_t> Id = Number(Member(Value, "id"));
  if (!Id) return std::nullopt;
  const TRemoteAppsClientProperties Properties = ReadProperties(Member(Value, "properties"));
  TRemoteAppsClient Client;
  Client.id = *Id;
  Client.channelId = NumberOr0(Member(Value, "channelId"));
  Client.nickname = Properties.nickname.value_or(u"");
  Client.uniqueIdentifier = Properties.uniqueIdentifier.value_or(u"");
  Client.type = Properties.type.value_or(0);
  Client.away = Properties.away.value_or(false);
  Client.inputMuted = Properties.inputMuted.value_or(false);
  Client.outputMuted = Properties.outputMuted.value_or(false);
  return Client;
}

// A tab without an id is dropped, and clients without an id are left out of it.
std::optional<TRemoteAppsConnection> ReadConnection(const Json& Value) {
  std::optional<std::int64_t> Id = Number(Member(Value, "id"));
  if (!Id) return std::nullopt;
  TRemoteAppsConnection Connection;
  Connection.id = *Id;
  Connection.clientId = NumberOr0(Member(Value, "clientId"));
  Connection.status = Status(Member(Value, "status"));
  Connection.serverName = TextOrEmpty(Member(Member(Value, "properties"), "name"));
  Connection.channels = ReadChannelTree(Member(Value, "channelInfos"));
  for (const Json& Item : Elements(Member(Value, "clientInfos")))
    if (std::optional<TRemoteAppsClient> Client = ReadClient(Item)) Connection.clients.push_back(std::move(*Client));
  return Connection;
}

// A missing key, connection id or list gives empty, 0 or no connections, never an error.
TRemoteAppsSnapshot ReadSnapshot(const Json& Payload) {
  TRemoteAppsSnapshot Snapshot;
  Snapshot.apiKey = TextOrEmpty(Member(Payload, "apiKey"));
  Snapshot.currentConnectionId = NumberOr0(Member(Payload, "currentConnectionId"));
  for (const Json& Item : Elements(Member(Payload, "connections")))
    if (std::optional<TRemoteAppsConnection> Connection = ReadConnection(Item))
      Snapshot.connections.push_back(std::move(*Connection));
  return Snapshot;
}

// ---- Events: none when a needed id cannot be read ----

// The tab and the client an event is about.
bool ReadIds(const Json& Payload, std::int64_t& ConnectionId, std::int64_t* ClientId) {
  std::optional<std::int64_t> Connection = Number(Member(Payload, "connectionId"));
  std::optional<std::int64_t> Client = ClientId ? Number(Member(Payload, "clientId")) : std::optional<std::int64_t>(0);
  if (!Connection || !Client) return false;
  ConnectionId = *Connection;
  if (ClientId) *ClientId = *Client;
  return true;
}

std::optional<TRemoteAppsEvent> ReadClientMoved(const Json& P) {
  TRemoteAppsClientMovedEvent E;
  if (!ReadIds(P, E.connectionId, &E.clientId)) return std::nullopt;
  E.oldChannelId = NumberOr0(Member(P, "oldChannelId"));
  E.newChannelId = NumberOr0(Member(P, "newChannelId"));
  E.properties = ReadProperties(Member(P, "properties"));
  return E;
}

std::optional<TRemoteAppsEvent> ReadClientPropertiesUpdated(const Json& P) {
  TRemoteAppsClientPropertiesUpdatedEvent E;
  if (!ReadIds(P, E.connectionId, &E.clientId)) return std::nullopt;
  E.properties = ReadProperties(Member(P, "properties"));
  return E;
}

std::optional<TRemoteAppsEvent> ReadSelfPropertyUpdated(const Json& P) {
  TRemoteAppsClientSelfPropertyUpdatedEvent E;
  const Json& Name = Member(P, "flag");
  // This event needs the flag name as text. Unlike the other texts, it stays UTF-8.
  if (!ReadIds(P, E.connectionId, nullptr) || !Name.is_string()) return std::nullopt;
  E.flag = Name.get<std::string>();
  E.newValue = Flag(Member(P, "newValue"));
  E.oldValue = Flag(Member(P, "oldValue"));
  return E;
}

std::optional<TRemoteAppsEvent> ReadTalkStatus(const Json& P) {
  TRemoteAppsTalkStatusChangedEvent E;
  if (!ReadIds(P, E.connectionId, &E.clientId)) return std::nullopt;
  // Any status number is cast as it stands. A missing status is 0.
  E.status = static_cast<TRemoteAppsTalkStatus>(NumberOr0(Member(P, "status")));
  E.isWhisper = Flag(Member(P, "isWhisper")).value_or(false);
  return E;
}

std::optional<TRemoteAppsEvent> ReadConnectStatus(const Json& P) {
  TRemoteAppsConnectStatusChangedEvent E;
  if (!ReadIds(P, E.connectionId, nullptr)) return std::nullopt;
  E.status = Status(Member(P, "status"));
  E.error = NumberOr0(Member(P, "error"));
  // This stays optional: a missing "info" or client id gives none.
  E.clientId = Number(Member(Member(P, "info"), "clientId"));
  return E;
}

std::optional<TRemoteAppsEvent> ReadTextMessage(const Json& P) {
  TRemoteAppsTextMessageEvent E;
  if (!ReadIds(P, E.connectionId, nullptr)) return std::nullopt;
  const Json& Invoker = Member(P, "invoker");
  E.invokerId = NumberOr0(Member(Invoker, "id"));
  E.invokerNickname = TextOrEmpty(Member(Invoker, "nickname"));
  E.invokerUniqueIdentifier = TextOrEmpty(Member(Invoker, "uid"));
  E.message = TextOrEmpty(Member(P, "message"));
  E.targetId = NumberOr0(Member(P, "targetId"));
  E.targetMode = NumberOr0(Member(P, "targetMode"));
  return E;
}

std::optional<TRemoteAppsEvent> ReadChannels(const Json& P) {
  TRemoteAppsChannelsEvent E;
  if (!ReadIds(P, E.connectionId, nullptr)) return std::nullopt;
  E.channels = ReadChannelTree(Member(P, "info"));
  return E;
}

using TEventReader = std::optional<TRemoteAppsEvent> (*)(const Json&);

// Maps a pushed message's "type" to its reader. A reader's none makes ReadEvent fall back to an
// unknown event.
const std::map<std::string, TEventReader, std::less<>> kEventReaders = {
    {"clientMoved", ReadClientMoved},
    {"clientPropertiesUpdated", ReadClientPropertiesUpdated},
    {"clientSelfPropertyUpdated", ReadSelfPropertyUpdated},
    {"talkStatusChanged", ReadTalkStatus},
    {"connectStatusChanged", ReadConnectStatus},
    {"textMessage", ReadTextMessage},
    {"channels", ReadChannels},
};

// An unknown type, or a known one whose needed ids cannot be read, keeps the type and the payload
// as compact JSON. The replace handler writes invalid UTF-8 as U+FFFD instead of throwing.
TRemoteAppsEvent ReadEvent(const std::string& Type, const Json& Payload) {
  auto Reader = kEventReaders.find(Type);
  if (Reader != kEventReaders.end())
    if (std::optional<TRemoteAppsEvent> Event = Reader->second(Payload)) return std::move(*Event);
  return TRemoteAppsUnknownEvent{Type, Payload.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

// Finds the top level's "type" and keeps nothing else of the message.
class TTypeFinder : public Json::json_sax_t {
 public:
  std::optional<std::string> Type;

  bool null() override { return Scalar(); }
  bool boolean(bool) override { return Scalar(); }
  bool number_integer(number_integer_t) override { return Scalar(); }
  bool number_unsigned(number_unsigned_t) override { return Scalar(); }
  bool number_float(number_float_t, const string_t&) override { return Scalar(); }
  bool string(string_t& Text) override {
    // Only a string that directly follows the top-level key "type" is taken. A later top-level
    // "type" string replaces it.
    if (depth_ == 1 && typeNext_) Type = Text;
    return Scalar();
  }
  bool binary(binary_t&) override { return Scalar(); }
  bool start_object(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool key(string_t& Key) override {
    typeNext_ = depth_ == 1 && Key == "type";
    return true;
  }
  // Returning false makes sax_parse return false, so MessageType gives none.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  static constexpr int kDeepest = 64;

  // Every value clears typeNext_, so "type": 5 followed by another string member takes nothing. A
  // bare top-level scalar stops the parse.
  bool Scalar() {
    typeNext_ = false;
    return depth_ > 0;
  }
  bool Open(bool Object) {
    typeNext_ = false;
    // A top-level array stops at once. Nesting beyond 64 levels stops as well.
    if (depth_ == 0 && !Object) return false;
    return ++depth_ <= kDeepest;
  }
  bool Close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool typeNext_ = false;
};

}  // namespace

// The whole text must parse: a syntax error after a valid "type" still gives none. A well-formed
// object without a string "type" also gives none.
std::optional<std::string> MessageType(std::string_view Text) {
  TTypeFinder Finder;
  if (!Json::sax_parse(Text.begin(), Text.end(), &Finder)) return std::nullopt;
  return std::move(Finder.Type);
}

// The key goes out as UTF-8, and the message is dumped compactly with invalid UTF-8 replaced
// rather than thrown.
std::string AuthMessage(const TRemoteAppsIdentity& Identity, std::u16string_view ApiKey) {
  Json Message = {{"type", "auth"},
                  {"payload",
                   {{"identifier", Identity.Identifier},
                    {"version", Identity.Version},
                    {"name", Identity.Name},
                    {"description", Identity.Description},
                    {"content", {{"apiKey", platform::Utf8FromUtf16(ApiKey)}}}}}};
  return Message.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string ButtonPressMessage(std::u16string_view Button, bool Pressed) {
  Json Message = {{"type", "buttonPress"},
                  {"payload", {{"button", platform::Utf8FromUtf16(Button)}, {"state", Pressed}}}};
  return Message.dump();
}

// Parse throws for syntax, depth and deadline. A top level that is not an object makes Member give
// null, which fails the type check.
TMessage ReadMessage(std::string_view Text, Clock::time_point Deadline) {
  const Json Value = Parse(Text, Deadline);
  const Json& Type = Member(Value, "type");
  if (!Type.is_string()) throw ERemoteAppsError(std::u16string(msg::kNoType));
  TMessage Message;
  Message.type = Type.get<std::string>();
  const Json& Status = Member(Value, "status");
  const Json& Payload = Member(Value, "payload");
  // Pushed messages carry no status; replies do, "auth" perhaps not always.
  if (Status.is_null() && Message.type != "auth") {
    Message.event = ReadEvent(Message.type, Payload);
    return Message;
  }
  const Json& Code = Member(Status, "code");
  // A status without "code" counts as 0, success; a code that is not a number gives none. For
  // example, {"status":{}} gives 0, and {"status":{"code":"x"}} throws kBadField.
  Message.statusCode = Code.is_null() ? 0 : Number(Code);
  if (!Message.statusCode) throw ERemoteAppsError(platform::messages::Format(msg::kBadField, {u"status.code"}));
  // The client's text goes into error messages: no control characters.
  Message.statusMessage = platform::WithoutControls(TextOrEmpty(Member(Status, "message")));
  // An "auth" message without any status also lands here: Member of null gives null, so the code
  // reads as 0 and the snapshot is read.
  if (Message.type == "auth" && *Message.statusCode == 0) Message.snapshot = ReadSnapshot(Payload);
  return Message;
}

}  // namespace quorvel::remoteapps
