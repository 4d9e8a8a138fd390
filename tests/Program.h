// Runs a built program as a user would, and collects what it prints and its
// exit status (POSIX).
#ifndef QUORVEL_TESTS_PROGRAM_H_
#define QUORVEL_TESTS_PROGRAM_H_

#include <string>
#include <utility>
#include <vector>

namespace quorvel::testing {

struct ProgramRun {
  int Status = -1;     // exit status; 128 + signal when killed; -1 when it could not start or did not end
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

// Runs Argv[0] with the rest of Argv as arguments, in this process's environment
// plus Set, with Input on its standard input (empty: none). Waits at most
// TimeoutMs for the program to end (and kills it then).
ProgramRun RunProgram(const std::vector<std::string>& Argv,
                      const std::vector<std::pair<std::string, std::string>>& Set = {}, int TimeoutMs = 20000,
                      const std::string& Input = {});

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_PROGRAM_H_
