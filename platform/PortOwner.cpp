#include "platform/PortOwner.h"

#include "platform/Messages.h"
#include "platform/NumberText.h"

#if defined(_WIN32)
// The socket headers before windows.h, and the IP helper after it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <cstring>
#include <vector>
#elif defined(__linux__)
#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#endif

namespace quorvel {

#if defined(_WIN32)

namespace {

// The user of a process's token, as bytes of its SID; empty when it cannot be read.
std::vector<BYTE> TokenUser(HANDLE Process) {
  HANDLE Token = nullptr;
  if (!OpenProcessToken(Process, TOKEN_QUERY, &Token)) return {};
  DWORD Size = 0;
  GetTokenInformation(Token, ::TokenUser, nullptr, 0, &Size);
  std::vector<BYTE> Buffer(Size);
  std::vector<BYTE> Sid;
  if (Size > 0 && GetTokenInformation(Token, ::TokenUser, Buffer.data(), Size, &Size)) {
    auto* User = reinterpret_cast<TOKEN_USER*>(Buffer.data());
    const DWORD Length = GetLengthSid(User->User.Sid);
    const BYTE* Bytes = static_cast<const BYTE*>(User->User.Sid);
    Sid.assign(Bytes, Bytes + Length);
  }
  CloseHandle(Token);
  return Sid;
}

bool OwnedByUs(DWORD Pid, const std::vector<BYTE>& Ours) {
  HANDLE Process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Pid);
  if (!Process) return false;
  const std::vector<BYTE> Theirs = TokenUser(Process);
  CloseHandle(Process);
  return !Ours.empty() && Theirs == Ours;
}

// The table of one address family's listeners with their processes.
std::vector<BYTE> ListenerTable(ULONG Family) {
  DWORD Size = 0;
  std::vector<BYTE> Table;
  for (int Attempt = 0; Attempt < 4; ++Attempt) {
    DWORD Result = GetExtendedTcpTable(Table.empty() ? nullptr : Table.data(), &Size, FALSE, Family,
                                       TCP_TABLE_OWNER_PID_LISTENER, 0);
    if (Result == NO_ERROR) return Table;
    if (Result != ERROR_INSUFFICIENT_BUFFER) return {};
    Table.resize(Size);
  }
  return {};
}

std::uint16_t PortOf(DWORD NetworkOrder) {
  return static_cast<std::uint16_t>(((NetworkOrder & 0xFF) << 8) | ((NetworkOrder >> 8) & 0xFF));
}

}  // namespace

TPortOwner LoopbackListenerOwner(std::uint16_t Port) {
  const std::vector<BYTE> Ours = TokenUser(GetCurrentProcess());
  std::vector<DWORD> Pids;
  const std::vector<BYTE> V4 = ListenerTable(AF_INET);
  const std::vector<BYTE> V6 = ListenerTable(AF_INET6);
  if (V4.empty() && V6.empty()) return TPortOwner::Unchecked;
  if (!V4.empty()) {
    const auto* Table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(V4.data());
    for (DWORD I = 0; I < Table->dwNumEntries; ++I) {
      const MIB_TCPROW_OWNER_PID& Row = Table->table[I];
      const auto* Address = reinterpret_cast<const BYTE*>(&Row.dwLocalAddr);
      const bool Reachable = Address[0] == 127 || Row.dwLocalAddr == 0;
      if (Reachable && PortOf(Row.dwLocalPort) == Port) Pids.push_back(Row.dwOwningPid);
    }
  }
  if (!V6.empty()) {
    const auto* Table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(V6.data());
    static constexpr BYTE kAny[16] = {};
    static constexpr BYTE kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (DWORD I = 0; I < Table->dwNumEntries; ++I) {
      const MIB_TCP6ROW_OWNER_PID& Row = Table->table[I];
      const bool Reachable = std::memcmp(Row.ucLocalAddr, kAny, 16) == 0 ||
                             std::memcmp(Row.ucLocalAddr, kLoopback, 16) == 0;
      if (Reachable && PortOf(Row.dwLocalPort) == Port) Pids.push_back(Row.dwOwningPid);
    }
  }
  if (Pids.empty()) return TPortOwner::NoListener;
  // No listener of Windows itself has process 0; Wine's table gives 0 for every
  // listener, which tells nothing of its owner.
  bool Unknown = false;
  for (DWORD Pid : Pids) {
    if (Pid == 0)
      Unknown = true;
    else if (!OwnedByUs(Pid, Ours))
      return TPortOwner::Another;
  }
  return Unknown ? TPortOwner::Unchecked : TPortOwner::Us;
}

#elif defined(__linux__)

namespace {

constexpr std::string_view kListen = "0A";

int Hex(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// An address as the kernel's table prints it (groups of eight hex digits, each
// a 32-bit word in this machine's byte order) to its bytes in network order;
// false when the text is not one.
bool AddressBytes(std::string_view Text, unsigned char* Bytes) {
  for (std::size_t Word = 0; Word * 8 < Text.size(); ++Word) {
    std::uint32_t Value = 0;
    for (std::size_t I = 0; I < 8; ++I) {
      const int Digit = Hex(Text[Word * 8 + I]);
      if (Digit < 0) return false;
      Value = Value << 4 | static_cast<std::uint32_t>(Digit);
    }
    std::memcpy(Bytes + Word * 4, &Value, 4);
  }
  return true;
}

// Whether a connection to localhost can reach a listener bound to the address
// (4 bytes for IPv4, 16 for IPv6, in network order): a loopback one
// (127.0.0.0/8, ::1, ::ffff:127.x.x.x) or the wildcard.
bool Reachable(const unsigned char* Bytes, bool V4) {
  if (V4) return Bytes[0] == 127 || (Bytes[0] | Bytes[1] | Bytes[2] | Bytes[3]) == 0;
  const auto ZeroUntil = [&](std::size_t End) {
    for (std::size_t I = 0; I < End; ++I)
      if (Bytes[I] != 0) return false;
    return true;
  };
  if (ZeroUntil(15)) return Bytes[15] <= 1;
  return ZeroUntil(10) && Bytes[10] == 0xFF && Bytes[11] == 0xFF && Bytes[12] == 127;
}

// The same for an address as the kernel's table prints it.
bool Reachable(std::string_view Text) {
  if (Text.size() != 8 && Text.size() != 32) return false;
  std::array<unsigned char, 16> Bytes{};
  return AddressBytes(Text, Bytes.data()) && Reachable(Bytes.data(), Text.size() == 8);
}

// The kernel's number of the LISTEN state.
constexpr unsigned kTcpListen = 10;

// Reads the kernel's answer to AskKernel up to its end; false when it reports
// an error or cannot be read.
bool ReadListeners(int Socket, bool V4, std::uint16_t Port, bool& Found, bool& Foreign) {
  const uid_t Us = ::geteuid();
  alignas(nlmsghdr) unsigned char Buffer[32768];
  for (;;) {
    const ssize_t Got = ::recv(Socket, Buffer, sizeof Buffer, 0);
    if (Got <= 0) return false;
    const auto Size = static_cast<std::size_t>(Got);
    for (std::size_t At = 0; At + sizeof(nlmsghdr) <= Size;) {
      nlmsghdr Header;
      std::memcpy(&Header, Buffer + At, sizeof Header);
      if (Header.nlmsg_len < sizeof Header || Header.nlmsg_len > Size - At) return false;
      if (Header.nlmsg_type == NLMSG_DONE) return true;
      if (Header.nlmsg_type == NLMSG_ERROR) return false;
      if (Header.nlmsg_type == SOCK_DIAG_BY_FAMILY && Header.nlmsg_len >= sizeof Header + sizeof(inet_diag_msg)) {
        inet_diag_msg Listener;
        std::memcpy(&Listener, Buffer + At + sizeof Header, sizeof Listener);
        unsigned char Address[16];
        std::memcpy(Address, Listener.id.idiag_src, sizeof Address);
        if (ntohs(Listener.id.idiag_sport) == Port && Reachable(Address, V4)) {
          Found = true;
          if (Listener.idiag_uid != Us) Foreign = true;
        }
      }
      At += (Header.nlmsg_len + 3u) & ~std::size_t{3};
    }
  }
}

// Asks the kernel (sock_diag) for the TCP listeners of one address family: it
// looks through its listeners only, where reading /proc/net/tcp walks every
// connection of the machine. False when it gives no answer.
bool AskKernel(bool V4, std::uint16_t Port, bool& Found, bool& Foreign) {
  const int Socket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (Socket < 0) return false;
  const timeval Wait{1, 0};
  ::setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof Wait);
  struct {
    nlmsghdr Header;
    inet_diag_req_v2 Request;
  } Ask{};
  Ask.Header.nlmsg_len = sizeof Ask;
  Ask.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  Ask.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  Ask.Request.sdiag_family = V4 ? AF_INET : AF_INET6;
  Ask.Request.sdiag_protocol = IPPROTO_TCP;
  Ask.Request.idiag_states = 1u << kTcpListen;
  const bool Answered = ::send(Socket, &Ask, sizeof Ask, 0) == static_cast<ssize_t>(sizeof Ask) &&
                        ReadListeners(Socket, V4, Port, Found, Foreign);
  ::close(Socket);
  return Answered;
}

// Looks through one table; false when it cannot be read.
bool Scan(const char* Table, std::uint16_t Port, bool& Found, bool& Foreign) {
  std::ifstream File(Table);
  if (!File) return false;
  const uid_t Us = ::geteuid();
  std::string Line;
  std::getline(File, Line);  // the column names
  while (std::getline(File, Line)) {
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    std::istringstream Fields(Line);
    std::string Slot, Local, Remote, State, Queues, Timer, Retransmits;
    unsigned long Uid = 0;
    if (!(Fields >> Slot >> Local >> Remote >> State >> Queues >> Timer >> Retransmits >> Uid)) continue;
    if (State != kListen) continue;
    const std::size_t Colon = Local.find(':');
    if (Colon == std::string::npos || Local.size() - Colon - 1 != 4) continue;
    unsigned LocalPort = 0;
    for (char C : std::string_view(Local).substr(Colon + 1))
      LocalPort = LocalPort << 4 | static_cast<unsigned>(Hex(C) < 0 ? 0x10000 : Hex(C));
    if (LocalPort != Port || !Reachable(std::string_view(Local).substr(0, Colon))) continue;
    Found = true;
    if (Uid != Us) Foreign = true;
  }
  return true;
}

}  // namespace

TPortOwner LoopbackListenerOwner(std::uint16_t Port) {
  bool Found = false;
  bool Foreign = false;
  // The kernel's answer where it gives one, else its tables as text.
  const bool V4 = AskKernel(true, Port, Found, Foreign) || Scan("/proc/net/tcp", Port, Found, Foreign);
  const bool V6 = AskKernel(false, Port, Found, Foreign) || Scan("/proc/net/tcp6", Port, Found, Foreign);
  if (!V4 && !V6) return TPortOwner::Unchecked;
  if (Foreign) return TPortOwner::Another;
  return Found ? TPortOwner::Us : TPortOwner::NoListener;
}

#else

TPortOwner LoopbackListenerOwner(std::uint16_t) { return TPortOwner::Unchecked; }

#endif

void RefuseForeignListener(std::uint16_t Port) {
  if (LoopbackListenerOwner(Port) == TPortOwner::Another)
    throw EForeignListener(
        platform::messages::Format(platform::messages::kForeignListener, {platform::DecimalText(Port)}));
}

}  // namespace quorvel
