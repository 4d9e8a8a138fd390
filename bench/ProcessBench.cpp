// quorvel-nicks end to end, as a user runs it: a fresh process that connects,
// lists 200,000 clients and hands their nicknames to the clipboard helper,
// against a fresh process that only receives the same reply from the same server
// with a bare recv loop (quorvel_recv_loop).
//
// The server is the fake query server on the ClientQuery port 25639 (the port
// quorvel-nicks uses), with the ClientQuery greeting. The clipboard helper is
// quorvel_clipboard_sink, put first on the PATH as "xclip": it takes the text and
// exits, so what is timed is quorvel-nicks itself, its wait for the helper
// included, not an X server. Each iteration times one process from its start to
// its end (wall clock); best_ms is the shortest of those times, cpu_ms the least
// processor time (user and system) one run used, peak_MB the largest resident
// set one process reached, peak_per_reply that peak over the reply's bytes,
// page_faults the first touches of fresh pages one process took (the last
// run's). They come from quorvel_run_measured, which starts the program.
// BM_RecvHoldProcess is the yardstick that keeps what it receives, as any
// program that reads the reply must.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/ClientListReply.h"
#include "tests/FakeQueryServer.h"

namespace {

using quorvel::testing::FakeQueryServer;
constexpr std::uint16_t kClientQueryPort = 25639;

// A directory holding "xclip", a link to the clipboard sink; made once.
std::string SinkDirectory() {
  static const std::string Directory = [] {
    std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                ("quorvel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    std::filesystem::remove(Dir / "xclip");
    std::filesystem::create_symlink(QUORVEL_CLIPBOARD_SINK, Dir / "xclip");
    return Dir.string();
  }();
  return Directory;
}

// What quorvel_run_measured reports of one run.
struct TRun {
  double Seconds = 0;     // wall time
  double PeakBytes = 0;   // peak resident set
  double Faults = 0;      // page faults
  double CpuSeconds = 0;  // user and system time
};

// Runs Args (program and arguments) to its end through quorvel_run_measured
// and reads its figures into Run. False when it did not exit with 0.
bool RunProcess(const std::vector<std::string>& Args, TRun& Run) {
  std::vector<std::string> Environment{"PATH=" + SinkDirectory() + ":/usr/bin:/bin", "DISPLAY=:0"};
  std::vector<char*> Argv{const_cast<char*>(QUORVEL_RUN_MEASURED)}, Envp;
  for (const std::string& Arg : Args) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);
  for (std::string& Entry : Environment) Envp.push_back(Entry.data());
  Envp.push_back(nullptr);
  int Report[2];
  if (::pipe(Report) != 0) return false;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Report[1], 1);
  posix_spawn_file_actions_addclose(&Actions, Report[0]);
  pid_t Child = 0;
  int Error = ::posix_spawn(&Child, QUORVEL_RUN_MEASURED, &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Report[1]);
  std::string Text;
  char Buffer[128];
  for (ssize_t Got; Error == 0 && (Got = ::read(Report[0], Buffer, sizeof Buffer)) > 0;)
    Text.append(Buffer, static_cast<std::size_t>(Got));
  ::close(Report[0]);
  if (Error != 0) return false;
  int Status = 0;
  while (::waitpid(Child, &Status, 0) < 0) {
  }
  long PeakKiB = 0, PageFaults = 0;
  // The figures are the last line: a program that fails prints its report first.
  const std::size_t LastLine = Text.size() < 2 ? std::string::npos : Text.rfind('\n', Text.size() - 2);
  const char* Figures = Text.c_str() + (LastLine == std::string::npos ? 0 : LastLine + 1);
  if (std::sscanf(Figures, "%lf %ld %ld %lf", &Run.Seconds, &PeakKiB, &PageFaults, &Run.CpuSeconds) != 4) return false;
  Run.PeakBytes = static_cast<double>(PeakKiB) * 1024.0;
  Run.Faults = static_cast<double>(PageFaults);
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

void MeasureProcess(benchmark::State& State, const std::vector<std::string>& Args) {
  const std::string Reply = quorvel::bench::ClientListReply(State.range(0));
  FakeQueryServer Server(quorvel::testing::ClientQueryGreeting(), kClientQueryPort);
  double Peak = 0, Faults = 0, Best = 1e9, BestCpu = 1e9;
  for (auto _ : State) {
    Server.Expect("clientlist", Reply);
    TRun Run;
    if (!RunProcess(Args, Run)) {
      State.SkipWithError("the process failed");
      break;
    }
    State.SetIterationTime(Run.Seconds);
    Peak = std::max(Peak, Run.PeakBytes);
    Faults = Run.Faults;
    Best = std::min(Best, Run.Seconds);
    BestCpu = std::min(BestCpu, Run.CpuSeconds);
  }
  State.counters["reply_MB"] = static_cast<double>(Reply.size()) / 1e6;
  State.counters["best_ms"] = Best * 1e3;
  State.counters["cpu_ms"] = BestCpu * 1e3;
  State.counters["peak_MB"] = Peak / 1e6;
  State.counters["peak_per_reply"] = Peak / static_cast<double>(Reply.size());
  State.counters["page_faults"] = Faults;
}

void BM_NicksProcess(benchmark::State& State) { MeasureProcess(State, {QUORVEL_NICKS}); }

void BM_RecvLoopProcess(benchmark::State& State) {
  MeasureProcess(State, {QUORVEL_RECV_LOOP, std::to_string(kClientQueryPort)});
}

void BM_RecvHoldProcess(benchmark::State& State) {
  MeasureProcess(State, {QUORVEL_RECV_LOOP, std::to_string(kClientQueryPort), "--hold"});
}

// ---- Hostile replies: the peak memory of one quorvel-nicks process ----
//
// Each case is one run of the tool against a server whose answer to
// "clientlist" is built to make the client hold as much as it can: a line
// without end (257 MiB, one MiB past the default reply limit of 256 MiB), a
// reply of 4 MiB of bare "|" (empty entries), and 200 notification lines of
// 1 MiB each before the reply. peak_MB is the process's peak resident set; the
// tool fails on the first (exit status 1) and succeeds on the others.

void MeasureHostile(benchmark::State& State, std::string Reply) {
  FakeQueryServer Server(quorvel::testing::ClientQueryGreeting(), kClientQueryPort);
  const double ReplyBytes = static_cast<double>(Reply.size());
  double Peak = 0;
  for (auto _ : State) {
    Server.Expect("clientlist", Reply);
    TRun Run;
    RunProcess({QUORVEL_NICKS}, Run);
    if (Run.PeakBytes <= 0) {
      State.SkipWithError("the process could not be measured");
      break;
    }
    State.SetIterationTime(Run.Seconds);
    Peak = std::max(Peak, Run.PeakBytes);
  }
  State.counters["reply_MB"] = ReplyBytes / 1e6;
  State.counters["peak_MB"] = Peak / 1e6;
}

void BM_HostileEndlessLine(benchmark::State& State) { MeasureHostile(State, std::string(std::size_t{257} << 20, 'x')); }

void BM_HostileBareBars(benchmark::State& State) {
  MeasureHostile(State, quorvel::testing::Reply({std::string(std::size_t{4} << 20, '|'), "error id=0 msg=ok"}));
}

void BM_HostileNotificationFlood(benchmark::State& State) {
  const std::string Line = "notifytextmessage targetmode=1 msg=" + std::string(std::size_t{1} << 20, 'x') + "\n\r";
  std::string Reply;
  Reply.reserve(200 * Line.size() + 100);
  for (int I = 0; I < 200; ++I) Reply += Line;
  Reply += quorvel::testing::Reply({"clid=1 client_nickname=A", "error id=0 msg=ok"});
  MeasureHostile(State, std::move(Reply));
}

BENCHMARK(BM_HostileEndlessLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_HostileBareBars)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_HostileNotificationFlood)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

#define QUORVEL_PROCESS_COUNTS ->Arg(50000)->Arg(100000)->Arg(200000)
BENCHMARK(BM_RecvLoopProcess) QUORVEL_PROCESS_COUNTS->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_RecvHoldProcess) QUORVEL_PROCESS_COUNTS->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_NicksProcess) QUORVEL_PROCESS_COUNTS->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
