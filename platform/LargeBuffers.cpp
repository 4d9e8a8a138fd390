#include "platform/LargeBuffers.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quorvel::platform {

void PreferLargePages(const void* Data, std::size_t Bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only whole large pages inside the range: the hint covers no byte beyond it.
  constexpr std::uintptr_t kLargePage = 2u << 20;
  const auto Begin = reinterpret_cast<std::uintptr_t>(Data);
  const std::uintptr_t First = (Begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t Last = (Begin + Bytes) & ~(kLargePage - 1);
  if (Last > First) ::madvise(reinterpret_cast<void*>(First), Last - First, MADV_HUGEPAGE);
#else
  (void)Data;
  (void)Bytes;
#endif
}

}  // namespace quorvel::platform
