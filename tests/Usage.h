// What the test process has used so far, for the tests that bound a peer's
// cost in memory or time: the peak resident size and the CPU time.
#ifndef QUORVEL_TESTS_USAGE_H_
#define QUORVEL_TESTS_USAGE_H_

#include <chrono>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>
// psapi.h needs the types windows.h declares.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace quorvel::testing {

inline std::uint64_t PeakRssBytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS Counters{};
  K32GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters);
  return Counters.PeakWorkingSetSize;
#else
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
#ifdef __APPLE__
  return static_cast<std::uint64_t>(Usage.ru_maxrss);
#else
  return static_cast<std::uint64_t>(Usage.ru_maxrss) * 1024;
#endif
#endif
}

inline std::chrono::microseconds CpuTime() {
#ifdef _WIN32
  FILETIME Created, Exited, Kernel, User;
  GetProcessTimes(GetCurrentProcess(), &Created, &Exited, &Kernel, &User);
  const auto Ticks = [](FILETIME T) { return (std::uint64_t{T.dwHighDateTime} << 32) | T.dwLowDateTime; };
  return std::chrono::microseconds((Ticks(Kernel) + Ticks(User)) / 10);
#else
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  const auto Of = [](timeval T) { return std::chrono::seconds(T.tv_sec) + std::chrono::microseconds(T.tv_usec); };
  return Of(Usage.ru_utime) + Of(Usage.ru_stime);
#endif
}

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_USAGE_H_
