// DecodeUtf8 over arbitrary reply bytes: no read or write outside the text, never
// more characters than bytes, and every text our own encoder writes decodes back
// to itself (lone surrogates included).
#include "fuzz/FuzzClient.h"
#include "platform/TextEncoding.h"
#include "query/Codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace quorvel;
  std::string_view Raw = fuzz::Bytes(Data, Size);
  std::u16string Text = codec::DecodeUtf8(Raw);
  QUORVEL_FUZZ_CHECK(Text.size() <= Raw.size());

  std::u16string Units = fuzz::Utf16Units(Raw);
  QUORVEL_FUZZ_CHECK(codec::DecodeUtf8(platform::Utf8FromUtf16(Units)) == Units);
  return 0;
}
