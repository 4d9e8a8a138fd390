// Typed events read from real-shaped notification lines received over a real
// socket, the event dispatcher, and the bounds of the notification queue.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "query/EventDispatcher.h"
#include "query/Events.h"
#include "tests/QueryTest.h"

// Every allocation of the test program is counted, with the most bytes held at
// once, so that what reading a line holds can be measured. Each block carries
// its size ahead of it.
namespace {

// Tests the typed event layer. The fake server pushes notification lines over its socket, and the
// client queues them. A test then either takes a line with WaitForNotification and turns it into
// TEvent values with ReadEvents, or lets TEventDispatcher::Run hand each event to a per-type
// callback. Global operator new and delete are replaced to track the bytes held and their peak.
// TCost resets that peak when it is made, so LineCostTest can bound the memory and CPU that one
// very long line costs. Parameterised cases cover every event kind, the dispatcher's dropping of
// repeats, stopping, throwing and reentry, and the queue's size and byte limits.
constexpr std::size_t kSizeHeader = alignof(std::max_align_t);
std::atomic<std::size_t> gHeldBytes{0};
std::atomic<std::size_t> gPeakBytes{0};

}  // namespace

void* operator new(std::size_t Size) {
  // A header of alignof(max_align_t) bytes sits before each block, so the pointer handed out keeps
  // malloc's alignment. The header stores the requested size so that delete can subtract it.
  void* Block = std::malloc(Size + kSizeHeader);
  if (Block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(Block) = Size;
  // fetch_add returns the old total, so adding Size gives the total held including this block.
  const std::size_t Held = gHeldBytes.fetch_add(Size) + Size;
  // This raises the shared peak without a lock. When compare_exchange_weak fails it reloads Peak,
  // so the loop ends once the store succeeds or another thread has already stored a peak at least
  // as high as Held.
  for (std::size_t Peak = gPeakBytes.load(); Held > Peak && !gPeakBytes.compare_exchange_weak(Peak, Held);) {
  }
  return static_cast<char*>(Block) + kSizeHeader;
}

void operator delete(void* Pointer) noexcept {
  if (Pointer == nullptr) return;
  void* Block = static_cast<char*>(Pointer) - kSizeHeader;
  // The size read back is the one operator new wrote into the header.
  gHeldBytes.fetch_sub(*static_cast<std::size_t*>(Block));
  std::free(Block);
}

// Sized delete forwards to the unsized form, so both read the stored header instead of trusting
// the size argument.
void operator delete(void* Pointer, std::size_t) noexcept { operator delete(Pointer); }

namespace quorvel::testing {
namespace {

using ::testing::ElementsAre;

// Sends Bytes once the server has taken the client's connection.
void PushWhenConnected(FakeQueryServer& Server, const std::string& Bytes) {
  // Push fails until the server has accepted the client's connection. Up to 2500 tries 2 ms apart
  // allow about five seconds.
  for (int Tries = 0; Tries < 2500 && !Server.Push(Bytes); ++Tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

struct EventCase {
  const char* Name;
  std::string Line;  // as the server sends it, without the line end
  // The events expected from the line, in order.
  std::vector<TEvent> Events;
  friend void PrintTo(const EventCase& C, std::ostream* Out) { *Out << C.Name; }
};

class EventTest : public QueryTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventTest, ReadsOneRecordPerEntry) {
  // A line that is no reply goes to the client's notification queue, and it ends with "\n\r" like
  // any other line.
  PushWhenConnected(Server, GetParam().Line + "\n\r");
  TNotification Notification;
  ASSERT_TRUE(Client->WaitForNotification(5000, Notification));
  // ReadEvents makes one event per non-empty entry of the line.
  EXPECT_EQ(ReadEvents(*Client, Notification), GetParam().Events);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EventTest,
    ::testing::Values(
        EventCase{"EnterViewEscapedWithoutInvoker",
                  "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=9 client_unique_identifier=C+\\/0uY= "
                  "client_nickname=Noah\\sK.\\p1 client_database_id=12 client_type=0 client_input_muted=1 "
                  "client_away=1 client_away_message=brb\\/lunch client_servergroups=6,8 client_channel_group_id=5 "
                  "client_country=DE",
                  {TClientEnterViewEvent{.cfid = 0,
                                         .ctid = 1,
                                         .reasonid = 0,
                                         .clid = 9,
                                         .client_unique_identifier = u"C+/0uY=",
                                         .client_nickname = u"Noah K.|1",
                                         .client_database_id = 12,
                                         .client_type = 0,
                                         .client_input_muted = true,
                                         .client_away = true,
                                         .client_away_message = u"brb/lunch",
                                         .client_country = u"DE",
                                         .client_servergroups = {6, 8},
                                         .client_channel_group_id = 5}}},
        EventCase{"EnterViewMovedInByAnInvoker",
                  "notifycliententerview cfid=2 ctid=3 reasonid=1 invokerid=4 invokername=Ad\\smin "
                  "invokeruid=U= clid=9 client_nickname=x client_type=1",
                  {TClientEnterViewEvent{.cfid = 2,
                                         .ctid = 3,
                                         .reasonid = 1,
                                         .invokerid = 4,
                                         .invokername = u"Ad min",
                                         .invokeruid = u"U=",
                                         .clid = 9,
                                         .client_nickname = u"x",
                                         .client_type = 1}}},
        EventCase{"LeftViewBannedWithABareReason",
                  "notifyclientleftview cfid=1 ctid=0 reasonid=6 invokerid=0 invokername=Server invokeruid "
                  "reasonmsg bantime=0 clid=9",
                  {TClientLeftViewEvent{.cfid = 1,
                                        .ctid = 0,
                                        .reasonid = 6,
                                        .invokerid = 0,
                                        .invokername = u"Server",
                                        .invokeruid = u"",
                                        .reasonmsg = u"",
                                        .bantime = 0,
                                        .clid = 9}}},
        EventCase{"LeftViewWithoutOptionalFields",
                  "notifyclientleftview cfid=1 ctid=0 reasonid=8 clid=9",
                  {TClientLeftViewEvent{.cfid = 1, .ctid = 0, .reasonid = 8, .clid = 9}}},
        EventCase{
            "MovedSeveralClientsShareTheFirstEntrysFields",
            "notifyclientmoved ctid=5 reasonid=1 invokerid=3 invokername=Admin invokeruid=U= clid=7|clid=8"
            "|ctid=6 clid=10",
            {TClientMovedEvent{
                 .ctid = 5, .reasonid = 1, .invokerid = 3, .invokername = u"Admin", .invokeruid = u"U=", .clid = 7},
             TClientMovedEvent{
                 .ctid = 5, .reasonid = 1, .invokerid = 3, .invokername = u"Admin", .invokeruid = u"U=", .clid = 8},
             TClientMovedEvent{
                 .ctid = 6, .reasonid = 1, .invokerid = 3, .invokername = u"Admin", .invokeruid = u"U=", .clid = 10}}},
        EventCase{"MovedByItself",
                  "notifyclientmoved ctid=5 reasonid=0 clid=7",
                  {TClientMovedEvent{.ctid = 5, .reasonid = 0, .clid = 7}}},
        EventCase{"PrivateTextMessage",
                  "notifytextmessage targetmode=1 msg=hi\\sthere\\p\\\\ target=2 invokerid=7 invokername=Noah "
                  "invokeruid=U=",
                  {TTextMessageEvent{.targetmode = 1,
                                     .msg = u"hi there|\\",
                                     .target = 2,
                                     .invokerid = 7,
                                     .invokername = u"Noah",
                                     .invokeruid = u"U="}}},
        EventCase{"ServerEditedOnlyWhatChanged",
                  "notifyserveredited reasonid=10 invokerid=3 invokername=Admin invokeruid=U= "
                  "virtualserver_name=New\\sName virtualserver_maxclients=0 virtualserver_hostmessage",
                  {TServerEditedEvent{.reasonid = 10,
                                      .invokerid = 3,
                                      .invokername = u"Admin",
                                      .invokeruid = u"U=",
                                      .virtualserver_name = u"New Name",
                                      .virtualserver_maxclients = 0,
                                      .virtualserver_hostmessage = u""}}},
        EventCase{"ChannelEditedOnlyWhatChanged",
                  "notifychanneledited cid=4 reasonid=10 invokerid=3 invokername=Admin invokeruid=U= "
                  "channel_topic channel_flag_password=1 channel_order=0",
                  {TChannelEditedEvent{.cid = 4,
                                       .reasonid = 10,
                                       .invokerid = 3,
                                       .invokername = u"Admin",
                                       .invokeruid = u"U=",
                                       .channel_topic = u"",
                                       .channel_order = 0,
                                       .channel_flag_password = true}}},
        EventCase{"ChannelCreated",
                  "notifychannelcreated cid=9 cpid=0 channel_name=Lobby\\s2 channel_order=4 "
                  "channel_flag_permanent=1 invokerid=3 invokername=Admin invokeruid=U=",
                  {TChannelCreatedEvent{.cid = 9,
                                        .cpid = 0,
                                        .channel_name = u"Lobby 2",
                                        .channel_order = 4,
                                        .invokerid = 3,
                                        .invokername = u"Admin",
                                        .invokeruid = u"U=",
                                        .channel_flag_permanent = true}}},
        EventCase{"TemporaryChannelDeleted",
                  "notifychanneldeleted invokerid=0 invokername=Server cid=9",
                  {TChannelDeletedEvent{.invokerid = 0, .invokername = u"Server", .cid = 9}}},
        EventCase{"ChannelMoved",
                  "notifychannelmoved cid=9 cpid=2 order=5 reasonid=1 invokerid=3 invokername=Admin invokeruid=U=",
                  {TChannelMovedEvent{.cid = 9,
                                      .cpid = 2,
                                      .order = 5,
                                      .reasonid = 1,
                                      .invokerid = 3,
                                      .invokername = u"Admin",
                                      .invokeruid = u"U="}}},
        EventCase{"ChannelDescriptionChanged",
                  "notifychanneldescriptionchanged cid=9",
                  {TChannelDescriptionChangedEvent{.cid = 9}}},
        EventCase{
            "ChannelPasswordChanged", "notifychannelpasswordchanged cid=9", {TChannelPasswordChangedEvent{.cid = 9}}},
        EventCase{"TokenUsed",
                  "notifytokenused clid=7 cldbid=12 cluid=U= token=ab\\/cd tokencustomset token1=6 token2=0",
                  {TTokenUsedEvent{.clid = 7,
                                   .cldbid = 12,
                                   .cluid = u"U=",
                                   .token = u"ab/cd",
                                   .tokencustomset = u"",
                                   .token1 = 6,
                                   .token2 = 0}}},
        EventCase{"ClientQueryEnterViewNamesItsTab",
                  "notifycliententerview schandlerid=2 cfid=0 ctid=1 reasonid=2 clid=9 client_nickname=x",
                  {TClientEnterViewEvent{
                      .schandlerid = 2, .cfid = 0, .ctid = 1, .reasonid = 2, .clid = 9, .client_nickname = u"x"}}},
        EventCase{"TalkStatusChange",
                  "notifytalkstatuschange schandlerid=1 status=2 isreceivedwhisper=1 clid=9",
                  {TTalkStatusChangeEvent{.schandlerid = 1, .status = 2, .isreceivedwhisper = true, .clid = 9}}},
        EventCase{"ClientUpdatedOnlyWhatChanged",
                  "notifyclientupdated schandlerid=1 clid=9 client_nickname=Neu client_input_muted=0 "
                  "client_away_message client_servergroups=6,7",
                  {TClientUpdatedEvent{.schandlerid = 1,
                                       .clid = 9,
                                       .client_nickname = u"Neu",
                                       .client_input_muted = false,
                                       .client_away_message = u"",
                                       .client_servergroups = std::vector<std::int64_t>{6, 7}}}},
        EventCase{"ConnectStatusChangeAsAWord",
                  "notifyconnectstatuschange schandlerid=1 status=disconnected error=1797",
                  {TConnectStatusChangeEvent{.schandlerid = 1, .status = u"disconnected", .error = 1797}}},
        EventCase{"ConnectStatusChangeWithoutError",
                  "notifyconnectstatuschange schandlerid=3 status=connection_established",
                  {TConnectStatusChangeEvent{.schandlerid = 3, .status = u"connection_established"}}},
        EventCase{"CurrentServerConnectionChanged",
                  "notifycurrentserverconnectionchanged schandlerid=2",
                  {TCurrentServerConnectionChangedEvent{.schandlerid = 2}}},
        EventCase{
            "ClientPoke",
            "notifyclientpoke schandlerid=1 invokerid=7 invokername=Noah invokeruid=U= msg=wake\\sup",
            {TClientPokeEvent{
                .schandlerid = 1, .invokerid = 7, .invokername = u"Noah", .invokeruid = u"U=", .msg = u"wake up"}}},
        // A later entry takes the line's fields (reason, channels, invoker) from
        // the first, never a client's own.
        EventCase{"LaterEntriesTakeOnlyTheLinesFields",
                  "notifycliententerview cfid=0 ctid=1 reasonid=1 invokerid=4 invokername=Ann clid=9 "
                  "client_nickname=Noah client_away=1 client_away_message=brb|clid=14",
                  {TClientEnterViewEvent{.cfid = 0,
                                         .ctid = 1,
                                         .reasonid = 1,
                                         .invokerid = 4,
                                         .invokername = u"Ann",
                                         .clid = 9,
                                         .client_nickname = u"Noah",
                                         .client_away = true,
                                         .client_away_message = u"brb"},
                   TClientEnterViewEvent{
                       .cfid = 0, .ctid = 1, .reasonid = 1, .invokerid = 4, .invokername = u"Ann", .clid = 14}}},
        EventCase{"EmptyEntriesMakeNoEvents",
                  "notifyclientmoved ctid=2 reasonid=0 clid=7|||",
                  {TClientMovedEvent{.ctid = 2, .reasonid = 0, .clid = 7}}},
        EventCase{"BarsAloneMakeNone", "notifyclientmoved |||", {}},
        EventCase{"Unknown",
                  "notifyfiletransferstatus clientftfid=1 status=2064",
                  {TUnknownEvent{u"notifyfiletransferstatus", u"notifyfiletransferstatus clientftfid=1 status=2064"}}}),
    [](const auto& Info) { return Info.param.Name; });

// ---- The dispatcher ----

const std::string kEnter = "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=9 client_nickname=a";
const std::string kLeft = "notifyclientleftview cfid=1 ctid=0 reasonid=8 clid=9";
const std::string kMoved = "notifyclientmoved ctid=2 reasonid=0 clid=9";
// A text message, whose repeats the dispatcher keeps, unlike those of enter, leave and move.
const std::string kText = "notifytextmessage targetmode=3 msg=hi invokerid=1 invokername=x";

class DispatcherTest : public QueryTest {
 protected:
  // One callback per kind logs the kind and client id to Seen. The handler for unknown lines stops
  // the dispatcher when it sees "notifystop".
  void SetUp() override {
    QueryTest::SetUp();
    Dispatcher = std::make_unique<TEventDispatcher>(*Client);
    TEventDispatcher& Events = *Dispatcher;
    Events.On<TClientEnterViewEvent>(
        [this](const TClientEnterViewEvent& E) { Seen.push_back("enter " + std::to_string(E.clid)); });
    Events.On<TClientLeftViewEvent>(
        [this](const TClientLeftViewEvent& E) { Seen.push_back("left " + std::to_string(E.clid)); });
    Events.On<TClientMovedEvent>(
        [this](const TClientMovedEvent& E) { Seen.push_back("moved " + std::to_string(E.clid)); });
    Events.On<TTextMessageEvent>([this](const TTextMessageEvent& E) { Seen.push_back("text " + U8(E.msg)); });
    Events.OnUnknown([this](const TUnknownEvent& E) {
      Seen.push_back("unknown " + U8(E.Name));
      // Stop is called from inside a callback, so Run returns after this event and the next queued
      // line stays pending.
      if (E.Name == u"notifystop") Dispatcher->Stop();
    });
  }
  std::unique_ptr<TEventDispatcher> Dispatcher;
  std::vector<std::string> Seen;
};

TEST_F(DispatcherTest, DropsARepeatOfEnterLeaveAndMoveOnlyAndStopsFromACallback) {
  // The expected log shows three rules. A line equal to the one just before it collapses to one
  // event for enter, leave and move, but text repeats are kept. An enter that returns after other
  // lines is delivered again. The enter queued after "notifystop" is left for a later Run.
  PushWhenConnected(Server, Reply({kEnter, kEnter, kLeft, kLeft, kMoved, kMoved, kText, kText, kEnter, "notifystop",
                                   "notifycliententerview clid=4"}));
  Dispatcher->Run(5000);
  EXPECT_THAT(Seen, ElementsAre("enter 9", "left 9", "moved 9", "text hi", "text hi", "enter 9", "unknown notifystop"));
  // A repeat is dropped across calls too.
  Seen.clear();
  // This line equals the one left queued after Stop, so the two make one event.
  PushWhenConnected(Server, Reply({"notifycliententerview clid=4"}));
  Dispatcher->Run(200);
  EXPECT_THAT(Seen, ElementsAre("enter 4"));
  // This enter repeats the one delivered by the previous Run, so only the leave is new.
  PushWhenConnected(Server, Reply({"notifycliententerview clid=4", kLeft}));
  Dispatcher->Run(200);
  EXPECT_THAT(Seen, ElementsAre("enter 4", "left 9"));
}

TEST_F(DispatcherTest, EveryEntryOfALineReachesItsCallback) {
  // Each entry of one line reaches the callback, in order.
  PushWhenConnected(Server, Reply({"notifyclientmoved ctid=2 reasonid=1 invokerid=1 clid=7|clid=8|clid=9"}));
  Dispatcher->Run(200);
  EXPECT_THAT(Seen, ElementsAre("moved 7", "moved 8", "moved 9"));
}

// The hostile lines of the review, through the dispatcher: no later entry
// carries the first's nickname, and bare bars make nothing. Their memory and
// time are measured by bench/EventLinesMemory.cpp.
struct HostileLineCase {
  const char* Name;
  std::string Line;
  std::size_t Events;
  friend void PrintTo(const HostileLineCase& C, std::ostream* Out) { *Out << C.Name; }
};

class HostileLineTest : public QueryTest, public ::testing::WithParamInterface<HostileLineCase> {};

TEST_P(HostileLineTest, MakesOneEventPerFilledEntryEachWithItsOwnFields) {
  // Count tallies events, and Named counts those that carry a nickname. Only the first entry sets
  // one, so at most one may.
  std::size_t Count = 0, Named = 0;
  TEventDispatcher Events(*Client);
  Events.On<TClientMovedEvent>([&](const TClientMovedEvent& E) {
    ++Count;
    // Every entry takes the line's ctid of 2 from the first entry.
    EXPECT_EQ(E.ctid, 2);
  });
  Events.On<TClientEnterViewEvent>([&](const TClientEnterViewEvent& E) {
    ++Count;
    Named += !E.client_nickname.empty();
    EXPECT_EQ(E.ctid, 2);
  });
  // The text line after the long one stops Run, so Run returns without waiting the 30 seconds.
  // Registering its callback after the push still works because nothing is read until Run.
  PushWhenConnected(Server, GetParam().Line + "\n\r" + kText + "\n\r");
  Events.On<TTextMessageEvent>([&](const TTextMessageEvent&) { Events.Stop(); });
  Events.Run(std::chrono::seconds(30));
  // Each entry with any content counts, even "x" with no clid, while empty entries count nothing.
  EXPECT_EQ(Count, GetParam().Events);
  EXPECT_LE(Named, 1u);
}

// Builds Count copies of "|" followed by Entry, to append after a first entry.
std::string Entries(std::size_t Count, const std::string& Entry) {
  std::string Line;
  for (std::size_t I = 0; I < Count; ++I) Line += "|" + Entry;
  return Line;
}

// The first case has a 200000-character nickname and 4000 short entries, making 4001 events. The
// bare-bar line is 18 + 1048000 = 1048018 bytes, just under the 1048576-byte limit, so it is read
// rather than dropped, and it yields no events.
INSTANTIATE_TEST_SUITE_P(
    Review, HostileLineTest,
    ::testing::Values(HostileLineCase{"LongFirstEntryThenManyShort",
                                      "notifycliententerview cfid=0 ctid=2 reasonid=0 clid=1 client_nickname=" +
                                          std::string(200000, 'n') + Entries(4000, "clid=14"),
                                      4001},
                      HostileLineCase{"ManyShortEntries",
                                      "notifyclientmoved ctid=2 reasonid=0 clid=1 invokername=" +
                                          std::string(4000, 'i') + Entries(200000, "x"),
                                      200001},
                      HostileLineCase{"BareBars", "notifyclientmoved " + std::string(1048000, '|'), 0}),
    [](const auto& Info) { return Info.param.Name; });

// ---- What a line costs ----

// From its making: the most bytes allocated and held at once beyond those held
// before, and the process's CPU time.
class TCost {
 public:
  // Records the bytes held and the CPU clock now. It sets the global peak to the current holding,
  // so later peaks measure only what is allocated after this point.
  TCost() : held_(gHeldBytes.load()), cpu_(std::clock()) { gPeakBytes = held_; }
  // Reports growth above the starting holding. The min clamps the result at zero if the peak is
  // below that holding.
  std::size_t PeakBytes() const { return gPeakBytes.load() - std::min(held_, gPeakBytes.load()); }
  // std::clock counts the process's CPU time, so sleeping or waiting on the socket adds little.
  double CpuSeconds() const { return static_cast<double>(std::clock() - cpu_) / CLOCKS_PER_SEC; }

 private:
  std::size_t held_;
  std::clock_t cpu_;
};

// An absent optional invoker name counts as length 0, and a present one as its size.
template <class T>
std::size_t TextSize(const std::optional<T>& Text) {
  return Text ? Text->size() : 0;
}
template <class T>
std::size_t TextSize(const T& Text) {
  return Text.size();
}

// The invoker's name of an event that has one, else 0.
std::size_t InvokerNameSize(const TEvent& Event) {
  // The requires-expression picks, at compile time, the event types that have an invokername
  // member; every other type counts as 0.
  return std::visit(
      [](const auto& E) -> std::size_t {
        if constexpr (requires { E.invokername; })
          return TextSize(E.invokername);
        else
          return 0;
      },
      Event);
}

struct LineCostCase {
  const char* Name;
  std::string Line;
  bool ThroughRun;  // through the dispatcher, else ReadEvents
  // The number of events the line must yield.
  std::size_t Events;
  std::size_t InvokerName;  // the length of every event's invoker name
  friend void PrintTo(const LineCostCase& C, std::ostream* Out) { *Out << C.Name; }
};

class LineCostTest : public QueryTest, public ::testing::WithParamInterface<LineCostCase> {};

// The bounds hold with room to spare on a loaded machine, in an unoptimised or
// sanitized build too: the line's fields shared by its entries are held once,
// not once per entry (which took 25 to 36 s of CPU in an optimised build).
TEST_P(LineCostTest, StaysWithinASmallMultipleOfTheLinesBytes) {
  const LineCostCase& Case = GetParam();
  PushWhenConnected(Server, Case.Line + "\n\r");
  std::size_t Count = 0, Named = 0;
  // Each event is counted. Named counts those whose invoker name has the full expected length,
  // showing that every event carries the whole shared name.
  const auto See = [&](const TEvent& Event) {
    ++Count;
    Named += InvokerNameSize(Event) == Case.InvokerName;
  };
  // Measuring starts after the line is built and pushed, so the test string itself is not counted.
  const TCost Cost;
  if (Case.ThroughRun) {
    TEventDispatcher Events(*Client);
    Events.On<TClientMovedEvent>([&](const TClientMovedEvent& E) { See(E); });
    Events.On<TTextMessageEvent>([&](const TTextMessageEvent& E) { See(E); });
    Events.On<TClientLeftViewEvent>([&](const TClientLeftViewEvent& E) { See(E); });
    // One Run may return before the whole line is handled, so Run(1000) repeats until every event
    // is counted or 120 seconds pass.
    for (const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
         Count < Case.Events && std::chrono::steady_clock::now() < Until;)
      Events.Run(1000);
  } else {
    TNotification Notification;
    ASSERT_TRUE(Client->WaitForNotification(5000, Notification));
    // ReadEvents returns all of the line's events in one vector, so they are all held at once.
    for (const TEvent& Event : ReadEvents(*Client, Notification)) See(Event);
  }
  const std::size_t Peak = Cost.PeakBytes();
  const double Cpu = Cost.CpuSeconds();
  // RecordProperty adds the figures to the test's report, so they can be read even when the test
  // passes.
  RecordProperty("PeakBytes", std::to_string(Peak));
  RecordProperty("CpuMs", std::to_string(static_cast<long long>(Cpu * 1000)));
  EXPECT_EQ(Count, Case.Events);
  EXPECT_EQ(Named, Case.Events);
  // ReadEvents holds every event at once, each the size of the largest record.
  const std::size_t Bound = 50 * Case.Line.size() + (Case.ThroughRun ? 0 : Case.Events * sizeof(TEvent));
  EXPECT_LT(Peak, Bound) << Peak << " bytes held at once for a line of " << Case.Line.size();
  // The CPU limit leaves room for a loaded machine and for slow builds.
  EXPECT_LT(Cpu, 15.0) << Cpu << " s of CPU";
}

// Each line carries one long field shared by all its entries, either an invoker name or a leave
// reason. Every event must see that field in full.
INSTANTIATE_TEST_SUITE_P(
    Review, LineCostTest,
    ::testing::Values(
        LineCostCase{"HalfAMegabyteInvokerForAQuarterMillionEntriesThroughRun",
                     "notifyclientmoved ctid=2 reasonid=1 invokerid=3 invokername=" + std::string(520000, 'n') +
                         " clid=1" + Entries(250000, "x"),
                     true, 250001, 520000},
        LineCostCase{"HundredKilobyteInvokerForTenThousandEntriesThroughReadEvents",
                     "notifyclientmoved ctid=2 reasonid=1 invokerid=3 invokername=" + std::string(100000, 'n') +
                         " clid=1" + Entries(10000, "clid=5"),
                     false, 10001, 100000},
        LineCostCase{"TextMessageInvokerThroughReadEvents",
                     "notifytextmessage targetmode=3 msg=hi invokerid=3 invokername=" + std::string(100000, 'n') +
                         Entries(10000, "msg=x"),
                     false, 10001, 100000},
        LineCostCase{"LongReasonThroughRun",
                     "notifyclientleftview cfid=1 ctid=0 reasonid=5 invokerid=3 invokername=A reasonmsg=" +
                         std::string(500000, 'r') + " clid=1" + Entries(200000, "x"),
                     true, 200001, 1}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(DispatcherTest, RunKeepsItsTimeoutBetweenTheEntriesOfALine) {
  // Registering again for the same type replaces the SetUp callback, since Seen shows each entry
  // once. The 50 ms sleep makes each entry slow.
  Dispatcher->On<TClientMovedEvent>([this](const TClientMovedEvent& E) {
    Seen.push_back("moved " + std::to_string(E.clid));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  PushWhenConnected(Server, Reply({"notifyclientmoved ctid=2 reasonid=1 clid=1|clid=2|clid=3|clid=4|clid=5|clid=6|"
                                   "clid=7|clid=8|clid=9|clid=10",
                                   kText}));
  // At 50 ms per entry, a 120 ms Run stops partway through the line instead of finishing all ten
  // entries.
  Dispatcher->Run(120);
  EXPECT_LT(Seen.size(), 10u);
  // The next Run resumes at the following entry of the same line, then moves on to the text.
  Dispatcher->Run(5000);
  EXPECT_THAT(Seen, ElementsAre("moved 1", "moved 2", "moved 3", "moved 4", "moved 5", "moved 6", "moved 7", "moved 8",
                                "moved 9", "moved 10", "text hi"));
}

TEST_F(DispatcherTest, ACallbackThatThrowsEndsRunAndTheRestOfItsLineComesNext) {
  Dispatcher->On<TClientMovedEvent>([this](const TClientMovedEvent& E) {
    Seen.push_back("moved " + std::to_string(E.clid));
    if (E.clid == 8) throw EConvertError(u"thrown by the bot");
  });
  PushWhenConnected(Server, Reply({"notifyclientmoved ctid=2 reasonid=1 clid=7|clid=8|clid=9", kText}));
  // The exception leaves Run after clid 8, and clid 9 stays pending.
  EXPECT_THROW(Dispatcher->Run(5000), EConvertError);
  EXPECT_THAT(Seen, ElementsAre("moved 7", "moved 8"));
  // The rest of the interrupted line comes before the next line.
  Dispatcher->Run(200);
  EXPECT_THAT(Seen, ElementsAre("moved 7", "moved 8", "moved 9", "text hi"));
}

TEST_F(DispatcherTest, RunInsideACallbackRaisesAndLeavesTheOrderAlone) {
  Dispatcher->On<TClientMovedEvent>([this](const TClientMovedEvent& E) {
    Seen.push_back("moved " + std::to_string(E.clid));
    // Calling Run from inside a callback throws EInvalidCommand and takes no entries, so the outer
    // Run keeps its order.
    EXPECT_THROW(Dispatcher->Run(std::chrono::milliseconds(100)), EInvalidCommand);
  });
  PushWhenConnected(Server, Reply({"notifyclientmoved ctid=2 reasonid=1 clid=7|clid=8", kText}));
  Dispatcher->Run(200);
  EXPECT_THAT(Seen, ElementsAre("moved 7", "moved 8", "text hi"));
}

// ---- The queue's bounds ----

TEST_F(QueryTest, ALineLongerThanOneMebibyteIsDroppedAndCounted) {
  // A body of 1 << 20 = 1048576 characters plus the prefix puts the line just over the
  // one-mebibyte limit.
  const std::string Long = "notifytextmessage targetmode=3 msg=" + std::string(std::size_t{1} << 20, 'x');
  PushWhenConnected(Server, Long + "\n\r" + kText + "\n\r");
  TNotification Notification;
  ASSERT_TRUE(Client->WaitForNotification(5000, Notification));
  // The long line is skipped, so the short text is the first queued notification, and the drop is
  // counted.
  EXPECT_EQ(Notification.Line, U16(kText));
  EXPECT_EQ(Client->FDroppedNotifications, 1u);
  EXPECT_EQ(Client->PendingNotifications(), 0u);
  // The reply stream is as it was.
  Server.Expect("version", Reply({"version=1 build=2 platform=L", "error id=0 msg=ok"}));
  TVersionResponse Version;
  Client->Version(Version);
  EXPECT_EQ(Version.platform, u"L");
}

TEST_F(QueryTest, TheByteLimitDropsTheOldest) {
  // The limit is 2 × 71 + 1 = 143. kEnter, kLeft and kMoved are 71, 52 and 42 characters, 165 in
  // all, so the oldest, kEnter, is dropped and 94 remain.
  Client->FNotificationBytes = 2 * kEnter.size() + 1;
  Server.Expect("version", Reply({kEnter, kLeft, kMoved, "version=1 build=2 platform=L", "error id=0 msg=ok"}));
  TVersionResponse Version;
  // The notifications arrive inside the version reply, are queued apart from it, and do not
  // disturb its parsing.
  Client->Version(Version);
  EXPECT_EQ(Client->PendingNotifications(), 2u);
  EXPECT_EQ(Client->FDroppedNotifications, 1u);
  TNotification Notification;
  // A zero wait returns at once because a notification is already queued; the oldest one left is
  // kLeft.
  ASSERT_TRUE(Client->WaitForNotification(0, Notification));
  EXPECT_EQ(Notification.Line, U16(kLeft));
}

}  // namespace
}  // namespace quorvel::testing
