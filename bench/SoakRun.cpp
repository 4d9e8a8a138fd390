// The soak run: a bot on the event dispatcher against a fake query server that
// restarts every 40 s and sends an event every 100 ms while a session is up.
// The restarts take turns: a plain one; one whose first two connections are
// dropped at once (the greeting never comes); one that refuses the login once
// for flooding; one that refuses the server selection twice as not running yet
// and the nickname twice as in use. Not part of the test run (it takes ten
// minutes):
//
//   quorvel_soak [<seconds>]     (600 by default)
//
// It reports, and fails (exit 1) on: an event sent while the bot's session was
// up that did not reach the callbacks exactly once; memory that grows after the
// first minute; a thread or socket left once the bot and the server are gone;
// more than one connection try per step of the back-off (within one outage
// each wait between tries at least doubles the one before, up to the longest).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/TextEncoding.h"
#include "query/EventDispatcher.h"
#include "query/QuorvelTS3A.h"
#include "tests/FakeQueryServer.h"

namespace {

using quorvel::testing::FakeQueryServer;
using quorvel::testing::kOk;
using quorvel::testing::Reply;
using Clock = std::chrono::steady_clock;

std::size_t Entries(const char* Directory) {
  std::size_t Count = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Directory)) ++Count;
  return Count;
}

// Resident memory in KiB.
long ResidentKiB() {
  std::ifstream Statm("/proc/self/statm");
  long Pages = 0, Resident = 0;
  Statm >> Pages >> Resident;
  return Resident * 4;
}

// The bot's back-off.
constexpr auto kFirstDelay = std::chrono::milliseconds(100);
constexpr auto kMaxDelay = std::chrono::milliseconds(3200);

// The server side: one fake server at a time on a fixed port, replaced every
// RestartEvery; events go out every 100 ms once the bot has registered on the
// current connection.
class Restarter {
 public:
  explicit Restarter(std::chrono::seconds RestartEvery) : restartEvery_(RestartEvery) {
    Start(0);
    port_ = server_->Port();
    thread_ = std::thread([this] { Loop(); });
  }
  ~Restarter() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t Port() const { return port_; }
  std::set<std::int64_t> Sent() {
    std::lock_guard Lock(mutex_);
    return sent_;
  }
  int Restarts() const { return restarts_; }
  void StopSending() { sending_ = false; }
  // The connection times of each server so far, oldest server first.
  std::vector<std::vector<Clock::time_point>> Connections() {
    std::lock_guard Lock(mutex_);
    std::vector<std::vector<Clock::time_point>> All = connections_;
    if (server_) All.push_back(server_->ConnectionTimes());
    return All;
  }

 private:
  void Start(std::uint16_t Port) {
    registered_ = false;
    const int Round = restarts_;
    server_ = std::make_unique<FakeQueryServer>(quorvel::testing::ServerQueryGreeting(), Port);
    const std::string Login = "login client_login_name=soak client_login_password=pw";
    if (Round % 4 == 1) server_->DropNextConnections(2);
    if (Round % 4 == 2) server_->Expect(Login, "error id=524 msg=flooding extra_msg=please\\swait\\s1\\sseconds\n\r");
    if (Round % 4 == 3) {
      server_->Expect(Login, kOk);
      for (int I = 0; I < 2; ++I) server_->Expect("use sid=1", "error id=1033 msg=server\\sis\\snot\\srunning\n\r");
      server_->Expect("use sid=1", kOk);
      for (int I = 0; I < 2; ++I)
        server_->Expect("clientupdate client_nickname=soak", "error id=513 msg=nickname\\sin\\suse\n\r");
    }
    server_->AnswerAlways(Login, kOk);
    server_->AnswerAlways("use sid=1", kOk);
    server_->AnswerAlways("clientupdate client_nickname=soak", kOk);
    server_->AnswerAlways("whoami", Reply({"virtualserver_id=1 client_id=1", "error id=0 msg=ok"}));
    server_->AnswerAlways("servernotifyregister event=server", kOk);
    server_->AnswerAlways("quit", "");
    server_->OnLine = [this](const std::string& Line) {
      if (Line == "servernotifyregister event=server") registered_ = true;
    };
  }
  void Loop() {
    auto NextRestart = Clock::now() + restartEvery_;
    std::int64_t Number = 0;
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (Clock::now() >= NextRestart) {
        {
          std::lock_guard Lock(mutex_);
          connections_.push_back(server_->ConnectionTimes());
          server_.reset();
          Start(port_);
        }
        ++restarts_;
        NextRestart += restartEvery_;
        continue;
      }
      // The registration's reply goes out after its line is noted: give it a moment.
      if (!registered_ || !sending_) continue;
      ++Number;
      const std::string Line = Number % 2 == 0
                                   ? "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=" + std::to_string(Number) +
                                         " client_nickname=n"
                                   : "notifytextmessage targetmode=3 msg=" + std::to_string(Number) +
                                         " invokerid=1 invokername=x";
      if (server_->Push(Line + "\n\r")) {
        std::lock_guard Lock(mutex_);
        sent_.insert(Number);
      }
    }
    std::lock_guard Lock(mutex_);
    connections_.push_back(server_->ConnectionTimes());
    server_.reset();
  }

  std::chrono::seconds restartEvery_;
  std::unique_ptr<FakeQueryServer> server_;
  std::uint16_t port_ = 0;
  std::atomic<bool> registered_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> sending_{true};
  std::atomic<int> restarts_{0};
  std::mutex mutex_;
  std::set<std::int64_t> sent_;
  std::vector<std::vector<Clock::time_point>> connections_;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  const int Seconds = argc > 1 ? std::atoi(argv[1]) : 600;
  const std::size_t FdsBefore = Entries("/proc/self/fd");
  const std::size_t ThreadsBefore = Entries("/proc/self/task");

  std::vector<std::int64_t> Received;
  std::vector<long> Rss;
  int Reconnects = 0, Errors = 0;
  std::set<std::int64_t> Sent;
  int Restarts = 0;
  std::vector<std::vector<Clock::time_point>> Connections;
  {
    Restarter Servers(std::chrono::seconds(40));
    TQuorvelTS3 Bot(u"127.0.0.1", Servers.Port(), false);
    Bot.FKeepAliveInterval = 5000;
    Bot.SetAutoReconnect(50, kFirstDelay, kMaxDelay);
    Bot.Login(u"soak", u"pw");
    Bot.Use(1, false);
    Bot.ClientUpdate(u"client_nickname", u"soak");
    quorvel::Register(Bot, quorvel::TNotifyCategory::Server);

    quorvel::TEventDispatcher Events(Bot);
    Events.On<quorvel::TClientEnterViewEvent>(
        [&](const quorvel::TClientEnterViewEvent& E) { Received.push_back(E.clid); });
    Events.On<quorvel::TTextMessageEvent>([&](const quorvel::TTextMessageEvent& E) {
      Received.push_back(std::stoll(quorvel::platform::Utf8FromUtf16(E.msg)));
    });
    Events.OnReconnected([&] { ++Reconnects; });

    const auto Start = Clock::now();
    const auto End = Start + std::chrono::seconds(Seconds);
    while (Clock::now() < End) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(End - Clock::now()).count();
      // Run(0) would wait without limit.
      if (Left <= 0) break;
      try {
        Events.Run(std::chrono::milliseconds(std::min<long long>(Left, 30000)));
      } catch (const Exception& Error) {
        // A command or reconnect that met the restart: the next Run goes on.
        ++Errors;
        std::cerr << "raised: " << Error.ClassName() << ": " << Error.what() << "\n";
      }
      Rss.push_back(ResidentKiB());
      std::cout << "t=" << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - Start).count()
                << "s rss=" << Rss.back() << " KiB events=" << Received.size() << " reconnects=" << Reconnects
                << std::endl;
    }
    // What is on its way still reaches the bot.
    Servers.StopSending();
    Events.Run(1000);
    Bot.Quit();
    Restarts = Servers.Restarts();
    Sent = Servers.Sent();
    Connections = Servers.Connections();
  }
  const std::size_t FdsAfter = Entries("/proc/self/fd");
  const std::size_t ThreadsAfter = Entries("/proc/self/task");

  std::set<std::int64_t> Once;
  std::size_t Twice = 0;
  for (std::int64_t N : Received)
    if (!Once.insert(N).second) ++Twice;
  std::size_t Missing = 0;
  for (std::int64_t N : Sent)
    if (!Once.contains(N)) ++Missing;
  const long RssFirstMinute = Rss.size() > 2 ? Rss[1] : (Rss.empty() ? 0 : Rss.front());
  const long RssLast = Rss.empty() ? 0 : Rss.back();
  const long RssMax = Rss.empty() ? 0 : *std::max_element(Rss.begin() + (Rss.size() > 2 ? 1 : 0), Rss.end());

  std::cout << "seconds=" << Seconds << " restarts=" << Restarts << " reconnects=" << Reconnects << " raised=" << Errors
            << "\n"
            << "events sent=" << Sent.size() << " received=" << Received.size() << " missing=" << Missing
            << " twice=" << Twice << "\n"
            << "rss KiB after 1 min=" << RssFirstMinute << " last=" << RssLast << " max=" << RssMax << "\n"
            << "fds before=" << FdsBefore << " after=" << FdsAfter << " threads before=" << ThreadsBefore
            << " after=" << ThreadsAfter << std::endl;
  // Within one server's life, the tries after the first: each wait about
  // doubles the one before (at least 1.5 times it, for a loaded machine), up to
  // the longest.
  std::size_t Tries = 0, Outages = 0, TooSoon = 0;
  double Shortest = 1e9;
  for (const std::vector<Clock::time_point>& Times : Connections) {
    Tries += Times.size();
    if (Times.size() > 1) ++Outages;
    for (std::size_t I = 2; I < Times.size(); ++I) {
      const double Before = std::chrono::duration<double, std::milli>(Times[I - 1] - Times[I - 2]).count();
      const double Gap = std::chrono::duration<double, std::milli>(Times[I] - Times[I - 1]).count();
      const double Wanted = std::min(2 * Before, static_cast<double>(kMaxDelay.count()));
      Shortest = std::min(Shortest, Gap / Wanted);
      if (Gap < 0.75 * Wanted) ++TooSoon;
    }
  }
  std::cout << "connections=" << Tries << " servers=" << Connections.size() << " servers with retries=" << Outages
            << " waits shorter than their back-off step=" << TooSoon
            << " shortest wait/step=" << (Shortest == 1e9 ? 0.0 : Shortest) << "\n";
  const bool Flat = RssLast <= RssFirstMinute + 1024;
  const bool Ok = Missing == 0 && Twice == 0 && Flat && FdsAfter == FdsBefore && ThreadsAfter == ThreadsBefore &&
                  TooSoon == 0;
  std::cout << (Ok ? "PASS" : "FAIL") << std::endl;
  return Ok ? 0 : 1;
}
