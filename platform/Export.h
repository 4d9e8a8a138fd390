// QUORVEL_API marks what the library exports: the query client class, the
// exception classes and the functions declared in the installed headers.
// Everything else in a shared build stays inside the library (it is compiled
// with hidden visibility), so internals can change without breaking programs
// linked against an earlier build of the same major version.
#pragma once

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
