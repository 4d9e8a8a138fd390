// What the fuzz targets share: the query client over an in-memory connection, and
// the exceptions a hostile reply may end in.
#ifndef QUORVEL_FUZZ_FUZZCLIENT_H_
#define QUORVEL_FUZZ_FUZZCLIENT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/MemoryStream.h"
#include "query/QuorvelTS3A.h"

namespace quorvel::fuzz {

// The client talking to a peer whose whole side of the conversation is Bytes:
// every command line is accepted and dropped, every reply is read from Bytes,
// and once they are used up the peer counts as closed. The byte limit of a
// reply is on, small enough that the fuzzer's inputs (4096 bytes at most by
// default) reach it.
class TFuzzClient : public TQuorvelTS3 {
 public:
  static constexpr std::size_t kMaxReplyBytes = 2048;
  explicit TFuzzClient(std::string Bytes) : TQuorvelTS3(std::make_unique<platform::TMemoryStream>(std::move(Bytes))) {
    FMaxReplyBytes = kMaxReplyBytes;
  }
  using TQuorvelTS3::FBuffer;
  using TQuorvelTS3::FBusy;
  using TQuorvelTS3::FLines;
};

inline std::string_view Bytes(const std::uint8_t* Data, std::size_t Size) {
  return {reinterpret_cast<const char*>(Data), Size};
}

// Text of arbitrary UTF-16 code units: each two input bytes make one.
inline std::u16string Utf16Units(std::string_view Raw) {
  std::u16string Text;
  for (std::size_t I = 0; I + 1 < Raw.size(); I += 2)
    Text += static_cast<char16_t>(static_cast<unsigned char>(Raw[I]) | static_cast<unsigned char>(Raw[I + 1]) << 8);
  return Text;
}

// Runs Step and lets through the exceptions a reply may rightly end in: an
// error reply, a refused file transfer, a reply that does not come (the bytes
// ran out), a group id that is not a number, a check with no reply at all.
// Anything else escapes, and the fuzzer reports it.
template <class F>
void Tolerate(F&& Step) {
  try {
    Step();
  } catch (const TTS3Error&) {
  } catch (const TTS3FtInitError&) {
  } catch (const TTimeoutError&) {
  } catch (const EConvertError&) {
  } catch (const EStringListError&) {
  }
}

}  // namespace quorvel::fuzz

// A property every input must keep; a broken one aborts, which the fuzzer
// reports with the input.
#define QUORVEL_FUZZ_CHECK(Condition)                                                    \
  do {                                                                                   \
    if (!(Condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #Condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

#endif  // QUORVEL_FUZZ_FUZZCLIENT_H_
