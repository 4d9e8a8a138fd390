// The example program examples/bot_events.cpp, run against the fake query server.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "tests/FakeQueryServer.h"

namespace quorvel::testing {
namespace {

// Runs the example with Arguments; its standard output and exit status.
std::pair<std::string, int> RunExample(const std::string& Arguments) {
  // The program path comes from the QUORVEL_BOT_EVENTS_PROGRAM macro, and the command goes through
  // the shell, so Arguments may carry a redirection such as the "2>/dev/null" in the last test.
  // Only standard output is captured.
  FILE* Pipe = ::popen((std::string(QUORVEL_BOT_EVENTS_PROGRAM) + " " + Arguments).c_str(), "r");
  if (Pipe == nullptr) return {"", -1};
  std::string Output;
  char Chunk[256];
  // The loop reads until fread returns 0, so Output holds everything the program wrote before it
  // closed its standard output.
  for (std::size_t Got; (Got = std::fread(Chunk, 1, sizeof Chunk, Pipe)) > 0;) Output.append(Chunk, Got);
  int Status = ::pclose(Pipe);
  // pclose waits for the program to end. An exit by signal gives -1, the same as a failed popen.
  return {Output, WIFEXITED(Status) ? WEXITSTATUS(Status) : -1};
}

// The password "s3cr et" from the environment must reach the server escaped as "s3cr\set". The
// event "Noah\sK." must print as "Noah K.", and the UTF-8 bytes of the second name must pass
// through unchanged. The leave event carries only clid=9, so "left: Noah K." shows the nickname
// was kept by client id.
TEST(BotEventsExampleTest, PrintsWhoJoinsAndLeavesUntilTheTimeLimit) {
  FakeQueryServer Server(ServerQueryGreeting());
  Server.Expect("login client_login_name=bot client_login_password=s3cr\\set", kOk);
  Server.Expect("use sid=1", kOk);
  Server.Expect("servernotifyregister event=server",
                kOk + Reply({"notifycliententerview cfid=0 ctid=1 reasonid=0 clid=9 client_nickname=Noah\\sK. "
                             "client_type=0",
                             "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=10 client_nickname=M\xC3\xBCller "
                             "client_type=0",
                             "notifyclientleftview cfid=1 ctid=0 reasonid=8 reasonmsg=bye clid=9"}));
  Server.Expect("quit", "");
  ::setenv("QUORVEL_QUERY_PASSWORD", "s3cr et", 1);
  auto [Output, Status] = RunExample("127.0.0.1 " + std::to_string(Server.Port()) + " bot 1");
  EXPECT_EQ(Status, 0);
  EXPECT_EQ(Output, "joined: Noah K.\njoined: M\xC3\xBCller\nleft: Noah K.\n");
  // Four lines are expected: login, use, servernotifyregister and quit. A Pending() of 0 means
  // every expectation was used.
  EXPECT_TRUE(Server.WaitForLines(4));
  EXPECT_EQ(Server.Pending(), 0u);
}

TEST(BotEventsExampleTest, SurvivesAServerRestart) {
  FakeQueryServer Server(ServerQueryGreeting());
  // This sets up two sessions with the same three commands. Only the first reply carries the enter
  // and only the second the leave, so "left: Noah" shows the nickname survives the reconnection.
  for (const char* Enter : {"notifycliententerview cfid=0 ctid=1 reasonid=0 clid=9 client_nickname=Noah",
                            "notifyclientleftview cfid=1 ctid=0 reasonid=8 clid=9"}) {
    Server.Expect("login client_login_name=bot client_login_password=pw", kOk);
    Server.Expect("use sid=1", kOk);
    Server.Expect("servernotifyregister event=server", kOk + Reply({Enter}));
  }
  Server.Expect("quit", "");
  ::setenv("QUORVEL_QUERY_PASSWORD", "pw", 1);
  // The program runs on another thread because RunExample blocks until it exits, while the test
  // still has to drop the connection.
  auto Run = std::async(std::launch::async,
                        [&] { return RunExample("127.0.0.1 " + std::to_string(Server.Port()) + " bot 2"); });
  // The last reply of the first session has gone out a moment after its line came.
  ASSERT_TRUE(Server.WaitForLines(3));
  // Without this pause the drop could cut off the enter event, and "joined: Noah" would be missing
  // from the output.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Server.Drop();
  auto [Output, Status] = Run.get();
  EXPECT_EQ(Status, 0);
  EXPECT_EQ(Output, "joined: Noah\nreconnected\nleft: Noah\n");
  // Three lines for each of the two sessions plus the final quit make seven.
  EXPECT_TRUE(Server.WaitForLines(7));
  EXPECT_EQ(Server.Pending(), 0u);
}

TEST(BotEventsExampleTest, WithoutThePasswordInTheEnvironmentItOnlyShowsItsUsage) {
  ::unsetenv("QUORVEL_QUERY_PASSWORD");
  // Without the variable the program must exit with status 2. Its usage text goes to standard
  // error, which the shell discards here.
  EXPECT_EQ(RunExample("127.0.0.1 10011 bot 1 2>/dev/null").second, 2);
}

}  // namespace
}  // namespace quorvel::testing
