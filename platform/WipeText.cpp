#include "platform/WipeText.h"

#include <cstddef>

namespace quorvel::platform {

void WipeText(std::u16string& Text) {
  // Writes through a volatile pointer are kept even though the storage is never
  // read again. The capacity covers what a shorter value left behind.
  volatile char16_t* Storage = Text.data();
  for (std::size_t I = 0; I < Text.capacity(); ++I) Storage[I] = u'\0';
  Text.clear();
}

}  // namespace quorvel::platform
