// Text messages, server logs, plugin commands and commands without arguments.
#include "query/CommandLine.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

using quorvel::TColumn;
using quorvel::TCommandLine;
using quorvel::TField;

// Four columns are read per entry of the plain logview reply.
const TColumn<TLogViewResponse> kLogColumns[] = {
    {u"timestamp", &TLogViewResponse::timestamp},
    {u"level", &TLogViewResponse::level},
    {u"channel", &TLogViewResponse::channel},
    {u"msg", &TLogViewResponse::msg},
};

// The LogView301 reply is read in two ways. These two keys come from the record, and the "l"
// column below comes from each data entry.
const TField<TLogView301Response> kLog301Fields[] = {
    {u"last_pos", &TLogView301Response::last_pos},
    {u"file_size", &TLogView301Response::file_size},
};

const TColumn<TLogView301Response> kLog301Columns[] = {
    {u"l", &TLogView301Response::l},
};

// The start of both plugin command lines.
TCommandLine PluginLine(TQuorvelTS3& Client, const std::u16string& Name, const std::u16string& Data,
                        std::uint8_t TargetMode) {
  // The builder is returned by value, so a caller can chain further parameters, as
  // PluginCmdToTarget does with target.
  return std::move(
      TCommandLine(Client, u"plugincmd").Param(u"name", Name).Param(u"data", Data).Param(u"targetmode", TargetMode));
}

}  // namespace

// The parameters go in the order targetmode, target, msg.
void TQuorvelTS3::SendTextMessage(std::uint8_t TargetMode, std::int64_t Target, const std::u16string& Msg) {
  Execute(TCommandLine(*this, u"sendtextmessage")
              .Param(u"targetmode", TargetMode)
              .Param(u"target", Target)
              .Param(u"msg", Msg));
}

void TQuorvelTS3::LogView(std::uint16_t LimitCount, TLogViewResponse& Response) {
  // Passing -1 turns the filter off. The '\0' comparator is therefore never sent, and the line
  // carries only limitcount.
  LogViewFiltered(LimitCount, u'\0', -1, Response);
}

void TQuorvelTS3::LogViewFiltered(std::uint16_t LimitCount, char16_t Comparator, std::int64_t Timestamp,
                                  TLogViewResponse& Response) {
  // A negative timestamp asks for no filter: the comparator is not sent either.
  const bool Filtered = Timestamp >= 0;
  // The comparator goes as a one-character string. For example, with Comparator '<' and Timestamp
  // 1000 the line carries limitcount, comparator and timestamp. With Timestamp -1 it carries
  // limitcount alone.
  Execute(TCommandLine(*this, u"logview")
              .Param(u"limitcount", LimitCount)
              .ParamIf(Filtered, u"comparator", std::u16string(1, Comparator))
              .ParamIf(Filtered, u"timestamp", Timestamp));
  quorvel::ReadColumns(*this, DataEntries(), Response, kLogColumns);
}

void TQuorvelTS3::LogView301(std::uint8_t Lines, bool Reverse, bool Instance, std::int64_t BeginPos,
                             TLogView301Response& Response) {
  // All four parameters are always sent. Reverse and Instance go through Param as bools.
  Execute(TCommandLine(*this, u"logview")
              .Param(u"lines", Lines)
              .Param(u"reverse", Reverse)
              .Param(u"instance", Instance)
              .Param(u"begin_pos", BeginPos));
  // The record fields are read before the per-entry "l" column, both from the same reply.
  quorvel::ReadFields(*this, Response, kLog301Fields);
  quorvel::ReadColumns(*this, DataEntries(), Response, kLog301Columns);
}

void TQuorvelTS3::LogAdd(std::uint8_t LogLevel, const std::u16string& LogMsg) {
  // Both parameters are always sent, even when LogMsg is empty.
  Execute(TCommandLine(*this, u"logadd").Param(u"loglevel", LogLevel).Param(u"logmsg", LogMsg));
}

// Only msg is sent.
void TQuorvelTS3::GM(const std::u16string& Msg) { Execute(TCommandLine(*this, u"gm").Param(u"msg", Msg)); }

void TQuorvelTS3::PluginCmd(const std::u16string& Name, const std::u16string& Data, std::uint8_t TargetMode) {
  // The line stops after targetmode. No target is appended here.
  Execute(PluginLine(*this, Name, Data, TargetMode));
}

void TQuorvelTS3::PluginCmdToTarget(const std::u16string& Name, const std::u16string& Data, std::int64_t Target,
                                    std::uint8_t TargetMode) {
  // The target parameter is added after targetmode on the shared PluginLine prefix.
  Execute(PluginLine(*this, Name, Data, TargetMode).Param(u"target", Target));
}

// The commands without arguments: the word alone, and nothing to read beyond
// the error line.
void TQuorvelTS3::DummyConnectFailed() { Execute(u"dummy_connectfailed"); }
void TQuorvelTS3::DummyConnectionLost() { Execute(u"dummy_connectionlost"); }
void TQuorvelTS3::DummyNewIp() { Execute(u"dummy_newip"); }
void TQuorvelTS3::ConnectionInfoAutoUpdate() { Execute(u"connectioninfoautoupdate"); }
void TQuorvelTS3::SetConnectionInfo() { Execute(u"setconnectioninfo"); }
void TQuorvelTS3::ClientSiteReport() { Execute(u"clientsitereport"); }
void TQuorvelTS3::VerifyServerPassword() { Execute(u"verifyserverpassword"); }
void TQuorvelTS3::VerifyChannelPassword() { Execute(u"verifychannelpassword"); }
