/*
 * Keeps snapshots of the current link that the tangle calculator can fetch by a single letter.
 * Installing checks the link and its holders, settles the letter, then copies holders, bead
 * positions and component records into a list entry. Lookup searches that list and, on request,
 * falls back to a template file, which is loaded as the current link and goes through the same
 * install step.
 */
#include "tangle/tangle_templates.h"

#include <list>

#include "command/line_executor.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_loading.h"
#include "tangle/conway_notation.h"

const char* const reserved_tangle_letters = "e><#*rxy@_0i?co!~zZ+-.,ND";
std::string template_name_suffix;

namespace {
// Installation order; a list keeps every template at its address while others are added.
std::list<TangleTemplate> templates;
}  // namespace

bool is_reserved_tangle_letter(char letter) {
  for (const char* p = reserved_tangle_letters; *p; ++p)
    if (*p == letter) return true;
  return false;
}

int tangle_template_count() { return static_cast<int>(templates.size()); }

// The checks come before any change, so a refusal leaves the installed templates as they were. An
// unusable letter is no refusal: the link is stored under t instead, replacing an earlier t.
void install_tangle_template(const std::string& name) {
  if (tangle_holder_count() < 1) {
    complain("!need at least one tangle holder");
    return;
  }
  if (component_count < 2) {
    complain_with_int("!too few components (%d) to install as tangle template", component_count);
    return;
  }
  for (int i = 0; i < tangle_holder_count(); ++i)
    for (int b : tangle_holders[static_cast<std::size_t>(i)].bead)
      if (b < 0 || b >= bead_count) {
        complain_with_two("!bad value of %d for bead index in tangle holder %d", b, i);
        return;
      }
  char letter = name.empty() ? 't' : name[0];
  if (is_reserved_tangle_letter(letter)) {
    print_message(format_text("`%c' is a reserved tangle command\n", letter));
    letter = 't';
  } else if (letter >= 'a' && letter <= 'k') {
    // A basic polyhedron needs one holder for each vertex: with 6 vertices and 5 holders the
    // letter becomes t. A letter without a polyhedron is accepted as it stands.
    const BasicPolyhedron* p = find_basic_polyhedron(letter);
    if (p && p->vertices != tangle_holder_count()) {
      print_message(format_text("command `%c' expects %d tangle holders, current link has %d\n", letter, p->vertices,
                                tangle_holder_count()));
      letter = 't';
    }
  }
  // Reusing the entry keeps its address, so a pointer from find_tangle_template stays valid but
  // then shows the new content.
  TangleTemplate* t = nullptr;
  for (TangleTemplate& e : templates)
    if (e.letter == letter) t = &e;
  if (t) {
    if (par::verbose) print_message("overwriting previous template...\n");
    *t = TangleTemplate{};
  } else {
    templates.emplace_back();
    t = &templates.back();
  }
  t->letter = letter;
  t->holders = tangle_holders;
  t->positions.assign(bead_positions.begin(), bead_positions.begin() + bead_count);
  t->components.assign(component_table.begin(), component_table.begin() + component_count);
  t->placed_beads.assign(static_cast<std::size_t>(bead_count), nullptr);
  execute_command_line("name init");
  execute_command_line("meta -init");
  if (par::verbose)
    print_message(format_text("current link installed as tangle template with tangle calculator command `%c'\n", letter));
}

TangleTemplate* find_tangle_template(bool load, char letter) {
  for (TangleTemplate& e : templates)
    if (e.letter == letter) return &e;
  return load ? load_template_file(letter) : nullptr;
}

// Replaces the global link, so a caller who still needs the link or its holders must save them
// first. The holders are cleared even when the load fails.
TangleTemplate* load_template_file(char letter) {
  const BasicPolyhedron* p = find_basic_polyhedron(letter);
  if (!p) return nullptr;
  // A polyhedron named 6* with the suffix A gives 6stpolyA.k.
  std::string file = std::string(p->name) + "tpoly" + template_name_suffix + ".k";
  for (char& c : file)
    if (c == '*') c = 's';
  tangle_holders.clear();
  if (load_knot_file(file, std::string(), 1) != 1) return nullptr;
  if (tangle_holder_count() != p->vertices) {
    complain(format_text("!file `%s' loaded, but has wrong number of tangle holders (has %d, expecting %d)", file.c_str(),
                         tangle_holder_count(), p->vertices));
    tangle_holders.clear();
    return nullptr;
  }
  install_tangle_template(std::string(1, letter));
  tangle_holders.clear();
  // With load off, a refused install ends in null here instead of another load.
  return find_tangle_template(false, letter);
}

void set_template_name_suffix(const std::string& text) {
  template_name_suffix = text;
  print_message_string(format_text("template name suffix set to `%s'\n", text.c_str()));
}

void list_tangle_templates() {
  for (const TangleTemplate& t : templates)
    print_message(format_text("template: command: %c, nhold: %d\n", t.letter, static_cast<int>(t.holders.size())));
  print_message(format_text("number of installed tangle templates is %d\n", tangle_template_count()));
}
