// The value readers and the number parsers over an arbitrary key and reply line.
// Input: one byte with the key's length (up to 31), the key's bytes, then the
// line as reply bytes.
//
// Besides staying in bounds, the readers must agree with what they promise: a
// found value begins right after "key=" where the key begins an item and runs
// to the next blank; ParseDecimal gives what strtod gives for the same decimal
// text (correctly rounded) and -1.0 for anything else; the reply lines are the
// non-empty pieces between line end characters and the entries the non-empty
// pieces between bars; the client's virtual readers give what the codec gives.
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

  // Reply lines: the non-empty pieces between CR and LF characters; entries: the
  // non-empty pieces between bars.
  auto Pieces = [&Line](std::u16string_view Separators) {
    std::vector<std::u16string> Found;
    std::u16string Piece;
    for (char16_t C : Line + Separators.front()) {
      if (Separators.find(C) == std::u16string_view::npos) {
        Piece += C;
      } else if (!Piece.empty()) {
        Found.push_back(std::exchange(Piece, {}));
      }
    }
    return Found;
  };
  QUORVEL_FUZZ_CHECK(codec::ReplyLines(std::u16string(Line)) == Pieces(u"\r\n"));
  const std::vector<std::u16string_view> Entries = codec::SplitEntries(Line);
  QUORVEL_FUZZ_CHECK(std::vector<std::u16string>(Entries.begin(), Entries.end()) == Pieces(u"|"));
  QUORVEL_FUZZ_CHECK(Entries.size() == codec::CountEntries(Line));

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
