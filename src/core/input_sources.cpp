/*
 * Keeps a list of watched descriptors with a handler for each, and poll_input_sources waits on
 * them all at once and runs the handlers of those that have input.
 */
#include "core/input_sources.h"

#include <poll.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace {
struct InputSource {
  int fd;
  std::function<void()> handler;
};
std::vector<InputSource> sources;
}  // namespace

void add_input_source(int fd, std::function<void()> handler) {
  for (auto& s : sources)
    if (s.fd == fd) {
      s.handler = std::move(handler);
      return;
    }
  sources.push_back({fd, std::move(handler)});
}

void remove_input_source(int fd) {
  for (std::size_t k = 0; k < sources.size(); ++k)
    if (sources[k].fd == fd) {
      sources.erase(sources.begin() + static_cast<long>(k));
      return;
    }
}

bool have_input_sources() { return !sources.empty(); }

bool poll_input_sources(int timeout_ms, int also_fd) {
  std::vector<pollfd> fds;
  for (const auto& s : sources) fds.push_back({s.fd, POLLIN, 0});
  if (also_fd >= 0) fds.push_back({also_fd, POLLIN, 0});
  if (fds.empty()) return false;
  int n = ::poll(fds.data(), fds.size(), timeout_ms);
  // A timeout or an interrupted wait runs no handler.
  if (n <= 0) return false;
  // also_fd was pushed last, so it is the back entry.
  bool also_ready = also_fd >= 0 && (fds.back().revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  // A handler may add or remove sources: collect the ready descriptors first.
  std::vector<int> ready;
  // fds begins with the sources in their own order, so k fits both.
  for (std::size_t k = 0; k < sources.size(); ++k)
    if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(fds[k].fd);
  // Looked up anew by descriptor, so a source that an earlier handler removed is passed over.
  for (int fd : ready)
    for (const auto& s : sources)
      if (s.fd == fd) {
        auto handler = s.handler;  // a copy: the handler may remove its own source
        handler();
        break;
      }
  return also_ready;
}
