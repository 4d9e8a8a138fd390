// The fixture every command family tests with: a fake query server on
// 127.0.0.1 and a query client connected to it. Script a line and its reply with
// Server.Expect, call the operation, check the record; the server fails the test
// when the line on the wire differs, and TearDown when a scripted line never came.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/TextEncoding.h"
#include "query/QuorvelTS3A.h"
#include "tests/FakeQueryServer.h"

namespace quorvel::testing {

// The query client with its exchange state open to the tests.
class TProbe : public TQuorvelTS3 {
 public:
  using TQuorvelTS3::TQuorvelTS3;
  using TQuorvelTS3::FBuffer;
  using TQuorvelTS3::FBusy;
  using TQuorvelTS3::FClient;
  using TQuorvelTS3::FLastCommand;
  using TQuorvelTS3::FLines;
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

}  // namespace quorvel::testing
