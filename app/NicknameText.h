// The clipboard text of quorvel-nicks: the nicknames joined by CR LF, each
// without control characters (an ESC sequence or a line break inside a
// nickname would run as input in a terminal it is pasted into).
#pragma once

#include <string>
#include <vector>

#include "platform/LargeBuffers.h"
#include "query/Codec.h"

namespace quorvel::app {

// The nicknames in their order, joined by CR LF, with no line end after the
// last; no nicknames give empty text.
inline std::u16string JoinNicknames(const std::vector<std::u16string>& Nicknames) {
  std::size_t Length = 0;
  for (const std::u16string& Nickname : Nicknames) Length += Nickname.size() + 2;
  std::u16string Text;
  platform::ReserveLarge(Text, Length, false);
  for (std::size_t I = 0; I < Nicknames.size(); ++I) {
    if (I > 0) Text += u"\r\n";
    Text += codec::WithoutControls(Nicknames[I]);
  }
  return Text;
}

}  // namespace quorvel::app
