// DecodeUtf8 over arbitrary reply bytes: no read or write outside the text, never
// more characters than bytes, characters below 0x80 exactly from the bytes below
// 0x80, and every text our own encoder writes decodes back to itself (lone
// surrogates included).
#include "fuzz/FuzzClient.h"
#include "platform/TextEncoding.h"
#include "query/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  std::string_view Raw = fuzz::Bytes(Data, Size);
  std::u16string Text = codec::DecodeUtf8(Raw);
  QUORVEL_FUZZ_CHECK(Text.size() <= Raw.size());

  // Plain characters come from plain bytes only, in order: whatever the other
  // bytes are, the blanks, "|" and line ends of a reply are the ones it sent.
  std::u16string PlainOut, PlainIn;
  for (char16_t C : Text)
    if (C < 0x80) PlainOut += C;
  for (char B : Raw)
    if (static_cast<unsigned char>(B) < 0x80) PlainIn += static_cast<char16_t>(B);
  QUORVEL_FUZZ_CHECK(PlainOut == PlainIn);

  std::u16string Units = fuzz::Utf16Units(Raw);
  QUORVEL_FUZZ_CHECK(codec::DecodeUtf8(platform::Utf8FromUtf16(Units)) == Units);
  return 0;
}
