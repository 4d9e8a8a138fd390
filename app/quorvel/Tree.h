// The virtual server as a person sees it in the TeamSpeak client: channels
// nested under their parents in their order, spacers as rules, each channel's
// clients under it.
#ifndef QUORVEL_APP_QUORVEL_TREE_H_
#define QUORVEL_APP_QUORVEL_TREE_H_

#include <string>
#include <vector>

#include "app/quorvel/Output.h"

namespace quorvel::app {

struct TTreeClient {
  std::string Nickname;
  bool Away = false;
  bool Muted = false;
};

struct TTreeChannel {
  std::string Cid;
  std::string Name;  // for a spacer the text after "]"
  char Spacer = 0;   // 0: a channel; 'l', 'c', 'r' an aligned spacer, '*' a rule
  std::vector<TTreeClient> Clients;
  std::vector<TTreeChannel> Channels;
};

struct TServerTree {
  std::string Name;
  std::vector<TTreeChannel> Channels;
};

// From the entries of "serverinfo", "channellist" and "clientlist -away
// -voice". Siblings follow channel_order (the cid of the channel above, 0 for
// the first); clients are sorted by talk power, then nickname; query clients
// are left out.
TServerTree BuildTree(const TEntries& ServerInfo, const TEntries& Channels, const TEntries& Clients);

// The tree drawn with box-drawing characters (Boxes) or ASCII; names and
// nicknames Shown.
std::vector<std::string> TreeLines(const TServerTree& Tree, bool Boxes);

nlohmann::ordered_json TreeJson(const TServerTree& Tree);

}  // namespace quorvel::app

#endif  // QUORVEL_APP_QUORVEL_TREE_H_
