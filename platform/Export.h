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

// Where a public name lives, one rule for every installed header:
// - every public name is in namespace quorvel (or a namespace inside it:
//   quorvel::codec, quorvel::platform, quorvel::remoteapps);
// - the client class TQuorvelTS3, its records (the reply records, TError,
//   TFtInitError, TNotification, TFixedText) and every exception class (those
//   of the query, the platform, the file transfers and Remote Apps) are
//   declared between QUORVEL_NAMES_BEGIN and QUORVEL_NAMES_END, in namespace
//   quorvel_api, and taken into quorvel name by name (using quorvel_api::X);
// - quorvel_api is an inline namespace, so these names are also reachable bare
//   (TQuorvelTS3, ETransferError), and functions that code declared for them in
//   the global namespace (PrintTo, operator<<) are still found by
//   argument-dependent lookup. A program that defines QUORVEL_NO_GLOBAL_NAMES
//   before the include makes it an ordinary namespace: only quorvel::X exists
//   then.
// Compiler messages and the library's symbols name these classes
// quorvel_api::X, either way. tests/PublicNames.cpp checks the rule for every
// name it covers.
#if defined(QUORVEL_NO_GLOBAL_NAMES)
#define QUORVEL_NAMES_BEGIN namespace quorvel_api {
#else
#define QUORVEL_NAMES_BEGIN inline namespace quorvel_api {
#endif
#define QUORVEL_NAMES_END }

#endif  // QUORVEL_PLATFORM_EXPORT_H_
