// quorvel_event_lines_memory CASE: one hostile notification line through the
// event dispatcher, over loopback from the fake query server, and the peak
// resident memory above what the process held before it, with the time from
// the line's sending to its last event. One case per process, so that the peaks
// stay apart:
//
//   long-first   208 KB: a first entry of 200,000 bytes, then 4,000 short entries
//   many-short   404 KB: a first entry of 4,000 bytes, then 200,000 short entries
//   bare-bars    1 MiB of bare "|"
//
// Prints "CASE: N events, peak +K KiB, T ms"; exits 1 when the peak is 32 MiB
// or more above the start.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "query/EventDispatcher.h"
#include "query/QuorvelTS3A.h"
#include "tests/FakeQueryServer.h"

namespace {

// A field of /proc/self/status in KiB: VmRSS now, VmHWM the peak so far.
long StatusKiB(const std::string& Field) {
  std::ifstream Status("/proc/self/status");
  for (std::string Line; std::getline(Status, Line);)
    if (Line.starts_with(Field + ":")) return std::stol(Line.substr(Field.size() + 1));
  return -1;
}

std::string Entries(std::size_t Count, const std::string& Entry) {
  std::string Line;
  Line.reserve(Count * (Entry.size() + 1));
  for (std::size_t I = 0; I < Count; ++I) Line += "|" + Entry;
  return Line;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Case = argc == 2 ? argv[1] : "";
  std::string Line;
  if (Case == "long-first")
    Line = "notifycliententerview cfid=0 ctid=2 reasonid=0 clid=1 client_nickname=" + std::string(200000, 'n') +
           Entries(4000, "clid=14");
  else if (Case == "many-short")
    Line = "notifyclientmoved ctid=2 reasonid=0 clid=1 invokername=" + std::string(4000, 'i') + Entries(200000, "x");
  else if (Case == "bare-bars")
    Line = "notifyclientmoved " + std::string(1048000, '|');
  else
    return 2;

  quorvel::testing::FakeQueryServer Server;
  TQuorvelTS3 Bot(u"127.0.0.1", Server.Port(), false);
  quorvel::TEventDispatcher Events(Bot);
  std::size_t Count = 0;
  Events.On<quorvel::TClientEnterViewEvent>([&](const quorvel::TClientEnterViewEvent&) { ++Count; });
  Events.On<quorvel::TClientMovedEvent>([&](const quorvel::TClientMovedEvent&) { ++Count; });
  Events.On<quorvel::TTextMessageEvent>([&](const quorvel::TTextMessageEvent&) { Events.Stop(); });
  const std::string Bytes = Line + "\n\rnotifytextmessage targetmode=3 msg=end invokerid=1 invokername=x\n\r";
  Line = std::string();

  // Everything the measurement does not need is in place: the start is now.
  const long Start = StatusKiB("VmRSS");
  const auto Begin = std::chrono::steady_clock::now();
  for (int Tries = 0; Tries < 2500 && !Server.Push(Bytes); ++Tries) {
  }
  Events.Run(std::chrono::seconds(60));
  const auto Took = std::chrono::steady_clock::now() - Begin;
  const long Peak = StatusKiB("VmHWM") - Start;
  std::printf("%s: %zu events, peak +%ld KiB, %lld ms\n", Case.c_str(), Count, Peak,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Took).count()));
  return Peak < 32 * 1024 ? 0 : 1;
}
