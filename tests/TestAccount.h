// The test account whose programs and files stand for another user of the
// machine (CI creates it). Cases with it need root, to act as that account or
// give it files: without either they are skipped, and under CI (CI=true) they
// fail instead.
#ifndef QUORVEL_TESTS_TESTACCOUNT_H_
#define QUORVEL_TESTS_TESTACCOUNT_H_

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::testing {

inline constexpr char kTestAccount[] = "quorveltest";

// The test account, when this process may act as it; else why not.
inline std::optional<std::string> NoTestAccount() {
  if (::geteuid() != 0) return "not root: cannot act as " + std::string(kTestAccount);
  if (!::getpwnam(kTestAccount))
    return std::string("no test account ") + kTestAccount + " (useradd -m " + kTestAccount + ")";
  return std::nullopt;
}

#define REQUIRE_TEST_ACCOUNT()                                \
  if (auto Why = NoTestAccount()) {                           \
    const char* Ci = std::getenv("CI");                       \
    if (Ci && std::string_view(Ci) == "true") FAIL() << *Why; \
    GTEST_SKIP() << *Why;                                     \
  }

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_TESTACCOUNT_H_
