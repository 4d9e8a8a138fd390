// quorvel_recv_loop PORT [--hold]: the yardstick of the end-to-end benchmark.
// Connects to 127.0.0.1:PORT, sends "clientlist", receives bytes with a bare
// recv loop until they end with the error line, and exits. Without --hold it
// receives into one 256 KiB buffer and keeps nothing; with it, every byte is
// kept in one string that grows as it fills, as a program that reads the reply
// must keep it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::string_view(argv[2]) != "--hold")) return 2;
  const bool Hold = argc == 3;
  int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
  if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) return 1;
  if (::send(Socket, "clientlist\n\r", 12, MSG_NOSIGNAL) != 12) return 1;
  constexpr std::string_view kEnd = "\n\rerror id=0 msg=ok\n\r";
  static char Buffer[256 * 1024];
  std::string Held;
  // The last bytes received, enough to see the end of the reply across reads.
  char Tail[2 * kEnd.size()] = {};
  for (;;) {
    ssize_t Got = ::recv(Socket, Buffer, sizeof Buffer, 0);
    if (Got <= 0) return 1;
    if (Hold) Held.append(Buffer, static_cast<std::size_t>(Got));
    std::size_t Keep = static_cast<std::size_t>(Got) < kEnd.size() ? static_cast<std::size_t>(Got) : kEnd.size();
    std::memmove(Tail, Tail + Keep, sizeof Tail - Keep);
    std::memcpy(Tail + sizeof Tail - Keep, Buffer + Got - Keep, Keep);
    if (std::string_view(Tail, sizeof Tail).ends_with(kEnd)) break;
  }
  ::close(Socket);
  return Hold && Held.empty() ? 1 : 0;
}
