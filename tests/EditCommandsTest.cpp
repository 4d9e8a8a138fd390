// The shared edit commands and the permission list reader.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

// Tests for the generic edit commands and for reading permission lists, run against QueryTest's
// scripted fake server. Each test first registers the exact command line the server should receive
// with Server.Expect. It then calls a client method and checks what was sent or what was parsed.
// The edit tests cover several rules: values are escaped on the wire, keys go out in the order
// given, and bad input is refused with EInvalidCommand before anything is sent. The ReadPermList
// tests fill parallel vectors from the pending reply's entries, taking ids or names depending on
// the first argument.
class EditCommandsTest : public QueryTest {};

TEST_F(EditCommandsTest, EditPropertyEscapesTheValue) {
  Server.Expect("serveredit virtualserver_name=My\\sServer", kOk);
  Client->EditProperty(u"serveredit", u"virtualserver_name", u"My Server");
}

TEST_F(EditCommandsTest, EditPropertiesSendsThePairsInKeyOrder) {
  Server.Expect("clientedit clid=5 client_description=a\\pb client_is_talker=1", kOk);
  // There are three values for two keys, so the surplus "extra" is not sent. The bar in "a|b" goes
  // out as \p.
  Client->EditProperties(u"clientedit clid=5", {u"client_description", u"client_is_talker"}, {u"a|b", u"1", u"extra"});
  Server.Expect("instanceedit", kOk);
  // An empty key list sends the bare command name with no pairs.
  Client->EditProperties(u"instanceedit", {}, {});
}

TEST_F(EditCommandsTest, EditErrorRaises) {
  Server.Expect("serveredit virtualserver_maxclients=x", Reply({"error id=1538 msg=invalid\\sparameter"}));
  EXPECT_THROW(Client->EditProperty(u"serveredit", u"virtualserver_maxclients", u"x"), TTS3Error);
}

TEST_F(EditCommandsTest, RefusesWhatWouldChangeTheLineAndSendsNothing) {
  EXPECT_THAT(
      [&] {
        // Two keys but one value is refused, and the message states both counts.
        Client->EditProperties(u"serveredit", {u"a", u"b"}, {u"1"});
      },
      ThrowsMessage<EInvalidCommand>(HasSubstr("2 Schlüssel, aber nur 1 Werte")));
  // Each key holds a space, bar, equals sign or line break, any of which would split the pair or
  // end the command on the wire.
  for (const char16_t* Key : {u"a b", u"a|b", u"a=b", u"a\nb", u"a\rb"}) {
    EXPECT_THAT([&] { Client->EditProperty(u"serveredit", Key, u"1"); },
                ThrowsMessage<EInvalidCommand>(HasSubstr("ungültig")));
  }
  Server.Expect("version", kOk);
  Client->SendCommand(u"version", true, true);
  // Only "version" reached the server, so none of the refused edits wrote anything. Commands end
  // with "\n\r".
  EXPECT_EQ(Server.Received(), "version\n\r");
}

TEST_F(EditCommandsTest, ReadPermListById) {
  Server.Expect("servergrouppermlist sgid=6",
                Reply({"permid=8470 permvalue=1 permnegated=0 permskip=1|permid=8471 permvalue=-5 permnegated=1 "
                       "permskip=0|permid=8472",
                       "error id=0 msg=ok"}));
  Client->SendCommand(u"servergrouppermlist sgid=6", true, true);
  TGenericPermListResponse List;
  // A permsid set beforehand shows that reading by id leaves that vector as it was rather than
  // clearing it.
  List.permsid = {u"untouched"};
  Client->ReadPermList(false, List);
  EXPECT_THAT(List.permid, ElementsAre(8470, 8471, 8472));
  // The third entry carries only permid, so permvalue falls back to -1 and both flags to false.
  EXPECT_THAT(List.permvalue, ElementsAre(1, -5, -1));
  EXPECT_THAT(List.permnegated, ElementsAre(false, true, false));
  EXPECT_THAT(List.permskip, ElementsAre(true, false, false));
  EXPECT_THAT(List.permsid, ElementsAre(u"untouched"));
}

TEST_F(EditCommandsTest, ReadPermListBySidAndEmpty) {
  Server.Expect("clientpermlist cldbid=2 -permsid",
                Reply({"permsid=i_client_talk_power permvalue=75 permnegated=1 permskip=0", "error id=0 msg=ok"}));
  Client->SendCommand(u"clientpermlist cldbid=2 -permsid", true, true);
  TGenericPermListResponse List;
  Client->ReadPermList(true, List);
  EXPECT_THAT(List.permsid, ElementsAre(u"i_client_talk_power"));
  // Reading by sid fills permsid and leaves permid empty; the other fields are read the same way
  // as by id.
  EXPECT_THAT(List.permid, IsEmpty());
  EXPECT_THAT(List.permnegated, ElementsAre(true));

  Server.Expect("channelpermlist cid=1", kOk);
  Client->SendCommand(u"channelpermlist cid=1", true, true);
  TGenericPermListResponse Empty;
  // A reply made only of the closing ok line yields empty vectors.
  Client->ReadPermList(false, Empty);
  EXPECT_THAT(Empty.permid, IsEmpty());
  EXPECT_THAT(Empty.permvalue, IsEmpty());
}

}  // namespace
}  // namespace quorvel::testing
