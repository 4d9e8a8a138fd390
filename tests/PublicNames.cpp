// The names rule of platform/Export.h, as a program sees it by default: each
// name it covers (the list is taken from the installed headers) is reachable
// bare and as quorvel::, and both are the same class (two using-declarations of
// one name in one namespace conflict unless they name the same entity).
// Compiled, not run.
#include "PublicHeaders.inc"

#define QUORVEL_PUBLIC_NAME(Name) \
  namespace both {                \
  using ::Name;                   \
  using quorvel::Name;            \
  }
#include "PublicNames.inc"
