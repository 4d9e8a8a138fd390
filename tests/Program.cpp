/*
 * Runs a program the way a shell would and collects what it prints and how it ended. Standard
 * input is a pipe filled before the spawn, or /dev/null when there is no input; standard output
 * and standard error are separate pipes. Both are read together with poll until each reaches end
 * of file or the deadline passes. The same deadline then bounds the wait for the child, which is
 * killed and reaped if it has not ended, leaving Status at -1.
 */
#include "tests/Program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>

// POSIX leaves it to the program to declare the process environment.
extern char** environ;

namespace quorvel::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers point into the strings of Texts, with a null pointer at the end as posix_spawn
// expects, so Texts must outlive them and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& Texts) {
  std::vector<char*> Out;
  for (std::string& Text : Texts) Out.push_back(Text.data());
  Out.push_back(nullptr);
  return Out;
}

// Our environment with the variables of Set replaced or added.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& Set) {
  std::vector<std::string> Out;
  for (char** Entry = environ; *Entry; ++Entry) {
    bool Replaced = false;
    // An entry is dropped when it starts with "Name=" for any name in Set; for example Set
    // {{"HOME","/t"}} drops "HOME=/root" and adds "HOME=/t" at the end. An empty value still sets
    // the variable, to "".
    for (const auto& [Name, Value] : Set) Replaced = Replaced || std::string_view(*Entry).starts_with(Name + "=");
    if (!Replaced) Out.emplace_back(*Entry);
  }
  for (const auto& [Name, Value] : Set) Out.push_back(Name + "=" + Value);
  return Out;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& Argv, const std::vector<std::pair<std::string, std::string>>& Set,
                      int TimeoutMs, const std::string& Input) {
  ProgramRun Run;
  int In[2], Out[2], Err[2];
  // O_CLOEXEC keeps the parent's ends out of the child; dup2 in the file actions gives the child's
  // descriptors 0 to 2 without the flag.
  if (::pipe2(In, O_CLOEXEC) != 0) return Run;
  if (::pipe2(Out, O_CLOEXEC) != 0) {
    ::close(In[0]);
    ::close(In[1]);
    return Run;
  }
  if (::pipe2(Err, O_CLOEXEC) != 0) {
    for (int End : {In[0], In[1], Out[0], Out[1]}) ::close(End);
    return Run;
  }
  // The input is small (a few command lines): it fits the pipe before the
  // program starts, so the write neither waits nor meets a program that has
  // already ended.
  if (::write(In[1], Input.data(), Input.size()) != static_cast<ssize_t>(Input.size()))
    Run.Errors = "cannot write the input; ";
  ::close(In[1]);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // With /dev/null the program reads end of file at once; In[0] is not handed over and is closed
  // below like the rest.
  if (Input.empty())
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
  posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
  posix_spawn_file_actions_adddup2(&Actions, Err[1], 2);
  std::vector<std::string> Args = Argv;
  std::vector<std::string> Env = Environment(Set);
  pid_t Child = 0;
  // posix_spawn does not search PATH, so Args[0] must be a path to the file.
  const int Error = ::posix_spawn(&Child, Args[0].c_str(), &Actions, nullptr, Pointers(Args).data(),
                                  Pointers(Env).data());
  // The parent closes its copies of the child's ends, so each read end reports end of file once
  // the program and its children have closed theirs.
  posix_spawn_file_actions_destroy(&Actions);
  ::close(In[0]);
  ::close(Out[1]);
  ::close(Err[1]);
  if (Error != 0) {
    ::close(Out[0]);
    ::close(Err[0]);
    Run.Errors = "cannot start " + Args[0];
    return Run;
  }

  // Both pipes are read together, so a program that fills one while we wait on
  // the other cannot stall.
  const auto Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  pollfd Fds[2] = {{Out[0], POLLIN, 0}, {Err[0], POLLIN, 0}};
  std::string* Sinks[2] = {&Run.Output, &Run.Errors};
  int Open = 2;
  while (Open > 0 && Clock::now() < Deadline) {
    // The 50 ms timeout lets the deadline be checked again when nothing arrives; errors and
    // timeouts simply go round the loop.
    if (::poll(Fds, 2, 50) <= 0) continue;
    for (int I = 0; I < 2; ++I) {
      // A finished pipe is marked -1, which poll also skips.
      if (Fds[I].fd < 0 || Fds[I].revents == 0) continue;
      char Chunk[4096];
      const ssize_t Got = ::read(Fds[I].fd, Chunk, sizeof Chunk);
      if (Got > 0) {
        Sinks[I]->append(Chunk, static_cast<std::size_t>(Got));
      } else if (Got == 0 || errno != EINTR) {
        ::close(Fds[I].fd);
        Fds[I].fd = -1;
        --Open;
      }
    }
  }
  for (pollfd& Fd : Fds)
    if (Fd.fd >= 0) ::close(Fd.fd);

  int Status = 0;
  pid_t Ended = 0;
  // The child is polled every 10 ms with the deadline the reading already used up; if the output
  // took all the time, waitpid is tried once.
  while ((Ended = ::waitpid(Child, &Status, WNOHANG)) == 0 && Clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Any result but the child's pid, an error included, ends in a kill and a blocking wait, so no
  // unreaped process is left and Status stays -1.
  if (Ended != Child) {
    ::kill(Child, SIGKILL);
    ::waitpid(Child, &Status, 0);
    return Run;
  }
  // A program killed by signal 9 gives 128 + 9 = 137.
  Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  return Run;
}

}  // namespace quorvel::testing
