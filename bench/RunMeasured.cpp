// quorvel_run_measured PROGRAM [ARGS...]: runs PROGRAM to its end and prints its
// wall time in seconds, its peak resident set in KiB, the page faults it took
// and the processor time it used in seconds, user and system together
// ("0.0123 4567 890 0.0101"), then exits with its status. A started program's
// peak counts from the process that started it, so the benchmark starts each
// program through this small one, not from its own large process.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

extern char** environ;

namespace {

double Seconds(const timeval& Time) {
  return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  auto Start = std::chrono::steady_clock::now();
  pid_t Child = 0;
  if (::posix_spawn(&Child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) return 127;
  int Status = 0;
  rusage Usage{};
  while (::wait4(Child, &Status, 0, &Usage) < 0) {
    if (errno != EINTR) return 127;
  }
  double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  std::printf("%.6f %ld %ld %.6f\n", Wall, static_cast<long>(Usage.ru_maxrss), static_cast<long>(Usage.ru_minflt),
              Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime));
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}
