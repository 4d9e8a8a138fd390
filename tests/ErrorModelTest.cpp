// Error lines, the exceptions they become, and naming a missing permission.
#include <gmock/gmock.h>

#include "tests/QueryTest.h"

namespace quorvel::testing {
namespace {

using ::testing::HasSubstr;

// Tests how the server's closing error line becomes a TError record and, on failure, an exception.
// The first group fixes the exact German texts of TTS3Error, TTimeoutError and TTS3FtInitError,
// which are joined by \r\n with no trailing line end. CheckError is then driven through the fake
// server after SendCommand: id 0 fills the record quietly, while a nonzero or unreadable id
// throws. FIgnoreEmptyResult lets the empty-result code pass. With FResolvePermNames set, a
// refusal carrying failed_permid sends a permget to name the permission. If that permget fails,
// the name falls back to BuiltinPermName's table, marked with "?".
class ErrorModelTest : public QueryTest {};

// ---- Messages, verbatim ----

TEST(ErrorMessageTest, QueryFailedHasFourLines) {
  // With failed_permid -1 and an empty missing permission, the message has four lines. It has no
  // "Fehlendes Recht" line.
  TError E{2568, u"insufficient client permissions", u"serverlist", -1, u"", u""};
  EXPECT_EQ(U8(TTS3Error(E).Message()),
            "Die Abfrage konnte nicht ausgeführt werden.\r\n"
            "Befehlsname: serverlist\r\n"
            "Fehlertext: insufficient client permissions\r\n"
            "Fehlercode: 2568");
  EXPECT_STREQ(TTS3Error(E).ClassName(), "TTS3Error");
}

TEST(ErrorMessageTest, MissingPermissionHasFiveLines) {
  TError E{2568, u"insufficient client permissions",          u"serverlist",
           4,    u"#4 (b_serverinstance_virtualserver_list)", u""};
  // Once a missing permission is named, the first line switches to the wording about missing
  // rights, and the name is appended as a fifth line.
  EXPECT_STREQ(TTS3Error(E).what(),
               "Die Abfrage konnte nicht ausgeführt werden, da du nicht die nötigen Rechte besitzt.\r\n"
               "Befehlsname: serverlist\r\n"
               "Fehlertext: insufficient client permissions\r\n"
               "Fehlercode: 2568\r\n"
               "Fehlendes Recht: #4 (b_serverinstance_virtualserver_list)");
}

TEST(ErrorMessageTest, TimeoutAlwaysSpeaksOfFiveSeconds) {
  // A default-constructed timeout error names five seconds in its text. ClassName returns the
  // type's name as a plain C string.
  EXPECT_STREQ(TTimeoutError().what(),
               "Die Abfrage wurde nicht innerhalb von 5 Sekunden erfüllt.\r\n"
               "Entweder hast du die Verbindung verloren, wurdest für Flooden gekickt oder der Server war zu "
               "langsam.\r\n"
               "Tritt der Fehler beim Einloggen auf, warte einige Minuten und erhöhe die „Befehle bis Flood“.");
  EXPECT_STREQ(TTimeoutError().ClassName(), "TTimeoutError");
}

TEST(ErrorMessageTest, FileTransferRefusal) {
  // The record's status, text and size appear in that order in the message, so a size of -1 prints
  // as "-1 Bytes".
  TTS3FtInitError Error(TFtInitError{2, u"file not found", -1});
  EXPECT_STREQ(Error.what(),
               "Es konnte kein Dateiübertragungs-Schlüssel angefordert werden.\r\n"
               "Status: 2\r\n"
               "Fehlertext: file not found\r\n"
               "Dateigröße: -1 Bytes");
  EXPECT_STREQ(Error.ClassName(), "TTS3FtInitError");
  EXPECT_EQ(Error.Error.status, 2);
}

// ---- CheckError ----

TEST_F(ErrorModelTest, SuccessFillsTheRecordAndRaisesNothing) {
  Server.Expect("whoami", Reply({"client_id=1", "error id=0 msg=ok"}));
  Client->SendCommand(u"whoami", true, true);
  TError Error;
  // On success CheckError copies id and the unescaped msg and takes the command name from what was
  // sent. It leaves failed_permid at -1.
  Client->CheckError(Error);
  EXPECT_EQ(Error.id, 0);
  EXPECT_EQ(Error.msg, u"ok");
  EXPECT_EQ(Error.command, u"whoami");
  EXPECT_EQ(Error.failed_permid, -1);
}

TEST_F(ErrorModelTest, ALastLineWithoutAnIdIsAFailure) {
  // The closing line has a msg but no id, so it cannot be read as a result.
  Server.Expect("x", Reply({"error msg=odd"}));
  Client->SendCommand(u"x", true, true);
  TError Error;
  EXPECT_THAT([&] { Client->CheckError(Error); },
              ::testing::ThrowsMessage<TTS3Error>(HasSubstr("konnte nicht gelesen werden: error msg=odd")));
  // The record's id stays -1, and the exception quotes the raw line it could not read.
  EXPECT_EQ(Error.id, -1);
}

TEST_F(ErrorModelTest, ErrorReplyRaisesWithTheUnescapedMessage) {
  Server.Expect("use sid=9", Reply({"error id=1024 msg=invalid\\sserverID"}));
  Client->SendCommand(u"use sid=9", true, true);
  TError Error;
  try {
    Client->CheckError(Error);
    FAIL() << "no TTS3Error";
  } catch (const TTS3Error& E) {
    EXPECT_EQ(E.Error.id, 1024);
    EXPECT_EQ(E.Error.msg, u"invalid serverID");
    // Only the first word of the sent line, "use", is kept as the command. The \s in msg comes
    // back as a space.
    EXPECT_EQ(E.Error.command, u"use");
    EXPECT_THAT(E.what(), HasSubstr("Befehlsname: use\r\nFehlertext: invalid serverID\r\nFehlercode: 1024"));
  }
}

TEST_F(ErrorModelTest, EmptyResultRaisesUnlessIgnored) {
  const std::string Empty = Reply({"error id=1281 msg=database\\sempty\\sresult\\sset"});
  Server.Expect("clientdblist", Empty);
  Client->SendCommand(u"clientdblist", true, true);
  TError Error;
  // Code 1281 is an ordinary failure while FIgnoreEmptyResult is off.
  EXPECT_THROW(Client->CheckError(Error), TTS3Error);

  Client->FIgnoreEmptyResult = true;
  Server.Expect("clientdblist", Empty);
  Client->SendCommand(u"clientdblist", true, true);
  // With the flag on, the same reply passes. The id is still recorded, and no data line is left to
  // read.
  EXPECT_NO_THROW(Client->CheckError(Error));
  EXPECT_EQ(Error.id, 1281);
  EXPECT_EQ(Client->GetDataLine(), u"");
}

TEST_F(ErrorModelTest, CheckErrorBeforeAnyReplyRaisesAClearError) {
  TError Error;
  // Before any reply the client has no lines to inspect. The failure therefore surfaces as
  // EStringListError rather than TTS3Error.
  EXPECT_THROW(Client->CheckError(Error), EStringListError);
}

// ---- Naming a missing permission ----

const std::string kDenied = Reply({"error id=2568 msg=insufficient\\sclient\\spermissions failed_permid=4"});

// One scripted refusal of "serverlist", plus the optional permget exchange that may name the
// permission.
struct MissingPermissionCase {
  const char* Name;
  std::string Denied;        // the refusal of "serverlist"
  std::string PermGetReply;  // empty: no "permget" is expected
  // The fault the fake server applies to the permget exchange, such as sending no reply at all.
  Fault PermGetFault;
  // The value given to FResolvePermNames for this case.
  bool Resolve;
  // The expected missing_permission text, which is empty when nothing is named.
  std::u16string Missing;
  friend void PrintTo(const MissingPermissionCase& C, std::ostream* Out) { *Out << C.Name; }
};

class MissingPermissionTest : public QueryTest, public ::testing::WithParamInterface<MissingPermissionCase> {};

TEST_P(MissingPermissionTest, NamesThePermissionInTheError) {
  const MissingPermissionCase& Case = GetParam();
  Client->FResolvePermNames = Case.Resolve;
  // The client's timeout is shortened so that the case where permget gets no reply ends quickly.
  Client->SetTimeout(200);
  Server.Expect("serverlist", Case.Denied);
  // The permget is scripted only when the case gives a reply or a fault. Its id follows the
  // refusal: 4 for kDenied, and 99 for the other refusal that needs one.
  if (!Case.PermGetReply.empty() || Case.PermGetFault != Fault::None)
    Server.Expect(Case.Denied == kDenied ? "permget permid=4" : "permget permid=99", Case.PermGetReply,
                  Case.PermGetFault);
  Client->SendCommand(u"serverlist", true, true);
  TError Error;
  try {
    Client->CheckError(Error);
    FAIL() << "no TTS3Error";
  } catch (const TTS3Error& E) {
    EXPECT_EQ(E.Error.missing_permission, Case.Missing);
    EXPECT_EQ(E.Error.command, u"serverlist");
    EXPECT_THAT(U8(E.Message()), HasSubstr("Fehlendes Recht: " + U8(Case.Missing)));
  }
}

// A permget answer gives "#id (permsid)". A refused or unanswered permget falls back to the
// built-in name with a trailing "?". An id the table lacks gives only "#99". Switching resolving
// off, or a failed_permid of 0, names nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingPermissionTest,
    ::testing::Values(
        MissingPermissionCase{
            "ResolvedByPermGet", kDenied,
            Reply({"permsid=b_serverinstance_virtualserver_list permid=4 permvalue=1", "error id=0 msg=ok"}),
            Fault::None, true, u"#4 (b_serverinstance_virtualserver_list)"},
        MissingPermissionCase{"PermGetRefusedFallsBackToTheTable", kDenied,
                              Reply({"error id=2568 msg=insufficient\\sclient\\spermissions failed_permid=7"}),
                              Fault::None, true, u"#4 (b_serverinstance_virtualserver_list?)"},
        MissingPermissionCase{"PermGetTimeoutFallsBackToTheTable", kDenied, "", Fault::NoReply, true,
                              u"#4 (b_serverinstance_virtualserver_list?)"},
        MissingPermissionCase{"IdOutsideTheTableGivesTheNumber", Reply({"error id=2568 msg=x failed_permid=99"}),
                              Reply({"error id=1 msg=no"}), Fault::None, true, u"#99"},
        MissingPermissionCase{"NotResolvedWhenSwitchedOff", kDenied, "", Fault::None, false, u""},
        MissingPermissionCase{"FailedPermIdZeroIsNotLookedUp", Reply({"error id=2568 msg=x failed_permid=0"}), "",
                              Fault::None, true, u""}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(ErrorModelTest, AFailingPermGetNeverLooksItselfUp) {
  // The permget itself is refused with failed_permid 4357.
  Server.Expect("permget permid=4", Reply({"error id=2568 msg=x failed_permid=4357"}));
  TPermGetResponse Response;
  try {
    Client->PermGet(4, Response);
    FAIL() << "no TTS3Error";
  } catch (const TTS3Error& E) {
    // The name of 4357 comes from the built-in table, marked with "?", instead of from a second
    // permget.
    EXPECT_EQ(E.Error.missing_permission, u"#4357 (b_serverinstance_binding_list?)");
  }
  // The server received just one line, so the failing permget did not send a lookup of its own.
  EXPECT_EQ(Server.Lines().size(), 1u);
}

TEST(BuiltinPermNameTest, KnowsTheFirstThirteenPermissionsUnderBothIds) {
  // A known id comes back as " (name?)", with a leading space, ready to follow "#id". Some
  // permissions answer to two ids, as 8 and 4616 show.
  EXPECT_EQ(TQuorvelTS3::BuiltinPermName(1), u" (b_serverinstance_help_view?)");
  EXPECT_EQ(TQuorvelTS3::BuiltinPermName(4359), u" (b_serverinstance_permission_find?)");
  EXPECT_EQ(TQuorvelTS3::BuiltinPermName(8), u" (b_virtualserver_create?)");
  EXPECT_EQ(TQuorvelTS3::BuiltinPermName(4616), u" (b_virtualserver_create?)");
  EXPECT_EQ(TQuorvelTS3::BuiltinPermName(4621), u" (b_virtualserver_change_template?)");
  // Ids just outside the known ranges, and negatives, give an empty string.
  for (std::int64_t Id : {0, 14, 4352, 4360, 4615, 4622, -1}) EXPECT_EQ(TQuorvelTS3::BuiltinPermName(Id), u"") << Id;
}

// ---- "permget" ----

TEST_F(ErrorModelTest, PermGetByIdAndByName) {
  const std::string Found = Reply({"permsid=i_client_talk_power permid=139 permvalue=75", "error id=0 msg=ok"});
  TPermGetResponse Response;
  Server.Expect("permget permid=-139", Found);
  // A negative id is sent unchanged. The record's permid comes from the reply, 139, not from the
  // request.
  Client->PermGet(-139, Response);
  EXPECT_EQ(Response.permsid, u"i_client_talk_power");
  EXPECT_EQ(Response.permid, 139);
  EXPECT_EQ(Response.permvalue, 75);

  TPermGetResponse ByName;
  Server.Expect("permget permsid=a\\sb", Reply({"permid=1", "error id=0 msg=ok"}));
  // The sid is escaped on the wire. Fields the reply lacks leave permsid empty and permvalue at
  // -1.
  Client->PermGetBySid(u"a b", ByName);
  EXPECT_EQ(ByName.permsid, u"");
  EXPECT_EQ(ByName.permvalue, -1);
}

TEST_F(ErrorModelTest, PermGetErrorLeavesTheRecordUntouched) {
  // With resolving off, the refusal below leads to no further permget.
  Client->FResolvePermNames = false;
  Server.Expect("permget permid=5", Reply({"error id=2 msg=x"}));
  // A refused permget is expected to leave the record holding the values it had before the call.
  Untouched(TPermGetResponse{u"kept", 1, 2}, [](TQuorvelTS3& C, TPermGetResponse& R) { C.PermGet(5, R); })(*Client);
}

// ---- CheckFtError ----

TEST_F(ErrorModelTest, FileTransferStatusZeroOrMoreRaises) {
  TFtInitError Error;
  Server.Expect("ftinitupload", Reply({"clientftfid=1 serverftfid=2 ftkey=x port=30033", "error id=0 msg=ok"}));
  Client->SendCommand(u"ftinitupload", true, true);
  // A data line with no status field passes, and status stays at -1.
  EXPECT_NO_THROW(Client->CheckFtError(Error));
  EXPECT_EQ(Error.status, -1);

  Server.Expect("ftinitdownload", Reply({"clientftfid=1 status=2051 msg=file\\snot\\sfound", "error id=0 msg=ok"}));
  Client->SendCommand(u"ftinitdownload", true, true);
  try {
    // A status of 2051 in the data line throws even though the closing line reports ok. The size
    // is -1 because the reply has none.
    Client->CheckFtError(Error);
    FAIL() << "no TTS3FtInitError";
  } catch (const TTS3FtInitError& E) {
    EXPECT_EQ(E.Error.status, 2051);
    EXPECT_EQ(E.Error.msg, u"file not found");
    EXPECT_EQ(E.Error.size, -1);
    EXPECT_THAT(E.what(), HasSubstr("Status: 2051\r\nFehlertext: file not found\r\nDateigröße: -1 Bytes"));
  }
}

}  // namespace
}  // namespace quorvel::testing
