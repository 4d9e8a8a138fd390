// The Remote Apps client against a fake TeamSpeak 5/6 client: a real WebSocket
// server on 127.0.0.1 (tests/FakeRemoteAppsServer.h), scripted per case; and the
// message reader on its own.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/LogFile.h"
#include "platform/TextEncoding.h"
#include "remoteapps/MessageReader.h"
#include "remoteapps/RemoteApps.h"
#include "tests/FakeQueryServer.h"
#include "tests/FakeRemoteAppsServer.h"
#include "tests/RemoteAppsSamples.h"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

std::u16string U(const std::string& Utf8) { return platform::Utf16FromUtf8(Utf8); }

TRemoteAppsConnection Tab(std::int64_t Id, std::int64_t Status, const std::string& Name,
                          std::vector<TRemoteAppsClient> Clients) {
  return {Id, 30, Status, U(Name), std::move(Clients), {{1, 0, u"Lobby"}, {23, 1, u"Talk"}}};
}

TRemoteAppsClient Client(std::int64_t Id, std::int64_t Channel, const std::string& Nickname) {
  return {Id, Channel, U(Nickname), U("uid-" + Nickname + "="), 0};
}

// What TwoTabs gives.
TRemoteAppsSnapshot TwoTabsSnapshot(const std::string& Key, std::int64_t Current) {
  return {U(Key),
          Current,
          {Tab(2, 4, "Home", {Client(30, 23, "Anna"), Client(31, 1, "Ben \xC3\x9C")}),
           Tab(3, 4, "Work", {Client(5, 1, "Carla")})}};
}

// ---- The reader ----

TEST(RemoteAppsReaderTest, ReadsTheSnapshotOfTheAuthReply) {
  remoteapps::TMessage Message = remoteapps::ReadMessage(AuthReply(TwoTabs(kGrantedKey, "2")));
  EXPECT_EQ(Message.type, "auth");
  EXPECT_EQ(Message.statusCode, 0);
  EXPECT_EQ(Message.payload, "") << "the auth payload holds private data and is not kept";
  ASSERT_TRUE(Message.snapshot);
  EXPECT_EQ(*Message.snapshot, TwoTabsSnapshot(kGrantedKey, 2));
}

TEST(RemoteAppsReaderTest, ReadsIdsGivenAsStrings) {
  const std::string Payload = SnapshotPayload(
      kGrantedKey, "\"2\"",
      ConnectionInfo("\"2\"", 4, "Home",
                     ClientInfo("\"30\"", "\"23\"", "Anna") + "," + ClientInfo("31", "\"1\"", "Ben \xC3\x9C")) +
          "," + ConnectionInfo("\"3\"", 4, "Work", ClientInfo("\"5\"", "1", "Carla")));
  EXPECT_EQ(*remoteapps::ReadMessage(AuthReply(Payload)).snapshot, TwoTabsSnapshot(kGrantedKey, 2));
}

struct ReaderCase {
  std::string Name;
  std::string Message;
  std::string Error;  // empty: read without error
};

class RemoteAppsReaderErrorTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(RemoteAppsReaderErrorTest, RefusesWhatIsNoMessage) {
  const ReaderCase& Case = GetParam();
  if (Case.Error.empty()) {
    EXPECT_NO_THROW(remoteapps::ReadMessage(Case.Message));
    return;
  }
  try {
    remoteapps::ReadMessage(Case.Message);
    ADD_FAILURE() << "no error";
  } catch (const ERemoteAppsError& Failed) {
    EXPECT_EQ(platform::Utf8FromUtf16(Failed.Message()), Case.Error);
    EXPECT_THAT(Failed.what(), Not(HasSubstr(kSecretToken)));
  }
}

const std::string kBadField = " in einer Nachricht des TeamSpeak Clients hat nicht die erwartete Form.";

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteAppsReaderErrorTest,
    ::testing::Values(
        ReaderCase{"NotJson", "{\"type\":\"" + kSecretToken,
                   "Eine Nachricht des TeamSpeak Clients ist kein gültiges JSON in UTF-8 (Fehler bei Byte 28)."},
        ReaderCase{"NotUtf8", "{\"type\":\"log\",\"payload\":\"\xC3(\"}",
                   "Eine Nachricht des TeamSpeak Clients ist kein gültiges JSON in UTF-8 (Fehler bei Byte 27)."},
        ReaderCase{"NoObject", "[1,2]", "Eine Nachricht des TeamSpeak Clients ist kein JSON-Objekt mit einem Typ."},
        ReaderCase{"NoType", "{\"payload\":{}}",
                   "Eine Nachricht des TeamSpeak Clients ist kein JSON-Objekt mit einem Typ."},
        ReaderCase{"TooDeep", std::string(200, '[') + std::string(200, ']'),
                   "Eine Nachricht des TeamSpeak Clients ist tiefer verschachtelt als erlaubt."},
        ReaderCase{"IdNotANumber", AuthReply(SnapshotPayload("k", "2", ConnectionInfo("\"two\"", 4, "Home", ""))),
                   "Das Feld payload.connections[0].id" + kBadField},
        ReaderCase{"NicknameNotText",
                   AuthReply(R"({"connections":[{"id":2,"clientInfos":[{"id":1,"properties":{"nickname":5}}]}]})"),
                   "Das Feld payload.connections[0].clientInfos[0].properties.nickname" + kBadField},
        ReaderCase{"IdTooLarge", AuthReply(SnapshotPayload("k", "18446744073709551615", "")),
                   "Das Feld payload.currentConnectionId" + kBadField},
        ReaderCase{"ConnectionsNotAList", AuthReply(R"({"connections":{}})"),
                   "Das Feld payload.connections" + kBadField},
        // A refusal carries no snapshot to read.
        ReaderCase{"RefusalWithoutPayload", R"({"type":"auth","status":{"code":1,"message":"no"}})", ""},
        // Fields the records do not name may hold anything.
        ReaderCase{"UnknownFields", AuthReply(R"({"connections":[],"extra":[{"deep":[1,"x",null]}]})"), ""}),
    [](const auto& Info) { return Info.param.Name; });

TEST(RemoteAppsReaderTest, ReadsThePushedMessages) {
  remoteapps::TMessage Moved = remoteapps::ReadMessage(
      R"({"type":"clientMoved","payload":{"connectionId":2,"clientId":31,"oldChannelId":"1","newChannelId":"23","type":0,"visibility":0}})");
  EXPECT_EQ(Moved.type, "clientMoved");
  EXPECT_EQ(Moved.statusCode, std::nullopt);
  EXPECT_EQ(remoteapps::ReadClientMoved(Moved.payload), (TRemoteAppsClientMoved{2, 31, 1, 23}));

  remoteapps::TMessage Updated = remoteapps::ReadMessage(
      R"({"type":"clientPropertiesUpdated","payload":{"connectionId":"2","clientId":31,"properties":{"nickname":"Bea","type":0,"uniqueIdentifier":"u=","metaData":"x"}}})");
  EXPECT_EQ(remoteapps::ReadClientUpdated(Updated.payload), (TRemoteAppsClientUpdated{2, 31, u"Bea", u"u=", 0}));

  remoteapps::TMessage Status = remoteapps::ReadMessage(
      R"({"type":"connectStatusChanged","payload":{"connectionId":3,"status":0,"error":1797,"info":null}})");
  EXPECT_EQ(remoteapps::ReadConnectStatus(Status.payload), (TRemoteAppsConnectStatus{3, 0, 1797}));
  EXPECT_THROW(remoteapps::ReadClientMoved("[]"), ERemoteAppsError);
}

TEST(RemoteAppsReaderTest, AuthMessageCarriesTheIdentityAndTheKey) {
  const std::string Text = remoteapps::AuthMessage({"quorvel.nicks", "quorvel-nicks", "Beschreibung", "1.0.0"},
                                                   u"k\"ey");
  EXPECT_EQ(Text,
            R"({"payload":{"content":{"apiKey":"k\"ey"},"description":"Beschreibung","identifier":"quorvel.nicks",)"
            R"("name":"quorvel-nicks","version":"1.0.0"},"type":"auth"})");
}

// ---- The connection ----

constexpr auto kTimeout = 2s;
constexpr auto kPendingAfter = 200ms;

struct SessionCase {
  std::string Name;
  RemoteAppsScript Script;
  std::string Key{};
  std::chrono::milliseconds Wait = 3s;
  std::optional<TRemoteAppsSnapshot> Snapshot{};
  std::string Failure{};  // the class name, ": " and the message
  bool Pending = false;   // the wait for approval is announced
};

class RemoteAppsSessionTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(RemoteAppsSessionTest, AuthenticatesOrReportsWhy) {
  const SessionCase& Case = GetParam();
  FakeRemoteAppsServer Server({Case.Script});
  int Told = 0;
  std::optional<TRemoteAppsSnapshot> Snapshot;
  std::string Failure;
  try {
    TRemoteApps Connection(Server.Port(), kTimeout);
    Snapshot = Connection.Authenticate(
        U(Case.Key), Case.Wait, [&Told] { ++Told; }, kPendingAfter);
  } catch (const Exception& Failed) {
    Failure = std::string(Failed.ClassName()) + ": " + Failed.what();
  }
  EXPECT_EQ(Failure, Case.Failure);
  EXPECT_EQ(Snapshot, Case.Snapshot);
  EXPECT_EQ(Told, Case.Pending ? 1 : 0);

  std::vector<std::string> Received = Server.Received();
  ASSERT_FALSE(Received.empty());
  nlohmann::json Auth = nlohmann::json::parse(Received[0]);
  EXPECT_EQ(Auth["type"], "auth");
  EXPECT_EQ(Auth["payload"]["identifier"], "quorvel.nicks");
  EXPECT_EQ(Auth["payload"]["name"], "quorvel-nicks");
  EXPECT_EQ(Auth["payload"]["version"], QUORVEL_VERSION);
  EXPECT_EQ(Auth["payload"]["content"]["apiKey"], Case.Key);
}

const std::string kClosed =
    "ERemoteAppsRefused: Der TeamSpeak Client hat die Verbindung getrennt, ohne die Anmeldung zu beantworten: die "
    "Freigabe wurde abgelehnt oder widerrufen, oder der Client wurde beendet.";

std::vector<SessionCase> SessionCases() {
  const std::string Reply = AuthReply(TwoTabs(kGrantedKey, "2"));
  const TRemoteAppsSnapshot Granted = TwoTabsSnapshot(kGrantedKey, 2);
  return {
      {.Name = "ApprovedAtOnce", .Script = {ReadMessage(), SendText(Reply)}, .Snapshot = Granted},
      {.Name = "ApprovedAfterADelay",
       .Script = {ReadMessage(), Pause(500), SendText(Reply)},
       .Snapshot = Granted,
       .Pending = true},
      {.Name = "StoredKeyAccepted",
       .Script = {ReadMessage(), RequireKey(kGrantedKey), SendText(Reply)},
       .Key = kGrantedKey,
       .Snapshot = Granted},
      {.Name = "UnknownKeyClosed",
       .Script = {ReadMessage(), RequireKey(kGrantedKey), SendText(Reply)},
       .Key = kOtherKey,
       .Failure = kClosed},
      {.Name = "NewKeyReturned",
       .Script = {ReadMessage(), SendText(AuthReply(TwoTabs(kOtherKey, "2")))},
       .Key = kGrantedKey,
       .Snapshot = TwoTabsSnapshot(kOtherKey, 2)},
      {.Name = "DeclinedByCloseFrame",
       .Script = {ReadMessage(), Pause(300), CloseFrame()},
       .Failure = kClosed,
       .Pending = true},
      {.Name = "DeclinedByDroppedSocket", .Script = {ReadMessage(), DropSocket()}, .Failure = kClosed},
      {.Name = "RefusedWithStatus",
       .Script = {ReadMessage(), SendText(R"({"type":"auth","status":{"code":7,"message":"denied"},"payload":{}})")},
       .Failure = "ERemoteAppsRefused: Der TeamSpeak Client hat die Anmeldung abgelehnt (Status 7: denied). Die "
                  "Freigabe wurde verweigert oder widerrufen."},
      {.Name = "NoAnswerInTime",
       .Script = {ReadMessage()},
       .Wait = 700ms,
       .Failure = "ERemoteAppsTimeout: Der TeamSpeak Client hat die Anmeldung nicht innerhalb von 0,7 Sekunden "
                  "beantwortet: die Freigabe wurde nicht erteilt.",
       .Pending = true},
      {.Name = "OtherMessagesBeforeAndAfter",
       .Script = {ReadMessage(), SendText(kLogMessage), SendBinary("\x01\x02"), SendPing(),
                  SendText(R"({"type":"clientMoved","payload":{"connectionId":2}})"), SendText(Reply),
                  SendText(kLogMessage)},
       .Snapshot = Granted},
      {.Name = "ReplyInContinuationFrames", .Script = {ReadMessage(), SendSplit(Reply, 7)}, .Snapshot = Granted},
      {.Name = "MessageOverTheLimit",
       .Script = {ReadMessage(), SendText("{\"type\":\"log\",\"payload\":\"", 16 << 20, "\"}")},
       .Failure = "ERemoteAppsError: Eine Nachricht des TeamSpeak Clients ist größer als 16 MiB; die Verbindung wurde "
                  "abgebrochen."},
      {.Name = "NotJson",
       .Script = {ReadMessage(), SendText("hello " + kSecretToken)},
       .Failure = "ERemoteAppsError: Eine Nachricht des TeamSpeak Clients ist kein gültiges JSON in UTF-8 (Fehler "
                  "bei Byte 1)."},
      {.Name = "NotUtf8",
       .Script = {ReadMessage(), SendText("{\"type\":\"auth\",\"payload\":\"\xFF\xFE\"}")},
       .Failure = "ERemoteAppsError: Eine Nachricht des TeamSpeak Clients ist kein gültiger UTF-8-Text."},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteAppsSessionTest, ::testing::ValuesIn(SessionCases()),
                         [](const auto& Info) { return Info.param.Name; });

// Peers that are no Remote Apps interface fail at the upgrade, with a clear
// report and within the timeout.
struct PeerCase {
  std::string Name;
  std::optional<std::string> Greeting;  // none: nothing listens
  std::string Failure;
};

class RemoteAppsPeerTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(RemoteAppsPeerTest, FailsClearly) {
  const PeerCase& Case = GetParam();
  std::optional<FakeRemoteAppsServer> Peer;
  if (Case.Greeting) Peer.emplace(std::vector<RemoteAppsScript>{{RawPeer(*Case.Greeting)}});
  const std::uint16_t Port = Peer ? Peer->Port() : FreePort();
  std::string Failure;
  const auto Start = std::chrono::steady_clock::now();
  try {
    TRemoteApps Connection(Port, 500ms);
  } catch (const Exception& Failed) {
    Failure = std::string(Failed.ClassName()) + ": " + Failed.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 3s);
  std::string Expected = Case.Failure;
  Expected.replace(Expected.find("$PORT"), 5, std::to_string(Port));
  EXPECT_THAT(Failure, ::testing::StartsWith(Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteAppsPeerTest,
    ::testing::Values(
        PeerCase{"NothingListens", std::nullopt,
                 "EConnectError: Die Verbindung zu 127.0.0.1:$PORT konnte nicht hergestellt werden: "},
        // The ClientQuery interface of a TeamSpeak 3 client.
        PeerCase{"ClientQuery", ClientQueryGreeting(),
                 "ERemoteAppsError: Auf 127.0.0.1:$PORT antwortet kein Remote-Apps-Server (WebSocket) des TeamSpeak "
                 "Clients: die Antwort ist kein WebSocket-Handshake"},
        PeerCase{"HttpServer", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n",
                 "ERemoteAppsError: Auf 127.0.0.1:$PORT antwortet kein Remote-Apps-Server (WebSocket) des TeamSpeak "
                 "Clients: die Antwort ist kein WebSocket-Handshake"},
        PeerCase{"Silent", "",
                 "ERemoteAppsError: Auf 127.0.0.1:$PORT antwortet kein Remote-Apps-Server (WebSocket) des TeamSpeak "
                 "Clients: keine Antwort innerhalb von 0,5 Sekunden"}),
    [](const auto& Info) { return Info.param.Name; });

TEST(RemoteAppsEventTest, WaitsForPushedMessages) {
  const std::string Moved =
      R"({"type":"clientMoved","payload":{"connectionId":2,"clientId":"31","oldChannelId":"1","newChannelId":"23"}})";
  FakeRemoteAppsServer Server({{ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))), Pause(300), SendPing(),
                                SendSplit(Moved, 3), Pause(100), CloseFrame()}});
  TRemoteApps Connection(Server.Port(), kTimeout);
  Connection.Authenticate(u"", 2s);
  // Nothing yet: the wait ends, the connection stays.
  EXPECT_EQ(Connection.WaitForEvent(50ms), std::nullopt);
  std::optional<TRemoteAppsEvent> Event = Connection.WaitForEvent(2s);
  ASSERT_TRUE(Event);
  EXPECT_EQ(Event->type, "clientMoved");
  EXPECT_EQ(remoteapps::ReadClientMoved(Event->payload), (TRemoteAppsClientMoved{2, 31, 1, 23}));
  EXPECT_THROW(Connection.WaitForEvent(2s), EConnectionClosed);
}

TEST(RemoteAppsLogTest, LogsTypesAndSizesOnly) {
  const std::string Reply = AuthReply(TwoTabs(kGrantedKey, "2"));
  {
    FakeRemoteAppsServer Server({{ReadMessage(), SendText(kLogMessage), SendText(Reply)}});
    TRemoteApps Connection(Server.Port(), kTimeout, true);
    Connection.Authenticate(U(kOtherKey), 2s);
  }
  std::ifstream File(platform::ProgramDirectory() / "QuorvelRemoteApps.log", std::ios::binary);
  const std::string Log((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  EXPECT_THAT(Log, ::testing::StartsWith("sent auth "));
  EXPECT_THAT(Log, ::testing::EndsWith(" bytes\nreceived log " + std::to_string(kLogMessage.size()) +
                                       " bytes\nreceived auth " + std::to_string(Reply.size()) + " bytes\n"));
  EXPECT_EQ(std::count(Log.begin(), Log.end(), '\n'), 3);
}

}  // namespace
}  // namespace quorvel::testing
