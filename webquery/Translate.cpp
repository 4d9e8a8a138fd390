/*
 * Turns a query command line into a WebQuery HTTP request, and WebQuery's JSON reply back into the
 * line protocol's reply text. Request puts the command word after the session's path prefix and
 * makes each parameter set a JSON object, building a second body for the log with secret values
 * masked. Refusal screens a line before it is sent, and SelectedPath turns "use sid=" or "use
 * port=" into the prefix later requests carry. ReplyLines streams the JSON through TReplyWalker
 * and writes the body's rows as one data line, then an "error id=… msg=…" line.
 */
#include "webquery/Translate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/Messages.h"
#include "platform/TextEncoding.h"
#include "query/Codec.h"
#include "query/TrafficLog.h"
#include "webquery/Messages.h"

namespace quorvel::webquery {

namespace {

// The command words HTTP does not serve: the session steps (the key is the
// session), events, file transfers, help, and the ClientQuery commands.
constexpr std::array<std::u16string_view, 17> kNotServed = {
    u"login",
    u"logout",
    u"quit",
    u"help",
    u"servernotifyregister",
    u"servernotifyunregister",
    u"clientnotifyregister",
    u"clientnotifyunregister",
    u"auth",
    u"currentschandlerid",
    u"dummy_connectfailed",
    u"dummy_connectionlost",
    u"dummy_newip",
    u"connectioninfoautoupdate",
    u"setconnectioninfo",
    u"clientsitereport",
    u"verifyserverpassword",
};
// The file transfer commands all begin so.
constexpr std::u16string_view kFileTransfer = u"ft";

// With no blank the whole line is the word.
std::u16string_view Word(std::u16string_view Line) { return Line.substr(0, Line.find(u' ')); }

// The items of the text after the command word, split into its parameter sets.
std::vector<std::vector<std::u16string_view>> ParameterSets(std::u16string_view Line) {
  std::vector<std::vector<std::u16string_view>> Sets;
  const std::size_t Blank = Line.find(u' ');
  // A line without a blank has no parameters at all.
  if (Blank == std::u16string_view::npos) return Sets;
  std::u16string_view Rest = Line.substr(Blank + 1);
  Sets.emplace_back();
  // Start may equal the size so the last item, ended by the line's end, is taken; repeated blanks
  // give empty ranges that End > Start skips. Example: "clid=1|clid=2 reasonid=5" gives the sets
  // [clid=1] and [clid=2, reasonid=5].
  for (std::size_t Start = 0; Start <= Rest.size();) {
    const std::size_t End = std::min(Rest.find_first_of(u" |", Start), Rest.size());
    if (End > Start) Sets.back().push_back(Rest.substr(Start, End - Start));
    if (End < Rest.size() && Rest[End] == u'|') Sets.emplace_back();
    Start = End + 1;
  }
  // Only blanks after the word give no sets, so Request then sends no body.
  if (Sets.size() == 1 && Sets.front().empty()) Sets.clear();
  return Sets;
}

// Appends Text as a JSON string.
void AppendJsonString(std::string& Out, std::string_view Text) {
  static constexpr char kHex[] = "0123456789abcdef";
  Out += '"';
  for (const char C : Text) {
    const auto Byte = static_cast<unsigned char>(C);
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += C;
    } else if (Byte < 0x20) {
      Out += "\\u00";
      Out += kHex[Byte >> 4];
      Out += kHex[Byte & 0xF];
    } else {
      Out += C;
    }
  }
  Out += '"';
}

// Appends Text with the line protocol's escapes; the escaped characters are
// all ASCII, so UTF-8 is escaped byte by byte.
void AppendEscaped(std::string& Out, std::string_view Text) {
  for (const char C : Text) {
    char Letter = 0;
    // Example: "a b|c/d" becomes "a\sb\pc\/d".
    switch (C) {
      case '\\': Letter = '\\'; break;
      case '/': Letter = '/'; break;
      case ' ': Letter = 's'; break;
      case '|': Letter = 'p'; break;
      case '\a': Letter = 'a'; break;
      case '\b': Letter = 'b'; break;
      case '\f': Letter = 'f'; break;
      case '\n': Letter = 'n'; break;
      case '\r': Letter = 'r'; break;
      case '\t': Letter = 't'; break;
      case '\v': Letter = 'v'; break;
      default: break;
    }
    if (Letter != 0) {
      Out += '\\';
      Out += Letter;
    } else {
      Out += C;
    }
  }
}

// Builds the line protocol's reply while nlohmann-json walks the reply's JSON:
// the rows of "body" straight into the data line, the fields of "status" aside.
class TReplyWalker : public nlohmann::json::json_sax_t {
 public:
  std::string Data;
  // Stays empty unless "status" holds a usable "code"; ReplyLines then rejects the whole reply.
  std::optional<std::int64_t> Code;
  std::string Message;
  std::optional<std::string> Extra;

  // A null row value writes nothing, so the field is left off the line.
  bool null() override { return Value(std::nullopt); }
  bool boolean(bool Flag) override { return Value(std::string(Flag ? "1" : "0")); }
  bool number_integer(number_integer_t Number) override {
    if (InStatus("code")) Code = Number;
    return Value(std::to_string(Number));
  }
  bool number_unsigned(number_unsigned_t Number) override {
    // A code above the int64_t range is ignored.
    if (InStatus("code") && Number <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
      Code = static_cast<std::int64_t>(Number);
    return Value(std::to_string(Number));
  }
  // A float keeps the text it had in the JSON.
  bool number_float(number_float_t, const string_t& Text) override { return Value(Text); }
  bool string(string_t& Text) override {
    if (InStatus("code")) {
      // Only 1 to 18 digits are taken, so std::stoll cannot overflow; "-1" or "" leave Code as it
      // was.
      if (!Text.empty() && Text.size() < 19 && Text.find_first_not_of("0123456789") == std::string::npos)
        Code = std::stoll(Text);
    }
    if (InStatus("message")) Message = Text;
    if (InStatus("extra_message")) Extra = Text;
    return Value(Text);
  }
  // Returning false from any handler ends sax_parse with failure.
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    // Depth 1 is the reply object, 2 the value under one of its keys, 3 a row inside "body".
    if (++depth_ > kDeepestNesting) return false;
    if (depth_ == 1) return true;
    // key_ still holds the key just read at depth 1, so only "status": {…} opens the status
    // section.
    if (depth_ == 2 && key_ == "status") section_ = TSection::Status;
    if (depth_ == 3 && section_ == TSection::Body) {
      // Rows after the first are parted by '|': [{"a":1},{"a":2}] gives "a=1|a=2".
      if (rows_++ > 0) Data += '|';
      items_ = 0;
    }
    return true;
  }
  bool end_object() override {
    // Leaving the depth-2 value resets the section, so later top-level keys are not read as status
    // or body.
    if (--depth_ == 1) section_ = TSection::None;
    return true;
  }
  bool start_array(std::size_t) override {
    // A reply that is an array at the top is refused.
    if (++depth_ > kDeepestNesting || depth_ == 1) return false;
    if (depth_ == 2 && key_ == "body") section_ = TSection::Body;
    return true;
  }
  bool end_array() override {
    if (--depth_ == 1) section_ = TSection::None;
    return true;
  }
  bool key(string_t& Key) override {
    key_ = Key;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class TSection { None, Body, Status };

  // Only direct fields of "status" count, not ones nested inside them.
  bool InStatus(std::string_view Key) const { return depth_ == 2 && section_ == TSection::Status && key_ == Key; }

  // A scalar: written into the data line when it is a row's value. A value
  // nested deeper in a row has no place on the line and is left out.
  bool Value(const std::optional<std::string>& Text) {
    // A bare scalar as the whole document is refused.
    if (depth_ == 0) return false;
    if (depth_ != 3 || section_ != TSection::Body || !Text) return true;
    // Example: {"clid":"5","client_nickname":"a b"} gives "clid=5 client_nickname=a\sb".
    if (items_++ > 0) Data += ' ';
    AppendEscaped(Data, key_);
    Data += '=';
    AppendEscaped(Data, *Text);
    return true;
  }

  std::size_t depth_ = 0;
  TSection section_ = TSection::None;
  std::string key_;
  std::size_t rows_ = 0;
  std::size_t items_ = 0;
};

}  // namespace

TRequest Request(std::u16string_view Line, std::string_view Prefix) {
  TRequest Out;
  // Example: prefix "/1" and "clientlist" give "/1/clientlist".
  Out.Path.assign(Prefix).append("/").append(platform::Utf8FromUtf16(Word(Line)));
  const auto Sets = ParameterSets(Line);
  if (Sets.empty()) return Out;
  // One set is sent as one object, several as an array of objects.
  const bool Several = Sets.size() > 1;
  const auto Both = [&Out](std::string_view Text) {
    Out.Body += Text;
    Out.LogBody += Text;
  };
  if (Several) Both("[");
  for (std::size_t S = 0; S < Sets.size(); ++S) {
    if (S > 0) Both(",");
    Both("{");
    for (std::size_t I = 0; I < Sets[S].size(); ++I) {
      const std::u16string_view Item = Sets[S][I];
      // An item without '=' becomes a key with an empty string value: "-uid" gives "-uid":"".
      const std::size_t Equals = std::min(Item.find(u'='), Item.size());
      const std::string Key = platform::Utf8FromUtf16(Item.substr(0, Equals));
      // The value is unescaped from the line protocol first: "a\sb" is sent as "a b".
      const std::string Value = Equals < Item.size() ? platform::Utf8FromUtf16(codec::Unescape(Item.substr(Equals + 1)))
                                                     : std::string();
      if (I > 0) Both(",");
      AppendJsonString(Out.Body, Key);
      AppendJsonString(Out.LogBody, Key);
      Both(":");
      AppendJsonString(Out.Body, Value);
      // Only the log body masks values whose key IsSecretKey names; the sent body keeps them.
      AppendJsonString(Out.LogBody, IsSecretKey(Key) ? kSecretMask : Value);
    }
    Both("}");
  }
  if (Several) Both("]");
  return Out;
}

// Gives the message to show when the line is refused, nullopt when it may be sent.
std::optional<std::u16string> Refusal(std::u16string_view Line) {
  const std::u16string_view Command = Word(Line);
  // The word becomes the last segment of the path as it is: nothing in it may
  // reach another path, a query string or the request line's framing.
  const auto Plain = [](char16_t C) { return (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'_'; };
  // Example: "Login" or "a/b" is refused; control characters are replaced in the message.
  if (Command.empty() || !std::all_of(Command.begin(), Command.end(), Plain))
    return platform::messages::Format(messages::kBadCommandWord, {platform::WithoutControls(Command)});
  if (Command == u"use") {
    if (Line.find(u" -virtual") != std::u16string_view::npos) return std::u16string(messages::kNoVirtualOverHttp);
    // A "use" that SelectedPath cannot read falls through to the not-over-HTTP message.
    if (SelectedPath(Line)) return std::nullopt;
  } else if (std::find(kNotServed.begin(), kNotServed.end(), Command) == kNotServed.end() &&
             !Command.starts_with(kFileTransfer)) {
    return std::nullopt;
  }
  return platform::messages::Format(messages::kNotOverHttp, {Command});
}

bool UsableApiKey(std::u16string_view Key) {
  // Refuses C0 controls, DEL and the C1 range 0x80 to 0x9F.
  return std::none_of(Key.begin(), Key.end(), [](char16_t C) { return C < 0x20 || (C >= 0x7F && C <= 0x9F); });
}

std::optional<std::string> SelectedPath(std::u16string_view Line) {
  const auto Sets = ParameterSets(Line);
  // Only "use" with exactly one item in one set qualifies; "use sid=1 port=2" does not.
  if (Word(Line) != u"use" || Sets.size() != 1 || Sets.front().size() != 1) return std::nullopt;
  const std::u16string_view Item = Sets.front().front();
  const bool BySid = Item.starts_with(u"sid=");
  if (!BySid && !Item.starts_with(u"port=")) return std::nullopt;
  // The '=' is always found, since the prefix test before it matched.
  const std::u16string_view Number = Item.substr(Item.find(u'=') + 1);
  // At most 18 digits. Examples: "use sid=1" gives "/1", "use port=9987" gives "/byport/9987".
  if (Number.empty() || Number.size() > 18 || Number.find_first_not_of(u"0123456789") != std::u16string_view::npos)
    return std::nullopt;
  return (BySid ? "/" : "/byport/") + platform::Utf8FromUtf16(Number);
}

std::optional<std::string> ReplyLines(std::string_view Json) {
  TReplyWalker Walker;
  // Text that does not parse, or carries no status code, is not taken as a reply.
  if (!nlohmann::json::sax_parse(Json, &Walker) || !Walker.Code) return std::nullopt;
  std::string Out = std::move(Walker.Data);
  // The data line comes only when the body gave values; else the error line stands alone.
  if (!Out.empty()) Out += codec::kLineEnd;
  // Example: code 0 and message "ok" give "error id=0 msg=ok".
  Out += "error id=" + std::to_string(*Walker.Code) + " msg=";
  AppendEscaped(Out, Walker.Message);
  if (Walker.Extra && !Walker.Extra->empty()) {
    Out += " extra_msg=";
    AppendEscaped(Out, *Walker.Extra);
  }
  Out += codec::kLineEnd;
  return Out;
}

}  // namespace quorvel::webquery
