// A build without libssh refuses SSH connections with a message that says so.
#include <gmock/gmock.h>

#include "query/QuorvelTS3A.h"

namespace quorvel::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

TEST(SshUnavailableTest, TheSshConstructorRaisesEConnectErrorNamingTheMissingSsh) {
  TSshOptions Options;
  Options.Host = u"query.example";
  Options.Password = u"secret";
  EXPECT_THAT([&] { TQuorvelTS3 Client(Options, false); },
              ThrowsMessage<EConnectError>(AllOf(HasSubstr("ohne SSH erstellt"), HasSubstr("query.example:10022"))));
}

}  // namespace
}  // namespace quorvel::testing
