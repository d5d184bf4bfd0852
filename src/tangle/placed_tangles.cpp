/*
 * Fills the list of placed discs from typed numbers, through a command that exists only when the
 * environment variable is set at registration.
 */
#include "tangle/placed_tangles.h"

#include <cstdlib>

#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"

namespace {
// Every three numbers are one disc: radius, centre x, centre y (z is 0).
void testtangles_command(CommandArgs& a) {
  // Six numbers give two discs (k = 1 and 4); none at all pass this test and just empty the list.
  if (a.argc % 3 != 0) {
    complain("!usage: testtangles RADIUS X Y [RADIUS X Y ...]");
    return;
  }
  placed_tangles.clear();
  for (int k = 1; k + 2 <= a.argc; k += 3) {
    PlacedTangle t;
    t.radius = a.doubles[static_cast<std::size_t>(k - 1)];
    t.centre = Vec3{a.doubles[static_cast<std::size_t>(k)], a.doubles[static_cast<std::size_t>(k + 1)], 0};
    placed_tangles.push_back(t);
  }
  print_message_string(format_text("%d placed tangles\n", static_cast<int>(placed_tangles.size())));
}
}  // namespace

void register_placed_tangle_commands() {
  if (std::getenv("SKEINORA_TEST_FIXTURES")) register_command("testtangles", testtangles_command);
}
