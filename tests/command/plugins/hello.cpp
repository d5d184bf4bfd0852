// A named plug-in for the tests: its callback runs command lines through the host and looks
// services up by the names it is given.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command/plugin_interface.h"

namespace {
PluginLookup host_lookup = nullptr;
}

extern "C" int init(int, const char* greeting, PluginSetCallback set_callback, PluginLookup lookup) {
  host_lookup = lookup;
  set_callback("hello_callback");
  return greeting && std::strcmp(greeting, "hello from Skeinora") == 0;
}

// "lookup NAME" looks a service up and reports whether it was found; anything else is echoed
// back through send_command, and "uniform" reports one random number.
extern "C" void hello_callback(const char* text) {
  auto send = reinterpret_cast<PluginSendCommand>(host_lookup("send_command"));
  char line[300];
  if (std::strncmp(text, "lookup ", 7) == 0) {
    void* fn = host_lookup(text + 7);
    std::snprintf(line, sizeof line, "echo service %s %s", text + 7, fn ? "found" : "missing");
  } else if (std::strcmp(text, "uniform") == 0) {
    auto uniform = reinterpret_cast<PluginRandUniform>(host_lookup("rand_uniform"));
    const double u = uniform();
    std::snprintf(line, sizeof line, "echo uniform in range %s", u > 0.0 && u < 1.0 ? "yes" : "no");
  } else if (std::strcmp(text, "square") == 0 || std::strcmp(text, "unsound") == 0) {
    // A square built through start_component and finish_component; the unsound one has a
    // corner the store cannot take, so it is refused and the link kept.
    auto start = reinterpret_cast<PluginStartComponent>(host_lookup("start_component"));
    auto finish = reinterpret_cast<PluginFinishComponent>(host_lookup("finish_component"));
    double* p = start(4);
    if (!p) return;
    const double corners[12] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
    for (int k = 0; k < 12; ++k) p[k] = corners[k];
    if (text[0] == 'u') p[7] = std::nan("");
    std::snprintf(line, sizeof line, "echo %s finished %d", text, finish());
  } else if (std::strcmp(text, "tiny") == 0) {
    auto start = reinterpret_cast<PluginStartComponent>(host_lookup("start_component"));
    std::snprintf(line, sizeof line, "echo tiny refused %s", start(2) ? "no" : "yes");
  } else {
    std::snprintf(line, sizeof line, "echo hello heard %s", text);
  }
  send(line);
}
