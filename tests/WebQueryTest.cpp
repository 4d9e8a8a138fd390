// WebQuery: the command lines as requests and the JSON replies as lines (pure),
// then the client against the fake WebQuery server over HTTP and HTTPS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/LogFile.h"
#include "query/QuorvelTS3A.h"
#include "tests/FakeWebQueryServer.h"
#include "tests/QueryTest.h"
#include "tests/Usage.h"
#include "transfer/FileTransfer.h"
#include "webquery/Translate.h"

namespace quorvel::testing {
namespace {

using ::testing::AllOf;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Property;
using ::testing::Throws;
using ::testing::ThrowsMessage;

// ---- The pure translation ----

struct RequestCase {
  // Test name and gtest case suffix: the instantiation's name generator returns it, so it must be
  // unique across the list and use only identifier characters.
  const char* Name;
  std::u16string Line;
  // Path prefix joined to the command word, e.g. "/1" + "clientlist" gives "/1/clientlist"; an
  // empty prefix leaves "/version".
  std::string Prefix;
  std::string Path;
  std::string Body;
  std::string LogBody = {};  // empty: the same as Body
};

// Holds no state: each case runs only the pure translation, with no server or socket involved.
class RequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestTest, LineBecomesPathAndJsonBody) {
  const RequestCase& C = GetParam();
  // Request takes the whole command line as typed for the line protocol and splits it into the URL
  // path and the JSON body for the POST.
  const webquery::TRequest Request = webquery::Request(C.Line, C.Prefix);
  EXPECT_EQ(Request.Path, C.Path);
  EXPECT_EQ(Request.Body, C.Body);
  // Cases without a LogBody expect the logged body to equal the sent one, so only the secret case
  // spells out a separate log form.
  EXPECT_EQ(Request.LogBody, C.LogBody.empty() ? C.Body : C.LogBody);
}

INSTANTIATE_TEST_SUITE_P(
    WebQuery, RequestTest,
    ::testing::Values(
        RequestCase{"InstanceCommandHasNoBody", u"version", "", "/version", ""},
        RequestCase{"Switches", u"clientlist -uid -away", "/1", "/1/clientlist", R"({"-uid":"","-away":""})"},
        RequestCase{"ByPort", u"whoami", "/byport/9987", "/byport/9987/whoami", ""},
        RequestCase{"ValuesArePlainJsonStrings", u"sendtextmessage targetmode=3 msg=a\\sb\\p\\/\"\\\\\\n ä", "/1",
                    "/1/sendtextmessage", R"({"targetmode":"3","msg":"a b|/\"\\\u000a","ä":""})"},
        RequestCase{"SeveralParameterSets", u"clientkick reasonid=5 reasonmsg=bye clid=1|clid=2", "/1", "/1/clientkick",
                    R"([{"reasonid":"5","reasonmsg":"bye","clid":"1"},{"clid":"2"}])"},
        RequestCase{"SecretsMaskedInTheLogOnly", u"serveredit virtualserver_password=geheim", "/1", "/1/serveredit",
                    R"({"virtualserver_password":"geheim"})", R"({"virtualserver_password":"********"})"}),
    [](const auto& Info) { return Info.param.Name; });

// A JSON reply and the line-protocol text it must yield.
struct ReplyCase {
  const char* Name;
  std::string Json;
  std::optional<std::string> Lines;  // nothing: not a WebQuery reply
};

class ReplyLinesTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyLinesTest, JsonBecomesTheLineProtocolsReply) {
  // ReplyLines returns std::nullopt for anything that is not a WebQuery reply, so the optional is
  // compared whole, nullopt included.
  EXPECT_EQ(webquery::ReplyLines(GetParam().Json), GetParam().Lines);
}

// Trace of "RowsWithStringsAndNumbers": rows join with "|", numbers print as their text, true and
// false as 1 and 0, and a null field is dropped, so the second row reads "clid=2 x=1 y=0 f=1.5".
// Then "\n\r" and an error line built from status.code and status.message follow. A nested object
// or array is left out, a missing message gives "msg=", and a code sent as text is taken too.
INSTANTIATE_TEST_SUITE_P(
    WebQuery, ReplyLinesTest,
    ::testing::Values(
        ReplyCase{"RowsWithStringsAndNumbers",
                  R"({"body":[{"clid":"1","client_nickname":"A b|c"},{"clid":2,"x":true,"y":false,"z":null,"f":1.5}],)"
                  R"("status":{"code":0,"message":"ok"}})",
                  "clid=1 client_nickname=A\\sb\\pc|clid=2 x=1 y=0 f=1.5\n\rerror id=0 msg=ok\n\r"},
        ReplyCase{"StatusFirstAndNoBody", R"({"status":{"message":"ok","code":0}})", "error id=0 msg=ok\n\r"},
        ReplyCase{"ErrorWithExtraMessage",
                  R"({"status":{"code":5122,"message":"invalid apikey","extra_message":"api key invalid"}})",
                  "error id=5122 msg=invalid\\sapikey extra_msg=api\\skey\\sinvalid\n\r"},
        ReplyCase{"CodeAsText", R"({"status":{"code":"1281","message":"database empty result set"}})",
                  "error id=1281 msg=database\\sempty\\sresult\\sset\n\r"},
        ReplyCase{"NestedValueLeftOut", R"({"body":[{"a":"1","b":{"c":[1]}}],"status":{"code":0}})",
                  "a=1\n\rerror id=0 msg=\n\r"},
        ReplyCase{"Html", "<html><body>502 Bad Gateway</body></html>", std::nullopt},
        ReplyCase{"Empty", "", std::nullopt}, ReplyCase{"NoStatus", R"({"body":[]})", std::nullopt},
        ReplyCase{"NotAnObject", R"([{"status":{"code":0}}])", std::nullopt},
        ReplyCase{"TooDeep", R"({"body":[{"a":)" + std::string(20, '[') + std::string(20, ']') + "}]}", std::nullopt}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The client against the fake server ----

TWebQueryOptions Options(std::uint16_t Port, std::u16string Key = u"k3y") {
  // Loopback options for the fake server's port; the default key "k3y" is the one OperationTest
  // expects in every request.
  TWebQueryOptions O;
  O.Host = u"127.0.0.1";
  O.Port = Port;
  O.ApiKey = std::move(Key);
  return O;
}

// Each test gets its own fake server and a client connected to it.
class WebQueryTest : public ::testing::Test {
 protected:
  FakeWebQueryServer Server;
  // Built after Server because members initialise in declaration order, and this initialiser reads
  // Server.Port(); swapping the two lines would read a server not yet constructed.
  TProbe Client{Options(Server.Port()), false};
};

// Call drives the public client API; Target and Body are what the fake server must then record.
struct OperationCase {
  const char* Name;
  std::function<void(TQuorvelTS3&)> Call;
  std::string Target;
  std::string Body;
};

class OperationTest : public WebQueryTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationTest, SendsThePathAndBody) {
  // The whole call, including Use or UseByPort, must produce one request, so server selection
  // sends nothing of its own and only changes the path of later commands.
  GetParam().Call(Client);
  const auto Seen = Server.Requests();
  ASSERT_EQ(Seen.size(), 1u);
  // Every WebQuery command goes as a POST carrying the API key and a JSON content type, even when
  // the body is empty.
  EXPECT_EQ(Seen[0].Method, "POST");
  EXPECT_EQ(Seen[0].Target, GetParam().Target);
  EXPECT_EQ(Seen[0].Body, GetParam().Body);
  EXPECT_EQ(Seen[0].ApiKey, "k3y");
  EXPECT_EQ(Seen[0].ContentType, "application/json");
}

INSTANTIATE_TEST_SUITE_P(
    WebQuery, OperationTest,
    ::testing::Values(OperationCase{"InstanceCommand",
                                    [](TQuorvelTS3& Q) {
                                      TVersionResponse R;
                                      Q.Version(R);
                                    },
                                    "/version", ""},
                      OperationCase{"SwitchesAfterUse",
                                    [](TQuorvelTS3& Q) {
                                      // Selects server 3 with the second argument false; the later
                                      // clientlist request then goes to "/3/clientlist".
                                      Q.Use(3, false);
                                      TClientListResponse R;
                                      // The option flags turn into the "-uid" and "-away"
                                      // switches, each with an empty string value.
                                      quorvel::ClientList(Q, {.UID = true, .Away = true}, R);
                                    },
                                    "/3/clientlist", R"({"-uid":"","-away":""})"},
                      OperationCase{"SeveralParameterSets",
                                    [](TQuorvelTS3& Q) {
                                      Q.Use(1, false);
                                      // Two client ids make two parameter sets: reasonid and
                                      // reasonmsg go only into the first object, and the second
                                      // holds just its clid.
                                      Q.ClientKick({4, 5}, 5, u"bye now");
                                    },
                                    "/1/clientkick",
                                    R"([{"reasonid":"5","reasonmsg":"bye now","clid":"4"},{"clid":"5"}])"},
                      OperationCase{"ByPort",
                                    [](TQuorvelTS3& Q) {
                                      // Selecting by port makes the path prefix "/byport/9987"
                                      // instead of a server number.
                                      Q.UseByPort(9987, false);
                                      Q.ClientPoke(7, u"hi");
                                    },
                                    "/byport/9987/clientpoke", R"({"msg":"hi","clid":"7"})"},
                      OperationCase{"RawCommand",
                                    [](TQuorvelTS3& Q) { Q.RawCommand(TCommandLine(Q, u"gm").Param(u"msg", u"x y")); },
                                    "/gm", R"({"msg":"x y"})"}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(WebQueryTest, RowsReadAsTheRecordsOfTheLineProtocol) {
  // Field values arrive as strings in one row and as numbers in the other; both must fill the same
  // typed fields.
  Server.Answer({.Body = FakeWebQueryServer::Json(
                     R"({"clid":"1","cid":"2","client_database_id":3,"client_nickname":"Anna Lena","client_type":"0"},)"
                     R"({"clid":5,"cid":2,"client_database_id":"9","client_nickname":"Bob|x","client_type":1})")});
  TClientListResponse Clients;
  quorvel::ClientList(Client, {}, Clients);
  // "1" and 5 both parse to integers, and client_type "0" and 1 become false and true, so the
  // typed response does not depend on the JSON type the server chose.
  EXPECT_EQ(Clients.clid, (std::vector<std::int64_t>{1, 5}));
  EXPECT_EQ(Clients.client_database_id, (std::vector<std::int64_t>{3, 9}));
  EXPECT_EQ(Clients.client_nickname, (std::vector<std::u16string>{u"Anna Lena", u"Bob|x"}));
  EXPECT_EQ(Clients.client_type, (std::vector<bool>{false, true}));
  Server.Answer({.Body = FakeWebQueryServer::Json(R"({"version":"6.0.0","build":1700000000,"platform":"Linux"})")});
  // RawCommand gives the rows as key/value pairs in the server's order, and numbers come back as
  // text, here the build number.
  EXPECT_EQ(Client.RawCommand(TCommandLine(Client, u"version")),
            (std::vector<std::vector<std::pair<std::u16string, std::u16string>>>{
                {{u"version", u"6.0.0"}, {u"build", u"1700000000"}, {u"platform", u"Linux"}}}));
}

// HTTP status and the code in the JSON status are set independently, so a case can pair an error
// code with HTTP 200.
struct RefusalCase {
  const char* Name;
  unsigned Status;
  int Code;
  const char* Expected;
};

class ServerRefusalTest : public WebQueryTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ServerRefusalTest, StatusCodeDecidesWhateverTheHttpStatus) {
  // The body carries an extra_message, which has to reach both TError::extra_msg and the text of
  // the exception.
  Server.Answer({.Status = GetParam().Status,
                 .Body = R"({"status":{"code":)" + std::to_string(GetParam().Code) +
                         R"(,"message":"refused","extra_message":"more words"}})"});
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"serverinfo")); },
              Throws<TTS3Error>(AllOf(
                  Field(&TTS3Error::Error, Field(&TError::extra_msg, std::u16string(u"more words"))),
                  Property(&std::exception::what,
                           AllOf(HasSubstr("Fehlercode: " + std::to_string(GetParam().Code)), HasSubstr("refused"),
                                 HasSubstr("Zusatz: more words"), HasSubstr(GetParam().Expected))))));
  // A refusal is a complete reply, so the connection stays open for the next command.
  EXPECT_TRUE(Client.Connected());
}

// ServerLimit pairs HTTP 200 with a non-zero code and must still throw: the JSON code decides, not
// the HTTP status.
INSTANTIATE_TEST_SUITE_P(WebQuery, ServerRefusalTest,
                         ::testing::Values(RefusalCase{"NotInScope", 401, 5120, "Bereichs des API-Schlüssels"},
                                           RefusalCase{"WrongKey", 401, 5122, "ungültig oder abgelaufen"},
                                           RefusalCase{"NoKey", 401, 5124, "kein API-Schlüssel"},
                                           RefusalCase{"UnknownCommand", 400, 1538, "Fehlertext: refused"},
                                           RefusalCase{"NoSuchServer", 400, 7, "Fehlertext: refused"},
                                           RefusalCase{"ServerLimit", 200, 2816, "Höchstzahl virtueller Server"}),
                         [](const auto& Info) { return Info.param.Name; });

TEST_F(WebQueryTest, EmptyResultFollowsIgnoreEmptyResult) {
  // The same reply is sent twice: once it must throw, and once FIgnoreEmptyResult turns it into an
  // empty row list.
  const std::string Empty = FakeWebQueryServer::Json("", 1281, "database empty result set");
  Server.Answer({.Body = Empty});
  EXPECT_THROW(Client.RawCommand(TCommandLine(Client, u"banlist")), TTS3Error);
  Client.FIgnoreEmptyResult = true;
  Server.Answer({.Body = Empty});
  EXPECT_TRUE(Client.RawCommand(TCommandLine(Client, u"banlist")).empty());
}

TEST_F(WebQueryTest, AReplyThatIsNotWebQueryJsonNamesTheHttpStatus) {
  // When the body does not parse as WebQuery JSON, the only facts left are the HTTP status and the
  // missing reply, so the error names the status; an empty 503 body is treated the same way.
  Server.Answer({.Status = 502, .Body = "<html>Bad Gateway</html>", .ContentType = "text/html"});
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"whoami")); },
              ThrowsMessage<TTimeoutError>(HasSubstr("HTTP-Status 502")));
  Server.Answer({.Status = 503, .Body = ""});
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"whoami")); },
              ThrowsMessage<TTimeoutError>(HasSubstr("HTTP-Status 503")));
}

// The client keeps one connection open across requests and opens a new one only when the server
// has closed the idle one.
TEST_F(WebQueryTest, RequestsShareOneConnectionAndAClosedIdleOneIsReplaced) {
  TWhoAmIResponse Me;
  Client.WhoAmI(Me);
  // In these tests each Answer shapes the reply to the next request only; here the second
  // request's connection is closed right after its reply.
  Server.Answer({.How = TWebFault::CloseAfterAnswer});
  Client.WhoAmI(Me);
  // The server has closed the idle connection by the time the next request goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The third request must notice the closed connection and open connection 2, without the request
  // failing; the fourth reuses that connection.
  Client.WhoAmI(Me);
  Client.WhoAmI(Me);
  const auto Seen = Server.Requests();
  // Only the last three requests are checked for their connection; the first is on the same
  // connection as the second.
  ASSERT_EQ(Seen.size(), 4u);
  EXPECT_EQ(Seen[1].Connection, 1);
  EXPECT_EQ(Seen[2].Connection, 2);
  EXPECT_EQ(Seen[3].Connection, 2);
  EXPECT_EQ(Server.Connections(), 2);
}

TEST_F(WebQueryTest, AServerThatNeverAnswersTimesOutAndTheRequestIsNotSentAgain) {
  // The first request is never answered; once that has failed, the server answers again as usual.
  Server.Answer({.How = TWebFault::NoAnswer});
  Client.SetTimeout(300);
  const auto Start = std::chrono::steady_clock::now();
  // With a 300 ms timeout the failure must come well within 3 s.
  EXPECT_THROW(Client.RawCommand(TCommandLine(Client, u"whoami")), TTimeoutError);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(3));
  // A timed-out request leaves the client disconnected, and the next command fails without sending
  // anything, so the request count stays at 1.
  EXPECT_FALSE(Client.Connected());
  EXPECT_THROW(Client.RawCommand(TCommandLine(Client, u"whoami")), TTimeoutError);
  EXPECT_EQ(Server.Requests().size(), 1u);
  // Only an explicit Reconnect brings the client back; after it the request goes out and the count
  // reaches 2.
  Client.Reconnect();
  Client.RawCommand(TCommandLine(Client, u"whoami"));
  EXPECT_EQ(Server.Requests().size(), 2u);
}

TEST_F(WebQueryTest, TheReplyDeadlineBoundsTheRequest) {
  Server.Answer({.How = TWebFault::NoAnswer});
  // FReplyDeadline bounds the whole request, and the error names the field so the reader knows
  // which limit fired.
  Client.FReplyDeadline = 200;
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"whoami")); },
              ThrowsMessage<TTimeoutError>(HasSubstr("FReplyDeadline")));
}

TEST_F(WebQueryTest, AnOversizedBodyIsCutOffAndTheConnectionClosed) {
  // The 5000-byte value alone is larger than the 1000-byte limit, so the reply is refused and the
  // connection dropped instead of being read to its end.
  Client.FMaxReplyBytes = 1000;
  Server.Answer({.Body = FakeWebQueryServer::Json(R"({"x":")" + std::string(5000, 'a') + R"("})")});
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"serverinfo")); },
              ThrowsMessage<TTimeoutError>(HasSubstr("FMaxReplyBytes")));
  EXPECT_FALSE(Client.Connected());
}

TEST_F(WebQueryTest, TheFloodRefusalIsWaitedOutOnceWithPacingOn) {
  // Sets a flood limit, which switches pacing on; only with pacing on is a flood refusal waited
  // out and the command sent again.
  Client.SetFloodLimit(10, 1000);
  // The refusal asks for a one-second wait; after it the request is sent once more and gets the
  // server's usual reply, so the server sees 2 requests.
  Server.Answer({.Body = R"({"status":{"code":524,"message":"flood","extra_message":"please wait 1 seconds"}})"});
  Client.RawCommand(TCommandLine(Client, u"whoami"));
  EXPECT_EQ(Server.Requests().size(), 2u);
}

// ---- What a hostile server can make of a reply ----

constexpr std::size_t kMiB = std::size_t{1} << 20;
// A complete chunked reply head, so a case can go straight on with chunk sizes, chunk data or a
// trailer.
const std::string kChunkedHead =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";

// Raw is sent once and Repeat is then sent without end, so the reply never finishes by itself;
// only a limit in the client can stop reading it.
struct BoundCase {
  const char* Name;
  std::string Raw;     // sent first
  std::string Repeat;  // then sent over and over
  std::size_t MaxReplyBytes;
  std::string Says;
};

class HttpBoundTest : public WebQueryTest, public ::testing::WithParamInterface<BoundCase> {};

// Every part of a reply is bounded: the client refuses it soon after the bound,
// holding little memory, and drops the connection.
TEST_P(HttpBoundTest, AReplyPastABoundIsRefusedAndTheConnectionDropped) {
  const BoundCase& C = GetParam();
  // Set per case: the header cases use up to 256 MiB, so they show that a separate 65536-byte
  // bound on header text applies regardless of this limit.
  Client.FMaxReplyBytes = C.MaxReplyBytes;
  // The 2000 ms read timeout is longer than the 1500 ms the test allows, so passing requires the
  // client to refuse because of a size limit, not a timeout.
  Client.SetTimeout(2000);
  Server.Answer({.How = TWebFault::Raw, .Raw = C.Raw, .Repeat = C.Repeat});
  // Peak RSS is a high-water mark, so the difference taken after the call shows how far memory
  // grew during it.
  const std::uint64_t PeakBefore = PeakRssBytes();
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"serverinfo")); },
              ThrowsMessage<TTimeoutError>(HasSubstr(C.Says)));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(1500));
  // Growth must stay under 64 MiB even with a 256 MiB reply limit, which rules out buffering up to
  // the reply limit before refusing.
  EXPECT_LT(PeakRssBytes() - PeakBefore, 64 * kMiB);
  EXPECT_FALSE(Client.Connected());
}

// EndlessChunks sends 4096-byte chunks (hex 1000), so the data passes 100000 bytes at the 25th
// chunk. HeadPastASmallBound sends 107-byte header lines after a 17-byte status line, so the head
// alone passes 1000 bytes by the tenth line: head bytes count toward FMaxReplyBytes.
INSTANTIATE_TEST_SUITE_P(
    WebQuery, HttpBoundTest,
    ::testing::Values(BoundCase{"EndlessChunkHeader", kChunkedHead + "1;", std::string(4096, 'a'), 256 * kMiB,
                                "einen Nachspann von mehr als 65536 Bytes"},
                      BoundCase{"EndlessChunkHeaderUnderASmallBound", kChunkedHead + "1;", std::string(4096, 'a'),
                                16 * kMiB, "einen Nachspann von mehr als 65536 Bytes"},
                      BoundCase{"EndlessTrailer", kChunkedHead + "0\r\nX-Trailer: ", std::string(4096, 'a'), 256 * kMiB,
                                "einen Nachspann von mehr als 65536 Bytes"},
                      BoundCase{"EndlessHeaderLine", "HTTP/1.1 200 OK\r\nX-Long: ", std::string(4096, 'a'), 256 * kMiB,
                                "einen Nachspann von mehr als 65536 Bytes"},
                      BoundCase{"EndlessStatusLine", "HTTP/1.1 200 ", std::string(4096, 'a'), 256 * kMiB,
                                "einen Nachspann von mehr als 65536 Bytes"},
                      BoundCase{"EndlessChunks", kChunkedHead, "1000\r\n" + std::string(4096, 'a') + "\r\n", 100000,
                                "größer als die Grenze von 100000 Bytes (FMaxReplyBytes)"},
                      BoundCase{"HeadPastASmallBound", "HTTP/1.1 200 OK\r\n", "X-A: " + std::string(100, 'a') + "\r\n",
                                1000, "größer als die Grenze von 1000 Bytes (FMaxReplyBytes)"}),
    [](const auto& Info) { return Info.param.Name; });

// ---- Requests say only what the caller meant ----

class CommandWordTest : public WebQueryTest, public ::testing::WithParamInterface<std::u16string> {};

TEST_P(CommandWordTest, AWordOfOtherCharactersIsRefusedBeforeAnythingIsSent) {
  // The word is checked before any request is built, so neither the server nor the connection sees
  // the refusal.
  EXPECT_THAT([&] { Client.SendCommand(GetParam(), true, false); },
              ThrowsMessage<EInvalidCommand>(HasSubstr("der Befehl wurde nicht gesendet")));
  EXPECT_TRUE(Server.Requests().empty());
  EXPECT_TRUE(Client.Connected());
}

// Each word here breaks the path or is not plain lower-case: a path climb, a query, a fragment, a
// tab or control character, upper case, percent-encoding, a non-ASCII letter and a leading space.
INSTANTIATE_TEST_SUITE_P(WebQuery, CommandWordTest,
                         ::testing::Values(u"../../2/serverinfo", u"whoami?x=1", u"whoami#x", u"who\tami",
                                           u"who\x01ami", u"WhoAmI", u"who%20ami", u"wh\u00f6ami", u" whoami"),
                         [](const auto& Info) { return "Case" + std::to_string(Info.index); });

TEST_F(WebQueryTest, AWordOfLettersDigitsAndUnderscoresIsSent) {
  // No server was selected, so the path is just "/" plus the word, which mixes lower-case letters,
  // a digit and underscores.
  Client.SendCommand(u"server_2info", true, false);
  ASSERT_EQ(Server.Requests().size(), 1u);
  EXPECT_EQ(Server.Requests()[0].Target, "/server_2info");
}

TEST(WebQueryKeyTest, AKeyWithControlCharactersIsRefusedBeforeConnecting) {
  FakeWebQueryServer Server;
  // Line breaks, escape, delete and tab in the key are all refused; the first case would add a
  // header line if the key went into the request as it is.
  for (const std::u16string Key : {u"k3y\r\nHost: evil", u"k3y\n", u"k\x1by", u"k\x7fy", u"k3y\tx"}) {
    EXPECT_THAT([&] { TQuorvelTS3(Options(Server.Port(), Key), false); },
                ThrowsMessage<EInvalidCommand>(HasSubstr("Steuerzeichen")));
  }
  // The check runs in the constructor before connecting, so the server never even sees a
  // connection.
  EXPECT_EQ(Server.Connections(), 0);
  EXPECT_TRUE(Server.Requests().empty());
}

// ---- Messages that say what happened ----

TEST_F(WebQueryTest, AReadTimeoutNamesTheTimeInForce) {
  // The message must give the 300 ms actually set, not a fixed wording of a default.
  Server.Answer({.How = TWebFault::NoAnswer});
  Client.SetTimeout(300);
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"whoami")); },
              ThrowsMessage<TTimeoutError>(
                  AllOf(HasSubstr("„whoami“ kam nicht innerhalb von 300 ms"), Not(HasSubstr("5 Sekunden")))));
}

TEST_F(WebQueryTest, AConnectionTheServerClosedSaysSo) {
  // Content-Length promises 100 bytes but only "{" follows, so the read ends short of the promised
  // length.
  Server.Answer({.How = TWebFault::Raw, .Raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{"});
  // With no SetTimeout called, the message names the 5000 ms in force and calls the reply
  // incomplete.
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"whoami")); },
              ThrowsMessage<TTimeoutError>(AllOf(HasSubstr("Die Antwort auf „whoami“ war unvollständig"),
                                                 HasSubstr("Zeitlimit 5000 ms"), Not(HasSubstr("5 Sekunden")))));
}

TEST_F(WebQueryTest, ACommandAfterTheConnectionWasClosedSaysSo) {
  // Quit closes the connection without sending a request (see
  // QuitSendsNothingAndClosesTheConnection).
  Client.Quit();
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"whoami")); },
              ThrowsMessage<TTimeoutError>(AllOf(HasSubstr("„whoami“ wurde nicht gesendet"),
                                                 HasSubstr("bereits getrennt"), Not(HasSubstr("5 Sekunden")))));
  // The command must fail at once, not wait for a timeout on a closed connection.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
}

// An operation that WebQuery cannot serve, and a piece of the message that must explain the
// refusal.
struct UnservedCase {
  const char* Name;
  std::function<void(TQuorvelTS3&)> Call;
  const char* Expected;
};

class UnservedTest : public WebQueryTest, public ::testing::WithParamInterface<UnservedCase> {};

TEST_P(UnservedTest, IsRefusedBeforeAnythingIsSent) {
  // Each refusal comes before anything is sent, and the client stays connected for commands that
  // WebQuery can serve.
  EXPECT_THAT([&] { GetParam().Call(Client); }, ThrowsMessage<EInvalidCommand>(HasSubstr(GetParam().Expected)));
  EXPECT_TRUE(Server.Requests().empty());
  EXPECT_TRUE(Client.Connected());
}

INSTANTIATE_TEST_SUITE_P(
    WebQuery, UnservedTest,
    ::testing::Values(
        UnservedCase{"Login", [](TQuorvelTS3& Q) { Q.Login(u"serveradmin", u"pw"); }, "„login“ ist über WebQuery"},
        UnservedCase{"Logout", [](TQuorvelTS3& Q) { Q.Logout(); }, "SSH"},
        UnservedCase{"UseVirtual", [](TQuorvelTS3& Q) { Q.Use(1, true); }, "use -virtual"},
        UnservedCase{"NotifyRegister", [](TQuorvelTS3& Q) { Q.ServerNotifyRegister(u"server", 0); }, "SSH"},
        UnservedCase{"NotifyUnregister", [](TQuorvelTS3& Q) { Q.ServerNotifyUnregister(); }, "SSH"},
        UnservedCase{"WaitForNotification",
                     [](TQuorvelTS3& Q) {
                       TNotification N;
                       // Waiting for a notification is refused at once instead of waiting the 10
                       // given to it.
                       Q.WaitForNotification(10, N);
                     },
                     "keine Benachrichtigungen"},
        UnservedCase{"FileList",
                     [](TQuorvelTS3& Q) {
                       TFtGetFileListResponse R;
                       Q.FtGetFileList(1, u"", u"/", R);
                     },
                     "„ftgetfilelist“"},
        UnservedCase{"FileTransfer",
                     [](TQuorvelTS3& Q) {
                       TFileTransfer Transfer(Q);
                       // Download first sets up its local writer and then asks for the transfer
                       // with ftinitdownload; that query request is the one refused here.
                       Transfer.Download(1, u"", u"/a.txt", std::filesystem::temp_directory_path() / "quorvel-none");
                     },
                     "„ftinitdownload“"},
        UnservedCase{"Auth", [](TQuorvelTS3& Q) { Q.Auth(u"ABCD"); }, "„auth“"},
        UnservedCase{"UseSchandler", [](TQuorvelTS3& Q) { Q.UseSchandler(1); }, "„use“"},
        UnservedCase{"ClientQueryOnly", [](TQuorvelTS3& Q) { Q.VerifyServerPassword(); }, "SSH"},
        UnservedCase{"RawHelp", [](TQuorvelTS3& Q) { Q.RawCommand(TCommandLine(Q, u"help")); }, "SSH"}),
    [](const auto& Info) { return Info.param.Name; });

// Quit must not send anything over HTTP, and commands after it fail with TTimeoutError.
TEST_F(WebQueryTest, QuitSendsNothingAndClosesTheConnection) {
  Client.Quit();
  EXPECT_FALSE(Client.Connected());
  EXPECT_THROW(Client.RawCommand(TCommandLine(Client, u"whoami")), TTimeoutError);
  EXPECT_TRUE(Server.Requests().empty());
}

// Destroying the server frees its port, so connecting to it finds no listener.
TEST(WebQueryConnectTest, NoListenerRaisesTheConnectError) {
  std::uint16_t Closed;
  {
    FakeWebQueryServer Gone;
    Closed = Gone.Port();
  }
  // The constructor connects at once, so the refusal surfaces as EConnectError from construction.
  EXPECT_THROW(TQuorvelTS3(Options(Closed), false), EConnectError);
}

#if QUORVEL_HTTPS
// HTTPS tests against the fake server with a test certificate that every test in the suite shares.
class HttpsTest : public ::testing::Test {
 protected:
  // Runs before any fixture is built, so the static pointer is set when the Server member reads
  // it; the suite owns the certificate and deletes it in TearDownTestSuite.
  static void SetUpTestSuite() { Certificate = new TTestCertificate(TTestCertificate::Make()); }
  static void TearDownTestSuite() { delete Certificate; }
  // Uses its own key so the tests can check it never shows up in an error; an empty Pin means no
  // pinned certificate.
  TWebQueryOptions Secure(std::string Pin = {}) {
    TWebQueryOptions O = Options(Server.Port(), u"t0p-s3cret");
    O.Https = true;
    O.Fingerprint = std::move(Pin);
    return O;
  }
  static TTestCertificate* Certificate;
  FakeWebQueryServer Server{Certificate};
};
TTestCertificate* HttpsTest::Certificate = nullptr;

TEST_F(HttpsTest, APinnedCertificateIsTakenInAnyOfItsSpellings) {
  std::string Lower = Certificate->Sha256Hex;
  // Casts to unsigned char because std::tolower on a negative char value is undefined.
  for (char& C : Lower) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  // Upper-case hex, lower-case hex and base64 of the same SHA-256 must all be accepted as the pin.
  for (const std::string& Pin : {Certificate->Sha256Hex, Lower, Certificate->Sha256Base64}) {
    TQuorvelTS3 Client(Secure(Pin), false);
    TWhoAmIResponse Me;
    Client.WhoAmI(Me);
    Client.WhoAmI(Me);
  }
  const auto Seen = Server.Requests();
  // Three clients with two requests each give 6 requests; the sixth on connection 3 shows that
  // each client used one connection for both of its requests.
  ASSERT_EQ(Seen.size(), 6u);
  EXPECT_EQ(Seen[5].ApiKey, "t0p-s3cret");
  // Each client kept its one connection.
  EXPECT_EQ(Seen[5].Connection, 3);
  EXPECT_EQ(Server.Connections(), 3);
}

TEST_F(HttpsTest, AWrongPinRefusesBeforeTheKeyIsSent) {
  // 64 hex digits make a well-formed SHA-256 pin that does not match the certificate.
  const std::string Wrong(64, 'a');
  EXPECT_THAT([&] { TQuorvelTS3(Secure(Wrong), false); },
              ThrowsMessage<EConnectError>(
                  AllOf(HasSubstr(Certificate->Sha256Hex), HasSubstr("openssl x509"), Not(HasSubstr("t0p-s3cret")))));
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(HttpsTest, AnUntrustedCertificateIsRefusedWithItsFingerprintToPin) {
  // Neither a pin nor a CA file is given, so the self-made certificate is not trusted; the error
  // still gives its fingerprint.
  EXPECT_THAT([&] { TQuorvelTS3(Secure(), false); },
              ThrowsMessage<EConnectError>(AllOf(HasSubstr(Certificate->Sha256Hex), HasSubstr("openssl x509"))));
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(HttpsTest, ACaFileThatHoldsTheCertificateIsTrusted) {
  const std::filesystem::path CaFile = std::filesystem::temp_directory_path() / "quorvel-webquery-ca.pem";
  // Writes the PEM in binary mode so its bytes are stored as they are.
  std::ofstream(CaFile, std::ios::binary) << Certificate->CertificatePem;
  TWebQueryOptions O = Secure();
  O.CaFile = CaFile;
  {
    // The client is scoped so its connection closes before the host check below.
    TQuorvelTS3 Client(O, false);
    TWhoAmIResponse Me;
    Client.WhoAmI(Me);
  }
  // The certificate names 127.0.0.1 and localhost, no other host.
  O.Host = u"[::1]";
  // The CA file makes the certificate trusted, but the host name must still match, so [::1] is
  // refused.
  EXPECT_THROW(TQuorvelTS3(O, false), EConnectError);
  std::filesystem::remove(CaFile);
  EXPECT_EQ(Server.Requests().size(), 1u);
}

TEST_F(HttpsTest, AMalformedPinIsRefused) {
  // Text that is neither hex nor base64 of SHA-256 is refused with its own message.
  EXPECT_THAT([&] { TQuorvelTS3(Secure("SHA256:not*base64"), false); },
              ThrowsMessage<EConnectError>(HasSubstr("weder SHA-256")));
}
// A new connection made inside a request keeps within the request's bound,
// not the connect timeout: the TLS handshake of the second connection stalls.
TEST_F(HttpsTest, AReconnectInsideARequestKeepsWithinTheRequestsBound) {
  TWebQueryOptions O = Secure(Certificate->Sha256Hex);
  TProbe Client{O, false};
  Client.SetTimeout(300);
  // The first request's connection closes after its reply, so the second request has to connect
  // again.
  Server.Answer({.How = TWebFault::CloseAfterAnswer});
  Client.RawCommand(TCommandLine(Client, u"whoami"));
  // Waits so the close reaches the client before the next request.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // New connections now stall in the TLS handshake, so only a time limit can end the reconnect.
  Server.StallNewConnections();
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_THAT([&] { Client.RawCommand(TCommandLine(Client, u"whoami")); },
              ThrowsMessage<EConnectError>(HasSubstr("Zeitüberschreitung beim Verbindungsaufbau nach")));
  // The 300 ms timeout, not a longer connect timeout, has to end the stalled reconnect within 2 s.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
}

TEST_F(HttpsTest, TheConnectTimeoutBoundsTheFirstConnection) {
  // Stalls before the client exists, so the constructor's first handshake stalls.
  Server.StallNewConnections();
  TWebQueryOptions O = Secure(Certificate->Sha256Hex);
  // The connect timeout alone bounds this first connection, and its 300 ms must appear in the
  // message.
  O.ConnectTimeout = 300;
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_THAT([&] { TQuorvelTS3(O, false); },
              ThrowsMessage<EConnectError>(HasSubstr("Zeitüberschreitung beim Verbindungsaufbau nach 300 ms")));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
}
#else
TEST(HttpsTest, ABuildWithoutTlsRefusesHttps) {
  // The port is never reached in the assertion: the build without TLS must refuse Https with a
  // message saying so.
  TWebQueryOptions O = Options(10443);
  O.Https = true;
  EXPECT_THAT([&] { TQuorvelTS3(O, false); }, ThrowsMessage<EConnectError>(HasSubstr("ohne HTTPS")));
}
#endif

#ifdef QUORVEL_WEBQUERY_EXAMPLE
// ---- The example program ----

// Runs the example with the key in its environment; gives what it printed.
std::string RunExample(const std::string& Arguments, int& Status) {
  // The key goes through the environment (third argument 1 overwrites an earlier value), and the
  // example reads it from there.
  setenv("QUORVEL_API_KEY", "example-key", 1);
  // popen runs the command through the shell with its stdout readable from Program.
  FILE* Program = popen((std::string(QUORVEL_WEBQUERY_EXAMPLE) + " " + Arguments).c_str(), "r");
  std::string Output;
  // If the program cannot be started, the output is empty and Status keeps the caller's -1, so
  // both expectations fail.
  if (Program == nullptr) return Output;
  char Buffer[256];
  while (std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, Program)) Output.append(Buffer, Got);
  // pclose waits for the program and returns its wait status, so 0 means it exited with 0.
  Status = pclose(Program);
  unsetenv("QUORVEL_API_KEY");
  return Output;
}

// Two client rows, one with string values and one with numbers, which the example must print
// alike.
const std::string kTwoClients = FakeWebQueryServer::Json(
    R"({"clid":"1","cid":"1","client_database_id":"2","client_nickname":"Jürgen","client_type":"0"},)"
    R"({"clid":2,"cid":1,"client_database_id":3,"client_nickname":"Noah K.","client_type":0})");

TEST(WebQueryExampleTest, ListsTheClientsOverHttp) {
  FakeWebQueryServer Server;
  Server.Answer({.Body = kTwoClients});
  int Status = -1;
  // Host, port and server 4 are the arguments; the example prints each nickname on its own line in
  // UTF-8.
  EXPECT_EQ(RunExample("127.0.0.1 " + std::to_string(Server.Port()) + " 4", Status), "J\xC3\xBCrgen\nNoah K.\n");
  EXPECT_EQ(Status, 0);
  const auto Seen = Server.Requests();
  ASSERT_EQ(Seen.size(), 1u);
  // The server number argument becomes the path prefix of clientlist.
  EXPECT_EQ(Seen[0].Target, "/4/clientlist");
  EXPECT_EQ(Seen[0].ApiKey, "example-key");
}

#if QUORVEL_HTTPS
TEST(WebQueryExampleTest, ListsTheClientsOverHttpsWithAPinnedCertificate) {
  const TTestCertificate Certificate = TTestCertificate::Make();
  FakeWebQueryServer Server(&Certificate);
  Server.Answer({.Body = kTwoClients});
  int Status = -1;
  // A fourth argument passes the certificate's hex fingerprint as the pin.
  EXPECT_EQ(RunExample("127.0.0.1 " + std::to_string(Server.Port()) + " 1 " + Certificate.Sha256Hex, Status),
            "J\xC3\xBCrgen\nNoah K.\n");
  EXPECT_EQ(Status, 0);
}
#endif
#endif

// Reads the traffic log that a client writes when asked to, and removes the file after each test.
class WebQueryTrafficLogTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(LogPath); }
  // The log lives in the program directory under a fixed name, so TearDown removes that same path.
  std::filesystem::path LogPath = platform::ProgramDirectory() / "QuorvelTS3.log";
  FakeWebQueryServer Server;
};

TEST_F(WebQueryTrafficLogTest, ShowsRequestAndReplyWithTheKeyAndSecretsMasked) {
  {
    // The second constructor argument true is what makes this client write the log read below; the
    // block ends the client before the file is read.
    TQuorvelTS3 Client(Options(Server.Port(), u"SECRET-KEY-1"), true);
    Server.Answer({.Body = FakeWebQueryServer::Json(R"({"apikey":"NEW-KEY-2","id":"3"})")});
    // The reply's apikey value must appear masked in the logged reply lines.
    Client.RawCommand(TCommandLine(Client, u"apikeyadd").Param(u"scope", u"manage"));
    // The password in the request body is masked in the log while the server receives it unmasked,
    // as RequestTest shows for LogBody.
    Client.RawCommand(TCommandLine(Client, u"serveredit").Param(u"virtualserver_password", u"pw-3"));
  }
  std::ifstream In(LogPath, std::ios::binary);
  // Reads the whole file; exact equality below also proves that the API key itself never appears
  // in the log.
  const std::string Log(std::istreambuf_iterator<char>(In), {});
  EXPECT_EQ(Log,
            "POST /apikeyadd {\"scope\":\"manage\"}\nHTTP 200\napikey=******** id=3\n\rerror id=0 msg=ok\n\r"
            "POST /serveredit {\"virtualserver_password\":\"********\"}\nHTTP 200\nerror id=0 msg=ok\n\r");
}

}  // namespace
}  // namespace quorvel::testing
