// Large buffers: replies of many megabytes, their decoded text and what is
// built from them. The first touch of a fresh page costs a fault, and on virtual
// machines a fault can cost tens of microseconds; a large page takes one fault
// per 2 MiB instead of one per 4 KiB. These helpers grow a buffer in large
// steps and ask the system to back its new storage with large pages before
// anything is written into it.
#ifndef QUORVEL_PLATFORM_LARGEBUFFERS_H_
#define QUORVEL_PLATFORM_LARGEBUFFERS_H_

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace quorvel::platform {

// A hint, nothing more: the untouched pages of [Data, Data + Bytes) may come as
// large pages where the system has them. Does nothing for small ranges or
// where the system has no such hint.
void PreferLargePages(const void* Data, std::size_t Bytes);

// How much a buffer that grows piece by piece grows at once. Storage not yet
// written takes no memory, but each move into larger storage writes again all
// that was written: growing fourfold writes a third of the final size in moves,
// doubling all of it.
constexpr std::size_t kGrowthFactor = 4;

// Makes room for at least Size elements in Text (a string or a vector), keeping
// its contents. New storage gets the large page hint before the contents are
// copied into it; Geometric growth (for a buffer that grows piece by piece)
// grows it by kGrowthFactor at least.
template <class Buffer>
void ReserveLarge(Buffer& Text, std::size_t Size, bool Geometric) {
  if (Text.capacity() >= Size) return;
  const std::size_t Capacity = Geometric ? std::max(Size, kGrowthFactor * Text.capacity()) : Size;
  if constexpr (requires { Text.data(); }) {
    Buffer Grown;
    Grown.reserve(Capacity);
    PreferLargePages(Grown.data(), Grown.capacity() * sizeof(*Grown.data()));
    if constexpr (requires { Grown.append(Text); }) {
      Grown.append(Text);  // a string copies its characters in one go
    } else {
      Grown.insert(Grown.end(), std::make_move_iterator(Text.begin()), std::make_move_iterator(Text.end()));
    }
    Text.swap(Grown);
  } else {
    Text.reserve(Capacity);  // packed bits (std::vector<bool>): no storage to hint at
  }
}

}  // namespace quorvel::platform

#endif  // QUORVEL_PLATFORM_LARGEBUFFERS_H_
