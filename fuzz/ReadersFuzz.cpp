// The value readers and the number parsers over an arbitrary key and reply line.
// Input: one byte with the key's length (up to 31), the key's bytes, then the
// line as reply bytes.
//
// Besides staying in bounds, the readers must agree with what they promise: a
// found value begins right after "key=" where the key begins an item and runs
// to the next blank; ParseDecimal gives what strtod gives for the same decimal
// text (correctly rounded) and -1.0 for anything else; TakeLines gives the lines
// SplitLines gives; entries joined by "|" give the data line back; the client's
// virtual readers give what the codec gives.
#include <cmath>
#include <cstring>

#include "fuzz/FuzzClient.h"
#include "query/Codec.h"
#include "query/FixedText.h"

namespace {

// The text as an ASCII decimal when it has the form ParseDecimal takes: an
// optional sign, digits with at most one point, at least one digit.
bool DecimalForm(std::u16string_view Text, std::string& Ascii) {
  std::size_t I = 0;
  if (I < Text.size() && (Text[I] == u'+' || Text[I] == u'-')) ++I;
  bool Point = false, Digit = false;
  for (; I < Text.size(); ++I) {
    if (Text[I] >= u'0' && Text[I] <= u'9')
      Digit = true;
    else if (Text[I] == u'.' && !Point)
      Point = true;
    else
      return false;
  }
  if (!Digit) return false;
  Ascii.assign(Text.begin(), Text.end());
  return true;
}

void CheckDecimal(std::u16string_view Text) {
  double Value = ParseDecimal(Text);
  std::string Ascii;
  if (!DecimalForm(Text, Ascii)) {
    QUORVEL_FUZZ_CHECK(Value == -1.0);
    return;
  }
  double Expected = std::strtod(Ascii.c_str(), nullptr);
  QUORVEL_FUZZ_CHECK(std::memcmp(&Value, &Expected, sizeof Value) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  if (Size == 0) return 0;
  std::size_t KeyLength = Data[0] & 31u;
  if (Size < 1 + KeyLength) return 0;
  std::u16string Key = codec::DecodeUtf8(fuzz::Bytes(Data + 1, KeyLength));
  std::u16string Line = codec::DecodeUtf8(fuzz::Bytes(Data + 1 + KeyLength, Size - 1 - KeyLength));

  auto Value = codec::FindValue(Key, Line);
  if (Value) {
    std::size_t At = static_cast<std::size_t>(Value->data() - Line.data());
    QUORVEL_FUZZ_CHECK(At >= Key.size() + 1 && At + Value->size() <= Line.size());
    QUORVEL_FUZZ_CHECK(Line.compare(At - Key.size() - 1, Key.size() + 1, Key + u"=") == 0);
    std::size_t KeyAt = At - Key.size() - 1;
    QUORVEL_FUZZ_CHECK(KeyAt == 0 || Line[KeyAt - 1] == u' ');
    QUORVEL_FUZZ_CHECK(Value->find(u' ') == std::u16string_view::npos);
    QUORVEL_FUZZ_CHECK(At + Value->size() == Line.size() || Line[At + Value->size()] == u' ');
    CheckDecimal(*Value);
  }
  CheckDecimal(Line);
  static fuzz::TFuzzClient Client{std::string()};
  QUORVEL_FUZZ_CHECK(Client.ReadString(Key, Line) == (Value ? codec::Unescape(*Value) : std::u16string()));
  std::int64_t Int = codec::ReadInt64(Key, Line);
  QUORVEL_FUZZ_CHECK(Value || Int == -1);
  std::uint64_t UInt = codec::ReadUInt64(Key, Line);
  QUORVEL_FUZZ_CHECK(Value || UInt == 0);
  double Float = codec::ReadFloat(Key, Line);
  QUORVEL_FUZZ_CHECK(Value || Float == -1.0);
  ParseUInt64(Line, 7);

  // The same through the client's virtual readers.
  QUORVEL_FUZZ_CHECK(Client.ReadInt64(Key, Line) == Int);
  QUORVEL_FUZZ_CHECK(Client.ReadUInt64(Key, Line) == UInt);
  double ClientFloat = Client.ReadFloat(Key, Line);
  QUORVEL_FUZZ_CHECK(std::memcmp(&ClientFloat, &Float, sizeof Float) == 0);

  // Reply lines: the same as turning each LF CR into CR LF and then splitting.
  std::u16string Turned = Line;
  for (std::size_t I = 0; I + 1 < Turned.size(); ++I) {
    if (Turned[I] == u'\n' && Turned[I + 1] == u'\r') {
      std::swap(Turned[I], Turned[I + 1]);
      ++I;
    }
  }
  std::vector<std::u16string> Lines;
  std::size_t Start = 0;
  for (std::size_t I = 0; I < Turned.size(); ++I) {
    if (Turned[I] != u'\r' && Turned[I] != u'\n') continue;
    Lines.push_back(Turned.substr(Start, I - Start));
    if (Turned[I] == u'\r' && I + 1 < Turned.size() && Turned[I + 1] == u'\n') ++I;
    Start = I + 1;
  }
  if (Start < Turned.size()) Lines.push_back(Turned.substr(Start));
  QUORVEL_FUZZ_CHECK(codec::ReplyLines(Line + u"\n\r") == Lines);

  std::vector<std::u16string_view> Entries = codec::SplitEntries(Line);
  std::u16string Joined;
  for (std::size_t I = 0; I < Entries.size(); ++I) {
    if (I > 0) Joined += u'|';
    Joined += Entries[I];
  }
  QUORVEL_FUZZ_CHECK(Entries.size() == codec::CountEntries(Line));
  if (!Line.empty() && Line.back() == u'|') Joined += u'|';
  QUORVEL_FUZZ_CHECK(Joined == Line);

  try {
    for (std::int64_t Id : codec::ReadIdList(Value ? *Value : Line))
      QUORVEL_FUZZ_CHECK(Id >= INT32_MIN && Id <= INT32_MAX);
  } catch (const EConvertError&) {
  }
  try {
    codec::StrToInt(Line);
  } catch (const EConvertError&) {
  }
  QUORVEL_FUZZ_CHECK(codec::OverwolfFlag(Line) <= 1);
  QUORVEL_FUZZ_CHECK(TFixedText<2>::FromText(Line).Text().size() == std::min<std::size_t>(Line.size(), 2));
  QUORVEL_FUZZ_CHECK(TFixedText<40>::FromText(Line).length == std::min<std::size_t>(Line.size(), 40));
  return 0;
}
