// The names rule of platform/Export.h with QUORVEL_NO_GLOBAL_NAMES: each name
// it covers is reachable as quorvel:: only. A program's own class of the same
// name at global scope neither clashes with the library's nor makes the bare
// name ambiguous. Compiled, not run.
#define QUORVEL_NO_GLOBAL_NAMES

#include <type_traits>

#include "PublicHeaders.inc"

#define QUORVEL_PUBLIC_NAME(Name)         \
  struct Name {};                         \
  static_assert(std::is_empty_v<::Name>); \
  namespace qualified {                   \
  using quorvel::Name;                    \
  }
#include "PublicNames.inc"
