#include "physics/identify.h"

#include "command/lua_engine.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/file_access.h"
#include "physics/crossing_engine.h"

namespace {

// The scripts do the work: the settings, the table made from the catalogue's reference data
// (kept in a file of its own so the generator can rewrite it), and the lookup. The polynomial is
// `homfly`'s, from the simplified diagram, so `id` takes the diagrams `homfly` takes.
void identify_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, a.words[0].c_str()) || !check_crossing_preconditions(kLongCodeCrossingLimit)) return;
  run_lua_file_in_vm(own_file("ktoolsSettings"), "ktools");
  run_lua_file_in_vm(own_file("SK-knot-table"), "ktools");
  run_lua_file_in_vm(own_file("SK-identify"), "ktools");
}

}  // namespace

void register_identify_commands() { register_command("id,identify", identify_command); }
