// The Remote Apps client against a fake TeamSpeak 5/6 client: a real WebSocket
// server on 127.0.0.1 (tests/FakeRemoteAppsServer.h), scripted per case; and the
// message reader on its own.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/LogFile.h"
#include "platform/TextEncoding.h"
#include "remoteapps/MessageReader.h"
#include "remoteapps/RemoteApps.h"
#include "remoteapps/RemoteAppsDispatcher.h"
#include "remoteapps/RemoteAppsView.h"
#include "tests/FakeQueryServer.h"
#include "tests/FakeRemoteAppsServer.h"
#include "tests/RemoteAppsSamples.h"
#include "tests/Usage.h"

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Turns the UTF-8 test text into the UTF-16 strings the records hold, so expected records can be
// written with the same byte strings as the JSON samples.
std::u16string U(const std::string& Utf8) { return platform::Utf16FromUtf8(Utf8); }

// The identity the tests' app announces.
const TRemoteAppsIdentity kIdentity{"quorvel.test.overlay", "0.9.1", "Overlay \xC3\x9C", "Zeigt, wer spricht."};

// Builds the record that ConnectionInfo describes: own client id 30, and the channels 1 (a root,
// parent 0) and 23 (under 1) in tree order, which is the order the reader yields. The numeric JSON
// status is cast straight to the enum; status 4 stands for an established tab throughout these
// tests.
TRemoteAppsConnection Tab(std::int64_t Id, std::int64_t Status, const std::string& Name,
                          std::vector<TRemoteAppsClient> Clients) {
  return {Id,
          30,
          static_cast<TRemoteAppsStatus>(Status),
          U(Name),
          std::move(Clients),
          {{1, 0, u"Lobby"}, {23, 1, u"Talk"}}};
}

// Builds the record that ClientInfo describes, with the unique identifier "uid-" + nickname + "=";
// every field not set here keeps its default.
TRemoteAppsClient Client(std::int64_t Id, std::int64_t Channel, const std::string& Nickname) {
  TRemoteAppsClient C;
  C.id = Id;
  C.channelId = Channel;
  C.nickname = U(Nickname);
  C.uniqueIdentifier = U("uid-" + Nickname + "=");
  return C;
}

// What TwoTabs gives.
TRemoteAppsSnapshot TwoTabsSnapshot(const std::string& Key, std::int64_t Current) {
  // Current connection, then tab 2 with clients 30 and 31 and tab 3 with client 5, matching the
  // order in which TwoTabs lists them.
  return {U(Key),
          Current,
          {Tab(2, 4, "Home", {Client(30, 23, "Anna"), Client(31, 1, "Ben \xC3\x9C")}),
           Tab(3, 4, "Work", {Client(5, 1, "Carla")})}};
}

// ---- The reader ----

TEST(RemoteAppsReaderTest, ReadsTheSnapshotOfTheAuthReply) {
  // One full auth reply read by the reader alone, without a connection.
  remoteapps::TMessage Message = remoteapps::ReadMessage(AuthReply(TwoTabs(kGrantedKey, "2")));
  EXPECT_EQ(Message.type, "auth");
  EXPECT_EQ(Message.statusCode, 0);
  EXPECT_EQ(Message.event, std::nullopt) << "the auth payload holds private data and is not kept";
  ASSERT_TRUE(Message.snapshot);
  EXPECT_EQ(*Message.snapshot, TwoTabsSnapshot(kGrantedKey, 2));
}

TEST(RemoteAppsReaderTest, ReadsIdsGivenAsStrings) {
  // Every id is given as a quoted string here, including currentConnectionId, yet the reader must
  // produce the same snapshot as from plain numbers.
  const std::string Payload = SnapshotPayload(
      kGrantedKey, "\"2\"",
      ConnectionInfo("\"2\"", 4, "Home",
                     ClientInfo("\"30\"", "\"23\"", "Anna") + "," + ClientInfo("31", "\"1\"", "Ben \xC3\x9C")) +
          "," + ConnectionInfo("\"3\"", 4, "Work", ClientInfo("\"5\"", "1", "Carla")));
  EXPECT_EQ(*remoteapps::ReadMessage(AuthReply(Payload)).snapshot, TwoTabsSnapshot(kGrantedKey, 2));
}

// A text for the reader and the exact message it must fail with.
struct ReaderCase {
  std::string Name;
  std::string Message;
  std::string Error;  // empty: read without error
};

class RemoteAppsReaderErrorTest : public ::testing::TestWithParam<ReaderCase> {};

// An empty Error means the read must succeed. Otherwise the exception's message must match
// exactly, and what() must not contain the secret token, which the NotJson case places in the text
// itself.
TEST_P(RemoteAppsReaderErrorTest, RefusesWhatIsNoMessage) {
  const ReaderCase& Case = GetParam();
  if (Case.Error.empty()) {
    EXPECT_NO_THROW(remoteapps::ReadMessage(Case.Message));
    return;
  }
  try {
    remoteapps::ReadMessage(Case.Message);
    // Reached only when ReadMessage returned instead of throwing.
    ADD_FAILURE() << "no error";
  } catch (const ERemoteAppsError& Failed) {
    EXPECT_EQ(platform::Utf8FromUtf16(Failed.Message()), Case.Error);
    EXPECT_THAT(Failed.what(), Not(HasSubstr(kSecretToken)));
  }
}

// The shared end of the bad-field message; the field's name goes in front of it, as in the
// status.code case.
const std::string kBadField = " in einer Nachricht des TeamSpeak Clients hat nicht die erwartete Form.";

// Byte positions count from 1: in NotJson, the text is 9 characters plus the 18-character token,
// 27 bytes in all, so the error sits at byte 28, just past the end. TooDeep nests 200 arrays,
// which is beyond the allowed depth. A refusal without a payload, and unknown fields of any shape,
// still read.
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
        ReaderCase{"StatusCodeNotANumber", R"({"type":"auth","status":{"code":"x"},"payload":{}})",
                   "Das Feld status.code" + kBadField},
        // A refusal carries no snapshot to read.
        ReaderCase{"RefusalWithoutPayload", R"({"type":"auth","status":{"code":1,"message":"no"}})", ""},
        // Fields the records do not name may hold anything.
        ReaderCase{"UnknownFields", AuthReply(R"({"connections":[],"extra":[{"deep":[1,"x",null]}]})"), ""}),
    [](const auto& Info) { return Info.param.Name; });

// Fields of an unexpected kind: one the records can do without is left at its
// default; a channel, client or tab whose id cannot be read is left out. The
// message always reads.
struct ForgivingCase {
  std::string Name;
  std::string Connection;  // a "connections" entry
  std::vector<TRemoteAppsConnection> Expected;
};

class RemoteAppsForgivingTest : public ::testing::TestWithParam<ForgivingCase> {};

TEST_P(RemoteAppsForgivingTest, ReadsWhatItCan) {
  // Every case uses currentConnectionId 18446744073709551615, which is above the largest int64, so
  // the reader must leave that value at 0 instead of failing.
  const std::string Reply = AuthReply(SnapshotPayload(kGrantedKey, "18446744073709551615", GetParam().Connection));
  remoteapps::TMessage Message = remoteapps::ReadMessage(Reply);
  ASSERT_TRUE(Message.snapshot);
  EXPECT_EQ(Message.snapshot->currentConnectionId, 0) << "too large: left at 0";
  EXPECT_EQ(Message.snapshot->connections, GetParam().Expected);
}

// The record for a connections entry that gives little more than id 2 and status 4: own client id
// 0, an empty name, and only the channels and clients passed in.
TRemoteAppsConnection Bare(std::vector<TRemoteAppsChannel> Channels, std::vector<TRemoteAppsClient> Clients = {}) {
  return {2, 0, TRemoteAppsStatus::Established, u"", std::move(Clients), std::move(Channels)};
}

// A parentId of "1" as a string is read as 1, even when no channel 1 exists. In
// ChannelIdNotANumber, "one" is dropped and "3" is read. In ConnectionIdNotANumber the whole first
// tab is dropped and an object in place of the client list gives no clients. Tree order: roots 1
// and 2; 1 has 10 and 11; 10 has 100. That gives 1, 10, 100, 11, 2, 20. Next comes 78, whose
// parent 77 is missing, then the cycle 81 and 80 in the order the keys list them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteAppsForgivingTest,
    ::testing::Values(
        ForgivingCase{"SubChannelsAsAList",
                      R"({"id":2,"status":4,"channelInfos":{"rootChannels":[{"id":1}],"subChannels":[]}})",
                      {Bare({{1, 0, u""}})}},
        ForgivingCase{"SubChannelsAsOneList",
                      R"({"id":2,"status":4,"channelInfos":{"subChannels":[{"id":5,"parentId":"1"}]}})",
                      {Bare({{5, 1, u""}})}},
        ForgivingCase{"ChannelNameANumber",
                      R"({"id":2,"status":4,"channelInfos":{"rootChannels":[{"id":1,"properties":{"name":7}}]}})",
                      {Bare({{1, 0, u""}})}},
        ForgivingCase{"ChannelIdNotANumber",
                      R"({"id":2,"status":4,"channelInfos":{"rootChannels":[{"id":"one"},{"id":"3"}]}})",
                      {Bare({{3, 0, u""}})}},
        ForgivingCase{"ClientTypeFalseAndFlagsAsNumbers",
                      R"({"id":2,"status":"4","clientInfos":[{"id":9,"channelId":"1","properties":)"
                      R"({"nickname":"Eva","type":false,"away":1,"inputMuted":0,"outputMuted":true}}]})",
                      {Bare({}, {[] {
                              // Status "4" as a string still reads. The entry has no
                              // uniqueIdentifier, so that field stays empty. away 1 becomes true,
                              // inputMuted 0 stays false, outputMuted true is kept, and the type
                              // false leaves the type at its default.
                              TRemoteAppsClient C = Client(9, 1, "Eva");
                              C.uniqueIdentifier.clear();
                              C.away = true;
                              C.outputMuted = true;
                              return C;
                            }()})}},
        ForgivingCase{"NicknameANumber",
                      R"({"id":2,"status":4,"clientInfos":[{"id":9,"properties":{"nickname":5}},{"id":{}}]})",
                      {Bare({}, {[] {
                              // Only the id survives, because a numeric nickname is left empty.
                              // The second entry, whose id is an object, is dropped altogether.
                              TRemoteAppsClient C;
                              C.id = 9;
                              return C;
                            }()})}},
        ForgivingCase{
            "ConnectionIdNotANumber", R"({"id":"two","status":4},{"id":2,"status":4,"clientInfos":{}})", {Bare({})}},
        // Tree order: each channel before its sub channels; a channel whose
        // parent is missing, and a cycle, come last.
        ForgivingCase{"ChannelsInTreeOrder",
                      R"({"id":2,"status":4,"channelInfos":{"rootChannels":[{"id":1},{"id":2}],)"
                      R"("subChannels":{"2":[{"id":20}],"1":[{"id":10},{"id":11}],"10":[{"id":100}],)"
                      R"("77":[{"id":78}],"80":[{"id":81}],"81":[{"id":80}]}}})",
                      {Bare({{1, 0, u""},
                             {10, 1, u""},
                             {100, 10, u""},
                             {11, 1, u""},
                             {2, 0, u""},
                             {20, 2, u""},
                             {78, 77, u""},
                             {81, 80, u""},
                             {80, 81, u""}})}}),
    [](const auto& Info) { return Info.param.Name; });

// A parse looks at the clock every few thousand values and gives up once the
// deadline has passed.
TEST(RemoteAppsReaderTest, AParseStopsAtItsDeadline) {
  // A payload of 20,001 numbers, more than enough values for the parse to look at the clock at
  // least once.
  std::string Text = R"({"type":"log","payload":[0)";
  for (int I = 0; I < 20000; ++I) Text += ",1";
  Text += "]}";
  // A deadline already 1 ms in the past makes the first clock check throw. Without a deadline, the
  // same text reads into an event.
  EXPECT_THROW(remoteapps::ReadMessage(Text, std::chrono::steady_clock::now() - 1ms), ERemoteAppsTimeout);
  EXPECT_TRUE(remoteapps::ReadMessage(Text).event);
}

TEST(RemoteAppsReaderTest, AuthMessageCarriesTheIdentityAndTheKey) {
  // The key contains a double quote, which must come out escaped. The expected text shows the
  // object keys in sorted order (content, description, identifier, name, version; payload before
  // type).
  const std::string Text = remoteapps::AuthMessage({"quorvel.nicks", "1.0.0", "quorvel-nicks", "Beschreibung"},
                                                   u"k\"ey");
  EXPECT_EQ(Text,
            R"({"payload":{"content":{"apiKey":"k\"ey"},"description":"Beschreibung","identifier":"quorvel.nicks",)"
            R"("name":"quorvel-nicks","version":"1.0.0"},"type":"auth"})");
}

// ---- The connection ----

constexpr auto kTimeout = 2s;
// How long Authenticate waits before it calls the pending callback once. A reply delayed by 500
// ms, a close after 300 ms and a 700 ms timeout all pass this mark; an immediate reply does not.
constexpr auto kPendingAfter = 200ms;

// The cases use designated initializers, so a new case must name the fields in this declaration
// order.
struct SessionCase {
  std::string Name;
  RemoteAppsScript Script;
  std::string Key{};
  // Longer than kTimeout; only NoAnswerInTime shortens the wait, to 700 ms.
  std::chrono::milliseconds Wait = 3s;
  std::optional<TRemoteAppsSnapshot> Snapshot{};
  std::string Failure{};  // the class name, ": " and the message
  bool Pending = false;   // the wait for approval is announced
};

class RemoteAppsSessionTest : public ::testing::TestWithParam<SessionCase> {};

// Every case, successful or not, must have sent the auth message first, carrying the identity and
// the key as given.
TEST_P(RemoteAppsSessionTest, AuthenticatesOrReportsWhy) {
  const SessionCase& Case = GetParam();
  FakeRemoteAppsServer Server({Case.Script});
  int Told = 0;
  std::optional<TRemoteAppsSnapshot> Snapshot;
  std::string Failure;
  try {
    // The constructor connects and upgrades the connection. Authenticate sends auth and waits up
    // to Case.Wait, and the callback counts the announcements of pending approval.
    TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
    Snapshot = Connection.Authenticate(
        U(Case.Key), Case.Wait, [&Told] { ++Told; }, kPendingAfter);
  } catch (const Exception& Failed) {
    // The same "class name: message" form the Failure field expects; an empty string means no
    // exception.
    Failure = std::string(Failed.ClassName()) + ": " + Failed.what();
  }
  EXPECT_EQ(Failure, Case.Failure);
  EXPECT_EQ(Snapshot, Case.Snapshot);
  EXPECT_EQ(Told, Case.Pending ? 1 : 0);

  std::vector<std::string> Received = Server.Received();
  ASSERT_FALSE(Received.empty());
  nlohmann::json Auth = nlohmann::json::parse(Received[0]);
  EXPECT_EQ(Auth["type"], "auth");
  // The caller's identity, as given.
  EXPECT_EQ(Auth["payload"]["identifier"], kIdentity.Identifier);
  EXPECT_EQ(Auth["payload"]["version"], kIdentity.Version);
  EXPECT_EQ(Auth["payload"]["name"], kIdentity.Name);
  EXPECT_EQ(Auth["payload"]["description"], kIdentity.Description);
  // Cases without a Key send an empty apiKey.
  EXPECT_EQ(Auth["payload"]["content"]["apiKey"], Case.Key);
}

// One message covers the close frame, the dropped socket and the server closing on a key it does
// not accept: the client gave no answer.
const std::string kClosed =
    "ERemoteAppsRefused: Der TeamSpeak Client hat die Verbindung getrennt, ohne die Anmeldung zu beantworten: die "
    "Freigabe wurde abgelehnt oder widerrufen, oder der Client wurde beendet.";

// The key a client returns can differ from the one sent (NewKeyReturned), and the snapshot carries
// the new one. Control characters in the client's text are replaced before they reach the message.
// 700 ms is printed with a decimal comma as "0,7". Log, binary, ping and clientMoved messages
// before the reply are skipped. A text frame whose bytes are not UTF-8 fails with its own message,
// apart from the reader's invalid-JSON one.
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
      // The client's text reaches a terminal: no control characters.
      {.Name = "RefusedWithAnEscapeSequence",
       .Script = {ReadMessage(),
                  SendText("{\"type\":\"auth\",\"status\":{\"code\":7,\"message\":\"no\\u001b]0;pwned\\u0007\"}}")},
       .Failure = "ERemoteAppsRefused: Der TeamSpeak Client hat die Anmeldung abgelehnt (Status 7: "
                  "no\xEF\xBF\xBD]0;pwned\xEF\xBF\xBD). Die Freigabe wurde verweigert oder widerrufen."},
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

// The case names become the test names.
INSTANTIATE_TEST_SUITE_P(Cases, RemoteAppsSessionTest, ::testing::ValuesIn(SessionCases()),
                         [](const auto& Info) { return Info.param.Name; });

// The reply before the wait is over, however large: a snapshot of 16 MiB
// whose content nobody needs. The wait is generous: an unoptimised build under
// Wine takes half a minute (the benchmark measures the optimised parse).
TEST(RemoteAppsLargeReplyTest, IsReadWithinTheWait) {
  // 2,097,136 pieces of 8 bytes make 16 MiB minus 128 bytes; with the short prefix and suffix the
  // reply stays just under the 16 MiB limit, so it must be read rather than refused.
  FakeRemoteAppsServer Server(
      {{ReadMessage(), SendRepeated(R"({"type":"auth","status":{"code":0},"payload":{"apiKey":"k","junk":[)",
                                    R"({"a":1},)", (std::size_t{16} << 20) / 8 - 16, R"({}]}})")}});
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  // The junk array is ignored, and the missing currentConnectionId reads as 0.
  EXPECT_EQ(Connection.Authenticate(u"", 180s), (TRemoteAppsSnapshot{u"k", 0, {}}));
}

// A message of a type the wait for the "auth" reply skips is skipped without
// being built: 16 MiB of empty objects cost a small multiple of their size (the
// fake server's copy included), not one object each.
TEST(RemoteAppsLargeReplyTest, AMessageNobodyAwaitsIsSkippedWithoutBuildingIt) {
  constexpr std::size_t kSize = std::size_t{16} << 20;
  // (kSize − 64) / 3 = 5,592,384 pieces of 3 bytes make 16,777,152 bytes, so the log message comes
  // just under the limit before the auth reply.
  FakeRemoteAppsServer Server(
      {{ReadMessage(), SendRepeated(R"({"type":"log","payload":[)", "{},", (kSize - 64) / 3, "{}]}"),
        SendText(AuthReply(R"({"apiKey":"k"})"))}});
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  // 8 × 16 MiB = 128 MiB is the largest growth of peak memory allowed while the log message is
  // skipped and the reply is read.
  const std::uint64_t PeakBefore = PeakRssBytes();
  EXPECT_EQ(Connection.Authenticate(u"", 180s), (TRemoteAppsSnapshot{u"k", 0, {}}));
  EXPECT_LT(PeakRssBytes() - PeakBefore, 8 * kSize);
}

// Peers that are no Remote Apps interface fail at the upgrade, with a clear
// report and within the timeout.
struct PeerCase {
  // A peer to connect to and the beginning of the failure it must cause.
  std::string Name;
  std::optional<std::string> Greeting;  // none: nothing listens
  std::string Failure;
};

class RemoteAppsPeerTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(RemoteAppsPeerTest, FailsClearly) {
  const PeerCase& Case = GetParam();
  // NothingListens keeps Peer empty and connects to a free port where nothing listens.
  std::optional<FakeRemoteAppsServer> Peer;
  if (Case.Greeting) Peer.emplace(std::vector<RemoteAppsScript>{{RawPeer(*Case.Greeting)}});
  const std::uint16_t Port = Peer ? Peer->Port() : FreePort();
  std::string Failure;
  const auto Start = std::chrono::steady_clock::now();
  try {
    TRemoteApps Connection(kIdentity, Port, 500ms);
  } catch (const Exception& Failed) {
    Failure = std::string(Failed.ClassName()) + ": " + Failed.what();
  }
  // The connect timeout is 500 ms; the whole attempt must end well before 3 s.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 3s);
  std::string Expected = Case.Failure;
  // Every Failure must contain "$PORT", because otherwise find returns npos and replace throws.
  // Only the start is compared, since the system's error text after the colon varies.
  Expected.replace(Expected.find("$PORT"), 5, std::to_string(Port));
  EXPECT_THAT(Failure, ::testing::StartsWith(Expected));
}

// The silent peer accepts but sends nothing, so the 500 ms wait for the handshake runs out and is
// reported as "0,5 Sekunden".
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

// ---- Events ----

// A pushed message as the fake client sends it after "auth", and the event it
// must give.
struct EventCase {
  // The name of one pushed message case.
  std::string Name;
  std::string Message;
  TRemoteAppsEvent Expected;
};

class RemoteAppsEventTest : public ::testing::TestWithParam<EventCase> {};

// Each case first gets the auth reply, so the pushed message must come out as the next event.
TEST_P(RemoteAppsEventTest, ReadsThePushedMessage) {
  FakeRemoteAppsServer Server(
      {{ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))), SendText(GetParam().Message)}});
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  Connection.Authenticate(u"", 2s);
  EXPECT_EQ(Connection.WaitForEvent(2s), GetParam().Expected);
}

// Client properties with unique identifier "u=", type 0, and the last field left empty.
TRemoteAppsClientProperties Properties(const std::u16string& Nickname, bool Away, bool Muted) {
  return {Nickname, u"u=", 0, Away, Muted, std::nullopt};
}

// Ids given as strings and flags given as 0/1 read like numbers and booleans. An oldChannelId of
// "0" with properties is a client coming into view. A null info gives no client id. An unknown
// type keeps its payload as text, re-serialized with sorted keys, so "channel" comes before
// "connectionId"; a missing payload is kept as "null". A known type whose ids cannot be read is
// handed out as unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteAppsEventTest,
    ::testing::Values(
        EventCase{"ClientMovedIdsAsStrings",
                  R"({"type":"clientMoved","payload":{"connectionId":"2","clientId":"31","oldChannelId":"1",)"
                  R"("newChannelId":"23","type":0,"visibility":0}})",
                  TRemoteAppsClientMovedEvent{2, 31, 1, 23, {}}},
        EventCase{"ClientCameIntoView",
                  R"({"type":"clientMoved","payload":{"connectionId":2,"clientId":40,"oldChannelId":"0",)"
                  R"("newChannelId":"1","properties":{"nickname":"Dora","uniqueIdentifier":"u=","type":0,)"
                  R"("away":1,"inputMuted":false,"metaData":"x"}}})",
                  TRemoteAppsClientMovedEvent{2, 40, 0, 1, Properties(u"Dora", true, false)}},
        EventCase{
            "PropertiesWithFlagsAsBooleans",
            R"({"type":"clientPropertiesUpdated","payload":{"connectionId":2,"clientId":31,)"
            R"("properties":{"nickname":"Bea","uniqueIdentifier":"u=","type":0,"away":false,"inputMuted":true}}})",
            TRemoteAppsClientPropertiesUpdatedEvent{2, 31, Properties(u"Bea", false, true)}},
        EventCase{"SelfPropertyFlagAsNumber",
                  R"({"type":"clientSelfPropertyUpdated","payload":{"connectionId":2,"flag":"inputMuted",)"
                  R"("newValue":1,"oldValue":0}})",
                  TRemoteAppsClientSelfPropertyUpdatedEvent{2, "inputMuted", true, false}},
        EventCase{
            "TalkStatus",
            R"({"type":"talkStatusChanged","payload":{"connectionId":2,"clientId":"30","status":1,"isWhisper":false}})",
            TRemoteAppsTalkStatusChangedEvent{2, 30, TRemoteAppsTalkStatus::Talking, false}},
        EventCase{
            "ConnectStatusWithInfo",
            R"({"type":"connectStatusChanged","payload":{"connectionId":3,"status":4,"error":0,"info":{"clientId":"8"}}})",
            TRemoteAppsConnectStatusChangedEvent{3, TRemoteAppsStatus::Established, 0, 8}},
        EventCase{"ConnectStatusInfoNull",
                  R"({"type":"connectStatusChanged","payload":{"connectionId":3,"status":0,"error":1797,"info":null}})",
                  TRemoteAppsConnectStatusChangedEvent{3, TRemoteAppsStatus::Disconnected, 1797, std::nullopt}},
        EventCase{"TextMessage",
                  R"({"type":"textMessage","payload":{"connectionId":2,"invoker":{"id":"31","nickname":"Ben",)"
                  R"("uid":"b="},"message":"hi","targetId":30,"targetMode":1}})",
                  TRemoteAppsTextMessageEvent{2, 31, u"Ben", u"b=", u"hi", 30, 1}},
        EventCase{"Channels",
                  R"({"type":"channels","payload":{"connectionId":4,"info":{"rootChannels":[{"id":"1",)"
                  R"("parentId":"0","properties":{"name":"Lobby"}}],"subChannels":{"1":[{"id":2,"parentId":"1",)"
                  R"("properties":{"name":"AFK"}}]}}}})",
                  TRemoteAppsChannelsEvent{4, {{1, 0, u"Lobby"}, {2, 1, u"AFK"}}}},
        EventCase{"UnknownType", R"({"type":"channelCreated","payload":{"connectionId":2,"channel":{"id":9}}})",
                  TRemoteAppsUnknownEvent{"channelCreated", R"({"channel":{"id":9},"connectionId":2})"}},
        EventCase{"NoPayload", R"({"type":"log"})", TRemoteAppsUnknownEvent{"log", "null"}},
        // A known type whose ids cannot be read is handed out as it came.
        EventCase{"KnownTypeWithoutIds", R"({"type":"talkStatusChanged","payload":{"connectionId":[],"status":1}})",
                  TRemoteAppsUnknownEvent{"talkStatusChanged", R"({"connectionId":[],"status":1})"}}),
    [](const auto& Info) { return Info.param.Name; });

// The first 50 ms wait ends inside the 300 ms pause, with nothing. The ping is skipped and the
// message split in three pieces is put together again. After the close frame the next wait throws.
TEST(RemoteAppsWaitTest, WaitsForPushedMessages) {
  const std::string Moved =
      R"({"type":"clientMoved","payload":{"connectionId":2,"clientId":"31","oldChannelId":"1","newChannelId":"23"}})";
  FakeRemoteAppsServer Server({{ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))), Pause(300), SendPing(),
                                SendSplit(Moved, 3), Pause(100), CloseFrame()}});
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  Connection.Authenticate(u"", 2s);
  // Nothing yet: the wait ends, the connection stays.
  EXPECT_EQ(Connection.WaitForEvent(50ms), std::nullopt);
  EXPECT_EQ(Connection.WaitForEvent(2s), TRemoteAppsEvent(TRemoteAppsClientMovedEvent{2, 31, 1, 23, {}}));
  EXPECT_THROW(Connection.WaitForEvent(2s), EConnectionClosed);
}

// A wait too short for a message of 2 MiB ends on time with nothing; the
// message is not lost but handed out by the next wait.
TEST(RemoteAppsWaitTest, AShortWaitLosesNoLargeMessage) {
  // 262,144 pieces of 8 bytes: a talk status message of about 2 MiB.
  FakeRemoteAppsServer Server(
      {{ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))),
        SendRepeated(R"({"type":"talkStatusChanged","payload":{"connectionId":2,"clientId":30,"status":1,"extra":[)",
                     R"({"a":1},)", (std::size_t{2} << 20) / 8, R"({}]}})")}});
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  Connection.Authenticate(u"", 2s);
  // 1 ms cannot receive 2 MiB; the part already read must be kept for the 60 s wait that follows.
  EXPECT_EQ(Connection.WaitForEvent(1ms), std::nullopt);
  EXPECT_EQ(Connection.WaitForEvent(60s),
            TRemoteAppsEvent(TRemoteAppsTalkStatusChangedEvent{2, 30, TRemoteAppsTalkStatus::Talking, false}));
}

// ---- The view ----

TEST(RemoteAppsViewTest, FollowsAScriptedSession) {
  // Ids as strings, flags as 0/1 and self updates of own client 30 all arrive through the same
  // stream, in this order.
  const std::vector<std::string> Events = {
      // Dora comes into view in Talk, Ben moves there and is renamed.
      R"({"type":"clientMoved","payload":{"connectionId":2,"clientId":40,"oldChannelId":"0","newChannelId":"23",)"
      R"("properties":{"nickname":"Dora","uniqueIdentifier":"uid-Dora=","type":0,"away":0,"inputMuted":1}}})",
      R"({"type":"clientMoved","payload":{"connectionId":"2","clientId":"31","oldChannelId":"1","newChannelId":"23"}})",
      R"({"type":"clientPropertiesUpdated","payload":{"connectionId":2,"clientId":31,"properties":{"nickname":"Benno"}}})",
      // Dora talks; Anna, our own client (30), mutes her microphone and talks.
      R"({"type":"talkStatusChanged","payload":{"connectionId":2,"clientId":40,"status":1,"isWhisper":false}})",
      R"({"type":"clientSelfPropertyUpdated","payload":{"connectionId":2,"flag":"inputMuted","newValue":true,"oldValue":false}})",
      R"({"type":"clientSelfPropertyUpdated","payload":{"connectionId":2,"flag":"flagTalking","newValue":1,"oldValue":0}})",
      R"({"type":"talkStatusChanged","payload":{"connectionId":2,"clientId":40,"status":0}})",
      R"({"type":"talkStatusChanged","payload":{"connectionId":2,"clientId":40,"status":1}})",
      // Carla's tab disconnects; a new tab 5 comes up with its channels.
      R"({"type":"connectStatusChanged","payload":{"connectionId":3,"status":0,"error":0,"info":null}})",
      R"({"type":"connectStatusChanged","payload":{"connectionId":5,"status":4,"error":0,"info":{"clientId":2}}})",
      R"({"type":"channels","payload":{"connectionId":5,"info":{"rootChannels":[{"id":1,"properties":{"name":"Start"}}]}}})",
      // Unknown, chat, and events about clients or tabs nobody knows change nothing.
      kLogMessage,
      R"({"type":"textMessage","payload":{"connectionId":2,"invoker":{"id":31},"message":"hi","targetMode":2}})",
      R"({"type":"clientPropertiesUpdated","payload":{"connectionId":2,"clientId":99,"properties":{"nickname":"X"}}})",
      R"({"type":"clientMoved","payload":{"connectionId":8,"clientId":1,"oldChannelId":"0","newChannelId":"1"}})",
      // Anna's friend Ben leaves.
      R"({"type":"clientMoved","payload":{"connectionId":2,"clientId":31,"oldChannelId":"23","newChannelId":"0"}})",
  };
  RemoteAppsScript Script = {ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2")))};
  for (const std::string& Event : Events) Script.push_back(SendText(Event));
  FakeRemoteAppsServer Server({Script});
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  // The view starts from the snapshot and then applies every event in the order the server sent
  // it.
  TRemoteAppsView View(Connection.Authenticate(u"", 2s));
  for (std::size_t I = 0; I < Events.size(); ++I) {
    std::optional<TRemoteAppsEvent> Event = Connection.WaitForEvent(2s);
    ASSERT_TRUE(Event) << I;
    View.Apply(*Event);
  }

  // Expected: own client 30 becomes input-muted and talking. Client 31 is gone, because it was
  // renamed and then left. Client 40 is appended, talking after status 1, 0, 1. Tab 3 is
  // disconnected and empty. Tab 5 is appended with own client 2 from the info and its channel.
  TRemoteAppsSnapshot Expected = TwoTabsSnapshot(kGrantedKey, 2);
  TRemoteAppsClient& Anna = Expected.connections[0].clients[0];
  Anna.inputMuted = true;
  Anna.talking = true;
  Expected.connections[0].clients.pop_back();  // Ben
  TRemoteAppsClient Dora = Client(40, 23, "Dora");
  Dora.inputMuted = true;
  Dora.talking = true;
  Expected.connections[0].clients.push_back(Dora);
  Expected.connections[1].status = TRemoteAppsStatus::Disconnected;
  Expected.connections[1].clients.clear();
  Expected.connections[1].channels.clear();
  Expected.connections.push_back({5, 2, TRemoteAppsStatus::Established, u"", {}, {{1, 0, u"Start"}}});
  EXPECT_EQ(View, TRemoteAppsView(Expected));
  // Events about other tabs do not change the current connection.
  EXPECT_EQ(View.CurrentConnectionId(), 2);
  ASSERT_NE(View.Client(2, 40), nullptr);
  // Client 40 moved into channel 23, which the view resolves to the channel name Talk.
  EXPECT_EQ(View.Channel(2, View.Client(2, 40)->channelId)->name, u"Talk");
  EXPECT_EQ(View.Client(2, 31), nullptr);
}

// A view fed many events: each costs the same however large the view is, and
// events about tabs the client never announced add at most
// TRemoteAppsView::kMaxConnections tabs. The CPU bound is generous, for
// unoptimised and sanitized builds too: an optimised build needs a twentieth
// of it, and a view that searched front to back took 8 s there.
struct ViewLoadCase {
  std::string Name;
  std::function<void(TRemoteAppsView&)> Feed;
  std::function<void(const TRemoteAppsView&)> Check;
};

// Lets failing cases print their name instead of the bytes of the two functions.
void PrintTo(const ViewLoadCase& Case, std::ostream* Out) { *Out << Case.Name; }

class RemoteAppsViewLoadTest : public ::testing::TestWithParam<ViewLoadCase> {};

// The start holds one tab with own client 1 in channel 10. After the flood, CPU time, not wall
// time, is checked, and the original client and channel must still be found.
TEST_P(RemoteAppsViewLoadTest, StaysCheapAndBounded) {
  TRemoteAppsSnapshot Start;
  Start.currentConnectionId = 1;
  Start.connections.push_back(
      {1, 1, TRemoteAppsStatus::Established, u"Home", {Client(1, 10, "Me")}, {{10, 0, u"Lobby"}}});
  TRemoteAppsView View(Start);
  const auto Before = CpuTime();
  GetParam().Feed(View);
  EXPECT_LT(CpuTime() - Before, 4s);
  GetParam().Check(View);
  ASSERT_NE(View.Client(1, 1), nullptr);
  EXPECT_EQ(View.Client(1, 1)->nickname, u"Me");
  EXPECT_EQ(View.Channel(1, 10)->name, u"Lobby");
}

// The number of clients or events that makes a linear search per event show in CPU time.
constexpr std::int64_t kCrowd = 100000;

INSTANTIATE_TEST_SUITE_P(
    Floods, RemoteAppsViewLoadTest,
    ::testing::Values(
        ViewLoadCase{"ClientsComingIntoView",
                     [](TRemoteAppsView& View) {
                       // Tab 1, from channel 0 into channel 10: each Apply brings one new client
                       // into view.
                       TRemoteAppsClientMovedEvent Moved{1, 0, 0, 10, {}};
                       // Ids 2 to 100,001 add 100,000 clients next to own client 1.
                       for (std::int64_t Id = 2; Id < kCrowd + 2; ++Id) {
                         Moved.clientId = Id;
                         View.Apply(Moved);
                       }
                       // A few leave from the middle; those behind them are still found.
                       Moved.newChannelId = 0;
                       // Channel 0 is now the target, so ids 500 to 509 leave: 100,001 − 10 =
                       // 99,991 clients remain.
                       for (std::int64_t Id = 500; Id < 510; ++Id) {
                         Moved.clientId = Id;
                         View.Apply(Moved);
                       }
                       // Talk status goes to every id, including the ten that left; those must
                       // find nothing and add nothing.
                       for (std::int64_t Id = 2; Id < kCrowd + 2; ++Id)
                         View.Apply(TRemoteAppsTalkStatusChangedEvent{1, Id, TRemoteAppsTalkStatus::Talking, false});
                     },
                     [](const TRemoteAppsView& View) {
                       ASSERT_EQ(View.Connections().size(), 1u);
                       EXPECT_EQ(View.Connections()[0].clients.size(), static_cast<std::size_t>(kCrowd + 1 - 10));
                       EXPECT_EQ(View.Client(1, 505), nullptr);
                       // Ids on both sides of the removed block, at both ends of the crowd.
                       for (std::int64_t Id : {std::int64_t{2}, std::int64_t{499}, std::int64_t{510}, kCrowd + 1}) {
                         const TRemoteAppsClient* Found = View.Client(1, Id);
                         ASSERT_NE(Found, nullptr) << Id;
                         EXPECT_EQ(Found->id, Id);
                         EXPECT_TRUE(Found->talking) << Id;
                       }
                     }},
        ViewLoadCase{"EventsForUnknownTabs",
                     [](TRemoteAppsView& View) {
                       // Ids 2 to 19,999: 19,998 status events for unknown tabs and as many
                       // channel events for negative ids, far more tabs than the view keeps.
                       for (std::int64_t Id = 2; Id < kCrowd / 5; ++Id) {
                         View.Apply(TRemoteAppsConnectStatusChangedEvent{Id, TRemoteAppsStatus::Connecting, 0, {}});
                         View.Apply(TRemoteAppsChannelsEvent{-Id, {{1, 0, u"Lobby"}}});
                       }
                     },
                     [](const TRemoteAppsView& View) {
                       // The tab count stops at the limit, and the earliest tabs are the ones
                       // kept.
                       EXPECT_EQ(View.Connections().size(), TRemoteAppsView::kMaxConnections);
                       // The tabs added first are kept and found.
                       ASSERT_NE(View.Connection(2), nullptr);
                       EXPECT_EQ(View.Connection(2)->status, TRemoteAppsStatus::Connecting);
                       // Tab −2 came from a channels event alone and still holds its channel.
                       EXPECT_EQ(View.Channel(-2, 1)->name, u"Lobby");
                     }}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Button presses ----

struct ButtonCase {
  // The name of one button press case.
  std::string Name;
  RemoteAppsScript Script;                   // after the auth reply
  std::string Failure{};                     // the class name, ": " and the message; empty: none
  std::optional<TRemoteAppsEvent> Queued{};  // the event WaitForEvent hands out afterwards
};

class RemoteAppsButtonTest : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(RemoteAppsButtonTest, PressesAndReadsTheReply) {
  // Each script answers auth and then reads the buttonPress before the case's own steps.
  RemoteAppsScript Script = {ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))), ReadMessage()};
  Script.insert(Script.end(), GetParam().Script.begin(), GetParam().Script.end());
  FakeRemoteAppsServer Server({Script});
  // The 700 ms passed here is also the wait for the button reply, as NoReply's "0,7 Sekunden"
  // shows.
  TRemoteApps Connection(kIdentity, Server.Port(), 700ms);
  Connection.Authenticate(u"", 2s);
  std::string Failure;
  try {
    Connection.ButtonPress(u"mute", true);
  } catch (const Exception& Failed) {
    Failure = std::string(Failed.ClassName()) + ": " + Failed.what();
  }
  EXPECT_EQ(Failure, GetParam().Failure);
  // Exactly two messages reach the server, auth and the press, whatever the reply.
  ASSERT_EQ(Server.Received().size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(Server.Received()[1]),
            nlohmann::json::parse(R"({"type":"buttonPress","payload":{"button":"mute","state":true}})"));
  if (GetParam().Queued) {
    EXPECT_EQ(Connection.WaitForEvent(1s), GetParam().Queued);
  }
}

// An event that arrives before the reply is queued for WaitForEvent, not dropped. Control
// characters in the refusal text are replaced. No reply within 700 ms times out, and a dropped
// socket reports a closed connection.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteAppsButtonTest,
    ::testing::Values(
        ButtonCase{
            "Done",
            {SendText(R"({"type":"buttonPress","status":{"code":0,"message":"ok"},"payload":{"returnCode":""}})")}},
        // Events that come first wait for WaitForEvent.
        ButtonCase{"EventBeforeTheReply",
                   {SendText(R"({"type":"talkStatusChanged","payload":{"connectionId":2,"clientId":30,"status":1}})"),
                    SendText(R"({"type":"buttonPress","status":{"code":0,"message":"ok"}})")},
                   "",
                   TRemoteAppsTalkStatusChangedEvent{2, 30, TRemoteAppsTalkStatus::Talking, false}},
        ButtonCase{"Refused",
                   {SendText(R"({"type":"buttonPress","status":{"code":3,"message":"not bound\u001b[2J"}})")},
                   "ERemoteAppsRefused: Der TeamSpeak Client hat den Tastendruck „mute“ abgelehnt (Status 3: not "
                   "bound\xEF\xBF\xBD[2J)."},
        ButtonCase{"NoReply",
                   {},
                   "ERemoteAppsTimeout: Der TeamSpeak Client hat nicht innerhalb von 0,7 Sekunden "
                   "geantwortet."},
        ButtonCase{"ClosedInstead", {DropSocket()}, "EConnectionClosed: Die Verbindung wurde getrennt."}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The dispatcher ----

const std::string kTalking =
    R"({"type":"talkStatusChanged","payload":{"connectionId":2,"clientId":30,"status":1,"isWhisper":false}})";

// The client restarts under the dispatcher: it connects again with the key it
// was given, rebuilds the view from the new snapshot and says so.
TEST(RemoteAppsDispatcherTest, ReconnectsWhenTheClientRestarts) {
  // The first connection grants kGrantedKey, pushes a talk event and drops. The second requires
  // that key, grants kOtherKey with tab 3 in front, and pushes the same event.
  FakeRemoteAppsServer Server(
      {{ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))), SendText(kTalking), Pause(100), DropSocket()},
       {ReadMessage(), RequireKey(kGrantedKey), SendText(AuthReply(TwoTabs(kOtherKey, "3"))), SendText(kTalking)}});
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  TRemoteAppsDispatcher Events(Connection, Connection.Authenticate(u"", 2s));
  // The first argument is the first delay before connecting again; as the growth test shows, each
  // further try waits twice as long.
  Events.SetReconnect(50ms, 200ms, 2s);
  std::vector<std::string> Seen;
  // The handler runs before the view applies the event, so the first call sees the speaker not yet
  // talking. After the reconnect the view comes from the new snapshot, so the speaker is again not
  // talking. The third entry stops the run.
  Events.On<TRemoteAppsTalkStatusChangedEvent>([&](const TRemoteAppsTalkStatusChangedEvent& Talk) {
    // Before the view applies the event.
    const TRemoteAppsClient* Speaker = Events.View().Client(Talk.connectionId, Talk.clientId);
    Seen.push_back("talking " + platform::Utf8FromUtf16(Speaker->nickname) + (Speaker->talking ? " again" : ""));
    if (Seen.size() == 3) Events.Stop();
  });
  Events.OnReconnected([&](const TRemoteAppsSnapshot& Snapshot) {
    Seen.push_back("reconnected " + platform::Utf8FromUtf16(Snapshot.apiKey));
  });
  Events.Run(10s);
  EXPECT_EQ(Seen, (std::vector<std::string>{"talking Anna", "reconnected " + kOtherKey, "talking Anna"}));
  TRemoteAppsSnapshot Expected = TwoTabsSnapshot(kOtherKey, 3);
  // The last talk event was applied after its handler, so the final view shows the speaker
  // talking.
  Expected.connections[0].clients[0].talking = true;
  EXPECT_EQ(Events.View(), TRemoteAppsView(Expected));
  EXPECT_EQ(Server.Connections(), 2);
}

TEST(RemoteAppsDispatcherTest, EndsWhenTheKeyIsRefusedOnReconnect) {
  // The dispatcher offers kGrantedKey, but the second script requires kOtherKey, so the reconnect
  // is refused and Run throws instead of trying again.
  FakeRemoteAppsServer Server({{ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))), DropSocket()},
                               {ReadMessage(), RequireKey(kOtherKey)}});
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  TRemoteAppsDispatcher Events(Connection, Connection.Authenticate(u"", 2s));
  Events.SetReconnect(50ms, 200ms, 2s);
  EXPECT_THROW(Events.Run(10s), ERemoteAppsRefused);
}

// A client that takes the key and closes at once: each reconnect waits twice
// as long as the one before, not the first delay again.
TEST(RemoteAppsDispatcherTest, AConnectionThatEndsAtOnceKeepsTheDelayGrowing) {
  // 40 scripts are more connections than three seconds of doubling delays can use, so the server
  // never runs out.
  const RemoteAppsScript Brief = {ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))), DropSocket()};
  FakeRemoteAppsServer Server(std::vector<RemoteAppsScript>(40, Brief));
  TRemoteApps Connection(kIdentity, Server.Port(), kTimeout);
  TRemoteAppsDispatcher Events(Connection, Connection.Authenticate(u"", 2s));
  Events.SetReconnect(100ms, 30s, 2s);
  int Reconnected = 0;
  Events.OnReconnected([&](const TRemoteAppsSnapshot&) { ++Reconnected; });
  Events.Run(3s);
  // 0.1 + 0.2 + 0.4 + 0.8 + 1.6 s: four tries fit in three seconds.
  EXPECT_LE(Reconnected, 5);
  EXPECT_GE(Reconnected, 2);
}

// Nothing listens after the client went away: the tries go on, further and
// further apart, until the time limit.
TEST(RemoteAppsDispatcherTest, StopsTryingAtItsTimeLimit) {
  // Held in an optional so the server can be destroyed after authentication.
  std::optional<FakeRemoteAppsServer> Server(
      std::in_place, std::vector<RemoteAppsScript>{
                         {ReadMessage(), SendText(AuthReply(TwoTabs(kGrantedKey, "2"))), Pause(50), DropSocket()}});
  TRemoteApps Connection(kIdentity, Server->Port(), kTimeout);
  TRemoteAppsDispatcher Events(Connection, Connection.Authenticate(u"", 2s));
  // From here nothing listens on the port, so every reconnect fails to connect.
  Server.reset();
  Events.SetReconnect(20ms, 100ms, 2s);
  bool Reconnected = false;
  Events.OnReconnected([&](const TRemoteAppsSnapshot&) { Reconnected = true; });
  // Running out of time ends Run without an exception, unlike a refused key.
  EXPECT_NO_THROW(Events.Run(600ms));
  EXPECT_FALSE(Reconnected);
}

TEST(RemoteAppsLogTest, LogsTypesAndSizesOnly) {
  const std::string Reply = AuthReply(TwoTabs(kGrantedKey, "2"));
  {
    // The block destroys the connection before the log file is read.
    FakeRemoteAppsServer Server({{ReadMessage(), SendText(kLogMessage), SendText(Reply)}});
    // The last argument turns the log file on.
    TRemoteApps Connection(kIdentity, Server.Port(), kTimeout, true);
    Connection.Authenticate(U(kOtherKey), 2s);
  }
  std::ifstream File(platform::ProgramDirectory() / "QuorvelRemoteApps.log", std::ios::binary);
  const std::string Log((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  // The size of the auth message is not computed here, so only the line's start and the later
  // lines are compared.
  EXPECT_THAT(Log, ::testing::StartsWith("sent auth "));
  EXPECT_THAT(Log, ::testing::EndsWith(" bytes\nreceived log " + std::to_string(kLogMessage.size()) +
                                       " bytes\nreceived auth " + std::to_string(Reply.size()) + " bytes\n"));
  // Exactly three lines: one per message, holding type and size only, so neither the key nor the
  // token from the log message reaches the file.
  EXPECT_EQ(std::count(Log.begin(), Log.end(), '\n'), 3);
}

}  // namespace
}  // namespace quorvel::testing
