/*
 * BuildTree turns the entries of three replies into a TServerTree, and TreeLines and TreeJson only
 * read that finished tree. Clients are filtered and sorted once. Channels are grouped by their
 * pid, and each group is ordered along its channel_order chain. The tree is then built by
 * recursion from parent "0", with top-level channels whose names carry a bracketed spacer tag
 * becoming spacers. TreeLines draws the tree depth first with growing prefixes, and TreeJson
 * mirrors it as nested objects.
 */
#include "app/quorvel/Tree.h"

#include <algorithm>
#include <map>

namespace quorvel::app {

namespace {

// How many characters a spacer's line takes, as a channel list of the client
// shows at its usual width.
constexpr std::size_t kSpacerWidth = 30;
// Far deeper than any server allows channels to nest.
constexpr std::size_t kDeepestNesting = 64;

// The first pair named Key wins; a missing key gives an empty string, which callers read as 0 or
// false.
std::string Field(const TEntry& Entry, const std::string& Key) {
  for (const auto& [Name, Value] : Entry)
    if (Name == Key) return Value;
  return {};
}

// Only ASCII letters are lowered, so the bytes of a multi-byte UTF-8 letter stay as they are and
// compare by byte value.
std::string Lowered(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(),
                 [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; });
  return Text;
}

// A top-level channel named "[cspacer]Text" (also "[cspacer7]", "[*spacer]---")
// is a spacer: its kind and text.
void ReadSpacer(TTreeChannel& Channel) {
  // "[cspacer7]Lobby" gives Close 9, Word 2 and Name[1] 'c', so Spacer becomes 'c' and Name
  // becomes "Lobby". "[spacer]x" has Word 1, below 2, so it becomes 'l', as does any other letter
  // before the word. "spacer" after the bracket (Word > Close) is no spacer.
  const std::string& Name = Channel.Name;
  const std::size_t Close = Name.find(']');
  const std::size_t Word = Name.find("spacer");
  if (Name.empty() || Name.front() != '[' || Close == std::string::npos || Word == std::string::npos || Word > Close)
    return;
  const char Kind = Word >= 2 ? Name[Word - 1] : 'l';
  Channel.Spacer = Kind == 'c' || Kind == 'r' || Kind == '*' ? Kind : 'l';
  Channel.Name = Name.substr(Close + 1);
}

std::string SpacerText(const TTreeChannel& Spacer) {
  const std::size_t Length = Characters(Spacer.Name);
  // The rule repeats the text while its length, as Characters counts it, stays within 30. "---"
  // gives 10 copies, 30 characters. An empty text could never grow, so it gets a blank line
  // instead.
  if (Spacer.Spacer == '*') {
    if (Spacer.Name.empty()) return std::string(kSpacerWidth, ' ');
    std::string Rule;
    while (Characters(Rule) + Length <= kSpacerWidth) Rule += Spacer.Name;
    return Rule;
  }
  // A centred name of 10 characters has Room 20 and so 10 spaces before it. A name of 30 or more
  // characters gets no padding.
  const std::size_t Room = Length < kSpacerWidth ? kSpacerWidth - Length : 0;
  const std::size_t Before = Spacer.Spacer == 'c' ? Room / 2 : Spacer.Spacer == 'r' ? Room : 0;
  return std::string(Before, ' ') + Spacer.Name;
}

struct TDrawing {
  std::string Branch, Last, Through, Blank;
};

// A channel's clients come before its subchannels, so a client is drawn as last only when no
// subchannel follows it. Inner keeps the vertical line only while later siblings remain.
void Draw(const TTreeChannel& Channel, const std::string& Prefix, bool IsLast, const TDrawing& Pen,
          std::vector<std::string>& Lines) {
  Lines.push_back(Prefix + (IsLast ? Pen.Last : Pen.Branch) +
                  Shown(Channel.Spacer ? SpacerText(Channel) : Channel.Name));
  const std::string Inner = Prefix + (IsLast ? Pen.Blank : Pen.Through);
  for (std::size_t I = 0; I < Channel.Clients.size(); ++I) {
    const TTreeClient& Client = Channel.Clients[I];
    const bool LastOne = I + 1 == Channel.Clients.size() && Channel.Channels.empty();
    Lines.push_back(Inner + (LastOne ? Pen.Last : Pen.Branch) + "* " + Shown(Client.Nickname) +
                    (Client.Away ? " [away]" : "") + (Client.Muted ? " [muted]" : ""));
  }
  for (std::size_t I = 0; I < Channel.Channels.size(); ++I)
    Draw(Channel.Channels[I], Inner, I + 1 == Channel.Channels.size(), Pen, Lines);
}

nlohmann::ordered_json ChannelJson(const TTreeChannel& Channel) {
  nlohmann::ordered_json Out;
  Out["cid"] = Channel.Cid;
  Out["name"] = Channel.Name;
  // Only spacers carry the "spacer" key; ordered_json keeps the keys in insertion order.
  if (Channel.Spacer) Out["spacer"] = std::string(1, Channel.Spacer);
  Out["clients"] = nlohmann::ordered_json::array();
  for (const TTreeClient& Client : Channel.Clients)
    Out["clients"].push_back({{"nickname", Client.Nickname}, {"away", Client.Away}, {"muted", Client.Muted}});
  Out["channels"] = nlohmann::ordered_json::array();
  for (const TTreeChannel& Child : Channel.Channels) Out["channels"].push_back(ChannelJson(Child));
  return Out;
}

}  // namespace

TServerTree BuildTree(const TEntries& ServerInfo, const TEntries& Channels, const TEntries& Clients) {
  TServerTree Tree;
  if (!ServerInfo.empty()) Tree.Name = Field(ServerInfo.front(), "virtualserver_name");

  struct TClientRow {
    std::string Cid;
    long long TalkPower;
    TTreeClient Client;
  };
  std::vector<TClientRow> People;
  for (const TEntry& Row : Clients) {
    // Rows whose client_type is "1" are skipped.
    if (Field(Row, "client_type") == "1") continue;
    const std::string Power = Field(Row, "client_talk_power");
    // A missing talk power counts as 0, and so does text that atoll cannot read.
    People.push_back({Field(Row, "cid"),
                      Power.empty() ? 0 : std::atoll(Power.c_str()),
                      {Field(Row, "client_nickname"), Field(Row, "client_away") == "1",
                       Field(Row, "client_input_muted") == "1" || Field(Row, "client_output_muted") == "1"}});
  }
  // A stable sort keeps reply order for clients equal in power and lowered nickname.
  std::stable_sort(People.begin(), People.end(), [](const TClientRow& A, const TClientRow& B) {
    if (A.TalkPower != B.TalkPower) return A.TalkPower > B.TalkPower;
    return Lowered(A.Client.Nickname) < Lowered(B.Client.Nickname);
  });

  // The channels of each parent, then each parent's list put in the order of
  // the chain that channel_order makes; channels the chain misses (a list
  // taken while channels moved) follow in the order of the reply.
  std::map<std::string, std::vector<const TEntry*>> Children;
  // The pointers stay valid because Channels is not touched while the tree is built.
  for (const TEntry& Row : Channels) Children[Field(Row, "pid")].push_back(&Row);
  // The chain starts at channel_order "0", and each step takes the sibling whose channel_order is
  // the cid just placed. A(cid 5, order 0), B(9, order 5) and C(3, order 9) give A, B, C. Each
  // step searches linearly, and operator[] adds an empty entry for every leaf cid.
  auto Build = [&](auto& Self, const std::string& Parent, std::size_t Depth) -> std::vector<TTreeChannel> {
    std::vector<const TEntry*> Rest = Children[Parent];
    std::vector<const TEntry*> Ordered;
    std::string Above = "0";
    for (std::size_t Step = 0; Step < Children[Parent].size(); ++Step) {
      auto Next = std::find_if(Rest.begin(), Rest.end(),
                               [&](const TEntry* Row) { return Field(*Row, "channel_order") == Above; });
      if (Next == Rest.end()) break;
      Above = Field(**Next, "cid");
      Ordered.push_back(*Next);
      Rest.erase(Next);
    }
    Ordered.insert(Ordered.end(), Rest.begin(), Rest.end());
    std::vector<TTreeChannel> Out;
    for (const TEntry* Row : Ordered) {
      TTreeChannel Channel{Field(*Row, "cid"), Field(*Row, "channel_name"), 0, {}, {}};
      // Spacer tags are read at the top level only.
      if (Parent == "0") ReadSpacer(Channel);
      // Every channel scans the whole sorted list, so its clients keep the sorted order.
      for (const TClientRow& Person : People)
        if (Person.Cid == Channel.Cid) Channel.Clients.push_back(Person.Client);
      // A reply that names a cid twice could nest without end.
      if (Channel.Cid != Parent && Depth < kDeepestNesting) Channel.Channels = Self(Self, Channel.Cid, Depth + 1);
      Out.push_back(std::move(Channel));
    }
    return Out;
  };
  // The roots are the channels whose pid is "0".
  Tree.Channels = Build(Build, "0", 0);
  return Tree;
}

std::vector<std::string> TreeLines(const TServerTree& Tree, bool Boxes) {
  const TDrawing Pen = Boxes
                           ? TDrawing{"\xE2\x94\x9C\xE2\x94\x80 ", "\xE2\x94\x94\xE2\x94\x80 ", "\xE2\x94\x82  ", "   "}
                           : TDrawing{"+- ", "`- ", "|  ", "   "};
  // The first line is the server name; top-level channels get an empty prefix.
  std::vector<std::string> Lines{Shown(Tree.Name)};
  for (std::size_t I = 0; I < Tree.Channels.size(); ++I)
    Draw(Tree.Channels[I], "", I + 1 == Tree.Channels.size(), Pen, Lines);
  return Lines;
}

nlohmann::ordered_json TreeJson(const TServerTree& Tree) {
  nlohmann::ordered_json Out;
  Out["name"] = Tree.Name;
  Out["channels"] = nlohmann::ordered_json::array();
  for (const TTreeChannel& Channel : Tree.Channels) Out["channels"].push_back(ChannelJson(Channel));
  return Out;
}

}  // namespace quorvel::app
