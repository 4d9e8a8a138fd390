// Wiping secrets (passwords, keys) from memory before their storage is freed.
#pragma once

#include <string>

namespace quorvel::platform {

// Zeroes every character of Text's storage (its whole capacity), in a way the
// compiler does not remove, and empties it.
void WipeText(std::u16string& Text);

}  // namespace quorvel::platform
