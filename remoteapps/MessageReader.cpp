#include "remoteapps/MessageReader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <utility>

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/TextEncoding.h"
#include "remoteapps/Messages.h"

namespace quorvel::remoteapps {

namespace {

using Json = nlohmann::json;
namespace msg = messages;

[[noreturn]] void BadField(const std::string& Path) {
  throw ERemoteAppsError(platform::messages::Format(msg::kBadField, {platform::Utf16FromUtf8(Path)}));
}

// The member Key of Object; null when it is missing.
const Json& Member(const Json& Object, const char* Key) {
  static const Json kNull;
  if (!Object.is_object()) return kNull;
  auto Found = Object.find(Key);
  return Found == Object.end() ? kNull : *Found;
}

// A number, or a string of decimal digits with an optional sign; missing or
// null counts as 0.
std::int64_t Integer(const Json& Value, const std::string& Path) {
  if (Value.is_null()) return 0;
  if (Value.is_number_integer() && !Value.is_number_unsigned()) return Value.get<std::int64_t>();
  if (Value.is_number_unsigned()) {
    std::uint64_t Unsigned = Value.get<std::uint64_t>();
    if (Unsigned > static_cast<std::uint64_t>(INT64_MAX)) BadField(Path);
    return static_cast<std::int64_t>(Unsigned);
  }
  if (Value.is_string()) {
    const std::string& Text = Value.get_ref<const std::string&>();
    std::int64_t Number = 0;
    const char* End = Text.data() + Text.size();
    auto [At, Error] = std::from_chars(Text.data(), End, Number);
    if (Error == std::errc() && At == End && !Text.empty()) return Number;
  }
  BadField(Path);
}

std::u16string String(const Json& Value, const std::string& Path) {
  if (Value.is_null()) return {};
  if (!Value.is_string()) BadField(Path);
  return platform::Utf16FromUtf8(Value.get_ref<const std::string&>());
}

// The elements of an array; missing or null is none.
const Json& Array(const Json& Value, const std::string& Path) {
  static const Json kEmpty = Json::array();
  if (Value.is_null()) return kEmpty;
  if (!Value.is_array()) BadField(Path);
  return Value;
}

std::string At(const std::string& Path, std::size_t Index) {
  return Path + "[" + platform::DecimalText<char>(Index) + "]";
}

TRemoteAppsChannel ReadChannel(const Json& Value, const std::string& Path) {
  TRemoteAppsChannel Channel;
  Channel.id = Integer(Member(Value, "id"), Path + ".id");
  Channel.parentId = Integer(Member(Value, "parentId"), Path + ".parentId");
  Channel.name = String(Member(Member(Value, "properties"), "name"), Path + ".properties.name");
  return Channel;
}

TRemoteAppsClient ReadClient(const Json& Value, const std::string& Path) {
  const Json& Properties = Member(Value, "properties");
  TRemoteAppsClient Client;
  Client.id = Integer(Member(Value, "id"), Path + ".id");
  Client.channelId = Integer(Member(Value, "channelId"), Path + ".channelId");
  Client.nickname = String(Member(Properties, "nickname"), Path + ".properties.nickname");
  Client.uniqueIdentifier = String(Member(Properties, "uniqueIdentifier"), Path + ".properties.uniqueIdentifier");
  Client.type = Integer(Member(Properties, "type"), Path + ".properties.type");
  return Client;
}

TRemoteAppsConnection ReadConnection(const Json& Value, const std::string& Path) {
  if (!Value.is_object()) BadField(Path);
  TRemoteAppsConnection Connection;
  Connection.id = Integer(Member(Value, "id"), Path + ".id");
  Connection.clientId = Integer(Member(Value, "clientId"), Path + ".clientId");
  Connection.status = Integer(Member(Value, "status"), Path + ".status");
  Connection.serverName = String(Member(Member(Value, "properties"), "name"), Path + ".properties.name");

  const Json& Channels = Member(Value, "channelInfos");
  const std::string RootPath = Path + ".channelInfos.rootChannels";
  const Json& Roots = Array(Member(Channels, "rootChannels"), RootPath);
  for (std::size_t I = 0; I < Roots.size(); ++I) Connection.channels.push_back(ReadChannel(Roots[I], At(RootPath, I)));
  const Json& Subs = Member(Channels, "subChannels");
  if (!Subs.is_null() && !Subs.is_object()) BadField(Path + ".channelInfos.subChannels");
  if (Subs.is_object()) {
    for (const auto& [Parent, List] : Subs.items()) {
      const std::string SubPath = Path + ".channelInfos.subChannels." + Parent;
      const Json& Children = Array(List, SubPath);
      for (std::size_t I = 0; I < Children.size(); ++I)
        Connection.channels.push_back(ReadChannel(Children[I], At(SubPath, I)));
    }
  }

  const std::string ClientsPath = Path + ".clientInfos";
  const Json& Clients = Array(Member(Value, "clientInfos"), ClientsPath);
  for (std::size_t I = 0; I < Clients.size(); ++I)
    Connection.clients.push_back(ReadClient(Clients[I], At(ClientsPath, I)));
  return Connection;
}

TRemoteAppsSnapshot ReadSnapshot(const Json& Payload) {
  if (!Payload.is_object()) BadField("payload");
  TRemoteAppsSnapshot Snapshot;
  Snapshot.apiKey = String(Member(Payload, "apiKey"), "payload.apiKey");
  Snapshot.currentConnectionId = Integer(Member(Payload, "currentConnectionId"), "payload.currentConnectionId");
  const Json& Connections = Array(Member(Payload, "connections"), "payload.connections");
  for (std::size_t I = 0; I < Connections.size(); ++I)
    Snapshot.connections.push_back(ReadConnection(Connections[I], At("payload.connections", I)));
  return Snapshot;
}

// Far deeper than any message of the client; writing a payload back as text
// recurses once per level, so the depth is bounded.
constexpr int kMaxDepth = 64;

Json Parse(std::string_view Text) {
  bool TooDeep = false;
  auto Limit = [&TooDeep](int Depth, Json::parse_event_t, Json&) {
    if (Depth > kMaxDepth) TooDeep = true;
    return !TooDeep;
  };
  Json Value;
  try {
    Value = Json::parse(Text, Limit);
  } catch (const Json::parse_error& Failed) {
    // Not Failed.what(): it quotes the bytes it stopped at.
    throw ERemoteAppsError(platform::messages::Format(msg::kNotJson, {platform::DecimalText(Failed.byte)}));
  }
  if (TooDeep) throw ERemoteAppsError(std::u16string(msg::kTooDeep));
  return Value;
}

Json ParsePayload(std::string_view Payload) {
  Json Value = Parse(Payload);
  if (!Value.is_object()) BadField("payload");
  return Value;
}

}  // namespace

std::string AuthMessage(const TIdentity& Identity, std::u16string_view ApiKey) {
  Json Message = {{"type", "auth"},
                  {"payload",
                   {{"identifier", Identity.identifier},
                    {"version", Identity.version},
                    {"name", Identity.name},
                    {"description", Identity.description},
                    {"content", {{"apiKey", platform::Utf8FromUtf16(ApiKey)}}}}}};
  return Message.dump();
}

TMessage ReadMessage(std::string_view Text) {
  Json Value = Parse(Text);
  const Json& Type = Member(Value, "type");
  if (!Type.is_string()) throw ERemoteAppsError(std::u16string(msg::kNoType));
  TMessage Message;
  Message.type = Type.get<std::string>();
  const Json& Status = Member(Value, "status");
  if (!Status.is_null()) {
    Message.statusCode = Integer(Member(Status, "code"), "status.code");
    Message.statusMessage = String(Member(Status, "message"), "status.message");
  }
  const Json& Payload = Member(Value, "payload");
  if (Message.type == "auth") {
    if (Message.statusCode.value_or(0) == 0) Message.snapshot = ReadSnapshot(Payload);
  } else {
    Message.payload = Payload.dump();
  }
  return Message;
}

TRemoteAppsClientMoved ReadClientMoved(std::string_view Payload) {
  Json Value = ParsePayload(Payload);
  TRemoteAppsClientMoved Moved;
  Moved.connectionId = Integer(Member(Value, "connectionId"), "payload.connectionId");
  Moved.clientId = Integer(Member(Value, "clientId"), "payload.clientId");
  Moved.oldChannelId = Integer(Member(Value, "oldChannelId"), "payload.oldChannelId");
  Moved.newChannelId = Integer(Member(Value, "newChannelId"), "payload.newChannelId");
  return Moved;
}

TRemoteAppsClientUpdated ReadClientUpdated(std::string_view Payload) {
  Json Value = ParsePayload(Payload);
  const Json& Properties = Member(Value, "properties");
  TRemoteAppsClientUpdated Updated;
  Updated.connectionId = Integer(Member(Value, "connectionId"), "payload.connectionId");
  Updated.clientId = Integer(Member(Value, "clientId"), "payload.clientId");
  Updated.nickname = String(Member(Properties, "nickname"), "payload.properties.nickname");
  Updated.uniqueIdentifier = String(Member(Properties, "uniqueIdentifier"), "payload.properties.uniqueIdentifier");
  Updated.type = Integer(Member(Properties, "type"), "payload.properties.type");
  return Updated;
}

TRemoteAppsConnectStatus ReadConnectStatus(std::string_view Payload) {
  Json Value = ParsePayload(Payload);
  TRemoteAppsConnectStatus Status;
  Status.connectionId = Integer(Member(Value, "connectionId"), "payload.connectionId");
  Status.status = Integer(Member(Value, "status"), "payload.status");
  Status.error = Integer(Member(Value, "error"), "payload.error");
  return Status;
}

}  // namespace quorvel::remoteapps
