#include "query/TrafficLog.h"

#include <algorithm>
#include <array>

#include "query/Codec.h"

namespace quorvel {

namespace {

constexpr std::array<std::string_view, 11> kSecretKeys = {
    "client_login_password", "virtualserver_password", "channel_password", "pw", "pw_clear", "tcpw", "cpw",
    "token", "client_default_token", "ftkey", "apikey",
};

bool EndsItem(char C) { return C == ' ' || C == '|' || C == '\n' || C == '\r'; }

}  // namespace

std::string MaskSecrets(std::string_view Line) {
  std::string Out;
  Out.reserve(Line.size());
  std::size_t I = 0;
  while (I < Line.size()) {
    std::size_t End = I;
    while (End < Line.size() && !EndsItem(Line[End])) ++End;
    std::string_view Item = Line.substr(I, End - I);
    auto Equals = Item.find('=');
    bool Secret = Equals != std::string_view::npos &&
                  std::find(kSecretKeys.begin(), kSecretKeys.end(), Item.substr(0, Equals)) != kSecretKeys.end();
    if (Secret) {
      Out += Item.substr(0, Equals + 1);
      Out += kSecretMask;
    } else {
      Out += Item;
    }
    if (End < Line.size()) Out += Line[End];
    I = End + 1;
  }
  return Out;
}

void TTrafficLog::Sent(std::string_view Line) { file_.Write(MaskSecrets(Line)); }

void TTrafficLog::Received(std::string_view Bytes) {
  std::size_t SearchFrom = pending_.empty() ? 0 : pending_.size() - 1;
  pending_ += Bytes;
  std::size_t LineStart = 0;
  for (std::size_t End = pending_.find(codec::kLineEnd, SearchFrom); End != std::string::npos;
       End = pending_.find(codec::kLineEnd, LineStart)) {
    const std::size_t Next = End + codec::kLineEnd.size();
    file_.Write(MaskSecrets(std::string_view(pending_).substr(LineStart, Next - LineStart)));
    LineStart = Next;
  }
  pending_.erase(0, LineStart);
}

void TTrafficLog::Flush() {
  if (pending_.empty()) return;
  std::string Rest = std::move(pending_);
  pending_.clear();
  file_.Write(MaskSecrets(Rest));
}

}  // namespace quorvel
