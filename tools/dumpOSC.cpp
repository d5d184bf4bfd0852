// Our OSC dump tool: `dumpOSC-<processor> PORT` listens for OSC packets on UDP port PORT of
// 127.0.0.1 only (nothing from another machine reaches it) and writes one flushed line per
// received message on its standard output (the layout is in osc_lines.h). It ends when its
// standard input closes, so it never outlives the program that started it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "osc_lines.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  char* end = nullptr;
  const long port = std::strtol(argv[1], &end, 10);
  if (!end || *end || port < 1 || port > 65535) {
    std::fprintf(stderr, "%s: bad port `%s'\n", argv[0], argv[1]);
    return 2;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("dumpOSC: bind");
    return 1;
  }
  std::vector<unsigned char> packet(65536);
  pollfd fds[2] = {{0, POLLIN, 0}, {fd, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) {
      char buf[256];
      // Input closed (or an error on it): the program that started us is gone or done.
      if (::read(0, buf, sizeof buf) <= 0) return 0;
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::recv(fd, packet.data(), packet.size(), 0);
      if (n <= 0) continue;
      std::vector<std::string> lines;
      osc_lines::packet_lines(packet.data(), static_cast<std::size_t>(n), &lines);
      for (const auto& line : lines) std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  }
}
