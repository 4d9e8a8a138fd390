// Turning error lines into exceptions, and "permget", through which a missing
// permission gets its name.
#include <array>
#include <optional>

#include "platform/Messages.h"
#include "platform/TextEncoding.h"
#include "query/CommandLine.h"
#include "query/Messages.h"
#include "query/QuorvelTS3A.h"
#include "query/RecordReader.h"

namespace {

// The error id that CheckError lets pass without throwing when FIgnoreEmptyResult is set.
constexpr std::int64_t kEmptyResult = 1281;

// Whether an error line's id is readable: decimal digits that fit, not missing,
// not negative.
bool ErrorId(std::u16string_view Line) {
  std::optional<std::u16string_view> Text = quorvel::codec::FindValue(u"id", Line);
  // At most 18 digits, and 999999999999999999 is below the int64 maximum, so any accepted id fits;
  // an empty value, a sign or any other character is refused.
  if (!Text || Text->empty() || Text->size() > 18) return false;
  return Text->find_first_not_of(u"0123456789") == std::u16string_view::npos;
}

const quorvel::TField<TPermGetResponse> kPermGetFields[] = {
    {u"permsid", &TPermGetResponse::permsid},
    {u"permid", &TPermGetResponse::permid},
    {u"permvalue", &TPermGetResponse::permvalue},
};

}  // namespace

void TQuorvelTS3::CheckError(TError& Error) {
  // The error line is the last line received, so with no lines there is nothing to read.
  if (FLines.empty()) throw EStringListError(std::u16string(quorvel::messages::kNoReply));
  const std::u16string& Line = FLines.back();
  Error.id = ReadInt64(u"id", Line);
  Error.msg = ReadString(u"msg", Line);
  Error.command = FLastCommand;
  Error.failed_permid = ReadInt64(u"failed_permid", Line);
  // A line whose id cannot be read says nothing about success.
  if (!ErrorId(Line)) {
    Error.id = -1;
    throw TTS3Error(Error,
                    quorvel::platform::messages::Format(quorvel::messages::kUnreadableErrorLine,
                                                        {FLastCommand, quorvel::platform::WithoutControls(Line)}));
  }
  // An id of 0 or less is no error here; returning leaves Error filled for the caller.
  if (Error.id <= 0 || (Error.id == kEmptyResult && FIgnoreEmptyResult)) return;
  // Read now: "permget" below replaces the reply that Line lies in.
  Error.extra_msg = ReadString(u"extra_msg", Line);
  const std::u16string& Extra = Error.extra_msg;

  // A positive failed_permid gets a readable name. For 4618 that is "#4618 (<permsid>)" when the
  // server answers, or "#4618 (b_virtualserver_start_any?)" from the built-in table.
  if (FResolvePermNames && Error.failed_permid > 0) {
    std::u16string Number = u"#";
    Number += quorvel::codec::Decimal(Error.failed_permid);
    // A failing "permget" must not look itself up again.
    if (Error.command == u"permget") {
      Error.missing_permission = Number + BuiltinPermName(Error.failed_permid);
    } else {
      // PermGet runs its own Execute and reply reading. Any exception from it, another TTS3Error
      // included, falls back to the built-in name.
      try {
        TPermGetResponse Permission;
        PermGet(Error.failed_permid, Permission);
        Error.missing_permission = Number;
        Error.missing_permission.append(u" (").append(Permission.permsid).append(u")");
      } catch (...) {
        Error.missing_permission = Number + BuiltinPermName(Error.failed_permid);
      }
    }
  }
  // The message is built from Error; when the server sent an extra text, it is appended without
  // its control characters.
  if (Extra.empty()) throw TTS3Error(Error);
  throw TTS3Error(Error, TTS3Error(Error).Message() +
                             quorvel::platform::messages::Format(quorvel::messages::kErrorExtra,
                                                                 {quorvel::platform::WithoutControls(Extra)}));
}

// Reads status, msg and size from the reply's data entries. Throws TTS3FtInitError when status is
// 0 or more; a negative status returns.
void TQuorvelTS3::CheckFtError(TFtInitError& Error) {
  Error.status = ReadDataInt64(u"status");
  Error.msg = ReadDataString(u"msg");
  Error.size = ReadDataInt64(u"size");
  if (Error.status >= 0) throw TTS3FtInitError(Error);
}

std::u16string TQuorvelTS3::BuiltinPermName(std::int64_t PermID) {
  // Ids 1 to 13, and the same permissions again from 4353 and from 4616.
  static constexpr std::array<std::u16string_view, 13> kNames = {
      u"b_serverinstance_help_view",          u"b_serverinstance_version_view", u"b_serverinstance_info_view",
      u"b_serverinstance_virtualserver_list", u"b_serverinstance_binding_list", u"b_serverinstance_permission_list",
      u"b_serverinstance_permission_find",    u"b_virtualserver_create",        u"b_virtualserver_delete",
      u"b_virtualserver_start_any",           u"b_virtualserver_stop_any",      u"b_virtualserver_change_machine_id",
      u"b_virtualserver_change_template",
  };
  std::int64_t Index = -1;
  // Ids 4353 to 4359 map to entries 0 to 6 and ids 4616 to 4621 to entries 7 to 12. For example,
  // 4618 gives 4618 - 4616 + 7 = 9, which is b_virtualserver_start_any.
  if (PermID >= 1 && PermID <= 13)
    Index = PermID - 1;
  else if (PermID >= 4353 && PermID <= 4359)
    Index = PermID - 4353;
  else if (PermID >= 4616 && PermID <= 4621)
    Index = PermID - 4616 + 7;
  // An unknown id yields an empty string, so the caller's text is just "#<id>".
  if (Index < 0) return std::u16string();
  std::u16string Name = u" (";
  Name.append(kNames[static_cast<std::size_t>(Index)]).append(u"?)");
  return Name;
}

void TQuorvelTS3::PermGet(std::int64_t PermID, TPermGetResponse& Response) {
  // PermGet and PermGetBySid differ only in the key sent; both fill Response through
  // kPermGetFields.
  Execute(quorvel::TCommandLine(*this, u"permget").Param(u"permid", PermID));
  quorvel::ReadFields(*this, Response, kPermGetFields);
}

void TQuorvelTS3::PermGetBySid(const std::u16string& PermSid, TPermGetResponse& Response) {
  Execute(quorvel::TCommandLine(*this, u"permget").Param(u"permsid", PermSid));
  quorvel::ReadFields(*this, Response, kPermGetFields);
}
