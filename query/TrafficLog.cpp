#include "query/TrafficLog.h"

#include <algorithm>
#include <array>
#include <string>

#include "query/TextScan.h"

namespace quorvel {

namespace {

// A key names a secret when it is or ends in one of these; "pw" covers "_pw",
// "tcpw" and "cpw". "pw_clear", a temporary password in clear, is one by name.
constexpr std::array<std::string_view, 7> kSecretEndings = {
    "password", "pw", "apikey", "token", "ftkey", "keypair", "private_key",
};

bool EndsItem(char C) { return C == ' ' || C == '|' || C == '\n' || C == '\r'; }

// "login <name> <password>": the words after "login" are not items, so the
// password is the second of them whatever it looks like.
constexpr std::string_view kPositionalLogin = "login ";

}  // namespace

bool IsSecretKey(std::string_view Key) {
  if (Key == "pw_clear") return true;
  return std::any_of(kSecretEndings.begin(), kSecretEndings.end(),
                     [Key](std::string_view Ending) { return Key.ends_with(Ending); });
}

std::string MaskSecrets(std::string_view Line) {
  std::string Out;
  Out.reserve(Line.size());
  std::size_t I = 0;
  std::size_t Word = 0;
  const bool Login = Line.starts_with(kPositionalLogin);
  while (I < Line.size()) {
    std::size_t End = I;
    while (End < Line.size() && !EndsItem(Line[End])) ++End;
    std::string_view Item = Line.substr(I, End - I);
    auto Equals = Item.find('=');
    bool Secret = Equals != std::string_view::npos && IsSecretKey(Item.substr(0, Equals));
    if (Login && Word == 2 && Equals == std::string_view::npos) {
      Out += kSecretMask;
    } else if (Secret) {
      Out += Item.substr(0, Equals + 1);
      Out += kSecretMask;
    } else {
      Out += Item;
    }
    if (End < Line.size()) Out += Line[End];
    if (End < Line.size() && Line[End] != ' ') Word = 3;  // the login words end with the line
    ++Word;
    I = End + 1;
  }
  return Out;
}

void TTrafficLog::Sent(std::string_view Line) { file_.Write(MaskSecrets(Line)); }

void TTrafficLog::Received(std::string_view Bytes) {
  const std::size_t SearchFrom = pending_.size();
  pending_ += Bytes;
  // Every line end character ends a piece: a secret after a lone LF is masked too.
  std::size_t LineStart = 0;
  for (std::size_t End = scan::FindEither(pending_.data(), SearchFrom, pending_.size(), '\n', '\r');
       End < pending_.size(); End = scan::FindEither(pending_.data(), LineStart, pending_.size(), '\n', '\r')) {
    file_.Write(MaskSecrets(std::string_view(pending_).substr(LineStart, End + 1 - LineStart)));
    LineStart = End + 1;
  }
  pending_.erase(0, LineStart);
}

void TTrafficLog::Dropped(std::size_t Bytes) {
  file_.Write("[dropped: a reply of " + std::to_string(Bytes) + " bytes above that no command asked for]\n\r");
}

void TTrafficLog::Flush() {
  if (pending_.empty()) return;
  std::string Rest = std::move(pending_);
  pending_.clear();
  file_.Write(MaskSecrets(Rest));
}

}  // namespace quorvel
