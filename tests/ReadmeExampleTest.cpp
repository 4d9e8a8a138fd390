// The library example of README.md, run against the fake query server.
#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

// The fake server answers each expected command line with its scripted reply, so the three Expect
// calls fix the order in which the example below must send login, use and clientlist.
TEST(ReadmeExampleTest, ListsTheClientsOfAVirtualServer) {
  FakeQueryServer Server(ServerQueryGreeting());
  Server.Expect("login client_login_name=serveradmin client_login_password=secret", kOk);
  Server.Expect("use sid=1", kOk);
  // The nickname in the reply carries the query protocol's \s escape for a space, so the first
  // check below shows that ClientList unescapes it into a plain space.
  Server.Expect("clientlist -uid",
                Reply({"clid=1 cid=1 client_database_id=2 client_nickname=Noah\\sK. client_type=0 "
                       "client_unique_identifier=ay8vcnnYGyb9kx3o1ceuIUxnKxs=",
                       "error id=0 msg=ok"}));
  std::vector<std::u16string> Seen;

  // From README.md:
  TQuorvelTS3 Query(u"127.0.0.1", Server.Port(), /*UseLog=*/false);
  Query.Login(u"serveradmin", u"secret");
  Query.Use(1, false);
  TClientListResponse Clients;
  // Only the first flag is set, and it is the one that makes the command "clientlist -uid" as the
  // server expects; the record comes back one vector per field.
  Query.ClientList(/*UID=*/true, false, false, false, false, false, false, false, false, false, Clients);
  for (const std::u16string& Nickname : Clients.client_nickname) Seen.push_back(Nickname);

  EXPECT_EQ(Seen, std::vector<std::u16string>{u"Noah K."});
  EXPECT_EQ(Clients.client_unique_identifier, std::vector<std::u16string>{u"ay8vcnnYGyb9kx3o1ceuIUxnKxs="});
}

}  // namespace
}  // namespace quorvel::testing
