// Escape and Unescape over arbitrary text: an escaped value holds no blank, "|"
// or line break and unescapes to the text it came from; any wire text
// unescapes without growing.
#include "fuzz/FuzzClient.h"
#include "query/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  std::u16string Text = fuzz::Utf16Units(fuzz::Bytes(Data, Size));
  std::u16string Escaped = codec::Escape(Text);
  QUORVEL_FUZZ_CHECK(Escaped.find_first_of(u" |\n\r") == std::u16string::npos);
  QUORVEL_FUZZ_CHECK(codec::Unescape(Escaped) == Text);
  static fuzz::TFuzzClient Client{std::string()};
  QUORVEL_FUZZ_CHECK(Client.FormatParam(u"k", Text) == u" k=" + Escaped);

  std::u16string Wire = codec::DecodeUtf8(fuzz::Bytes(Data, Size));
  QUORVEL_FUZZ_CHECK(codec::Unescape(Wire).size() <= Wire.size());
  return 0;
}
