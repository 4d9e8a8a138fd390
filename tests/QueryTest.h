// The fixture every command family tests with: a fake query server on
// 127.0.0.1 and a query client connected to it. Script a line and its reply with
// Server.Expect, call the operation, check the record; the server fails the test
// when the line on the wire differs, and TearDown when a scripted line never came.
#ifndef QUORVEL_TESTS_QUERYTEST_H_
#define QUORVEL_TESTS_QUERYTEST_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "platform/TextEncoding.h"
#include "query/QuorvelTS3A.h"
#include "tests/FakeQueryServer.h"

namespace quorvel::testing {

// The query client with its exchange state open to the tests.
class TProbe : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::FBuffer;
  using TQuorvelTS3::FBusy;
  using TQuorvelTS3::FClient;
  using TQuorvelTS3::FLastCommand;
  using TQuorvelTS3::FLines;
  using TQuorvelTS3::TQuorvelTS3;
};

inline std::string U8(const std::u16string& Text) { return platform::Utf8FromUtf16(Text); }
inline std::u16string U16(const std::string& Text) { return platform::Utf16FromUtf8(Text); }

// ClientClass may be a derived class that replaces operations.
template <class ClientClass = TProbe>
class BasicQueryTest : public ::testing::Test {
 protected:
  explicit BasicQueryTest(std::string Greeting = {}) : Server(std::move(Greeting)) {}
  void SetUp() override { Client = std::make_unique<ClientClass>(u"127.0.0.1", Server.Port(), false); }
  void TearDown() override { EXPECT_EQ(Server.Pending(), 0u) << "a scripted line was never sent"; }

  FakeQueryServer Server;
  std::unique_ptr<ClientClass> Client;
};

using QueryTest = BasicQueryTest<>;

// A table row: the call, the exact line it must put on the wire, and the reply
// the server answers with. The call checks what it gets back itself (the record
// read, the error raised).
struct LineCase {
  const char* Name;
  std::function<void(TQuorvelTS3&)> Call;
  std::string Line;
  std::string Reply = kOk;
  friend void PrintTo(const LineCase& C, std::ostream* Out) { *Out << C.Name; }
};

// The fixture for LineCase tables. TEST_P(LineTest, SendsTheLine) (LineTest.cpp,
// in every test program that instantiates it) runs every row; a family
// instantiates it under its own prefix:
//   INSTANTIATE_TEST_SUITE_P(ChannelCommands, LineTest, ::testing::Values(...),
//                            [](const auto& Info) { return Info.param.Name; });
// Derive from it for further checks over a table of rows.
class LineTest : public QueryTest, public ::testing::WithParamInterface<LineCase> {
 protected:
  // Scripts the row's line and reply, then makes the call.
  void Exchange() {
    Server.Expect(GetParam().Line, GetParam().Reply);
    GetParam().Call(*Client);
  }
};

// A record with the fields that Fill sets, the others as default-constructed:
//   Filled<TChannelFindResponse>([](auto& R) { R.cid = {4}; })
template <class Record, class Setter>
Record Filled(Setter Fill) {
  Record R;
  Fill(R);
  return R;
}

// A call for an error row: hands the operation a copy of Stale, expects
// TTS3Error (whose message holds Says) and the whole record unchanged.
template <class Record, class Operation>
std::function<void(TQuorvelTS3&)> Untouched(Record Stale, Operation Op, std::string Says = {}) {
  return [Stale, Op, Says](TQuorvelTS3& C) {
    Record Response = Stale;
    EXPECT_THAT([&] { Op(C, Response); }, ::testing::ThrowsMessage<TTS3Error>(::testing::HasSubstr(Says)));
    EXPECT_EQ(Response, Stale);
  };
}

template <class Record>
std::function<void(TQuorvelTS3&)> Untouched(Record Stale, void (TQuorvelTS3::*Op)(Record&), std::string Says = {}) {
  return Untouched(
      std::move(Stale), [Op](TQuorvelTS3& C, Record& R) { (C.*Op)(R); }, std::move(Says));
}

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_QUERYTEST_H_
