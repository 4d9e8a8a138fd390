// QUORVEL_API marks what the library exports: the query client class, the
// exception classes and the functions declared in the installed headers.
// Everything else in a shared build stays inside the library (it is compiled
// with hidden visibility), so internals can change without breaking programs
// linked against an earlier build of the same major version.
#ifndef QUORVEL_PLATFORM_EXPORT_H_
#define QUORVEL_PLATFORM_EXPORT_H_

#if defined(_WIN32)
#if defined(QUORVEL_SHARED) && defined(QUORVEL_BUILDING)
#define QUORVEL_API __declspec(dllexport)
#elif defined(QUORVEL_SHARED)
#define QUORVEL_API __declspec(dllimport)
#else
#define QUORVEL_API
#endif
#else
#define QUORVEL_API __attribute__((visibility("default")))
#endif

// The client class, its records and its exceptions live in namespace
// quorvel_api, which namespace quorvel takes in name by name: quorvel::TQuorvelTS3.
// It is an inline namespace, so the same names are also reachable without a
// namespace (TQuorvelTS3), and functions that code declared for them in the
// global namespace (PrintTo, operator<<) are still found by argument-dependent
// lookup. A program that defines QUORVEL_NO_GLOBAL_NAMES before the include
// makes it an ordinary namespace: only the namespaced names exist then. The
// library's symbols are the same either way.
#if defined(QUORVEL_NO_GLOBAL_NAMES)
#define QUORVEL_NAMES_BEGIN namespace quorvel_api {
#else
#define QUORVEL_NAMES_BEGIN inline namespace quorvel_api {
#endif
#define QUORVEL_NAMES_END }

#endif  // QUORVEL_PLATFORM_EXPORT_H_
