// The SSH transport on libssh. The TCP connection is made first by TTcpClient,
// so an unreachable port reports as it does without SSH; libssh then takes the
// socket over for the handshake and owns it from there.
#include "platform/SshClient.h"

#include <libssh/libssh.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/CheckedFile.h"
#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/PlatformError.h"
#include "platform/TcpClient.h"
#include "platform/TextEncoding.h"

namespace quorvel::platform {

namespace {

namespace msg = messages;

constexpr long kHandshakeTimeoutSeconds = 10;
// Far more than any user's list of known hosts.
constexpr std::uintmax_t kMaxKnownHostsBytes = std::uintmax_t{16} << 20;

struct TSessionFree {
  void operator()(ssh_session Session) const {
    ssh_disconnect(Session);
    ssh_free(Session);
  }
};
struct TChannelFree {
  void operator()(ssh_channel Channel) const { ssh_channel_free(Channel); }
};
struct TKeyFree {
  void operator()(ssh_key Key) const { ssh_key_free(Key); }
};
using SessionPtr = std::unique_ptr<ssh_session_struct, TSessionFree>;
using ChannelPtr = std::unique_ptr<ssh_channel_struct, TChannelFree>;
using KeyPtr = std::unique_ptr<ssh_key_struct, TKeyFree>;

void EnsureLibraryReady() {
  static const int Ready = ssh_init();
  (void)Ready;
}

std::u16string LibraryError(ssh_session Session) { return Utf16FromUtf8(ssh_get_error(Session)); }

// The key's SHA256 fingerprint as `ssh-keygen -l` prints it ("SHA256:" and
// base64 without padding).
std::string Sha256Fingerprint(ssh_key Key) {
  unsigned char* Hash = nullptr;
  std::size_t Length = 0;
  if (ssh_get_publickey_hash(Key, SSH_PUBLICKEY_HASH_SHA256, &Hash, &Length) != SSH_OK) return {};
  char* Text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, Hash, Length);
  ssh_clean_pubkey_hash(&Hash);
  if (Text == nullptr) return {};
  std::string Fingerprint(Text);
  ssh_string_free_char(Text);
  return Fingerprint;
}

class TSshStream : public BufferedStream {
 public:
  TSshStream(SessionPtr Session, ChannelPtr Channel) : session_(std::move(Session)), channel_(std::move(Channel)) {}
  ~TSshStream() override { Close(); }

  void Write(std::string_view Bytes) override {
    if (!channel_) throw EWriteError(msg::Format(msg::kWriteFailed, {msg::kNotConnected}));
    while (!Bytes.empty()) {
      auto Piece = static_cast<std::uint32_t>(std::min<std::size_t>(Bytes.size(), 1u << 20));
      int Sent = ssh_channel_write(channel_.get(), Bytes.data(), Piece);
      if (Sent == SSH_ERROR) throw EWriteError(msg::Format(msg::kWriteFailed, {LibraryError(session_.get())}));
      Bytes.remove_prefix(static_cast<std::size_t>(Sent));
    }
  }

  void Close() override {
    channel_.reset();
    session_.reset();
    DropInput();
  }

 protected:
  std::size_t Receive(char* Into, std::size_t Size) override {
    if (!channel_ || peerClosed_) throw EConnectionClosed(std::u16string(msg::kConnectionClosed));
    const int Timeout = ReadTimeout() == kNoReadTimeout ? -1 : ReadTimeout();
    auto Count = static_cast<std::uint32_t>(std::min<std::size_t>(Size, INT_MAX));
    int Received = ssh_channel_read_timeout(channel_.get(), Into, Count, 0, Timeout);
    if (Received > 0) return static_cast<std::size_t>(Received);
    if (Received == SSH_ERROR) {
      peerClosed_ = true;
      throw EConnectionClosed(msg::Format(msg::kReadFailed, {LibraryError(session_.get())}));
    }
    // Nothing read: either the wait ran out or the channel has ended.
    if (ssh_channel_is_eof(channel_.get()) || !ssh_channel_is_open(channel_.get())) {
      peerClosed_ = true;
      throw EConnectionClosed(std::u16string(msg::kConnectionClosed));
    }
    throw EReadTimeout(std::u16string(msg::kReadTimeout));
  }

  bool PeerOpen() override {
    if (!channel_ || peerClosed_) return false;
    // Handles what has arrived, without waiting: an end of the channel shows here.
    int Available = ssh_channel_poll_timeout(channel_.get(), 0, 0);
    if (Available == SSH_ERROR || Available == SSH_EOF) peerClosed_ = true;
    return !peerClosed_;
  }

 private:
  // The channel is freed before the session it belongs to.
  SessionPtr session_;
  ChannelPtr channel_;
  bool peerClosed_ = false;
};

// Throws EConnectError unless the server's key passes the policy; AcceptNew
// records an unknown host's key first. Fingerprints are compared as the bytes
// they are; only a message shows them as text.
void CheckHostKey(ssh_session Session, const TSshOptions& Options, const std::u16string& PortText,
                  const std::u16string& Server) {
  ssh_key RawKey = nullptr;
  if (ssh_get_server_publickey(Session, &RawKey) != SSH_OK)
    throw EConnectError(msg::Format(msg::kSshHandshakeFailed, {Options.Host, PortText, LibraryError(Session)}));
  KeyPtr Key(RawKey);
  const std::string Offered = Sha256Fingerprint(Key.get());

  if (Options.HostKeyPolicy == THostKeyPolicy::Fingerprint) {
    if (Offered.empty() || Offered != Options.Fingerprint)
      throw EConnectError(msg::Format(msg::kSshFingerprintMismatch,
                                      {Server, Utf16FromUtf8(Offered), Utf16FromUtf8(Options.Fingerprint)}));
    return;
  }

  const std::u16string File = Options.KnownHostsFile.empty() ? std::u16string(u"~/.ssh/known_hosts")
                                                             : Options.KnownHostsFile.u16string();
  switch (ssh_session_is_known_server(Session)) {
    case SSH_KNOWN_HOSTS_OK: return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      throw EConnectError(msg::Format(msg::kSshHostKeyChanged, {Server, File, Utf16FromUtf8(Offered)}));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
      if (Options.HostKeyPolicy != THostKeyPolicy::AcceptNew)
        throw EConnectError(msg::Format(msg::kSshHostKeyUnknown, {Server, Utf16FromUtf8(Offered), File}));
      if (ssh_session_update_known_hosts(Session) != SSH_OK)
        throw EConnectError(
            msg::Format(msg::kSshKnownHostsFailed, {File, Server, Utf16FromUtf8(Offered), LibraryError(Session)}));
      return;
    case SSH_KNOWN_HOSTS_ERROR: break;
  }
  throw EConnectError(
      msg::Format(msg::kSshKnownHostsFailed, {File, Server, Utf16FromUtf8(Offered), LibraryError(Session)}));
}

}  // namespace

bool SshAvailable() { return true; }

std::unique_ptr<ByteStream> OpenSsh(const TSshOptions& Options) {
  EnsureLibraryReady();
  const std::u16string PortText = DecimalText(Options.Port);
  const std::u16string Server = Options.Host + u":" + PortText;
  auto Fail = [&](std::u16string_view Text, ssh_session Session) {
    return EConnectError(msg::Format(Text, {Options.Host, PortText, LibraryError(Session)}));
  };

  SessionPtr Session(ssh_new());
  if (!Session) throw EConnectError(msg::Format(msg::kSshHandshakeFailed, {Options.Host, PortText, u"ssh_new"}));
  std::string Host = Utf8FromUtf16(Options.Host);
  if (Host.size() >= 2 && Host.front() == '[' && Host.back() == ']') Host = Host.substr(1, Host.size() - 2);
  const std::string User = Utf8FromUtf16(Options.LoginName);
  const unsigned int Port = Options.Port;
  const long Timeout = kHandshakeTimeoutSeconds;
  const int No = 0;
  // Only these options count: no ~/.ssh/config may redirect the connection, and
  // only the one known-hosts file decides.
  ssh_options_set(Session.get(), SSH_OPTIONS_PROCESS_CONFIG, &No);
  ssh_options_set(Session.get(), SSH_OPTIONS_HOST, Host.c_str());
  ssh_options_set(Session.get(), SSH_OPTIONS_PORT, &Port);
  ssh_options_set(Session.get(), SSH_OPTIONS_USER, User.c_str());
  ssh_options_set(Session.get(), SSH_OPTIONS_TIMEOUT, &Timeout);
  if (!Options.KnownHostsFile.empty()) {
    const std::string KnownHosts = Options.KnownHostsFile.string();
    ssh_options_set(Session.get(), SSH_OPTIONS_KNOWNHOSTS, KnownHosts.c_str());
    ssh_options_set(Session.get(), SSH_OPTIONS_GLOBAL_KNOWNHOSTS, KnownHosts.c_str());
  } else {
    ssh_options_set(Session.get(), SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
  }

  // libssh would open the known-hosts file and wait on a FIFO or a device for
  // good: what lies there is checked first, without waiting.
  if (Options.HostKeyPolicy != THostKeyPolicy::Fingerprint) {
    std::filesystem::path KnownHosts = Options.KnownHostsFile;
    if (const char* Home = std::getenv("HOME"); KnownHosts.empty() && Home && *Home)
      KnownHosts = std::filesystem::path(Home) / ".ssh" / "known_hosts";
    const TFileState State = KnownHosts.empty() ? TFileState::Missing
                                                : OpenChecked(KnownHosts, kMaxKnownHostsBytes, false).State;
    if (State == TFileState::NotRegular || State == TFileState::TooLarge)
      throw EConnectError(msg::Format(msg::kSshKnownHostsUnusable, {KnownHosts.u16string(), Server}));
  }

  socket_t Socket = static_cast<socket_t>(TTcpClient::Open(Options.Host, Options.Port)->ReleaseSocket());
  ssh_options_set(Session.get(), SSH_OPTIONS_FD, &Socket);
  if (ssh_connect(Session.get()) != SSH_OK) throw Fail(msg::kSshHandshakeFailed, Session.get());

  CheckHostKey(Session.get(), Options, PortText, Server);

  std::string Password = Utf8FromUtf16(Options.Password);
  int Auth = ssh_userauth_password(Session.get(), nullptr, Password.c_str());
  std::fill(Password.begin(), Password.end(), '\0');
  if (Auth == SSH_AUTH_ERROR)
    throw EConnectError(
        msg::Format(msg::kSshAuthError, {Options.LoginName, Options.Host, PortText, LibraryError(Session.get())}));
  if (Auth != SSH_AUTH_SUCCESS)
    throw EConnectError(msg::Format(msg::kSshAuthFailed, {Options.LoginName, Options.Host, PortText}));

  // A shell without a terminal: with one, the server would echo, prompt and cut lines.
  ChannelPtr Channel(ssh_channel_new(Session.get()));
  if (!Channel || ssh_channel_open_session(Channel.get()) != SSH_OK) throw Fail(msg::kSshNoQuery, Session.get());
  if (ssh_channel_request_shell(Channel.get()) != SSH_OK) throw Fail(msg::kSshNoQuery, Session.get());
  return std::make_unique<TSshStream>(std::move(Session), std::move(Channel));
}

}  // namespace quorvel::platform
