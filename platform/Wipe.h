// Wiping secrets (passwords, keys) from memory before it is given back, so
// that they do not linger in freed storage.
#ifndef QUORVEL_PLATFORM_WIPE_H_
#define QUORVEL_PLATFORM_WIPE_H_

#include <string>

namespace quorvel::platform {

// Overwrites every byte of Text's storage (its whole capacity) with zeros, in
// a way the compiler may not leave out, and leaves Text empty.
void Wipe(std::string& Text) noexcept;
void Wipe(std::u16string& Text) noexcept;

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_WIPE_H_
