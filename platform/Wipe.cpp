#include "platform/Wipe.h"

#include <cstddef>

namespace quorvel::platform {

namespace {

// Stores through a volatile pointer are side effects: they stay even though
// the storage is not read again.
template <class Text>
void Zero(Text& Secret) noexcept {
  // Growing to the capacity never moves the storage, and makes all of it ours to write.
  Secret.resize(Secret.capacity());
  volatile auto* Chars = Secret.data();
  for (std::size_t I = 0; I < Secret.size(); ++I) Chars[I] = 0;
  Secret.clear();
}

}  // namespace

void Wipe(std::string& Text) noexcept { Zero(Text); }
void Wipe(std::u16string& Text) noexcept { Zero(Text); }

}  // namespace quorvel::platform
